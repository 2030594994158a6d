// dorvesta [--config FILE] [--headless] [--once]
//
// Runs the assistant: start-up, then the timer cycle until SIGINT or SIGTERM
// (the file in hand is finished first). --once runs start-up and exactly one
// tick, and exits with status 0 only when neither reported an error.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/assistant.h"
#include "core/tick_timer.h"
#include "core/user_interface.h"
#include "platform/file_system.h"
#include "platform/local_time.h"

namespace {

struct Options {
  std::string config_path;
  bool headless = false;
  bool once = false;
};

void PrintUsage() {
  std::fprintf(stderr, "usage: dorvesta [--config FILE] [--headless] [--once]\n");
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--config" && i + 1 < argc) {
      options.config_path = argv[++i];
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--once") {
      options.once = true;
    } else {
      return false;
    }
  }
  return true;
}

std::string ExecutablePath(const char* argv0) {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return argv0;
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void OnStopSignal(int) { dorvesta::RequestStop(); }

// The headless event loop: ticks when the timer is due, until asked to stop.
int RunHeadless(dorvesta::Assistant& assistant, dorvesta::HeadlessUserInterface& ui, bool once) {
  assistant.FormCreate();
  if (once) {
    if (assistant.timer_enabled()) assistant.Timer1Timer();
    return ui.errors_shown() == 0 ? 0 : 1;
  }
  dorvesta::TickTimer timer;
  if (assistant.timer_enabled()) timer.Enable(MonotonicMs(), assistant.timer_interval_ms());
  while (!dorvesta::StopWasRequested()) {
    if (timer.Due(MonotonicMs())) {
      assistant.Timer1Timer();
      timer.TickEnded(MonotonicMs(), assistant.timer_interval_ms());
      continue;
    }
    const std::int64_t wait = timer.WaitMs(MonotonicMs());
    std::this_thread::sleep_for(std::chrono::milliseconds(wait < 0 || wait > 200 ? 200 : wait));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    PrintUsage();
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  if (!options.headless) {
    std::fprintf(stderr, "dorvesta: this build has no window; running headless\n");
  }
  dorvesta::RealFileSystem fs;
  dorvesta::SystemClock clock;
  dorvesta::HeadlessUserInterface ui;
  dorvesta::Assistant::Environment env;
  env.fs = &fs;
  env.clock = &clock;
  env.ui = &ui;
  env.executable_path = ExecutablePath(argv[0]);
  env.config_path = options.config_path;
  dorvesta::Assistant assistant(env);
  return RunHeadless(assistant, ui, options.once);
}
