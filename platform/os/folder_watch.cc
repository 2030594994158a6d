#include <chrono>

#include "platform/os/env.h"

namespace dorvesta {

bool FolderWatch::WaitForChange(int timeout_ms) {
  // Notifications of other names end one wait of the system's: the wait goes
  // on until its end.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (WaitOnce(static_cast<int>(left < 0 ? 0 : left))) return true;
    if (left <= 0) return false;
  }
}

}  // namespace dorvesta
