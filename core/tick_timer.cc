#include "core/tick_timer.h"

#include <algorithm>

namespace dorvesta {

void TickTimer::Enable(std::int64_t now_ms, int interval_ms) {
  enabled_ = true;
  interval_ms_ = interval_ms;
  next_due_ms_ = now_ms + interval_ms;
}

std::int64_t TickTimer::WaitMs(std::int64_t now_ms) const {
  if (!enabled_) return -1;
  return next_due_ms_ > now_ms ? next_due_ms_ - now_ms : 0;
}

void TickTimer::TickEnded(std::int64_t now_ms, int interval_ms) {
  if (interval_ms != interval_ms_) {
    // A new period restarts the timer from now.
    interval_ms_ = interval_ms;
    next_due_ms_ = now_ms + interval_ms;
    return;
  }
  // Keep the rhythm; every beat missed while the tick ran becomes one tick,
  // due at once.
  next_due_ms_ += interval_ms_;
  if (next_due_ms_ <= now_ms) {
    const std::int64_t missed = (now_ms - next_due_ms_) / interval_ms_;
    next_due_ms_ += missed * interval_ms_;
  }
}

void EarlyChecks::Changed(std::int64_t now_ms) {
  if (!changed_due_) changed_due_ = now_ms + kSettleMs;
}

void EarlyChecks::Checked(std::optional<std::int64_t> ready_ms) {
  changed_due_.reset();
  ready_due_ = ready_ms;
}

std::optional<std::int64_t> EarlyChecks::Next() const {
  if (changed_due_ && ready_due_) return std::min(*changed_due_, *ready_due_);
  return changed_due_ ? changed_due_ : ready_due_;
}

bool EarlyChecks::Due(std::int64_t now_ms) const {
  const std::optional<std::int64_t> next = Next();
  return next && now_ms >= *next;
}

std::int64_t EarlyChecks::WaitMs(std::int64_t now_ms) const {
  const std::optional<std::int64_t> next = Next();
  if (!next) return -1;
  return *next > now_ms ? *next - now_ms : 0;
}

}  // namespace dorvesta
