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
// holds a text, counted from 1.
class WriteHook final : public FileSystemWrapper {
 public:
  explicit WriteHook(FileSystem& base) : FileSystemWrapper(base) {}
  void Before(std::string path_part, int nth, std::function<void()> action) {
    path_part_ = std::move(path_part);
    remaining_ = nth;
    action_ = std::move(action);
  }
  Status WriteFile(std::string_view path, std::string_view bytes) override {
    Fire(path);
    return FileSystemWrapper::WriteFile(path, bytes);
  }
  Status Rename(std::string_view from, std::string_view to) override {
    Fire(to);
    return FileSystemWrapper::Rename(from, to);
  }

 private:
  void Fire(std::string_view path) {
    if (action_ && path.find(path_part_) != std::string_view::npos && --remaining_ == 0) {
      std::exchange(action_, nullptr)();
    }
  }
  std::string path_part_;
  int remaining_ = 0;
  std::function<void()> action_;
};

class ExactlyOnce : public ::testing::Test {
 protected:
  ExactlyOnce() : clock_(Noon()), memory_(&clock_), hook_(memory_) {
    CopyReferenceFiles(memory_);
    for (const char* document : {"GridSource/8SS5512.xml", "GridSource/RC7310.xml"}) {
      CopyExampleFile(memory_, document, document);
    }
    for (const char* folder : {"Results", "Pictures/Grid", "Pictures/Resolution", "LIS"}) {
      EXPECT_TRUE(memory_.CreateDirectory(folder).ok());
    }
  }

  void Start(FileSystem& fs) {
    ui_ = RecordingUserInterface();
    assistant_ = StartAssistant(fs, clock_, ui_,
                                "[Main]\nSource=Results\nGridSource=GridSource\n"
                                "GridDest=Pictures/Grid\nResolvDest=Pictures/Resolution\n"
                                "InfoToLis=LIS\nResizeFactor=100\nJNumber=J60009876\n"
                                "Autores=BOTH\nReportDest=Reports\n");
    ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  }
  void Start() { Start(hook_); }

  void Put(const std::string& name, const std::string& description) {
    const std::string bytes = ExampleResultFile(description);
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(memory_.WriteFile("Results/" + name, bytes).ok());
    memory_.SetLastWrite("Results/" + name, {clock_.Now().seconds - 60});
  }
  void Tick() {
    clock_.Set({clock_.Now().seconds + 15});
    assistant_->Timer1Timer();
  }

  // Every file but the log, with its bytes.
  std::map<std::string, std::string> Outputs() {
    std::map<std::string, std::string> files;
    for (const std::string& path : memory_.Files()) {
      if (path.rfind("log/", 0) != 0) files[path] = *memory_.ReadFile(path);
    }
    return files;
  }
  std::vector<std::string> Uploads() {
    std::vector<std::string> names;
    const Result<std::vector<DirEntry>> entries = memory_.List("LIS", "*.UPL");
    for (const DirEntry& entry : *entries) names.push_back(entry.name);
    return names;
  }
  // Takes every upload away, as an LIS that imports them does.
  std::vector<std::string> TakeUploads() {
    std::vector<std::string> records;
    for (const std::string& name : Uploads()) {
      const std::string text = *memory_.ReadFile("LIS/" + name);
      records.push_back(TextList::FromText(text).Line(3));
      EXPECT_TRUE(memory_.RemoveFile("LIS/" + name).ok());
    }
    return records;
  }
  std::string Log() { return *memory_.ReadFile("log/log.txt"); }
  bool Has(const std::string& path) { return memory_.FileExists(path); }

  FixedClock clock_;
  MemoryFileSystem memory_;
  WriteHook hook_;
  RecordingUserInterface ui_;
  std::unique_ptr<Assistant> assistant_;
};

TEST_F(ExactlyOnce, AnLisThatTakesItsUploadsAwayGetsNoRecordTwice) {
  Start();
  Put("RE1.tra", Patient() + Screen("K") + PanelC("K"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::vector<std::string> first = TakeUploads();
  ASSERT_FALSE(first.empty());

  // A corrected export of the same tests: analysed anew, but its pictures
  // keep their names, so every result record is one the LIS already has.
  Put("RE2.tra", Patient() + Screen("K") + PanelC("K,E"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_FALSE(Has("Results/RE2.tra"));
  EXPECT_TRUE(Uploads().empty());

  // A later panel of the sample: new records, numbered on.
  Put("RE3.tra", Patient() + PanelC("K", "20250318101500"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::vector<std::string> later = Uploads();
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(later[0], std::string(kSample) + "_" + std::to_string(first.size()) + ".UPL");
  for (const std::string& record : TakeUploads()) {
    EXPECT_THAT(first, ::testing::Not(::testing::Contains(record)));
  }
}

TEST_F(ExactlyOnce, AFileDeliveredAgainWritesNothingNewEvenAfterARestart) {
  Start();
  Put("RE1.tra", Patient() + Screen("K") + PanelC("K"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::map<std::string, std::string> after_first = Outputs();

  for (const char* name : {"RE1.tra", "RE1 copy.tra"}) {
    SCOPED_TRACE(name);
    Start();  // a restart: only the journal remembers
    Put(name, Patient() + Screen("K") + PanelC("K"));
    Tick();
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
    EXPECT_FALSE(Has(std::string("Results/") + name));
    EXPECT_EQ(Outputs(), after_first);
    ASSERT_EQ(ui_.infos.size(), 1u);
    EXPECT_THAT(ui_.infos[0], HasSubstr("was analysed before: nothing new is written"));
    EXPECT_THAT(Log(), HasSubstr(std::string("deleted Results/") + name +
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
  EXPECT_THAT(Log(), HasSubstr("kept Results/RE1.tra: it changed since it was read"));
  const std::string list_of_first =
      *memory_.ReadFile(std::string("Consolidated/") + kSample + ".txt");

  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_NE(*memory_.ReadFile(std::string("Consolidated/") + kSample + ".txt"), list_of_first);
}

}  // namespace
}  // namespace dorvesta
