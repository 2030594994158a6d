#include "core/intake.h"

namespace dorvesta {

Readiness JudgeReadiness(const FileInfo& listed, const std::optional<FileInfo>& last_tick,
                         std::int64_t now_utc_ms, std::int64_t min_age_seconds) {
  if (listed.last_write_utc_ms > now_utc_ms + kClockSlackMs) {
    return last_tick && *last_tick == listed ? Readiness::kReady : Readiness::kFutureDated;
  }
  if (now_utc_ms - listed.last_write_utc_ms < min_age_seconds * 1000) return Readiness::kTooRecent;
  return Readiness::kReady;
}

std::string WaitReason(Readiness readiness, std::int64_t min_age_seconds) {
  switch (readiness) {
    case Readiness::kReady:
      return "";
    case Readiness::kTooRecent:
      return "last written less than " + std::to_string(min_age_seconds) +
             " s ago: it may still be being written";
    case Readiness::kFutureDated:
      return "dated in the future: it is taken once it stays unchanged over one check";
  }
  return "";
}

}  // namespace dorvesta
