// A power cut at any moment of a result file's analysis: what the disk keeps
// is either the result file, still in its folder, or every one of its
// outputs whole; and the program started again on it finishes the file with
// the outputs of a run without a power cut.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/assistant.h"
#include "platform/files/file_system.h"
#include "platform/files/power_cut_file_system.h"
#include "tests/analysis/example_result_files.h"
#include "tests/core/assistant_on_memory.h"
#include "tests/core/recording_ui.h"

namespace dorvesta {
namespace {

// Two result files, of two samples, analysed in one check; each output
// names its sample.
constexpr const char* kResultFiles[] = {"Results/RE1.tra", "Results/RE2.tra"};
constexpr const char* kSamples[] = {"25B0012433", "25B0012434"};

LocalTime Noon() { return FromCivil({2026, 3, 14, 12, 0, 0}); }

// The reference files, the panel documents, the folders and the settings,
// and one result file with a screen and a panel of one sample.
void PrepareWorkspace(MemoryFileSystem& memory) {
  CopyReferenceFiles(memory);
  for (const char* document : {"GridSource/8SS5512.xml", "GridSource/RC7310.xml"}) {
    CopyExampleFile(memory, document, document);
  }
  for (const char* folder :
       {"Results", "Pictures/Grid", "Pictures/Resolution", "LIS", "Consolidated", "Dat_Source",
        "Historical_grid", "bin/Historical_grid", "log"}) {
    ASSERT_TRUE(memory.CreateDirectory(folder).ok());
  }
  ASSERT_TRUE(memory
                  .WriteFile("bin/config.ini",
                             "[Main]\nSource=Results\nGridDest=Pictures/Grid\n"
                             "ResolvDest=Pictures/Resolution\nInfoToLis=LIS\nAutores=BOTH\n")
                  .ok());
  ASSERT_TRUE(memory.WriteFile("log/log.txt", "").ok());
  for (int i = 0; i < 2; ++i) {
    const std::string path = kResultFiles[i];
    const std::string sample = kSamples[i];
    ASSERT_TRUE(memory
                    .WriteFile(path, ExampleResultFile(
                                         "patient: P7705126\nfamily: MULLER\nfirst: SOPHIE\n"
                                         "birth: 19910730\nsample: " +
                                         sample +
                                         "\nabo: O\nrh: NEG\nauto: NEG\n"
                                         "test: 08 AbScr 3 cells\nclass: 0.8% Surgiscreen\n"
                                         "lot: 05512\nexpiry: 20251031\ndate: 20250318090500\n"
                                         "panel: 8SS5512\nantibodies: K\n"
                                         "test: 21 AbID Panel C\nclass: Panel C\nlot: 07310\n"
                                         "expiry: 20251130\ndate: 20250318091800\npanel: RC7310\n"
                                         "antibodies: K\n"))
                    .ok());
    memory.SetLastWrite(path, {Noon().seconds - 60});
  }
}

// Start-up and one check, as `--headless --once` runs them.
void RunOnce(FileSystem& fs, const Clock& clock, RecordingUserInterface& ui) {
  const std::unique_ptr<Assistant> assistant = StartAssistant(fs, clock, ui, std::nullopt);
  if (assistant->startup_completed()) assistant->Timer1Timer();
}

// Every file but the log, by path.
std::map<std::string, std::string> Contents(MemoryFileSystem& memory) {
  std::map<std::string, std::string> files;
  for (const std::string& path : memory.Files()) {
    if (path.rfind("log/", 0) != 0) files[path] = *memory.ReadFile(path);
  }
  return files;
}

TEST(PowerCut, LeavesTheResultFileOrAllItsOutputsWholeAndARestartWritesWhatACleanRunWrites) {
  FixedClock clock(Noon());
  // The run without a power cut: its outputs, and how many changes it makes.
  MemoryFileSystem clean(&clock);
  PrepareWorkspace(clean);
  const std::map<std::string, std::string> inputs = Contents(clean);
  PowerCutFileSystem counted(clean);
  RecordingUserInterface clean_ui;
  RunOnce(counted, clock, clean_ui);
  ASSERT_TRUE(clean_ui.errors.empty()) << clean_ui.errors[0];
  for (const char* path : kResultFiles) ASSERT_FALSE(clean.FileExists(path));
  std::map<std::string, std::string> outputs;
  for (const auto& [path, bytes] : Contents(clean)) {
    if (!inputs.count(path)) outputs[path] = bytes;
  }
  ASSERT_GE(outputs.size(), 16u);  // pictures, uploads, workbooks, candidate lists
  const int changes = counted.changes();
  const std::vector<std::string> changed = counted.changed_paths();

  // A cut before each change, and one after the last; each twice: all that
  // was not synced is lost, or its deletions reached the disk anyway.
  for (int run = 0; run < 2 * (changes + 1); ++run) {
    const bool deletions_too = run > changes;
    const int cut = run % (changes + 1) + 1;
    // A cut before a line of the log leaves the outputs as the cut before the
    // next change does.
    if (cut <= changes && changed[cut - 1].starts_with("log/")) continue;
    SCOPED_TRACE("power cut before change " + std::to_string(cut) + " of " +
                 std::to_string(changes) + (deletions_too ? ", unsynced deletions done" : ""));
    MemoryFileSystem memory(&clock);
    PrepareWorkspace(memory);
    PowerCutFileSystem fs(memory);
    fs.CutPowerBefore(cut);
    RecordingUserInterface ui;
    RunOnce(fs, clock, ui);
    ASSERT_EQ(fs.power_is_off(), cut <= changes);
    fs.RestoreAfterPowerCut(deletions_too ? PowerCutFileSystem::Unsynced::kDeletionsToo
                                          : PowerCutFileSystem::Unsynced::kAllLost);
    for (int i = 0; i < 2; ++i) {
      if (memory.FileExists(kResultFiles[i])) continue;
      for (const auto& [path, bytes] : outputs) {
        if (path.find(kSamples[i]) == std::string::npos) continue;
        const Result<std::string> kept = memory.ReadFile(path);
        ASSERT_TRUE(kept.ok()) << path << " is lost, and so is " << kResultFiles[i];
        EXPECT_EQ(*kept, bytes) << path << " is not whole, and " << kResultFiles[i] << " is gone";
      }
    }

    // Started again on what is left, the program writes what the run without
    // a power cut wrote: no output missing, none different, none twice.
    RecordingUserInterface restarted_ui;
    RunOnce(fs, clock, restarted_ui);
    EXPECT_TRUE(restarted_ui.errors.empty()) << restarted_ui.errors[0];
    for (const char* path : kResultFiles) EXPECT_FALSE(memory.FileExists(path));
    std::map<std::string, std::string> restarted;
    for (const auto& [path, bytes] : Contents(memory)) {
      if (!inputs.count(path)) restarted[path] = bytes;
    }
    for (const auto& [path, bytes] : outputs) {
      ASSERT_TRUE(restarted.count(path)) << path << " is missing after the restart";
      EXPECT_EQ(restarted[path], bytes) << path << " differs from the run without a power cut";
    }
    for (const auto& [path, bytes] : restarted) {
      EXPECT_TRUE(outputs.count(path)) << path << " was not written by the run without a cut";
    }
  }
}

}  // namespace
}  // namespace dorvesta
