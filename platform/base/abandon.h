// Abandoning the chain of handlers.
//
// Handlers run one inside another, as the original event handlers did; an
// error anywhere abandons the whole chain up to the tick (or the start-up
// step) that started it. That is the one use of exceptions here: handlers
// turn a failed Status into an Abandon through Require(), and the two
// boundaries (the per-file boundary of the tick, each start-up step) catch it
// and report its text. Cores and platform code never throw; they return
// Status or Result.
#ifndef DORVESTA_PLATFORM_BASE_ABANDON_H_
#define DORVESTA_PLATFORM_BASE_ABANDON_H_

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/base/status.h"

namespace dorvesta {

class Abandon : public std::runtime_error {
 public:
  explicit Abandon(Status status)
      : std::runtime_error(status.message()), status_(std::move(status)) {}
  const Status& status() const { return status_; }

 private:
  Status status_;
};

inline void Require(const Status& status) {
  if (!status.ok()) throw Abandon(status);
}

template <typename T>
T Require(Result<T> result) {
  if (!result.ok()) throw Abandon(result.status());
  return std::move(result).value();
}

// A failure that is meant to be ignored says so where it happens
// (failed deletions and folder creations are ignored by design).
inline void IgnoreFailure(const Status&) {}

[[noreturn]] void FailCheck(const char* condition, const char* file, int line);

}  // namespace dorvesta

// An always-on internal invariant. A failed CHECK is a bug of ours, not an
// input error: it abandons the chain like any error (an abort would restart
// into the same file) and says where. Never CHECK what outside input decides.
#define CHECK(condition)                                                     \
  do {                                                                       \
    if (!(condition)) ::dorvesta::FailCheck(#condition, __FILE__, __LINE__); \
  } while (false)

#endif  // DORVESTA_PLATFORM_BASE_ABANDON_H_
