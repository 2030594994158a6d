// The cycle timer as a schedule: when the next tick is due, given the
// period the cycle sets. Ticks that fall due while one runs collapse into
// one; a change of period restarts the rhythm from the end of that tick.
#ifndef DORVESTA_CORE_TICK_TIMER_H_
#define DORVESTA_CORE_TICK_TIMER_H_

#include <cstdint>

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

}  // namespace dorvesta

#endif  // DORVESTA_CORE_TICK_TIMER_H_
