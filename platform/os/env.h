// The one seam between the program and the operating system. Everything
// the program asks of the system goes through an Env: its files, its clock,
// where the program itself and its fonts are, stop requests, the display and
// the window, and how many processors it may use. Each system has its own
// implementation (platform/os/posix, platform/os/windows), chosen by the
// build; nothing outside platform/os calls the system itself.
#ifndef DORVESTA_PLATFORM_OS_ENV_H_
#define DORVESTA_PLATFORM_OS_ENV_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/calendar.h"
#include "platform/base/status.h"
#include "platform/files/file_system.h"
#include "platform/graphics/font.h"
#include "platform/os/window.h"

namespace dorvesta {

class Env {
 public:
  // This system's; lives as long as the process.
  static Env& Default();

  virtual ~Env() = default;

  // The machine's file system (paths with "\" or "/"; see FileSystem).
  virtual FileSystem& Files() = 0;
  // The local wall clock.
  virtual const Clock& LocalClock() = 0;
  // The program's own file, as a full path.
  virtual std::string ExecutablePath() = 0;
  // The working folder, as a full path, and changing it (the data folder
  // named on the command line: every relative path is then taken there).
  virtual std::string WorkingFolder() = 0;
  virtual Status ChangeWorkingFolder(const std::string& folder) = 0;
  // The command line's arguments after the program's name, as UTF-8.
  // `argc` and `argv` are main's; on Windows they are in the ANSI code page,
  // which cannot hold every name, and the wide command line is read instead.
  virtual std::vector<std::string> Arguments(int argc, char** argv) = 0;

  // From now on a request to stop (SIGINT or SIGTERM; on Windows Ctrl+C or
  // the closing of the console) calls `on_stop`, which must do no more than
  // set a flag.
  virtual void CatchStopRequests(void (*on_stop)()) = 0;

  // Runs `run` as the service `name` of the system's service manager
  // (Windows): the manager learns that the service runs, its stop and
  // shutdown requests come as stop requests (CatchStopRequests), and run's
  // status becomes the service's exit code (not 0: a failure, which the
  // manager may answer with a restart). Fails with kInvalid where there are
  // no such services or when the manager did not start the program.
  virtual Result<int> RunAsService(const std::string& name, const std::function<int()>& run) = 0;
  // Writes an error to the system's log of events as the source `name`
  // (Windows' event log); nothing where there is none.
  virtual void ReportSystemEvent(const std::string& name, const std::string& text) = 0;

  // The files of the regular and bold Tahoma-metric faces (the program's
  // own, else the system's), or the stand-in faces the system has.
  virtual Result<FontFiles> LocateFonts() = 0;

  // Whether a desktop session can show a window.
  virtual bool DisplayAvailable() = 0;
  // Opens the window at (left, top) with a client area of width x height.
  virtual Result<std::unique_ptr<Window>> OpenWindow(const std::string& caption, int left, int top,
                                                     int width, int height, bool shown) = 0;
  // The primary screen without the task bar.
  virtual std::optional<ScreenArea> PrimaryWorkArea() = 0;

  // The processors this process may run on.
  virtual int Processors() = 0;
  // Each picture is a buffer of about 2 MB that is drawn on one thread and
  // freed on another. Some C libraries hand such buffers back to the system
  // as soon as they are freed, and every picture then costs hundreds of
  // fresh, zeroed pages; this keeps them for reuse. Call once, at start.
  virtual void KeepLargeBuffersForReuse() = 0;
};

// The real file system of this machine; Env::Files() is one. Tests use it
// for fixtures on disk.
class RealFileSystem final : public FileSystem {
 public:
  Result<std::string> ReadFile(std::string_view path) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  Status AppendFile(std::string_view path, std::string_view bytes) override;
  // Replaces `to` when it exists, whole: a reader sees the old file or the
  // new one, never neither.
  Status Rename(std::string_view from, std::string_view to) override;
  Status RemoveFile(std::string_view path) override;
  Status CreateDirectory(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  bool DirectoryExists(std::string_view path) override;
  Result<FileInfo> Stat(std::string_view path) override;
  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override;
  Result<std::vector<std::string>> ListFileNames(std::string_view dir,
                                                 std::string_view pattern) override;
};

// The local wall clock of this machine; Env::LocalClock() is one.
class SystemClock final : public Clock {
 public:
  LocalTime Now() const override;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_OS_ENV_H_
