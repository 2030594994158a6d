// One instance per workspace: a lock is taken where none is, refused while
// its holder lives, and taken over once it is gone.
#include "core/workspace_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "platform/files/file_system.h"

namespace dorvesta {
namespace {

using ::testing::HasSubstr;

LocalTime Noon() { return FromCivil({2026, 3, 14, 12, 0, 0}); }

class FakeProcesses final : public ProcessTable {
 public:
  FakeProcesses(std::string host, std::int64_t pid) : host_(std::move(host)), pid_(pid) {}
  std::string HostName() override { return host_; }
  std::int64_t ProcessId() override { return pid_; }
  bool ProcessRunning(std::int64_t pid, std::int64_t) override { return running.count(pid) > 0; }
  std::set<std::int64_t> running;

 private:
  std::string host_;
  std::int64_t pid_;
};

TEST(WorkspaceLock, TheLockFileNamesItsHolderAndReadsBack) {
  const LockHolder holder{"LAB-PC2", 4711, 1773489600, "2026-03-14 12:00:00"};
  EXPECT_EQ(ParseLockFile(FormatLockFile(holder)), holder);
  for (const char* damaged : {"", "[Lock]\r\nhost=LAB-PC2\r\n", "[Lock]\r\nhost=\r\npid=1\r\n",
                              "[Lock]\r\nhost=A\r\npid=12x\r\nstarted_utc=1\r\n"}) {
    EXPECT_EQ(ParseLockFile(damaged), std::nullopt) << damaged;
  }
}

TEST(WorkspaceLock, IsRefusedWhileItsHolderLivesAndTakenOverOnceItIsGone) {
  struct Case {
    const char* what;
    std::string holder_host;
    bool holder_runs;
    std::int64_t age_seconds;
    bool taken;
    const char* says;  // in the refusal, or in the note of a takeover
  };
  const Case cases[] = {
      {"a running process here", "LAB-PC1", true, 3600, false, "dorvesta on LAB-PC1, process 7"},
      {"a process gone here", "LAB-PC1", false, 0, true, "that process no longer runs"},
      {"another machine, rewritten lately", "LAB-PC2", false, 9 * 60, false, "LAB-PC2"},
      {"another machine, silent for ten minutes", "LAB-PC2", false, 10 * 60, true,
       "not rewritten for 10 minutes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedClock clock(Noon());
    MemoryFileSystem fs(&clock);
    FakeProcesses holder_side(c.holder_host, 7);
    {
      WorkspaceLocks holder(fs, holder_side, clock);
      ASSERT_TRUE(holder.Take("Results").ok());
      ASSERT_TRUE(fs.WriteFile("saved.lock", *fs.ReadFile("Results/dorvesta.lock")).ok());
    }
    // What the holder left, as old as the case says.
    ASSERT_TRUE(fs.WriteFile("Results/dorvesta.lock", *fs.ReadFile("saved.lock")).ok());
    fs.SetLastWrite("Results/dorvesta.lock", {Noon().seconds - c.age_seconds});

    FakeProcesses me("LAB-PC1", 8);
    if (c.holder_runs) me.running.insert(7);
    WorkspaceLocks locks(fs, me, clock);
    const Result<std::string> taken = locks.Take("Results");
    ASSERT_EQ(taken.ok(), c.taken) << taken.status().message();
    if (!c.taken) {
      EXPECT_EQ(taken.status().code(), StatusCode::kBusy);
      EXPECT_THAT(taken.status().message(), HasSubstr(c.says));
      EXPECT_EQ(*fs.ReadFile("Results/dorvesta.lock"), *fs.ReadFile("saved.lock"));
      continue;
    }
    EXPECT_THAT(*taken, HasSubstr(c.says));
    EXPECT_EQ(ParseLockFile(*fs.ReadFile("Results/dorvesta.lock"))->pid, 8);
    EXPECT_FALSE(fs.FileExists("Results/dorvesta.lock.stale"));
  }
}

TEST(WorkspaceLock, IsKeptCurrentAndGoesWithItsHolder) {
  FixedClock clock(Noon());
  MemoryFileSystem fs(&clock);
  FakeProcesses me("LAB-PC1", 8);
  {
    WorkspaceLocks locks(fs, me, clock);
    ASSERT_TRUE(locks.Take(".").ok());
    ASSERT_TRUE(locks.Take("Results").ok());
    EXPECT_TRUE(locks.Take("Results").ok());  // held already
    clock.Set({Noon().seconds + 15});
    ASSERT_TRUE(locks.Refresh().ok());
    EXPECT_EQ(fs.Stat("dorvesta.lock")->last_write_utc_ms, (Noon().seconds + 15) * 1000);
    EXPECT_EQ(fs.Stat("Results/dorvesta.lock")->last_write_utc_ms, (Noon().seconds + 15) * 1000);
    // Within a long check, once a minute.
    clock.Set({Noon().seconds + 74});
    ASSERT_TRUE(locks.RefreshWhenDue().ok());
    EXPECT_EQ(fs.Stat("Results/dorvesta.lock")->last_write_utc_ms, (Noon().seconds + 15) * 1000);
    clock.Set({Noon().seconds + 75});
    ASSERT_TRUE(locks.RefreshWhenDue().ok());
    EXPECT_EQ(fs.Stat("Results/dorvesta.lock")->last_write_utc_ms, (Noon().seconds + 75) * 1000);
  }
  EXPECT_FALSE(fs.FileExists("dorvesta.lock"));
  EXPECT_FALSE(fs.FileExists("Results/dorvesta.lock"));
}

}  // namespace
}  // namespace dorvesta
