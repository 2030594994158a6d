#include "core/cycle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/assistant.h"
#include "core/tick_timer.h"
#include "platform/files/file_system.h"
#include "tests/core/assistant_on_memory.h"
#include "tests/core/recording_ui.h"

namespace dorvesta {
namespace {

LocalTime Noon() { return FromCivil({2026, 3, 14, 12, 0, 0}); }
// Files of most tests were written a minute before the tick: their writer is
// done with them.
LocalTime MinuteBeforeNoon() { return {Noon().seconds - 60}; }

// An assistant started on a file system in memory, with faults on demand.
class CycleTest : public ::testing::Test {
 protected:
  CycleTest() : clock_(Noon()), memory_(&clock_), fs_(memory_) { CopyReferenceFiles(memory_); }

  void Start(const std::string& config) {
    assistant_ = StartAssistant(fs_, clock_, ui_, config);
    // The whole list must be empty, so a second Start in one test needs the errors cleared first.
    ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  }
  void Put(const std::string& path, LocalTime when = MinuteBeforeNoon()) {
    ASSERT_TRUE(memory_.WriteFile(path, "x").ok());
    memory_.SetLastWrite(path, when);
  }
  bool Has(const std::string& path) { return memory_.FileExists(path); }

  // Declaration order matters: memory_ takes the address of clock_ and fs_ wraps memory_. The
  // assistant, declared last, is destroyed first, while everything it was started on still exists.
  FixedClock clock_;
  MemoryFileSystem memory_;
  FaultyFileSystem fs_;
  RecordingUserInterface ui_;
  std::unique_ptr<Assistant> assistant_;
};

TEST_F(CycleTest, SingleModeSetsNamesWithoutThePrefixAsideAndLeavesOtherExtensions) {
  Start("[Main]\nSource=in\n");
  Put("in/XYb.tra");
  Put("in/re1.tra");  // the prefix test is case-sensitive
  Put("in/REc.txt");
  Put("Ignored/XYb.tra");  // kept from an earlier check
  ui_.infos.clear();       // the start-up line
  assistant_->Timer1Timer();
  EXPECT_FALSE(Has("in/XYb.tra"));
  EXPECT_FALSE(Has("in/re1.tra"));
  EXPECT_TRUE(Has("in/REc.txt"));
  EXPECT_EQ(*memory_.ReadFile("Ignored/XYb (2).tra"), "x");
  EXPECT_EQ(*memory_.ReadFile("Ignored/re1.tra"), "x");
  EXPECT_EQ(assistant_->timer_interval_ms(), 15000);
  // Each is named in the log; only the first of the check is shown.
  const std::string log = *memory_.ReadFile("log/log.txt");
  EXPECT_NE(log.find("moved in/XYb.tra to Ignored/XYb (2).tra: its name does not begin with the "
                     "prefix \"RE\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("moved in/re1.tra to Ignored/re1.tra"), std::string::npos) << log;
  ASSERT_EQ(ui_.warnings.size(), 1u);
  EXPECT_NE(ui_.warnings[0].find("in/re1.tra"), std::string::npos)
      << ui_.warnings[0];  // name order
  EXPECT_TRUE(ui_.errors.empty());

  // The next check shows its first one again; a week later they are purged.
  Put("in/XYc.tra");
  assistant_->Timer1Timer();
  EXPECT_EQ(ui_.warnings.size(), 2u);
  clock_.Set({Noon().seconds + 7 * 24 * 3600 + 60});
  assistant_->Timer1Timer();
  EXPECT_TRUE(memory_.List("Ignored", "*")->empty());
}

TEST_F(CycleTest, FailingResultFileStaysIsShownOnceAndDoesNotHoldUpTheOthers) {
  Start("[Main]\nSource=in\n[Multi]\n");
  Put("in/REa.tra");
  Put("in/XYz.tra");
  fs_.FailWhen(FaultyFileSystem::Op::kRead, "REa.tra");
  assistant_->Timer1Timer();
  EXPECT_TRUE(Has("in/REa.tra"));
  EXPECT_FALSE(Has("in/XYz.tra"));  // the file after the failing one was handled
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_NE(ui_.errors[0].find("in/REa.tra"), std::string::npos);

  assistant_->Timer1Timer();  // the same failure is not shown again
  EXPECT_EQ(ui_.errors.size(), 1u);
  memory_.SetLastWrite("in/REa.tra", {Noon().seconds + 60});  // the file changed
  assistant_->Timer1Timer();
  EXPECT_EQ(ui_.errors.size(), 2u);
  EXPECT_TRUE(Has("in/REa.tra"));
}

TEST_F(CycleTest, MultiModeScansSourceThenTheListedFoldersAndKeepsTheLast) {
  // instrCount=2 counts the listed folders and Source comes on top, so the plan has 1 + 2 = 3
  // scans. The gap at traVision2 does not end the list.
  Start("[Main]\nSource=in0\n[Multi]\ninstrCount=2\ntraVision1=in1\ntraVision3=in3\n");
  for (const char* path : {"in0/XY.tra", "in1/XY.tra", "in3/XY.tra"}) Put(path);
  assistant_->Timer1Timer();
  for (const char* path : {"in0/XY.tra", "in1/XY.tra", "in3/XY.tra"}) EXPECT_FALSE(Has(path));
  EXPECT_EQ(assistant_->state().Source, "in3");
  const auto plan = ScanPlan(assistant_->state(), assistant_->state().Memo10);
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_TRUE(std::none_of(plan.begin(), plan.end(), [](const FolderScan& s) { return s.sort; }));
}

TEST_F(CycleTest, InstrumentCountZeroScansNothing) {
  // A count of zero drops Source as well, and does so without an error.
  Start("[Main]\nSource=in\n[Multi]\ninstrCount=0\n");
  Put("in/XY.tra");
  assistant_->Timer1Timer();
  EXPECT_TRUE(Has("in/XY.tra"));
  EXPECT_TRUE(ui_.errors.empty());
}

TEST_F(CycleTest, EmptyFolderValuesAreSkippedAndShownOnceNeverTheRoot) {
  Start("[Main]\nSource=\n");
  // An empty folder name could turn into either path, the bare name or the root, so a file waits
  // at both.
  Put("XY.tra");
  Put("/XY.tra");
  assistant_->Timer1Timer();
  assistant_->Timer1Timer();
  EXPECT_TRUE(Has("XY.tra"));
  EXPECT_TRUE(Has("/XY.tra"));
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_NE(ui_.errors[0].find("Source"), std::string::npos);

  // A folder-list line past the last traVision folder reads as empty too.
  ui_.errors.clear();
  Start("[Main]\nSource=in0\n[Multi]\ninstrCount=3\ntraVision1=in1\n");
  ui_.errors.clear();
  // Both named folders exist, so no error comes from a missing one. The second and third list
  // entries are empty, yet a single error is shown for them.
  for (const char* folder : {"in0", "in1"}) ASSERT_TRUE(memory_.CreateDirectory(folder).ok());
  assistant_->Timer1Timer();
  EXPECT_EQ(ui_.errors.size(), 1u);
}

TEST_F(CycleTest, PurgeDeletesEveryFileOlderThanSevenDays) {
  Start("[Main]\nSource=in\n");
  // The cut-off is noon less 604800 s and the comparison is strict: a.txt at 604860 s goes, c.txt
  // at exactly 604800 s stays.
  const std::int64_t day = 24 * 3600;
  Put("Consolidated/a.txt", {Noon().seconds - 7 * day - 60});        // 7 days 1 minute: deleted
  Put("Consolidated/b.txt", {Noon().seconds - 7 * day + 3600});      // 6 days 23 hours: kept
  Put("Consolidated/c.txt", {Noon().seconds - 7 * day});             // exactly at the cut-off: kept
  Put("Consolidated/d.txt", {Noon().seconds - 30 * day});            // deleted
  Put("Consolidated/e.xls", {Noon().seconds - 30 * day});            // other pattern: kept
  Put("Historical_grid/PANEL C_1.xls", {Noon().seconds - 8 * day});  // deleted
  Put("Historical_grid/SURGISCREEN_1.xls", {Noon().seconds - day});  // kept
  assistant_->Timer1Timer();
  EXPECT_FALSE(Has("Consolidated/a.txt"));
  EXPECT_TRUE(Has("Consolidated/b.txt"));
  EXPECT_TRUE(Has("Consolidated/c.txt"));
  EXPECT_FALSE(Has("Consolidated/d.txt"));
  EXPECT_TRUE(Has("Consolidated/e.xls"));
  EXPECT_FALSE(Has("Historical_grid/PANEL C_1.xls"));
  EXPECT_TRUE(Has("Historical_grid/SURGISCREEN_1.xls"));
}

TEST_F(CycleTest, NoPurgeWithoutConsolidationFolder) {
  // The empty value spares Historical_grid too, where the test above loses a file of only 8 days.
  Start("[Main]\nSource=in\nConsolidated=\n");
  Put("Historical_grid/old.xls", {Noon().seconds - 30 * 24 * 3600});
  assistant_->Timer1Timer();
  EXPECT_TRUE(Has("Historical_grid/old.xls"));
}

TEST_F(CycleTest, StopRequestLeavesFilesForTheNextRun) {
  Start("[Main]\nSource=in\n");
  Put("in/XY.tra");
  ui_.stop = true;
  assistant_->Timer1Timer();
  EXPECT_TRUE(Has("in/XY.tra"));
}

TEST(TickTimer, FirstTickAfterOneSecondThenEveryFifteenCollapsingMissedOnes) {
  TickTimer timer;
  timer.Enable(0, 1000);
  EXPECT_FALSE(timer.Due(999));
  EXPECT_TRUE(timer.Due(1000));
  timer.TickEnded(1200, 15000);  // the period changes: restart from the end of the tick
  EXPECT_EQ(timer.WaitMs(1200), 15000);
  // The beat was due at 1200 + 15000 = 16200. Ending 100 ms after it does not shift the next one,
  // 31200.
  timer.TickEnded(16300, 15000);  // same period: the rhythm goes on
  EXPECT_EQ(timer.WaitMs(16300), 31200 - 16300);
  timer.TickEnded(80000, 15000);  // a long tick: the missed beats become one tick
  // Beats 31200, 46200, 61200 and 76200 have passed by now; one tick answers for the four.
  EXPECT_TRUE(timer.Due(80000));
  timer.TickEnded(80100, 15000);
  EXPECT_FALSE(timer.Due(80100));
  EXPECT_EQ(timer.WaitMs(80100) % 15000, (91200 - 80100) % 15000);
}

}  // namespace
}  // namespace dorvesta
