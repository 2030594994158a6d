// File ages against the clock of the machine, whatever its time zone does.
#include <gtest/gtest.h>

#include "core/intake.h"

#ifndef _WIN32
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/env.h"

namespace dorvesta {
namespace {

// The night summer time ends in Paris, clocks go back from 03:00 to 02:00: a
// file written at 02:50 summer time, twenty minutes before 02:10 winter
// time, is twenty minutes old, not forty minutes in the future.
TEST(JudgeReadiness, AgesAreInUtcAcrossTheEndOfSummerTime) {
  const char* zone = std::getenv("TZ");
  const std::string saved = zone == nullptr ? "" : zone;
  ::setenv("TZ", "Europe/Paris", 1);
  ::tzset();
  const std::string folder = ::testing::TempDir() + "/dorvesta-summer-time";
  std::filesystem::create_directories(folder);
  RealFileSystem fs;
  ASSERT_TRUE(fs.WriteFile(folder + "/RE1.tra", "x").ok());
  const std::int64_t written = 1792889400;  // 2026-10-25 00:50:00 UTC
  const std::int64_t now_ms = (written + 20 * 60) * 1000;
  const struct timeval times[2] = {{written, 0}, {written, 0}};
  ASSERT_EQ(::utimes((folder + "/RE1.tra").c_str(), times), 0);
  const Result<FileInfo> info = fs.Stat(folder + "/RE1.tra");
  const Result<std::vector<DirEntry>> listed = fs.List(folder, "*.tra");
  std::filesystem::remove_all(folder);
  if (zone == nullptr) {
    ::unsetenv("TZ");
  } else {
    ::setenv("TZ", saved.c_str(), 1);
  }
  ::tzset();
  ASSERT_TRUE(info.ok() && listed.ok() && listed->size() == 1);
  // The local times the laboratory reads, an hour apart from their UTC.
  EXPECT_EQ(info->last_write, FromCivil({2026, 10, 25, 2, 50, 0}));
  EXPECT_EQ(listed->at(0).info(), *info);
  EXPECT_EQ(JudgeReadiness(*info, std::nullopt, now_ms, 10), Readiness::kReady);
  EXPECT_EQ(JudgeReadiness(*info, std::nullopt, now_ms, 30 * 60), Readiness::kTooRecent);
}

}  // namespace
}  // namespace dorvesta

#endif  // the time zone of a POSIX process is its TZ
