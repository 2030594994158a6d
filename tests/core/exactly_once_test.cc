// Each result analysed and sent once, and nothing lost on the way: uploads
// an LIS takes away are not sent again, a file delivered again writes
// nothing new, a file rewritten during its analysis is analysed again, files
// of our own that were damaged are set aside, files that cannot be analysed
// yet are kept, and a run interrupted at any write ends, once run again,
// with the outputs of a run that was not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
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

using ::testing::HasSubstr;

LocalTime Noon() { return FromCivil({2026, 3, 14, 12, 0, 0}); }

constexpr char kSample[] = "25B0012433";

std::string Patient() {
  return std::string("patient: P7705126\nfamily: MARTIN\nfirst: SOPHIE\nbirth: 19910730\n") +
         "sample: " + kSample + "\n";
}
std::string Screen(const std::string& antibodies) {
  return "test: 08 AbScr 3 cells\nclass: 0.8% Surgiscreen\nlot: 05512\nexpiry: 20251031\n"
         "date: 20250318090500\npanel: 8SS5512\nantibodies: " +
         antibodies + "\n";
}
std::string PanelC(const std::string& antibodies, const std::string& date = "20250318091800") {
  return "test: 21 AbID Panel C\nclass: Panel C\nlot: 07310\nexpiry: 20251130\ndate: " + date +
         "\npanel: RC7310\nantibodies: " + antibodies + "\n";
}

// Runs an action once, right before the n-th write or rename whose path
// holds a text, counted from 1. Or, to stand for the program being killed,
// lets every change after the n-th one fail without effect.
class WriteHook final : public FileSystemWrapper {
 public:
  explicit WriteHook(FileSystem& base) : FileSystemWrapper(base) {}
  void Before(std::string path_part, int nth, std::function<void()> action) {
    path_part_ = std::move(path_part);
    remaining_ = nth;
    action_ = std::move(action);
  }
  // Changes to files outside log/ made so far; from the `last`-th on, none.
  void DieAfter(int last) { last_change_ = last; }
  int changes() const { return changes_; }

  Status WriteFile(std::string_view path, std::string_view bytes) override {
    Fire(path);
    if (Dead(path)) return IoError("killed");
    return FileSystemWrapper::WriteFile(path, bytes);
  }
  Status AppendFile(std::string_view path, std::string_view bytes) override {
    if (Dead(path)) return IoError("killed");
    return FileSystemWrapper::AppendFile(path, bytes);
  }
  Status Rename(std::string_view from, std::string_view to) override {
    Fire(to);
    if (Dead(to)) return IoError("killed");
    return FileSystemWrapper::Rename(from, to);
  }
  Status RemoveFile(std::string_view path) override {
    if (Dead(path)) return IoError("killed");
    return FileSystemWrapper::RemoveFile(path);
  }

 private:
  void Fire(std::string_view path) {
    if (action_ && path.find(path_part_) != std::string_view::npos && --remaining_ == 0) {
      std::exchange(action_, nullptr)();
    }
  }
  bool Dead(std::string_view path) {
    if (last_change_ >= 0 && changes_ >= last_change_) return true;
    if (!path.starts_with("log/")) ++changes_;
    return false;
  }
  std::string path_part_;
  int remaining_ = 0;
  std::function<void()> action_;
  int changes_ = 0;
  int last_change_ = -1;
};

// A working folder in memory with the example's reference files and panel
// documents, and an assistant that starts on it.
struct Workspace {
  Workspace() : clock(Noon()), memory(&clock), hook(memory) {
    CopyReferenceFiles(memory);
    for (const char* document : {"GridSource/8SS5512.xml", "GridSource/RC7310.xml"}) {
      CopyExampleFile(memory, document, document);
    }
    for (const char* folder : {"Results", "Pictures/Grid", "Pictures/Resolution", "LIS"}) {
      EXPECT_TRUE(memory.CreateDirectory(folder).ok());
    }
  }

  // A start or a restart of the program.
  void Start() {
    ui = RecordingUserInterface();
    assistant = StartAssistant(hook, clock, ui,
                               "[Main]\nSource=Results\nGridSource=GridSource\n"
                               "GridDest=Pictures/Grid\nResolvDest=Pictures/Resolution\n"
                               "InfoToLis=LIS\nResizeFactor=100\nJNumber=J60009876\n"
                               "Autores=BOTH\nReportDest=Reports\n");
    ASSERT_TRUE(ui.errors.empty()) << ui.errors[0];
    ui.infos.clear();  // the start-up line
  }
  void Put(const std::string& name, const std::string& description) {
    PutBytes(name, ExampleResultFile(description));
  }
  void PutBytes(const std::string& name, const std::string& bytes) {
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(memory.WriteFile("Results/" + name, bytes).ok());
    memory.SetLastWrite("Results/" + name, {clock.Now().seconds - 60});
  }
  void Tick() {
    clock.Set({clock.Now().seconds + 15});
    assistant->Timer1Timer();
  }

  // Every file but the log and the temporary files a killed write leaves,
  // with its bytes.
  std::map<std::string, std::string> Outputs() {
    std::map<std::string, std::string> files;
    for (const std::string& path : memory.Files()) {
      if (path.rfind("log/", 0) == 0 || path.ends_with(".part")) continue;
      files[path] = *memory.ReadFile(path);
    }
    return files;
  }
  std::vector<std::string> Uploads() {
    std::vector<std::string> names;
    const Result<std::vector<DirEntry>> entries = memory.List("LIS", "*.UPL");
    for (const DirEntry& entry : *entries) names.push_back(entry.name);
    return names;
  }
  // Takes every upload away, as an LIS that imports them does; returns
  // their result records.
  std::vector<std::string> TakeUploads() {
    std::vector<std::string> records;
    for (const std::string& name : Uploads()) {
      const std::string text = *memory.ReadFile("LIS/" + name);
      records.push_back(TextList::FromText(text).Line(3));
      EXPECT_TRUE(memory.RemoveFile("LIS/" + name).ok());
    }
    return records;
  }
  std::string Log() { return *memory.ReadFile("log/log.txt"); }
  bool Has(const std::string& path) { return memory.FileExists(path); }

  FixedClock clock;
  MemoryFileSystem memory;
  WriteHook hook;
  RecordingUserInterface ui;
  std::unique_ptr<Assistant> assistant;
};

// The paths whose bytes differ between two sets of files, or that only one
// of them holds.
std::vector<std::string> Differences(const std::map<std::string, std::string>& got,
                                     const std::map<std::string, std::string>& want) {
  std::vector<std::string> paths;
  for (const auto& [path, bytes] : got) {
    const auto other = want.find(path);
    if (other == want.end()) {
      paths.push_back("+" + path);
    } else if (other->second != bytes) {
      paths.push_back("~" + path);
    }
  }
  for (const auto& [path, bytes] : want) {
    if (!got.count(path)) paths.push_back("-" + path);
  }
  return paths;
}

class ExactlyOnce : public ::testing::Test {
 protected:
  void Start() { w_.Start(); }
  void Put(const std::string& name, const std::string& description) { w_.Put(name, description); }
  void Tick() { w_.Tick(); }

  Workspace w_;
  RecordingUserInterface& ui_ = w_.ui;
  MemoryFileSystem& memory_ = w_.memory;
  WriteHook& hook_ = w_.hook;
  FixedClock& clock_ = w_.clock;
};

TEST_F(ExactlyOnce, AnLisThatTakesItsUploadsAwayGetsNoRecordTwice) {
  Start();
  Put("RE1.tra", Patient() + Screen("K") + PanelC("K"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::vector<std::string> first = w_.TakeUploads();
  ASSERT_FALSE(first.empty());

  // A corrected export of the same tests: analysed anew, but its pictures
  // keep their names, so every result record is one the LIS already has.
  Put("RE2.tra", Patient() + Screen("K") + PanelC("K,E"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_FALSE(w_.Has("Results/RE2.tra"));
  EXPECT_TRUE(w_.Uploads().empty());

  // A later panel of the sample: new records, numbered on.
  Put("RE3.tra", Patient() + PanelC("K", "20250318101500"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::vector<std::string> later = w_.Uploads();
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(later[0], std::string(kSample) + "_" + std::to_string(first.size()) + ".UPL");
  for (const std::string& record : w_.TakeUploads()) {
    EXPECT_THAT(first, ::testing::Not(::testing::Contains(record)));
  }
}

TEST_F(ExactlyOnce, AFileDeliveredAgainWritesNothingNewEvenAfterARestart) {
  Start();
  Put("RE1.tra", Patient() + Screen("K") + PanelC("K"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::map<std::string, std::string> after_first = w_.Outputs();

  for (const char* name : {"RE1.tra", "RE1 copy.tra"}) {
    SCOPED_TRACE(name);
    Start();  // a restart: only the journal remembers
    Put(name, Patient() + Screen("K") + PanelC("K"));
    Tick();
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
    EXPECT_FALSE(w_.Has(std::string("Results/") + name));
    EXPECT_THAT(Differences(w_.Outputs(), after_first), ::testing::IsEmpty());
    ASSERT_EQ(ui_.warnings.size(), 1u);
    EXPECT_THAT(ui_.warnings[0], HasSubstr("was analysed before: nothing new is written"));
    EXPECT_THAT(w_.Log(), HasSubstr(std::string("deleted Results/") + name +
                                    ": the same content was analysed before"));
  }
}

TEST_F(ExactlyOnce, AFileRewrittenDuringItsAnalysisIsKeptAndAnalysedAgain) {
  Start();
  Put("RE1.tra", Patient() + Screen("K"));
  const std::string corrected = ExampleResultFile(Patient() + Screen("Fya"));
  // Its writer puts a corrected version in place while the pictures of the
  // first one are written.
  hook_.Before("Pictures/", 1, [&] {
    ASSERT_TRUE(memory_.WriteFile("Results/RE1.tra", corrected).ok());
    memory_.SetLastWrite("Results/RE1.tra", {clock_.Now().seconds - 30});
  });
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_EQ(*memory_.ReadFile("Results/RE1.tra"), corrected);
  EXPECT_THAT(w_.Log(), HasSubstr("kept Results/RE1.tra: it changed since it was read"));

  // The corrected version is analysed at the next check, as a new export.
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_FALSE(w_.Has("Results/RE1.tra"));
  EXPECT_THAT(w_.Log(), HasSubstr("deleted Results/RE1.tra: analysed"));
}

// A panel of a lot whose antigram has not arrived: its "No XML" pictures
// and uploads are written as before, but the file waits in AwaitingPanel/
// and is identified, as a new export, once the antigram arrives; after a
// week without it, it goes and that is said.
TEST_F(ExactlyOnce, APanelWithoutItsAntigramWaitsForItAndIsIdentifiedWhenItArrives) {
  const std::string late_panel =
      "test: 21 AbID Panel C\nclass: Panel C\nlot: 07999\nexpiry: 20260131\n"
      "date: 20250318110100\nvalues: 0 20 0 0 20 0 0 20 0 0 20\n";
  for (const bool arrives : {true, false}) {
    SCOPED_TRACE(arrives ? "the antigram arrives" : "no antigram arrives");
    Workspace w;
    w.Start();
    w.Put("RE1.tra", Patient() + late_panel);
    w.Tick();
    ASSERT_TRUE(w.ui.errors.empty()) << w.ui.errors[0];
    EXPECT_FALSE(w.Has("Results/RE1.tra"));
    EXPECT_TRUE(w.Has("AwaitingPanel/RE1.tra"));
    const std::size_t no_xml_uploads = w.Uploads().size();
    EXPECT_GT(no_xml_uploads, 0u);
    ASSERT_EQ(w.ui.warnings.size(), 1u);
    EXPECT_THAT(w.ui.warnings[0], HasSubstr("waiting for the antigram of lot RC7999"));
    EXPECT_THAT(w.Log(), HasSubstr("moved Results/RE1.tra to AwaitingPanel/RE1.tra: waiting for "
                                   "the antigram of lot RC7999"));

    // Checks without the antigram change nothing and say nothing more.
    const std::map<std::string, std::string> waiting = w.Outputs();
    w.Tick();
    w.Tick();
    EXPECT_THAT(Differences(w.Outputs(), waiting), ::testing::IsEmpty());
    EXPECT_EQ(w.ui.warnings.size(), 1u);
    EXPECT_TRUE(w.ui.errors.empty());

    if (arrives) {
      CopyExampleFile(w.memory, "GridSource/RC7310.xml", "GridSource/RC7999.xml");
      w.Tick();
      ASSERT_TRUE(w.ui.errors.empty()) << w.ui.errors[0];
      EXPECT_FALSE(w.Has("AwaitingPanel/RE1.tra"));
      EXPECT_TRUE(w.Has(std::string("Historical_grid/PANEL C_") + kSample + ".xls"));
      EXPECT_TRUE(
          w.Has(std::string("Pictures/Resolution/") + kSample + "_ PANEL C_20250318110100.JPG"));
      // Its identification is uploaded, numbered after the "No XML" ones.
      EXPECT_GT(w.Uploads().size(), no_xml_uploads);
      EXPECT_TRUE(
          w.Has("LIS/" + std::string(kSample) + "_" + std::to_string(no_xml_uploads) + ".UPL"));
    } else {
      w.clock.Set({w.clock.Now().seconds + 7 * 24 * 3600});
      w.Tick();
      EXPECT_FALSE(w.Has("AwaitingPanel/RE1.tra"));
      ASSERT_EQ(w.ui.errors.size(), 1u);
      EXPECT_THAT(w.ui.errors[0], HasSubstr("AwaitingPanel/RE1.tra: no antigram of its lots "
                                            "arrived in 7 days"));
    }
  }
}

// Killed at any change of one file's analysis and started again, the
// program ends with the outputs of a run that was not killed: no upload
// lost, none half written or sent twice, every picture showing the lists it
// would have shown.
TEST(ExactlyOnceAfterACrash, TheRunAgainWritesWhatARunWithoutCrashWrites) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // files of the sample analysed first
    std::string file;
  };
  const Case cases[] = {
      {"a new sample", {}, Patient() + Screen("K") + PanelC("K")},
      {"a sample with a screen before", {Patient() + Screen("Fya")}, Patient() + PanelC("Fya,K")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prepare = [&](Workspace& w) {
      w.Start();
      for (std::size_t n = 0; n < c.before.size(); ++n) {
        w.Put("RE0" + std::to_string(n) + ".tra", c.before[n]);
        w.Tick();
      }
      w.Put("RE1.tra", c.file);
    };
    Workspace reference;
    prepare(reference);
    const int first_change = reference.hook.changes();
    reference.Tick();
    ASSERT_TRUE(reference.ui.errors.empty()) << reference.ui.errors[0];
    const int changes = reference.hook.changes() - first_change;
    const std::map<std::string, std::string> expected = reference.Outputs();
    ASSERT_FALSE(expected.count("Results/RE1.tra"));

    for (int killed_at = 0; killed_at < changes; ++killed_at) {
      SCOPED_TRACE("killed after " + std::to_string(killed_at) + " of " + std::to_string(changes) +
                   " changes");
      Workspace w;
      prepare(w);
      w.hook.DieAfter(w.hook.changes() + killed_at);
      const LocalTime when = w.clock.Now();
      w.Tick();
      w.assistant.reset();
      w.hook.DieAfter(-1);
      // Started again at the moment of the crash, for the same time stamps;
      // the sorter's rewrite of the result file is as old as a restart
      // would find it.
      w.clock.Set(when);
      w.memory.SetLastWrite("Results/RE1.tra", {when.seconds - 60});
      w.Start();
      w.Tick();
      EXPECT_TRUE(w.ui.errors.empty()) << w.ui.errors[0];
      EXPECT_THAT(Differences(w.Outputs(), expected), ::testing::IsEmpty());
    }
  }
}

// Files of our own that a power cut or another program damaged are not
// trusted: each is said once, set aside under another name, and the work
// goes on as without it.
TEST(DamagedFilesOfOurOwn, AreSetAsideAndTheSampleGoesOnAsWithoutThem) {
  const std::string list = std::string("Consolidated/") + kSample + ".txt";
  const std::string screen = std::string("Historical_grid/SURGISCREEN_") + kSample + ".xls";
  const std::string evidence = std::string("Reports/") + kSample + ".cells.txt";
  const std::string both = Patient() + Screen("K") + PanelC("K");
  const std::string panel = Patient() + PanelC("K");
  struct Case {
    std::string path;
    std::string damaged;
    std::string file;                           // the result file then analysed
    std::map<std::string, std::string> beside;  // sound files of the sample
  };
  const Case cases[] = {
      {list, "", both, {}},
      {list, ",K,Kpa", both, {}},
      {list, ",K,Xga,\r\n", both, {}},
      {list, std::string(4, '\0') + "\r\n", both, {}},
      {screen, "", panel, {}},
      {screen, "not a workbook", panel, {}},
      {evidence,
       "identification-report-cells/1\r\nRE0.tra\t05512\tSURG",
       panel,
       {{list, ",K,Kpa,Jsa,Lua,\r\n"}}},
      {std::string("Journal/") + kSample + ".txt", "next 2\r\nsent R|1|IM", both, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " holding \"" + c.damaged + "\"");
    const auto run = [&](Workspace& w, bool damaged) {
      w.Start();
      for (const auto& [path, bytes] : c.beside) ASSERT_TRUE(w.memory.WriteFile(path, bytes).ok());
      if (damaged) {
        ASSERT_TRUE(w.memory.WriteFile(c.path, c.damaged).ok());
      }
      w.Put("RE1.tra", c.file);
      w.Tick();
    };
    Workspace without;
    run(without, false);
    ASSERT_TRUE(without.ui.errors.empty()) << without.ui.errors[0];

    Workspace w;
    run(w, true);
    ASSERT_EQ(w.ui.errors.size(), 1u);
    EXPECT_THAT(w.ui.errors[0], HasSubstr(c.path));
    EXPECT_THAT(w.ui.errors[0], HasSubstr("set aside"));
    std::map<std::string, std::string> outputs = w.Outputs();
    const auto aside = std::find_if(outputs.begin(), outputs.end(), [](const auto& file) {
      return file.first.ends_with(".damaged");
    });
    ASSERT_NE(aside, outputs.end());
    EXPECT_TRUE(aside->first.starts_with(c.path + ".")) << aside->first;
    EXPECT_EQ(aside->second, c.damaged);
    outputs.erase(aside);
    EXPECT_THAT(Differences(outputs, without.Outputs()), ::testing::IsEmpty());
  }
}

}  // namespace
}  // namespace dorvesta
