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

// Notifications of changes in folders.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // Waits up to `timeout_ms` (0: does not wait) for a change in a watched
  // folder: a file created, written, closed by its writer, or renamed into
  // it. True when one came; every change that came meanwhile is taken with
  // it. Changes of names no pattern matches do not end the wait.
  bool WaitForChange(int timeout_ms);

 private:
  // Waits up to `timeout_ms` for the system's next notifications and takes
  // them all; true when one names a file of a watched pattern.
  virtual bool WaitOnce(int timeout_ms) = 0;
};

// What the lock of a workspace asks of the system about processes.
class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // Who this process is: the machine's name, and this process's number.
  virtual std::string HostName() = 0;
  virtual std::int64_t ProcessId() = 0;
  // Whether the process of this number that started at `started_utc`
  // (seconds since 1970 UTC) still runs on this machine. A process of that
  // number started later is another one: numbers are given again, after a
  // restart of the machine above all.
  virtual bool ProcessRunning(std::int64_t pid, std::int64_t started_utc) = 0;
  // How much later than `started_utc` a process may seem to have started and
  // still be that one: the two clocks are read at different moments.
  static constexpr std::int64_t kProcessStartSlackSeconds = 5;
};

class Env : public ProcessTable {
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

  // From now on a request to stop (SIGINT, SIGTERM or SIGHUP, the hang-up of
  // the terminal or session that started it; on Windows Ctrl+C or the
  // closing of the console) calls `on_stop`, which must do no more than set
  // a flag.
  virtual void CatchStopRequests(void (*on_stop)()) = 0;

  // Call first, before any file is opened. A standard stream that was closed
  // when the program started is opened on the null device: otherwise the
  // next file opened would take its number, and notices meant for standard
  // output would be written into a picture. A write to standard output or
  // error that fails (a closed pipe) is dropped and never ends the program.
  virtual void MakeStandardStreamsSafe() = 0;

  // Watches folders for changes of the files whose names match a wildcard
  // pattern (inotify on Linux, ReadDirectoryChangesW on Windows). Fails when
  // the system cannot watch one of them; a share that sends no
  // notifications may also accept the watch and stay silent.
  struct WatchedFolder {
    std::string folder;
    std::string pattern;
  };
  virtual Result<std::unique_ptr<FolderWatch>> WatchFolders(
      const std::vector<WatchedFolder>& folders) = 0;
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
  Status WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) override;
  Result<std::unique_ptr<HeldFile>> CreateHeldFile(std::string_view path,
                                                   std::string_view bytes) override;
  Status SyncFile(std::string_view path) override;
  // On Windows every rename writes through: there is nothing left to sync.
  Status SyncFolder(std::string_view path) override;
#ifndef _WIN32
  // On Linux the paths on one local disk (ext4, XFS, Btrfs) are synced with
  // one sync of the whole disk (syncfs), which also puts on it what other
  // programs wrote there; the others (network shares) one by one. Windows
  // flushes each file.
  Status SyncFiles(const std::vector<std::string>& paths) override;
  Status SyncFolders(const std::vector<std::string>& paths) override;
#else
  NameCase name_case() const override { return NameCase::kIgnored; }
  // Shares writing and deletion with the file's holder.
  Result<std::string> ReadHeldFile(std::string_view path) override;
#endif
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
  std::int64_t UtcMilliseconds() const override;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_OS_ENV_H_
