// The operations log, "log/log.txt": one line per event, local time first,
// so that the laboratory's IT staff can tell afterwards what the assistant
// took, wrote, deleted, left waiting and refused, and why.
//
// Lines are appended, each ended by CR LF, in Windows-1252 like every text
// file the assistant writes. When the file would pass kLogRolloverBytes it is
// renamed "log.1.txt" (replacing the one older generation kept) and a new
// one starts. Each event is one write of its whole line; when a write fails
// after putting part of its line (a full disk), the next line starts on a
// line of its own. Writing the log never stops the processing: a failure is
// kept for the caller to report once.
//
// One instance of the program writes the log of a working folder (the
// workspace lock), so the rollover never races another writer's.
#ifndef DORVESTA_CORE_OPERATIONS_LOG_H_
#define DORVESTA_CORE_OPERATIONS_LOG_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/calendar.h"
#include "platform/files/file_system.h"

namespace dorvesta {

inline constexpr std::int64_t kLogRolloverBytes = 10 * 1024 * 1024;
inline constexpr std::string_view kLogFile = "log/log.txt";
inline constexpr std::string_view kOlderLogFile = "log/log.1.txt";

// "YYYY-MM-DD HH:NN:SS  event" followed by CR LF, in Windows-1252. Line
// breaks and other control characters inside the event become blanks, so
// that one event is always one line.
std::string FormatLogLine(LocalTime time, std::string_view event);

class OperationsLog {
 public:
  OperationsLog(FileSystem& fs, const Clock& clock) : fs_(fs), clock_(clock) {}

  void Write(std::string_view event);
  // Until this is called the log is only appended to, never rolled over: an
  // instance that finds the workspace in use by another one leaves the log
  // to that one.
  void AllowRollover() { may_roll_over_ = true; }
  // Puts the lines written so far on the disk: done whenever an input is
  // deleted, so that the log tells of every output that outlives it.
  void Sync();

  // The first failure since the last call, if any, for the caller to report
  // (a log that cannot be written must not report through itself).
  std::optional<std::string> TakeFailure() { return std::exchange(failure_, std::nullopt); }

 private:
  FileSystem& fs_;
  const Clock& clock_;
  std::optional<std::int64_t> size_;      // the file's size, once known
  std::optional<std::int64_t> cut_from_;  // where the last, failed line began
  bool may_roll_over_ = false;
  bool failing_ = false;       // a failure was handed out and none cleared it
  bool sync_failing_ = false;  // likewise for putting the log on the disk
  std::optional<std::string> failure_;
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_OPERATIONS_LOG_H_
