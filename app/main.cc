// dorvesta [--data FOLDER] [--config FILE] [--headless] [--once] | --help | --version
// dorvesta [--data FOLDER] [--config FILE] --history PATIENT-ID | --export-history FILE
// dorvesta --service --data FOLDER [--config FILE]           (Windows)
//
// Runs the assistant: start-up, then the timer cycle until a stop request
// (SIGINT, SIGTERM or SIGHUP; the file in hand is finished first). --once
// runs start-up and exactly one tick, and exits with status 0 only when
// neither reported an error. A failed start-up in headless mode exits with
// status 1, so that a service manager can restart the program or alert
// someone; a wrong command line exits with status 2.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/assistant.h"
#include "core/startup.h"
#include "core/tick_timer.h"
#include "core/user_interface.h"
#include "core/window_ui.h"
#include "core/workspace_lock.h"
#include "platform/files/paths.h"
#include "platform/graphics/font.h"
#include "platform/os/env.h"

namespace {

struct Options {
  std::string data_folder;
  std::string config_path;
  bool headless = false;
  bool once = false;
  bool service = false;
  bool help = false;
  bool version = false;
  std::string history;         // --history: the patient whose register entries are printed
  std::string export_history;  // --export-history: the CSV file of every entry
};

constexpr char kUsage[] =
    "usage: dorvesta [--data FOLDER] [--config FILE] [--headless] [--once]\n"
    "       dorvesta [--data FOLDER] [--config FILE] --history PATIENT-ID | --export-history FILE\n"
    "       dorvesta --service --data FOLDER [--config FILE]\n"
    "       dorvesta --help | --version\n"
    "\n"
    "  --data FOLDER  work in FOLDER: the settings config.ini, the reference tables,\n"
    "                 the working folders and the log are there, and relative folders\n"
    "                 of the settings are taken from there (without it: the folder the\n"
    "                 program is started in, and config.ini beside the program)\n"
    "  --config FILE  read the settings from FILE (it must exist) instead of\n"
    "                 config.ini (the defaults apply without one)\n"
    "                 (--data=FOLDER and --config=FILE say the same)\n"
    "  --headless     no window: errors go to standard error, notices to standard output\n"
    "  --once         start up, check the watched folders once, and exit: status 0 when\n"
    "                 nothing was reported, 1 otherwise\n"
    "  --service      run headless as the Windows service \"Dorvesta\" (the service manager\n"
    "                 starts it so): errors go to the log and the event log\n"
    "  --history PATIENT-ID\n"
    "                 print the antibody register's entries of the patient and exit\n"
    "  --export-history FILE\n"
    "                 write every entry of the antibody register to FILE as CSV and exit\n"
    "  --help         print this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Without --once the folders are checked every 15 seconds until the program is\n"
    "stopped: Ctrl+C, SIGTERM, SIGHUP, or on Windows the closing of its console.\n"
    "Every event is written to log/log.txt in the data folder.\n";

// The options, or the text of what is wrong with them.
dorvesta::Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--config" || arg == "--data") {
      // The value is the next argument, unless that is an option itself:
      // "--config --headless" must not read settings from "--headless".
      const std::string what = arg == "--data" ? "folder" : "file";
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
        return dorvesta::InvalidError("the option " + arg + " needs a " + what + " name");
      }
      (arg == "--data" ? options.data_folder : options.config_path) = args[++i];
    } else if (arg.starts_with("--config=") || arg.starts_with("--data=")) {
      const bool data = arg.starts_with("--data=");
      std::string& value = data ? options.data_folder : options.config_path;
      value = arg.substr(arg.find('=') + 1);
      if (value.empty()) {
        return dorvesta::InvalidError(std::string("the option ") + (data ? "--data" : "--config") +
                                      " needs a " + (data ? "folder" : "file") + " name");
      }
    } else if (arg == "--history" || arg == "--export-history") {
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
        return dorvesta::InvalidError("the option " + arg + " needs a value");
      }
      (arg == "--history" ? options.history : options.export_history) = args[++i];
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--once") {
      options.once = true;
    } else if (arg == "--service") {
      options.service = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      return dorvesta::InvalidError("unknown option \"" + arg + "\"");
    }
  }
  // A service starts in the system's folder: its data must be named.
  if (options.service && options.data_folder.empty()) {
    return dorvesta::InvalidError("the option --service needs --data FOLDER");
  }
  if (options.service && options.once) {
    return dorvesta::InvalidError("the options --service and --once do not go together");
  }
  if (!options.history.empty() && !options.export_history.empty()) {
    return dorvesta::InvalidError("--history and --export-history are given together");
  }
  return options;
}

// The register commands: no window and no tick; the text goes to standard
// output, an error to standard error with status 1.
int RunRegisterCommand(dorvesta::Assistant::Environment env, const Options& options) {
  dorvesta::HeadlessUserInterface ui;
  env.ui = &ui;
  env.output_threads = 0;
  dorvesta::Assistant assistant(env);
  if (!options.history.empty()) {
    const dorvesta::Result<std::string> text = assistant.HistoryOf(options.history);
    if (!text.ok()) {
      std::fprintf(stderr, "dorvesta: error: %s\n", text.status().message().c_str());
      return 1;
    }
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  const dorvesta::Status exported = assistant.ExportHistory(options.export_history);
  if (!exported.ok()) {
    std::fprintf(stderr, "dorvesta: error: %s\n", exported.message().c_str());
    return 1;
  }
  return 0;
}

// With more than one processor, pictures are encoded beside the analysis
// (two workers keep both cores busy while the analysis waits for nothing).
int OutputThreads(dorvesta::Env& system) {
  const int processors = system.Processors();
  return processors > 1 ? processors : 0;
}

std::int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One tick. The tick keeps its own per-file boundary; an error that still
// escapes it (a bug) is shown, and the program goes on ticking.
void Tick(dorvesta::Assistant& assistant, dorvesta::UserInterface& ui) {
  try {
    assistant.Timer1Timer();
  } catch (const std::exception& error) {
    ui.ShowError(std::string("the cycle stopped early: ") + error.what());
  }
}

// When the checks run: the ticks of the timer, and between them a check
// shortly after a watched folder changed, and one as soon as a file left
// waiting for its writer is old enough. Without notifications (a share that
// sends none, a system that cannot watch) the ticks alone remain.
class CheckLoop {
 public:
  CheckLoop(dorvesta::Env& system, dorvesta::Assistant& assistant, dorvesta::UserInterface& ui)
      : assistant_(assistant), ui_(ui) {
    if (assistant.timer_enabled()) timer_.Enable(MonotonicMs(), assistant.timer_interval_ms());
    std::vector<dorvesta::Env::WatchedFolder> folders;
    for (const auto& [folder, pattern] : assistant.WatchedFolders()) {
      if (system.Files().DirectoryExists(folder)) folders.push_back({folder, pattern});
    }
    if (folders.empty()) return;
    dorvesta::Result<std::unique_ptr<dorvesta::FolderWatch>> watch = system.WatchFolders(folders);
    if (watch.ok()) {
      watch_ = std::move(*watch);
    } else {
      assistant.LogEvent(watch.status().message() +
                         ": the folders are checked every 15 seconds only");
    }
  }

  // Runs the check that is due, if one is; true when one ran.
  bool RunDue() {
    if (timer_.Due(MonotonicMs())) {
      Tick(assistant_, ui_);
      timer_.TickEnded(MonotonicMs(), assistant_.timer_interval_ms());
    } else if (timer_.enabled() && early_.Due(MonotonicMs())) {
      try {
        assistant_.CheckBetweenTicks();
      } catch (const std::exception& error) {
        ui_.ShowError(std::string("the check stopped early: ") + error.what());
      }
    } else {
      return false;
    }
    // The earliest waiting file is taken as soon as it is old enough.
    std::optional<std::int64_t> ready;
    if (const auto in_ms = assistant_.next_ready_in_ms()) ready = MonotonicMs() + *in_ms + 5;
    early_.Checked(ready);
    return true;
  }

  // Waits at most `max_ms`, less when a check falls due or a folder changes.
  void Wait(int max_ms) {
    std::int64_t wait = max_ms;
    for (const std::int64_t due : {timer_.WaitMs(MonotonicMs()), early_.WaitMs(MonotonicMs())}) {
      if (due >= 0 && due < wait) wait = due;
    }
    if (watch_ == nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    } else if (watch_->WaitForChange(static_cast<int>(wait))) {
      early_.Changed(MonotonicMs());
    }
  }

 private:
  dorvesta::Assistant& assistant_;
  dorvesta::UserInterface& ui_;
  dorvesta::TickTimer timer_;
  dorvesta::EarlyChecks early_;
  std::unique_ptr<dorvesta::FolderWatch> watch_;
};

// The headless event loop: checks when they are due, until asked to stop.
int RunHeadless(dorvesta::Env& system, dorvesta::Assistant& assistant,
                dorvesta::HeadlessUserInterface& ui, bool once) {
  assistant.FormCreate();
  // Nobody would see an idle program that cannot work.
  if (!assistant.startup_completed()) return 1;
  if (once) {
    Tick(assistant, ui);
    return ui.errors_shown() == 0 ? 0 : 1;
  }
  CheckLoop checks(system, assistant, ui);
  while (!dorvesta::StopWasRequested()) {
    if (!checks.RunDue()) checks.Wait(200);
  }
  assistant.NoteStopped();
  return 0;
}

// The window of the result view, hidden until start-up has placed it: it
// opens where start-up will place it (a window system without a window
// manager may ignore a later move).
dorvesta::Result<std::unique_ptr<dorvesta::Window>> OpenViewWindow(
    dorvesta::Env& system, const dorvesta::Assistant::Environment& env) {
  const dorvesta::WindowPlacement place = dorvesta::PlaceWindow(env.executable_path, env.work_area);
  DV_ASSIGN_OR_RETURN(
      std::unique_ptr<dorvesta::Window> window,
      system.OpenWindow("dorvesta ver ", place.left, place.top, 1078, 669, /*shown=*/false));
  // The outer size stays between 344 x 79 and 1086 x 700.
  window->SetClientSizeLimits(dorvesta::kViewMinWidth - dorvesta::kViewFrameWidth,
                              dorvesta::kViewMinHeight - dorvesta::kViewFrameHeight,
                              dorvesta::kViewMaxWidth - dorvesta::kViewFrameWidth,
                              dorvesta::kViewMaxHeight - dorvesta::kViewFrameHeight);
  return window;
}

// The window's event loop: checks when they are due, between the window's
// events, until the window is closed (or after one tick with `once`).
void RunWindowLoop(dorvesta::Env& system, dorvesta::Assistant& assistant, dorvesta::Window& window,
                   dorvesta::WindowUserInterface& ui, bool once) {
  if (once) {
    dorvesta::TickTimer timer;
    if (assistant.timer_enabled()) timer.Enable(MonotonicMs(), assistant.timer_interval_ms());
    while (!ui.StopRequested()) {
      if (timer.Due(MonotonicMs())) {
        Tick(assistant, ui);
        return;
      }
      const std::int64_t wait = timer.WaitMs(MonotonicMs());
      const int timeout = static_cast<int>(wait < 0 || wait > 100 ? 100 : (wait == 0 ? 1 : wait));
      if (auto event = window.WaitEvent(timeout)) ui.Handle(*event);
      if (!assistant.timer_enabled()) return;
    }
    return;
  }
  CheckLoop checks(system, assistant, ui);
  while (!ui.StopRequested()) {
    if (checks.RunDue()) continue;
    checks.Wait(0);
    // The window's events come between the checks.
    if (auto event = window.WaitEvent(20)) ui.Handle(*event);
  }
}

// The window mode: the result view in a window, drawn by the same renderer
// as the pictures; ticks run between the window's events, and the boxes it
// shows never stop them.
int RunWindow(dorvesta::Env& system, dorvesta::Assistant::Environment env, bool once) {
  const auto area = system.PrimaryWorkArea();
  if (area) env.work_area = {area->width, area->height};
  dorvesta::Result<std::unique_ptr<dorvesta::Window>> opened = OpenViewWindow(system, env);
  if (!opened.ok()) {
    std::fprintf(stderr, "dorvesta: error: %s\n", opened.status().message().c_str());
    return 1;
  }
  dorvesta::Window& window = **opened;
  dorvesta::WindowUserInterface ui(window);
  env.ui = &ui;
  dorvesta::Assistant assistant(env);
  ui.Attach(&assistant.view(), [&assistant] { return assistant.visible; });

  assistant.FormCreate();
  window.SetPosition(assistant.placement.left, assistant.placement.top);
  ui.Repaint();  // shows the window, unless it is to stay hidden
  if (std::getenv("DORVESTA_PRINT_WINDOW_ID") != nullptr) {
    std::printf("window %lu at %d,%d\n", window.NativeId(), assistant.placement.left,
                assistant.placement.top);
    std::fflush(stdout);
  }

  RunWindowLoop(system, assistant, window, ui, once);
  if (once) return ui.errors_shown() == 0 ? 0 : 1;
  return 0;
}

// The processes of this machine, for the workspace locks.
// What the assistant is given of the system: its files, its clock, the
// program's own path, the settings file named on the command line, and the
// output workers.
dorvesta::Assistant::Environment SystemEnvironment(dorvesta::Env& system, const Options& options,
                                                   const char* argv0) {
  dorvesta::Assistant::Environment env;
  env.fs = &system.Files();
  env.clock = &system.LocalClock();
  const std::string executable = system.ExecutablePath();
  env.executable_path = executable.empty() ? argv0 : executable;
  env.config_path = options.config_path;
  if (!options.data_folder.empty()) env.data_folder = system.WorkingFolder();
  env.output_threads = OutputThreads(system);
  env.processes = &system;
  return env;
}

// Makes the data folder named on the command line the working folder; the
// files named relative to the folder the program was started in (settings,
// the register's export) stay those files.
dorvesta::Status EnterDataFolder(dorvesta::Env& system, Options& options) {
  if (options.data_folder.empty()) return dorvesta::Status::Ok();
  const std::string started_in = system.WorkingFolder();
  for (std::string* path : {&options.config_path, &options.export_history}) {
    if (!path->empty() && !dorvesta::IsAbsolutePath(*path)) {
      *path = dorvesta::JoinPath(started_in, *path);
    }
  }
  return system.ChangeWorkingFolder(options.data_folder);
}

// The service's reports: the log has every one; errors go to the system's
// log of events too, where IT looks first.
class ServiceUserInterface final : public dorvesta::HeadlessUserInterface {
 public:
  explicit ServiceUserInterface(dorvesta::Env& system) : system_(system) {}
  void ShowError(const std::string& text) override {
    HeadlessUserInterface::ShowError(text);
    system_.ReportSystemEvent(kServiceName, text);
  }

  static constexpr char kServiceName[] = "Dorvesta";

 private:
  dorvesta::Env& system_;
};

// The service: headless, until the service manager stops it (the file in
// hand is finished first). A failed start-up stops it with status 1, which
// the manager answers with a restart.
int RunService(dorvesta::Env& system, Options options, const char* argv0) {
  ServiceUserInterface ui(system);
  const dorvesta::Result<int> status = system.RunAsService(ServiceUserInterface::kServiceName, [&] {
    // Entered once the service manager knows the service, so that a data
    // folder that cannot be entered is reported as the service's failure.
    if (const dorvesta::Status entered = EnterDataFolder(system, options); !entered.ok()) {
      ui.ShowError(entered.message());
      return 1;
    }
    dorvesta::Assistant::Environment env = SystemEnvironment(system, options, argv0);
    env.ui = &ui;
    dorvesta::Assistant assistant(env);
    return RunHeadless(system, assistant, ui, /*once=*/false);
  });
  if (!status.ok()) {
    std::fprintf(stderr, "dorvesta: error: --service: %s\n", status.status().message().c_str());
    return 2;
  }
  return *status;
}

}  // namespace

int main(int argc, char** argv) {
  dorvesta::Env& system = dorvesta::Env::Default();
  system.MakeStandardStreamsSafe();
  const dorvesta::Result<Options> parsed = ParseOptions(system.Arguments(argc, argv));
  if (!parsed.ok()) {
    std::fprintf(stderr, "dorvesta: error: %s (dorvesta --help lists the options)\n",
                 parsed.status().message().c_str());
    return 2;
  }
  Options options = *parsed;
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("Dorvesta %s\n", dorvesta::GetAppVersionStr().c_str());
    return 0;
  }
  if (!options.service) {
    if (const dorvesta::Status entered = EnterDataFolder(system, options); !entered.ok()) {
      std::fprintf(stderr, "dorvesta: error: %s\n", entered.message().c_str());
      return 1;
    }
  }
  system.CatchStopRequests(dorvesta::RequestStop);
  system.KeepLargeBuffersForReuse();
  dorvesta::SetFontLocator([&system] { return system.LocateFonts(); });

  if (options.service) return RunService(system, options, argv[0]);
  dorvesta::Assistant::Environment env = SystemEnvironment(system, options, argv[0]);
  if (!options.history.empty() || !options.export_history.empty()) {
    return RunRegisterCommand(env, options);
  }
  if (!options.headless) {
    if (system.DisplayAvailable()) return RunWindow(system, env, options.once);
    std::fprintf(stderr, "dorvesta: no display is available: running headless\n");
  }
  dorvesta::HeadlessUserInterface ui;
  env.ui = &ui;
  dorvesta::Assistant assistant(env);
  return RunHeadless(system, assistant, ui, options.once);
}
