// Taking input files from the watched folders: only whole, regular files
// whose writer is done with them; a refused file is not read again until it
// changes; a missing folder holds the work and is said once.
#include "core/intake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/assistant.h"
#include "platform/base/abandon.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"
#include "testing/antigram_data_writer.h"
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
  // The age limit is inclusive: with min_age 2, a file 2 s old is ready and one 1 s old is not. A
  // date in the future says nothing about age, so such a file is ready only when size and time
  // both match the previous tick; growing from 10 to 11 bytes makes it wait again.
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

// Counts the reads of each file, can change a file while it is read, and
// can say that a file's writer holds it open, as Windows does.
class ReadCounter final : public FileSystemWrapper {
 public:
  // The base is kept a second time as memory_ so that ReadFile can append to it directly, past
  // this wrapper.
  explicit ReadCounter(MemoryFileSystem& base) : FileSystemWrapper(base), memory_(base) {}
  Result<std::string> ReadFile(std::string_view path) override {
    // Counted before the busy check, so an attempt that finds the file held open counts as a read
    // too.
    ++reads[std::string(path)];
    if (held_open.count(std::string(path))) {
      return BusyError("cannot open \"" + std::string(path) + "\": held by its writer");
    }
    Result<std::string> bytes = FileSystemWrapper::ReadFile(path);
    // The bytes are already fetched when the file grows by one, so the caller holds the old
    // content of a file that has changed since. Limiting this to .tra spares the reference files
    // and config.ini.
    if (append_while_read && path.ends_with(".tra")) {
      IgnoreFailure(memory_.AppendFile(path, " "));
    }
    return bytes;
  }
  // Keyed by the path exactly as the assistant passes it; looking up a path that was not read
  // gives 0.
  std::map<std::string, int> reads;
  bool append_while_read = false;
  std::set<std::string> held_open;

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
  // A screen result file of `sample`.
  static std::string Screen(const std::string& sample = "25B0012433") {
    // Of the three values only the second is 20; the tests that damage or cut a file search for it
    // to find cell 2.
    return ExampleResultFile(
        "patient: P1\nfamily: A\nfirst: B\nbirth: 19910730\nsample: " + sample +
        "\nauto: NEG\ntest: 08 AbScr 3 cells\nclass: 0.8% Surgiscreen\nlot: 05512\n"
        "expiry: 20251031\ndate: 20250318090500\nvalues: 0 20 0\n");
  }
  // A result file, last written `age` seconds ago.
  void Put(const std::string& name, std::int64_t age = 60, const std::string& bytes = Screen()) {
    ASSERT_TRUE(memory_.WriteFile("Results/" + name, bytes).ok());
    // The age counts from the clock before Tick moves it: the default 60 is 75 s at the next tick,
    // and a negative age lies ahead of the clock.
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
    // Tick moves the clock by 15 s, so the file is 15 - 14 = 1 s old at each check, below the
    // limit of 2 s. The tick after the loop finds it 16 s old.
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
  // The file is 75 s old at the tick, so it passes the age check and the change shows up only
  // after the read.
  fs_.append_while_read = true;
  Tick();
  EXPECT_TRUE(Has("Results/RE1.tra"));
  EXPECT_FALSE(Analysed());
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_THAT(Log(), HasSubstr("waiting: Results/RE1.tra: it changed while it was read"));
}

TEST_F(IntakeTest, AFileItsWriterHoldsOpenWaitsAndIsNeverDeleted) {
  Start();
  Put("RE1.tra");
  fs_.held_open.insert("Results/RE1.tra");
  Tick();
  Tick();
  EXPECT_TRUE(Has("Results/RE1.tra"));
  EXPECT_FALSE(Analysed());
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_THAT(
      Log(), HasSubstr("waiting: Results/RE1.tra: it is still open in the program that writes it"));

  fs_.held_open.clear();  // the writer closed it
  // Neither size nor date has changed since the last attempt: a busy file is tried at the next
  // tick, whereas a refused one waits for a change.
  Tick();
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_TRUE(Analysed());
}

TEST_F(IntakeTest, AFutureDatedFileIsReportedOnceAndTakenOnceItHolds) {
  Start();
  Put("RE1.tra", /*age=*/-3600);
  Tick();
  EXPECT_TRUE(Has("Results/RE1.tra"));
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_THAT(ui_.errors[0], HasSubstr("Results/RE1.tra: it is dated in the future"));
  // The file is still almost an hour ahead of the clock, but it has the same size and date as at
  // the previous tick, which is enough.
  Tick();
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_TRUE(Analysed());
  EXPECT_EQ(ui_.errors.size(), 1u);
}

TEST_F(IntakeTest, ARefusedFileIsNotReadAgainUntilItChanges) {
  Start();
  // Whole, but without its patient and sample lines.
  ASSERT_TRUE(memory_
                  .WriteFile("Results/RE1.tra",
                             "<?xml version=\"1.0\"?>\r\n<VisionExport>\r\n</VisionExport>\r\n")
                  .ok());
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

  // The bytes stay the same; the new date, 12:00:15 after three ticks, is enough to have the file
  // read and refused again.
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
  // Start-up accepts the missing folder, since Start fails on any error; the first tick reports
  // it.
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
  // The return of the folder goes to the log and is not shown as an error.
  EXPECT_EQ(ui_.errors.size(), 1u);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE does not leave the function, and replace at npos would throw, so a missing `from`
  // returns the text unchanged after failing the test.
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(IntakeTest, DamagedResultFilesAreKeptAndNothingIsWrittenForThem) {
  const std::string good = Screen();
  const std::string cell2 = "URClassName=\"0.8%Surgiscreen-2\" URValue=\"20\"/>";
  const std::size_t line2 = good.find("<Result Hole=\"2\"");
  ASSERT_NE(line2, std::string::npos);
  const std::size_t line2_end = good.find("\r\n", line2);
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"a value without its closing quote",
       Replaced(good, cell2, "URClassName=\"0.8%Surgiscreen-2\" URValue=\"20/>"),
       "line 12, column 19: not well-formed XML"},
      {"a result line of NUL bytes",
       good.substr(0, line2) + std::string(line2_end - line2, '\0') + good.substr(line2_end),
       "\\x00"},
      {"one cell read twice with two grades",
       Replaced(good, cell2,
                cell2 + "\r\n    <Result Hole=\"2\" URClassName=\"0.8%Surgiscreen-2\" "
                        "URValue=\"0\"/>"),
       "cell 2"},
  };
  Start();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.errors.clear();
    const std::string name = "RE" + std::to_string(++n) + ".tra";
    Put(name, 60, c.bytes);
    Tick();
    EXPECT_TRUE(Has("Results/" + name));
    EXPECT_EQ(*memory_.ReadFile("Results/" + name), c.bytes);  // not even sorted
    EXPECT_FALSE(Analysed());
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_THAT(ui_.errors[0], HasSubstr("Results/" + name + ": "));
    EXPECT_THAT(ui_.errors[0], HasSubstr(c.error));
  }
}

TEST_F(IntakeTest, AFileCutShortWaitsSilentlyAndIsReportedAfterTenMinutes) {
  Start();
  const std::string good = Screen();
  // URValue=" is 9 characters, so adding 10 keeps the quote and the 2 and drops the rest: the file
  // ends in URValue="2.
  const std::string cut = good.substr(0, good.find("URValue=\"20") + 10);  // inside a value
  Put("RE1.tra", 60, cut);
  Tick();
  Tick();
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_EQ(fs_.reads["Results/RE1.tra"], 1);  // not read again while unchanged
  // The first tick saw the file at 12:00:15 and the next one comes at 12:10:45, so it has been
  // incomplete for more than ten minutes.
  clock_.Set({clock_.Now().seconds + 10 * 60});
  Tick();
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_THAT(ui_.errors[0], HasSubstr("Results/RE1.tra: it is still incomplete 10 minutes"));
  EXPECT_FALSE(Analysed());

  Put("RE1.tra", 60, good);  // its writer finished it after all
  Tick();
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_TRUE(Analysed());
}

TEST_F(IntakeTest, AFileWithoutItsPatientNeverTakesThePreviousPatient) {
  Start();
  Put("RE1.tra");
  Put("RE2.tra", 60, Replaced(Screen("25B0099999"), "<Patient PID=", "<Patient OtherPID="));
  Tick();
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_TRUE(Has("Results/RE2.tra"));
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_THAT(ui_.errors[0], HasSubstr("Results/RE2.tra: "));
  EXPECT_THAT(ui_.errors[0], HasSubstr("patient"));
  const std::vector<DirEntry> pictures = *memory_.List("Pictures", "*");
  EXPECT_FALSE(pictures.empty());
  for (const DirEntry& picture : pictures) {
    EXPECT_EQ(picture.name.find("25B0099999"), std::string::npos) << picture.name;
  }
}

TEST_F(IntakeTest, DamagedAntigramDataIsKeptAndTheLotsDocumentStays) {
  ASSERT_TRUE(memory_.CreateDirectory("Data").ok());
  Start("DAT_Source=Data\n");
  const std::string document = *memory_.ReadFile("GridSource/RC7310.xml");
  CopyExampleFile(memory_, "Dat_Source/RC7310.dat", "Data/RC7310.dat");
  std::string data = *memory_.ReadFile("Data/RC7310.dat");
  // The zeros go into the middle, so the beginning and end of the data are intact and the damage
  // has to be found inside.
  data.insert(data.size() / 2, std::string(256, '\0'));
  ASSERT_TRUE(memory_.WriteFile("Data/RC7310.dat", data).ok());
  memory_.SetLastWrite("Data/RC7310.dat", {clock_.Now().seconds - 60});
  Tick();
  Tick();
  EXPECT_EQ(*memory_.ReadFile("Data/RC7310.dat"), data);
  EXPECT_EQ(*memory_.ReadFile("GridSource/RC7310.xml"), document);
  EXPECT_FALSE(Has("GridSource/memo4.txt"));
  // Only reads through fs_ are counted; the test's own reads go to memory_ and leave this at 1
  // after two ticks.
  EXPECT_EQ(fs_.reads["Data/RC7310.dat"], 1);
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_THAT(ui_.errors[0], HasSubstr("Data/RC7310.dat: "));
}

TEST_F(IntakeTest, ThePanelFolderMustExist) {
  // The fixture's documents are in GridSource, which this setting turns away from; they are not
  // used as a fallback.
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

namespace dorvesta {
namespace {

// Antigram data for a lot that has its panel document: the same data says
// so in the log and changes nothing; other typings keep the document, warn
// once naming the lot and log every change.
TEST_F(IntakeTest, AReissuedLotIsKeptAndToldAndTheSameDataChangesNothing) {
  ASSERT_TRUE(memory_.CreateDirectory("Data").ok());
  Start("DAT_Source=Data\n");
  const std::string document = *memory_.ReadFile("GridSource/RC7310.xml");
  RealFileSystem disk;
  Result<AntigramDescription> lot = ParseAntigramDescription(
      disk.ReadFile(DORVESTA_SOURCE_DIR "/examples/sources/RC7310.txt").value_or(""));
  ASSERT_TRUE(lot.ok()) << lot.status().message();
  const auto deliver = [&] {
    ASSERT_TRUE(memory_.WriteFile("Data/RC7310.dat", WriteAntigramData(*lot)).ok());
    memory_.SetLastWrite("Data/RC7310.dat", {clock_.Now().seconds - 60});
    Tick();
    EXPECT_FALSE(Has("Data/RC7310.dat"));
  };
  const auto warnings = [&] { return ui_.warnings; };

  deliver();
  EXPECT_THAT(Log(), HasSubstr("lot RC7310: the antigram data says what its panel document "
                               "GridSource/RC7310.xml says: nothing changed"));
  EXPECT_EQ(*memory_.ReadFile("GridSource/RC7310.xml"), document);
  EXPECT_FALSE(memory_.DirectoryExists("GridSource/History"));
  EXPECT_TRUE(warnings().empty());

  std::string& K = lot->cells[3].antigens[8];
  const std::string before = K;
  K = before == "+" ? "0" : "+";
  deliver();
  Tick();
  const std::string change =
      "cell 4 (donor " + lot->cells[3].donor + "): K " + before + " became " + K;
  EXPECT_EQ(warnings(),
            std::vector<std::string>{
                "lot RC7310 was re-issued with other antigram data: 1 change (" + change +
                "); its panel document GridSource/RC7310.xml is replaced, the previous "
                "one is kept as GridSource/History/RC7310_20260314120030.xml"});
  EXPECT_EQ(*memory_.ReadFile("GridSource/History/RC7310_20260314120030.xml"), document);
  EXPECT_NE(*memory_.ReadFile("GridSource/RC7310.xml"), document);
  EXPECT_THAT(Log(), HasSubstr("  lot RC7310: " + change + "\r\n"));
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
}

}  // namespace
}  // namespace dorvesta
