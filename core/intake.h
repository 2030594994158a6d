// The pure rules of taking an input file from a watched folder: whether it
// is still being written, and how large it may be. An input is read only
// when it is a regular file whose writer is done with it; waiting is not an
// error.
#ifndef DORVESTA_CORE_INTAKE_H_
#define DORVESTA_CORE_INTAKE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/calendar.h"
#include "platform/files/file_system.h"

namespace dorvesta {

// Inputs larger than this are refused without being read: no result file or
// antigram data file comes near it, and a stray file of garbage must not cost
// the memory and time of reading it at every tick.
inline constexpr std::int64_t kMaxInputBytes = 4 * 1024 * 1024;

// A result file that stays incomplete this long after its last write is
// reported (it is waited for silently before).
inline constexpr std::int64_t kIncompleteReportSeconds = 10 * 60;

inline constexpr std::int64_t kClockSlackMs = 1000;

enum class Readiness {
  kReady,
  kTooRecent,    // last written less than MinFileAge seconds ago
  kFutureDated,  // dated after now, and not yet seen unchanged over one tick
};

// Whether a listed input may be read now. `listed` is what this tick's listing
// gives; `last_tick` what the previous tick's listing gave for the same path,
// if it listed it. A file is ready once its last write is at least
// `min_age_seconds` old; ages are in UTC (`now_utc_ms`, milliseconds since
// 1970), which no change of summer time moves. A time stamp less than
// kClockSlackMs ahead is only young: a file system may stamp a little ahead
// of the clock it is compared with. A file dated in the future (a share whose clock runs
// ahead) can never grow that old: it is ready once its size and time stayed
// unchanged from one tick to the next.
Readiness JudgeReadiness(const FileInfo& listed, const std::optional<FileInfo>& last_tick,
                         std::int64_t now_utc_ms, std::int64_t min_age_seconds);

// Why an input waits, for the operations log.
std::string WaitReason(Readiness readiness, std::int64_t min_age_seconds);

}  // namespace dorvesta

#endif  // DORVESTA_CORE_INTAKE_H_
