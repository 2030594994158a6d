// The identification report as a step of the analysis: written when
// ReportDest is set, with the sample's earlier panels when the candidate list
// is carried over, and never at the cost of another output.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/assistant.h"
#include "platform/files/file_system.h"
#include "tests/analysis/example_result_files.h"
#include "tests/core/assistant_on_memory.h"
#include "tests/core/recording_ui.h"

namespace dorvesta {
namespace {

constexpr char kSample[] = "25B0012448";

std::string Patient(const std::string& sample = kSample) {
  return "patient: P7701987\nfamily: ROSSI\nfirst: GIULIA\nbirth: 19730215\nsample: " + sample +
         "\n";
}
std::string Screen(const std::string& antibodies) {
  return "test: 08 AbScr 3 cells\nclass: 0.8% Surgiscreen\nlot: 05512\nexpiry: 20251031\n"
         "date: 20250318101000\nantibodies: " +
         antibodies + "\npanel: 8SS5512\n";
}
std::string PanelC(const std::string& antibodies) {
  return "test: 21 AbID Panel C\nclass: Panel C\nlot: 07310\nexpiry: 20251130\n"
         "date: 20250318102700\nantibodies: " +
         antibodies + "\npanel: RC7310\n";
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs a whole assistant on a file system in memory. The assistant works through fs_, which can be
// told to fail, while the tests prepare and inspect files through memory_ beneath it, so an
// injected failure does not touch the test's own access.
class ReportStep : public ::testing::Test {
 protected:
  ReportStep() { Reset(); }

  // Gives a test a second, untouched workspace. The file systems are replaced, so Start has to
  // follow before the next Analyse: the assistant of the previous run was built on the old ones.
  void Reset() {
    memory_ = std::make_unique<MemoryFileSystem>(&clock_);
    fs_ = std::make_unique<FaultyFileSystem>(*memory_);
    // Assigned in place, so the errors of an earlier run do not count in the next one.
    ui_ = RecordingUserInterface();
    CopyReferenceFiles(*memory_);
    for (const char* document : {"GridSource/8SS5512.xml", "GridSource/RC7310.xml"}) {
      CopyExampleFile(*memory_, document, document);
    }
    for (const char* folder : {"Results", "Pictures/Grid", "Pictures/Resolution", "LIS"}) {
      EXPECT_TRUE(memory_->CreateDirectory(folder).ok());
    }
  }

  // The extra settings are added at the end of the [Main] section, so each must be a complete line
  // of its own. Start-up itself must raise no error; what a test later finds in ui_.errors
  // therefore comes from the analysis.
  void Start(const std::string& extra_settings) {
    assistant_ = StartAssistant(*fs_, clock_, ui_,
                                "[Main]\nSource=Results\nGridDest=Pictures/Grid\n"
                                "ResolvDest=Pictures/Resolution\nInfoToLis=LIS\nAutores=BOTH\n" +
                                    extra_settings);
    ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  }

  void Analyse(const std::string& name, const std::string& description) {
    ASSERT_TRUE(memory_->WriteFile("Results/" + name, ExampleResultFile(description)).ok());
    // Written a minute before the check: its writer is done with it.
    memory_->SetLastWrite("Results/" + name, {clock_.Now().seconds - 60});
    // One tick, called directly, has to take the file; no real time passes. The file leaving
    // Results is the sign that it was analysed.
    assistant_->Timer1Timer();
    EXPECT_FALSE(memory_->FileExists("Results/" + name)) << "not analysed: " << name;
  }

  // Every file but the reports, the settings and the operations log (which
  // names the reports written), by path.
  std::map<std::string, std::string> OtherOutputs() {
    std::map<std::string, std::string> files;
    for (const std::string& path : memory_->Files()) {
      // A search from position 0 backwards can match only at the start, so this tests for the
      // prefix "Reports/".
      if (path.rfind("Reports/", 0) != 0 && path != "bin/config.ini" && path != "log/log.txt") {
        files[path] = *memory_->ReadFile(path);
      }
    }
    return files;
  }

  // A report that is missing reads as empty text, so the test fails on its content check instead
  // of stopping here.
  std::string Report(const std::string& extension) {
    return memory_->ReadFile("Reports/" + std::string(kSample) + extension).value_or("");
  }

  // The members are destroyed in reverse order: the assistant goes first, then the interface, the
  // file systems and the clock they were given. Keep this order when adding a member.
  FixedClock clock_{FromCivil({2025, 3, 18, 12, 0, 0})};
  std::unique_ptr<MemoryFileSystem> memory_;
  std::unique_ptr<FaultyFileSystem> fs_;
  RecordingUserInterface ui_;
  std::unique_ptr<Assistant> assistant_;
};

TEST_F(ReportStep, ChangesNoOtherOutputAndIsOffWithoutItsFolder) {
  const std::string file = Patient() + Screen("E,K") + PanelC("E,K");
  Start("");
  Analyse("RE1.tra", file);
  const std::map<std::string, std::string> without = OtherOutputs();
  EXPECT_EQ(without.size() + 2, memory_->Files().size());  // the settings and the log
  EXPECT_FALSE(memory_->DirectoryExists("Reports"));

  Reset();
  ASSERT_TRUE(memory_->CreateDirectory("Reports").ok());
  Start("ReportDest=Reports\n");
  Analyse("RE1.tra", file);
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::map<std::string, std::string> with = OtherOutputs();
  ASSERT_EQ(with.size(), without.size());
  for (const auto& [path, bytes] : without) {
    EXPECT_TRUE(with.contains(path) && with.at(path) == bytes) << path;
  }
  // The sample's three files, and the index's three.
  EXPECT_EQ(memory_->List("Reports", "*")->size(), 6u);
  EXPECT_TRUE(Has(Report(".json"), "\"set\": [\"E\", \"K\"]"));
  EXPECT_TRUE(Has(Report(".html"), "Proposed: anti-E + anti-K"));
  EXPECT_EQ(Report(".cells.txt").rfind("identification-report-cells/1\r\n", 0), 0u);
}

TEST_F(ReportStep, AFailedReportIsShownOnceAndTheAnalysisGoesOn) {
  Start("ReportDest=Reports\n");
  // Set after Start, so start-up is not affected. Both analyses below fail to write their report,
  // but only one message may appear.
  fs_->FailWhen(FaultyFileSystem::Op::kWrite, "Reports/");
  Analyse("RE1.tra", Patient() + Screen("E,K") + PanelC("E,K"));
  Analyse("RE2.tra", Patient() + PanelC("E,K"));
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_TRUE(Has(ui_.errors[0], "identification report of sample 25B0012448")) << ui_.errors[0];
  EXPECT_TRUE(Has(ui_.errors[0], "the analysis goes on")) << ui_.errors[0];
  EXPECT_TRUE(memory_->FileExists("Consolidated/25B0012448.txt"));
  EXPECT_FALSE(memory_->List("Pictures/Resolution", "*.JPG")->empty());
  EXPECT_FALSE(memory_->List("LIS", "*.UPL")->empty());
  EXPECT_TRUE(memory_->List("Reports", "*")->empty());
}

TEST_F(ReportStep, TheIndexListsTheLastDaysSamplesAcrossRestarts) {
  ASSERT_TRUE(memory_->CreateDirectory("Reports").ok());
  Start("ReportDest=Reports\nReportIndexDays=2\n");
  Analyse("RE1.tra", Patient("25B0000001") + Screen("E,K"));
  clock_.Set({clock_.Now().seconds + 24 * 3600});
  Analyse("RE2.tra", Patient("25B0000002") + Screen(""));
  // Started again, it reads the rows back; two days later the first sample
  // has left the index, and a sample analysed again has one row.
  Start("ReportDest=Reports\nReportIndexDays=2\n");
  clock_.Set({clock_.Now().seconds + 24 * 3600 + 60});
  Analyse("RE3.tra", Patient("25B0000003") + Screen("K"));
  EXPECT_TRUE(Has(*memory_->ReadFile("Reports/index.json"), "\"sample\": \"25B0000002\""));
  Analyse("RE4.tra", Patient("25B0000002") + Screen("K"));
  const std::string json = *memory_->ReadFile("Reports/index.json");
  EXPECT_FALSE(Has(json, "25B0000001"));
  EXPECT_TRUE(Has(json, "\"sample\": \"25B0000002\""));
  EXPECT_LT(json.find("25B0000002"), json.find("25B0000003"));  // newest first
  EXPECT_EQ(json.find("25B0000002"), json.rfind("25B0000002\""));
  const std::string page = *memory_->ReadFile("Reports/index.html");
  EXPECT_TRUE(Has(page, "href=\"25B0000003.html\""));
  EXPECT_TRUE(Has(page, "href=\"../Pictures/Grid/25B0000003_%20SURGISCREEN_"));
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
}

TEST_F(ReportStep, AnIndexThatCannotBeWrittenIsSaidOnceAndTheReportsStay) {
  ASSERT_TRUE(memory_->CreateDirectory("Reports").ok());
  Start("ReportDest=Reports\n");
  fs_->FailWhen(FaultyFileSystem::Op::kWrite, "Reports/index");
  Analyse("RE1.tra", Patient("25B0000001") + Screen("E,K"));
  Analyse("RE2.tra", Patient("25B0000002") + Screen("E,K"));
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_TRUE(Has(ui_.errors[0], "index of the identification reports")) << ui_.errors[0];
  EXPECT_TRUE(memory_->FileExists("Reports/25B0000002.html"));
  EXPECT_FALSE(memory_->FileExists("Reports/index.html"));
}

// RE1 holds only the screen and RE2 only panel C, so whatever the report of RE2 says about RE1
// must have been carried over.
TEST_F(ReportStep, CarriesTheEarlierPanelsExactlyWhenTheCandidateListIsCarried) {
  struct Case {
    const char* settings;
    bool earlier_file;  // the report of RE2 holds RE1's screen
  };
  const Case cases[] = {
      {"Phases=ABCD\n", true},
      // Each grid identified on its own: no list, and no evidence, carried.
      {"Phases=A\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Reset();
    Start(std::string("ReportDest=Reports\n") + c.settings);
    Analyse("RE1.tra", Patient() + Screen("Fya"));
    Analyse("RE2.tra", Patient() + PanelC("Fya"));
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
    const std::string json = Report(".json");
    EXPECT_EQ(Has(json, "\"runs\": [\"RE1.tra\", \"RE2.tra\"]"), c.earlier_file);
    // The opposite of the check above: without carrying, RE2 must be named alone, so an empty
    // report cannot pass.
    EXPECT_EQ(Has(json, "\"runs\": [\"RE2.tra\"]"), !c.earlier_file);
    EXPECT_EQ(Has(Report(".cells.txt"), "RE1.tra\t8SS5512\tSURGISCREEN\t1\tS5512-1"),
              c.earlier_file);
  }
  // The same file analysed again replaces its own panels, keeps the earlier ones.
  Reset();
  Start("ReportDest=Reports\n");
  Analyse("RE1.tra", Patient() + Screen("Fya"));
  Analyse("RE2.tra", Patient() + PanelC("Fya"));
  Analyse("RE2.tra", Patient() + PanelC("Fya"));
  const std::string cells = Report(".cells.txt");
  int lines = 0;
  for (const char ch : cells) lines += ch == '\n';
  // The heading line, 3 cells of RE1's screen and 11 of RE2's panel C make 15. Had the second
  // analysis of RE2 added its panel instead of replacing it, there would be 26.
  EXPECT_EQ(lines, 1 + 3 + 11);
}

TEST_F(ReportStep, SaysOnceWhatItCannotUseAndWritesTheReportAllTheSame) {
  ASSERT_TRUE(memory_->WriteFile("GridSource/BROKEN.xml", "not a panel document").ok());
  Start("ReportDest=Reports\n");
  Analyse("RE1.tra", Patient() + Screen("E,K") + PanelC("E,K"));
  Analyse("RE2.tra", Patient() + Screen("E,K") + PanelC("E,K"));
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_TRUE(Has(ui_.errors[0], "GridSource/BROKEN.xml")) << ui_.errors[0];
  const std::string json = Report(".json");
  EXPECT_TRUE(Has(json, "\"cells_per_candidate\": 3"));
  EXPECT_TRUE(Has(json, "{\"lot\": \"RC7310\""));
}

}  // namespace
}  // namespace dorvesta
