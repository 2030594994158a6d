// What the workspace lock asks of the system about processes.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/os/env.h"

namespace dorvesta {
namespace {

TEST(Processes, ThisOneRunsSinceItStartedAndIsNotTheHolderOfAnOlderLock) {
  Env& env = Env::Default();
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  EXPECT_FALSE(env.HostName().empty());
  EXPECT_TRUE(env.ProcessRunning(env.ProcessId(), now));
  // A lock of 1970 with this number was left by another process.
  EXPECT_FALSE(env.ProcessRunning(env.ProcessId(), 1));
  EXPECT_FALSE(env.ProcessRunning(0, now));
}

}  // namespace
}  // namespace dorvesta
