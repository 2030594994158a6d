// The cycle timer as a schedule: when the next tick is due, given the
// period the cycle sets. Ticks that fall due while one runs collapse into
// one; a change of period restarts the rhythm from the end of that tick.
#ifndef DORVESTA_CORE_TICK_TIMER_H_
#define DORVESTA_CORE_TICK_TIMER_H_

#include <cstdint>
#include <optional>

namespace dorvesta {

class TickTimer {
 public:
  // Starts the timer at `now_ms` (a monotonic clock) with `interval_ms`.
  void Enable(std::int64_t now_ms, int interval_ms);
  bool enabled() const { return enabled_; }
  int interval_ms() const { return interval_ms_; }

  // Whether a tick is due at `now_ms`.
  bool Due(std::int64_t now_ms) const { return enabled_ && now_ms >= next_due_ms_; }
  // Milliseconds until the next tick (0 when due); -1 when disabled.
  std::int64_t WaitMs(std::int64_t now_ms) const;
  // Called when a tick ends at `now_ms`, with the period the tick left set.
  void TickEnded(std::int64_t now_ms, int interval_ms);

 private:
  bool enabled_ = false;
  int interval_ms_ = 0;
  std::int64_t next_due_ms_ = 0;
};

// Checks between the ticks, on a monotonic clock: one shortly after a
// watched folder changed (a writer's burst of changes makes one check, not
// one per change), and one as soon as a file that the last check left
// waiting for its writer is old enough to be taken. The ticks go on beside
// them as the fallback: a folder that sends no notifications is still
// checked every 15 seconds.
class EarlyChecks {
 public:
  static constexpr int kSettleMs = 200;

  // A watched folder changed at `now_ms`.
  void Changed(std::int64_t now_ms);
  // A check (a tick or an early one) ended; it left a file waiting until
  // `ready_ms`, if it did.
  void Checked(std::optional<std::int64_t> ready_ms);
  bool Due(std::int64_t now_ms) const;
  // Milliseconds until the next early check (0 when due); -1 when none.
  std::int64_t WaitMs(std::int64_t now_ms) const;

 private:
  std::optional<std::int64_t> Next() const;

  std::optional<std::int64_t> changed_due_;
  std::optional<std::int64_t> ready_due_;
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_TICK_TIMER_H_
