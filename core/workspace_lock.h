// One instance of the program per workspace. The program holds a lock file,
// "dorvesta.lock", in its working folder and in each watched folder for as
// long as it runs: created only where none is (an exclusive create), holding
// the machine's name, the process number and the start time, rewritten at
// every check so that its last-write time shows that its holder lives, and
// deleted at the end. On Windows it is also held open, so that nobody can
// replace or delete it meanwhile.
//
// A second instance finds the lock and refuses to start, naming the holder.
// A lock whose holder is gone is taken over, and the log says so: on the
// same machine when no process of that number runs; from another machine
// (a shared folder) when it was not rewritten for ten minutes.
#ifndef DORVESTA_CORE_WORKSPACE_LOCK_H_
#define DORVESTA_CORE_WORKSPACE_LOCK_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/calendar.h"
#include "platform/base/status.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"

namespace dorvesta {

inline constexpr std::string_view kLockFileName = "dorvesta.lock";
// A lock of another machine not rewritten for this long is left by a
// program that is gone.
inline constexpr std::int64_t kForeignLockStaleSeconds = 10 * 60;

// Who holds a lock.
struct LockHolder {
  std::string host;
  std::int64_t pid = 0;
  std::int64_t started_utc = 0;  // seconds since 1970 UTC
  std::string started;           // the same moment, local, for people
  friend bool operator==(const LockHolder&, const LockHolder&) = default;
};

// The lock file's text (an INI section "Lock"), and back; nullopt for a text
// that names no holder.
std::string FormatLockFile(const LockHolder& holder);
std::optional<LockHolder> ParseLockFile(std::string_view text);
// "dorvesta on HOST, process PID, started at STARTED".
std::string DescribeHolder(const LockHolder& holder);

// Whether a lock found is left by a program that is gone. `holder`: what the
// lock file says (nullopt: unreadable); `age_seconds`: since its last write;
// `holder_runs`: whether a process of the holder's number runs here (asked
// only when the holder is of this machine).
bool LockIsStale(const std::optional<LockHolder>& holder, std::int64_t age_seconds,
                 std::string_view this_host, bool holder_runs);

// The locks this process holds, released when it goes.
class WorkspaceLocks {
 public:
  WorkspaceLocks(FileSystem& fs, ProcessTable& processes, const Clock& clock);

  // Takes the lock of `folder` ("." for the working folder). kBusy, naming
  // the holder, when another instance holds it. On success, the text for
  // the log when a lock left by a gone program was taken over (else empty).
  Result<std::string> Take(const std::string& folder);
  // Rewrites every lock held: their last-write time is now. The first
  // failure is returned; the others are tried all the same.
  Status Refresh();
  // Refreshes when the last refresh is a minute old: a long check (a
  // backlog of thousands of files) keeps its locks current as it goes.
  Status RefreshWhenDue();
  bool Holds(const std::string& folder) const { return held_.count(folder) > 0; }

 private:
  std::string PathOf(const std::string& folder) const;

  FileSystem& fs_;
  ProcessTable& processes_;
  const Clock& clock_;
  LockHolder me_;
  std::int64_t refreshed_ms_ = 0;                          // UTC
  std::map<std::string, std::unique_ptr<HeldFile>> held_;  // by folder
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_WORKSPACE_LOCK_H_
