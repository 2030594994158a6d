#include "core/workspace_lock.h"

#include "platform/base/abandon.h"
#include "platform/files/paths.h"
#include "platform/text/ini_file.h"

namespace dorvesta {
namespace {

constexpr std::string_view kSection = "Lock";
// A lock is taken over this many times at most in one go: each attempt may
// meet another instance taking it over at the same moment.
constexpr int kTakeAttempts = 3;
// Within a long check, the locks are rewritten this often.
constexpr std::int64_t kRefreshSeconds = 60;

std::optional<std::int64_t> Number(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char ch : *text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

}  // namespace

std::string FormatLockFile(const LockHolder& holder) {
  return "[Lock]\r\nhost=" + holder.host + "\r\npid=" + std::to_string(holder.pid) +
         "\r\nstarted=" + holder.started + "\r\nstarted_utc=" + std::to_string(holder.started_utc) +
         "\r\n";
}

std::optional<LockHolder> ParseLockFile(std::string_view text) {
  const IniFile ini = IniFile::Parse(text);
  const std::optional<std::string> host = ini.Find(kSection, "host");
  const std::optional<std::int64_t> pid = Number(ini.Find(kSection, "pid"));
  const std::optional<std::int64_t> started_utc = Number(ini.Find(kSection, "started_utc"));
  if (!host || host->empty() || !pid || !started_utc) return std::nullopt;
  return LockHolder{*host, *pid, *started_utc, ini.ReadString(kSection, "started", "")};
}

std::string DescribeHolder(const LockHolder& holder) {
  return "dorvesta on " + holder.host + ", process " + std::to_string(holder.pid) +
         ", started at " + holder.started;
}

bool LockIsStale(const std::optional<LockHolder>& holder, std::int64_t age_seconds,
                 std::string_view this_host, bool holder_runs) {
  if (holder && holder->host == this_host) return !holder_runs;
  // Another machine's process cannot be asked: a lock it no longer rewrites
  // is left. An unreadable lock is judged so too (a holder writing it).
  return age_seconds >= kForeignLockStaleSeconds;
}

WorkspaceLocks::WorkspaceLocks(FileSystem& fs, ProcessTable& processes, const Clock& clock)
    : fs_(fs), processes_(processes), clock_(clock) {
  me_ = {processes_.HostName(), processes_.ProcessId(), clock_.UtcMilliseconds() / 1000,
         FormatDateTime(clock_.Now())};
}

std::string WorkspaceLocks::PathOf(const std::string& folder) const {
  return folder == "." ? std::string(kLockFileName) : JoinPath(folder, kLockFileName);
}

Result<std::string> WorkspaceLocks::Take(const std::string& folder) {
  if (Holds(folder)) return std::string();
  const std::string path = PathOf(folder);
  std::string note;
  Status last;
  for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
    Result<std::unique_ptr<HeldFile>> created = fs_.CreateHeldFile(path, FormatLockFile(me_));
    if (created.ok()) {
      held_[folder] = std::move(*created);
      refreshed_ms_ = clock_.UtcMilliseconds();
      return note;
    }
    last = created.status();
    // Something is there: whose, and does it still live?
    const Result<std::string> text = fs_.ReadHeldFile(path);
    if (text.status().code() == StatusCode::kNotFound) continue;  // gone meanwhile
    if (text.status().code() == StatusCode::kBusy) {
      // Held open: Windows keeps the holder's lock from being read.
      return BusyError("the folder \"" + folder +
                       "\" is in use by another instance of dorvesta (its lock " + path +
                       " is held open)");
    }
    if (!text.ok()) return text.status();
    const Result<FileInfo> info = fs_.Stat(path);
    if (!info.ok()) continue;
    const std::optional<LockHolder> holder = ParseLockFile(*text);
    const bool same_process = holder && holder->host == me_.host && holder->pid == me_.pid;
    const bool runs =
        holder && !same_process && processes_.ProcessRunning(holder->pid, holder->started_utc);
    const std::int64_t age = (clock_.UtcMilliseconds() - info->last_write_utc_ms) / 1000;
    if (!LockIsStale(holder, age, me_.host, runs)) {
      return BusyError("the folder \"" + folder + "\" is in use by another instance: " +
                       (holder ? DescribeHolder(*holder) : "its lock is being written") +
                       " (its lock " + path + ")");
    }
    // Moved aside first, and deleted only when it is the lock judged: another
    // instance may have taken it over meanwhile.
    const std::string aside = path + ".stale";
    if (!fs_.Rename(path, aside).ok()) continue;
    if (fs_.ReadHeldFile(aside).value_or("") != *text) {
      IgnoreFailure(fs_.Rename(aside, path));
      continue;
    }
    IgnoreFailure(fs_.RemoveFile(aside));
    note = "took over the lock " + path + " left by " +
           (holder ? DescribeHolder(*holder) : std::string("an unreadable lock file")) +
           (holder && holder->host == me_.host
                ? ": that process no longer runs"
                : ": it was not rewritten for " + std::to_string(age / 60) + " minutes");
  }
  return last.Prefixed("the lock of the folder \"" + folder + "\" cannot be taken");
}

Status WorkspaceLocks::RefreshWhenDue() {
  if (clock_.UtcMilliseconds() - refreshed_ms_ < kRefreshSeconds * 1000) return Status::Ok();
  return Refresh();
}

Status WorkspaceLocks::Refresh() {
  refreshed_ms_ = clock_.UtcMilliseconds();
  Status first;
  for (const auto& [folder, held] : held_) {
    Status status = held->Rewrite(FormatLockFile(me_));
    if (!status.ok() && first.ok()) first = std::move(status);
  }
  return first;
}

}  // namespace dorvesta
