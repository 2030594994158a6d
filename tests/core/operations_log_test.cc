#include "core/operations_log.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files/file_system.h"

namespace dorvesta {
namespace {

LocalTime Noon() { return FromCivil({2026, 3, 14, 12, 0, 0}); }

TEST(OperationsLog, OneEventIsOneLineWithItsLocalTime) {
  EXPECT_EQ(FormatLogLine(Noon(), "taken: Results/RE1.tra"),
            "2026-03-14 12:00:00  taken: Results/RE1.tra\r\n");
  // A line break or another control character inside an event (from a
  // damaged file's name or content) cannot start a line of its own.
  EXPECT_EQ(FormatLogLine(Noon(), "a\r\nb\tc\x01"), "2026-03-14 12:00:00  a  b c \r\n");
  EXPECT_EQ(FormatLogLine(Noon(), "MÜLLER"), "2026-03-14 12:00:00  M\xDCLLER\r\n");
}

TEST(OperationsLog, AppendsAndRollsOverKeepingOneOlderGeneration) {
  FixedClock clock(Noon());
  MemoryFileSystem fs(&clock);
  ASSERT_TRUE(fs.WriteFile("log/log.1.txt", "the generation before").ok());
  ASSERT_TRUE(fs.WriteFile("log/log.txt", std::string(kLogRolloverBytes - 40, 'x')).ok());
  OperationsLog log(fs, clock);
  log.AllowRollover();
  log.Write("first");  // still fits
  EXPECT_EQ(fs.ReadFile("log/log.txt")->size(), kLogRolloverBytes - 40 + 28);
  log.Write("second");  // would pass 10 MB: a new file
  EXPECT_EQ(*fs.ReadFile("log/log.txt"), "2026-03-14 12:00:00  second\r\n");
  EXPECT_EQ(fs.ReadFile("log/log.1.txt")->size(), kLogRolloverBytes - 40 + 28);
  EXPECT_FALSE(log.TakeFailure());
}

TEST(OperationsLog, OnlyTheHolderOfTheWorkspaceRollsItOver) {
  FixedClock clock(Noon());
  MemoryFileSystem fs(&clock);
  ASSERT_TRUE(fs.WriteFile("log/log.1.txt", "the generation before").ok());
  ASSERT_TRUE(fs.WriteFile("log/log.txt", std::string(kLogRolloverBytes, 'x')).ok());
  OperationsLog refused(fs, clock);  // another instance holds the workspace
  refused.Write("error: in use by another instance");
  EXPECT_EQ(*fs.ReadFile("log/log.1.txt"), "the generation before");
  EXPECT_EQ(fs.ReadFile("log/log.txt")->size(), kLogRolloverBytes + 56);
}

TEST(OperationsLog, AFailureIsHandedOutOnceAndTheNextLineTriesAgain) {
  FixedClock clock(Noon());
  MemoryFileSystem memory(&clock);
  FaultyFileSystem fs(memory);
  OperationsLog log(fs, clock);
  fs.FailWhen(FaultyFileSystem::Op::kWrite, "log/log.txt");
  log.Write("lost");
  log.Write("lost too");
  // Both failures come out as one message, and the lost lines are not written later.
  const std::optional<std::string> failure = log.TakeFailure();
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("log/log.txt"), std::string::npos);
  EXPECT_FALSE(log.TakeFailure());
  fs.ClearFaults();
  log.Write("kept");
  EXPECT_EQ(*memory.ReadFile("log/log.txt"), "2026-03-14 12:00:00  kept\r\n");
}

TEST(OperationsLog, ALineCutShortByAFullDiskLeavesTheNextOnALineOfItsOwn) {
  FixedClock clock(Noon());
  MemoryFileSystem memory(&clock);
  FaultyFileSystem fs(memory);
  OperationsLog log(fs, clock);
  log.Write("first");
  fs.FillDiskFor("log/log.txt");
  log.Write("cut short");
  EXPECT_TRUE(log.TakeFailure());
  fs.ClearFaults();
  log.Write("next");
  // A write that put nothing leaves no empty line.
  fs.FailWhen(FaultyFileSystem::Op::kWrite, "log/log.txt");
  log.Write("lost whole");
  fs.ClearFaults();
  log.Write("after");
  const std::string cut = FormatLogLine(Noon(), "cut short");
  EXPECT_EQ(*memory.ReadFile("log/log.txt"),
            FormatLogLine(Noon(), "first") + cut.substr(0, cut.size() / 2) + "\r\n" +
                FormatLogLine(Noon(), "next") + FormatLogLine(Noon(), "after"));
}

}  // namespace
}  // namespace dorvesta
