// Taking input files from the watched folders: only whole, regular files
// whose writer is done with them; a refused file is not read again until it
// changes; a missing folder holds the work and is said once.
#include "core/intake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/assistant.h"
#include "platform/abandon.h"
#include "platform/file_system.h"
#include "tests/analysis/example_result_files.h"
#include "tests/core/assistant_on_memory.h"
#include "tests/core/recording_ui.h"

namespace dorvesta {
namespace {

using ::testing::HasSubstr;

LocalTime Noon() { return FromCivil({2026, 3, 14, 12, 0, 0}); }

TEST(JudgeReadiness, WaitsForTheWriterAndForFutureDatesToHold) {
  const LocalTime now = Noon();
  const FileInfo old{FileKind::kRegular, 10, {now.seconds - 60}};
  const FileInfo young{FileKind::kRegular, 10, {now.seconds - 1}};
  const FileInfo future{FileKind::kRegular, 10, {now.seconds + 3600}};
  const FileInfo future_grown{FileKind::kRegular, 11, {now.seconds + 3600}};
  struct Case {
    FileInfo listed;
    std::optional<FileInfo> last_tick;
    std::int64_t min_age;
    Readiness want;
  };
  const Case cases[] = {
      {old, std::nullopt, 2, Readiness::kReady},
      {young, std::nullopt, 2, Readiness::kTooRecent},
      {young, young, 2, Readiness::kTooRecent},  // unchanged is not enough: too young
      {young, std::nullopt, 0, Readiness::kReady},
      {{FileKind::kRegular, 10, {now.seconds - 2}}, std::nullopt, 2, Readiness::kReady},
      {future, std::nullopt, 2, Readiness::kFutureDated},
      {future, future, 2, Readiness::kReady},
      {future_grown, future, 2, Readiness::kFutureDated},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JudgeReadiness(c.listed, c.last_tick, now, c.min_age), c.want)
        << c.listed.last_write.seconds - now.seconds << " s, size " << c.listed.size;
  }
}

// Counts the reads of each file, and can change a file while it is read.
class ReadCounter final : public FileSystemWrapper {
 public:
  explicit ReadCounter(MemoryFileSystem& base) : FileSystemWrapper(base), memory_(base) {}
  Result<std::string> ReadFile(std::string_view path) override {
    ++reads[std::string(path)];
    Result<std::string> bytes = FileSystemWrapper::ReadFile(path);
    if (append_while_read && path.ends_with(".tra")) {
      IgnoreFailure(memory_.AppendFile(path, " "));
    }
    return bytes;
  }
  std::map<std::string, int> reads;
  bool append_while_read = false;

 private:
  MemoryFileSystem& memory_;
};

class IntakeTest : public ::testing::Test {
 protected:
  IntakeTest() : clock_(Noon()), memory_(&clock_), fs_(memory_) {
    CopyReferenceFiles(memory_);
    for (const char* document : {"GridSource/8SS5512.xml", "GridSource/RC7310.xml"}) {
      CopyExampleFile(memory_, document, document);
    }
    for (const char* folder : {"Results", "Pictures"}) {
      EXPECT_TRUE(memory_.CreateDirectory(folder).ok());
    }
  }

  void Start(const std::string& extra = "") {
    assistant_ =
        StartAssistant(fs_, clock_, ui_, "[Main]\nSource=Results\nGridDest=Pictures\n" + extra);
    ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  }
  // A screen result file of sample 25B0012433, last written `age` seconds ago.
  void Put(const std::string& name, std::int64_t age = 60) {
    const std::string bytes = ExampleResultFile(
        "patient: P1\nfamily: A\nfirst: B\nbirth: 19910730\nsample: 25B0012433\nauto: NEG\n"
        "test: 08 AbScr 3 cells\nclass: 0.8% Surgiscreen\nlot: 05512\nexpiry: 20251031\n"
        "date: 20250318090500\nvalues: 0 20 0\n");
    ASSERT_TRUE(memory_.WriteFile("Results/" + name, bytes).ok());
    memory_.SetLastWrite("Results/" + name, {clock_.Now().seconds - age});
  }
  // Ticks 15 s after the previous tick.
  void Tick() {
    clock_.Set({clock_.Now().seconds + 15});
    assistant_->Timer1Timer();
  }
  bool Has(const std::string& path) { return memory_.FileExists(path); }
  bool Analysed() { return memory_.List("Pictures", "*.JPG")->size() > 0; }
  std::string Log() { return *memory_.ReadFile("log/log.txt"); }

  FixedClock clock_;
  MemoryFileSystem memory_;
  ReadCounter fs_;
  RecordingUserInterface ui_;
  std::unique_ptr<Assistant> assistant_;
};

TEST_F(IntakeTest, AFileIsTakenOnlyOnceItsWriterIsDone) {
  Start();
  Put("RE1.tra", /*age=*/-15);  // written just now, as of the next tick
  Tick();
  EXPECT_TRUE(Has("Results/RE1.tra"));
  EXPECT_FALSE(Analysed());
  EXPECT_EQ(fs_.reads["Results/RE1.tra"], 0);
  EXPECT_THAT(Log(), HasSubstr("waiting: Results/RE1.tra: last written less than 2 s ago"));

  // A writer that appends a line before every check keeps it waiting.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(memory_.AppendFile("Results/RE1.tra", "").ok());
    memory_.SetLastWrite("Results/RE1.tra", {clock_.Now().seconds + 14});
    Tick();
    EXPECT_TRUE(Has("Results/RE1.tra"));
  }
  Tick();  // left alone for 15 s: taken
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_TRUE(Analysed());
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
}

TEST_F(IntakeTest, AFileThatChangesWhileReadWaitsWithoutAnError) {
  Start();
  Put("RE1.tra");
  fs_.append_while_read = true;
  Tick();
  EXPECT_TRUE(Has("Results/RE1.tra"));
  EXPECT_FALSE(Analysed());
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_THAT(Log(), HasSubstr("waiting: Results/RE1.tra: it changed while it was read"));
}

TEST_F(IntakeTest, AFutureDatedFileIsReportedOnceAndTakenOnceItHolds) {
  Start();
  Put("RE1.tra", /*age=*/-3600);
  Tick();
  EXPECT_TRUE(Has("Results/RE1.tra"));
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_THAT(ui_.errors[0], HasSubstr("Results/RE1.tra: it is dated in the future"));
  Tick();
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_TRUE(Analysed());
  EXPECT_EQ(ui_.errors.size(), 1u);
}

TEST_F(IntakeTest, ARefusedFileIsNotReadAgainUntilItChanges) {
  Start();
  ASSERT_TRUE(memory_.WriteFile("Results/RE1.tra", "<?xml version=\"1.0\"?>\r\n").ok());
  memory_.SetLastWrite("Results/RE1.tra", {Noon().seconds - 60});
  const std::string big(kMaxInputBytes + 1, 'x');
  ASSERT_TRUE(memory_.WriteFile("Results/RE2.tra", big).ok());
  memory_.SetLastWrite("Results/RE2.tra", {Noon().seconds - 60});
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(fs_.reads["Results/RE1.tra"], 1);
  EXPECT_EQ(fs_.reads["Results/RE2.tra"], 0);  // refused by its size alone
  ASSERT_EQ(ui_.errors.size(), 2u);
  EXPECT_THAT(ui_.errors[1], HasSubstr("Results/RE2.tra: it is larger than 4194304 bytes"));
  EXPECT_TRUE(Has("Results/RE1.tra") && Has("Results/RE2.tra"));

  memory_.SetLastWrite("Results/RE1.tra", {clock_.Now().seconds - 30});  // changed
  Tick();
  EXPECT_EQ(fs_.reads["Results/RE1.tra"], 2);
  EXPECT_EQ(ui_.errors.size(), 3u);
}

TEST_F(IntakeTest, EntriesThatAreNotFilesAreSkippedAndReportedOnce) {
  Start();
  memory_.AddSpecialEntry("Results/RE1.tra", {Noon().seconds - 60});  // a FIFO, a device
  ASSERT_TRUE(memory_.CreateDirectory("Results/RE2.tra").ok());
  Put("RE3.tra");
  Tick();
  Tick();
  EXPECT_EQ(fs_.reads["Results/RE1.tra"], 0);
  ASSERT_EQ(ui_.errors.size(), 2u);
  EXPECT_THAT(ui_.errors[0], HasSubstr("Results/RE1.tra: it is not a regular file"));
  EXPECT_THAT(ui_.errors[1], HasSubstr("Results/RE2.tra: it is not a regular file"));
  EXPECT_FALSE(Has("Results/RE3.tra"));  // the files after them are taken
}

TEST_F(IntakeTest, AMissingFolderHoldsTheWorkAndIsSaidOncePerChange) {
  Start("InfoToLis=LIS\n");  // a folder nobody made
  Put("RE1.tra");
  Tick();
  Tick();
  EXPECT_TRUE(Has("Results/RE1.tra"));
  EXPECT_EQ(fs_.reads["Results/RE1.tra"], 0);
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_THAT(ui_.errors[0], HasSubstr("\"LIS\" (setting InfoToLis) does not exist"));

  ASSERT_TRUE(memory_.CreateDirectory("LIS").ok());
  Tick();
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_THAT(Log(), HasSubstr("\"LIS\" (setting InfoToLis) exists again"));
  EXPECT_EQ(ui_.errors.size(), 1u);
}

TEST_F(IntakeTest, ThePanelFolderMustExist) {
  Start("GridSource=Panels\n");
  Put("RE1.tra");
  Tick();
  EXPECT_TRUE(Has("Results/RE1.tra"));
  EXPECT_FALSE(Analysed());
  ASSERT_FALSE(ui_.errors.empty());
  EXPECT_THAT(ui_.errors[0], HasSubstr("\"Panels\" (setting GridSource) does not exist"));
}

}  // namespace
}  // namespace dorvesta
