#include "core/user_interface.h"

#include <atomic>
#include <cstdio>

namespace dorvesta {
namespace {

// Atomic because a signal handler sets it while the program reads it; nothing here clears it
// again.
std::atomic<bool> stop_requested{false};

}  // namespace

void RequestStop() { stop_requested.store(true); }
bool StopWasRequested() { return stop_requested.load(); }

void HeadlessUserInterface::ShowError(const std::string& text) {
  // Counted for the exit status of a single run.
  ++errors_shown_;
  std::fprintf(stderr, "dorvesta: error: %s\n", text.c_str());
  std::fflush(stderr);
}

void HeadlessUserInterface::ShowInfo(const std::string& text) {
  std::fprintf(stdout, "dorvesta: %s\n", text.c_str());
  std::fflush(stdout);
}

void HeadlessUserInterface::ShowWarning(const std::string& text) {
  std::fprintf(stderr, "dorvesta: warning: %s\n", text.c_str());
  std::fflush(stderr);
}

bool HeadlessUserInterface::StopRequested() const { return StopWasRequested(); }

}  // namespace dorvesta
