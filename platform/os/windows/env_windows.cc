// The environment of Windows: files through the wide-character calls, local
// time, the program's path, console control events as stop requests, the
// fonts beside the program, the window through SDL2.
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>
// The system's macro would rename our FileSystem::CreateDirectory here.
#undef CreateDirectory

#include <io.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/paths.h"
#include "platform/os/env.h"
#include "platform/os/sdl/window_sdl.h"
#include "platform/os/windows/wide_names.h"
#include "platform/os/windows/windows_time.h"

namespace dorvesta {

LocalTime FromSystemTime(const SYSTEMTIME& local) {
  return FromCivil(
      {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
}

LocalTime FromFileTime(const FILETIME& utc) {
  SYSTEMTIME universal, local;
  if (!::FileTimeToSystemTime(&utc, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
    return {};
  }
  return FromSystemTime(local);
}

std::int64_t UnixMillisecondsOf(const FILETIME& utc) {
  // 100-nanosecond intervals since 1601-01-01.
  constexpr std::int64_t kUnixEpoch = 116444736000000000LL;
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime);
  return (ticks - kUnixEpoch) / 10000;
}

LocalTime SystemClock::Now() const {
  SYSTEMTIME local;
  ::GetLocalTime(&local);
  return FromSystemTime(local);
}

std::int64_t SystemClock::UtcMilliseconds() const {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return UnixMillisecondsOf(now);
}

namespace {

// The Tahoma-metric faces shipped beside the program (the pictures are then
// the same as on every other system), else the system's own Tahoma, else
// Arial as the stand-in.
constexpr const char* kOwnFontFolder = "fonts";
constexpr const char* kFaces[][2] = {{"tahoma.ttf", "tahomabd.ttf"}, {"arial.ttf", "arialbd.ttf"}};

std::string SystemFontFolder() {
  wchar_t windows[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return JoinPath(NarrowName(std::wstring_view(windows, length)), "Fonts");
}

void (*stop_callback)() = nullptr;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (stop_callback != nullptr) stop_callback();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process as soon as this returns; waiting here
      // lets the file in hand be finished and the program return from main
      // (the system allows about five seconds).
      if (stop_callback != nullptr) stop_callback();
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

// One overlapped ReadDirectoryChangesW per folder, each with its event.
class DirectoryChangesWatch final : public FolderWatch {
 public:
  ~DirectoryChangesWatch() override {
    for (Folder& folder : folders_) {
      ::CancelIoEx(folder.handle, &folder.overlapped);
      DWORD ignored = 0;
      ::GetOverlappedResult(folder.handle, &folder.overlapped, &ignored, TRUE);
      ::CloseHandle(folder.overlapped.hEvent);
      ::CloseHandle(folder.handle);
    }
  }

  Status Add(const std::string& path, std::string pattern) {
    const HANDLE handle =
        ::CreateFileW(WidePath(path).c_str(), FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return IoError("cannot watch the folder \"" + path + "\"");
    }
    folders_.emplace_back();
    Folder& folder = folders_.back();
    folder.handle = handle;
    folder.pattern = std::move(pattern);
    folder.overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!Start(folder)) return IoError("cannot watch the folder \"" + path + "\"");
    return Status::Ok();
  }

 private:
  bool WaitOnce(int timeout_ms) override {
    std::vector<HANDLE> events;
    for (const Folder& folder : folders_) events.push_back(folder.overlapped.hEvent);
    if (events.empty()) return false;
    const DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(),
                                                FALSE, static_cast<DWORD>(timeout_ms));
    if (woke >= WAIT_OBJECT_0 + events.size()) return false;
    bool changed = false;
    for (Folder& folder : folders_) {
      DWORD got = 0;
      if (!::GetOverlappedResult(folder.handle, &folder.overlapped, &got, FALSE)) continue;
      // Nothing given back: the buffer overflowed, something changed.
      changed = changed || got == 0 || Matches(folder, got);
      ::ResetEvent(folder.overlapped.hEvent);
      Start(folder);
    }
    return changed;
  }

  struct Folder {
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    std::string pattern;
    alignas(DWORD) char buffer[16384];
  };

  static bool Start(Folder& folder) {
    return ::ReadDirectoryChangesW(folder.handle, folder.buffer, sizeof folder.buffer, FALSE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                       FILE_NOTIFY_CHANGE_SIZE,
                                   nullptr, &folder.overlapped, nullptr) != 0;
  }

  static bool Matches(const Folder& folder, DWORD got) {
    for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= got;) {
      FILE_NOTIFY_INFORMATION info;
      std::memcpy(&info, folder.buffer + at, sizeof info);
      std::wstring name(info.FileNameLength / sizeof(wchar_t), L'\0');
      std::memcpy(name.data(), folder.buffer + at + offsetof(FILE_NOTIFY_INFORMATION, FileName),
                  info.FileNameLength);
      if (WildcardMatch(folder.pattern, NarrowName(name))) return true;
      if (info.NextEntryOffset == 0) break;
      at += info.NextEntryOffset;
    }
    return false;
  }

  std::list<Folder> folders_;  // their OVERLAPPED must not move
};
// The service, while the service manager runs the program as one.
struct Service {
  std::wstring name;
  const std::function<int()>* run = nullptr;
  SERVICE_STATUS_HANDLE handle = nullptr;
  SERVICE_STATUS status{};
  int exit_code = 0;
};
Service service;

// Tells the service manager the service's state; a service that stops with
// a status other than 0 has failed.
void SetServiceState(DWORD state, int exit_code = 0, DWORD wait_hint_ms = 0) {
  SERVICE_STATUS& status = service.status;
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  status.dwWin32ExitCode = exit_code == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status.dwServiceSpecificExitCode = static_cast<DWORD>(exit_code);
  status.dwWaitHint = wait_hint_ms;
  const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
  status.dwCheckPoint = pending ? status.dwCheckPoint + 1 : 0;
  ::SetServiceStatus(service.handle, &status);
}

// Runs on a thread of the service manager's.
DWORD WINAPI OnServiceControl(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      // The file in hand is finished first: a large one on a slow share
      // may take a while.
      SetServiceState(SERVICE_STOP_PENDING, 0, 60000);
      if (stop_callback != nullptr) stop_callback();
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  service.handle = ::RegisterServiceCtrlHandlerExW(service.name.c_str(), OnServiceControl, nullptr);
  if (service.handle == nullptr) return;
  SetServiceState(SERVICE_RUNNING);
  service.exit_code = (*service.run)();
  SetServiceState(SERVICE_STOPPED, service.exit_code);
}

class WindowsEnv final : public Env {
 public:
  FileSystem& Files() override { return files_; }
  const Clock& LocalClock() override { return clock_; }

  std::string ExecutablePath() override {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return {};
      if (length < buffer.size()) return NarrowName(std::wstring_view(buffer.data(), length));
      buffer.resize(buffer.size() * 2);
    }
  }

  std::string WorkingFolder() override {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring buffer(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, buffer.data());
    return length == 0 || length >= size ? ""
                                         : NarrowName(std::wstring_view(buffer.data(), length));
  }

  Status ChangeWorkingFolder(const std::string& folder) override {
    if (::SetCurrentDirectoryW(WidePath(folder).c_str())) return Status::Ok();
    const DWORD error = ::GetLastError();
    const std::string message =
        "cannot work in the folder \"" + folder + "\" (error " + std::to_string(error) + ")";
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NotFoundError(message)
                                                                          : IoError(message);
  }

  std::vector<std::string> Arguments(int, char**) override {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(NarrowName(wide[i]));
    ::LocalFree(wide);
    return arguments;
  }

  void CatchStopRequests(void (*on_stop)()) override {
    stop_callback = on_stop;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  }

  void MakeStandardStreamsSafe() override {
    // A program started without a console, or with a stream closed, has no
    // handle behind that stream: the null device takes its place. Windows
    // has no SIGPIPE: a write to a closed pipe only fails.
    static constexpr struct {
      int fd;
      const char* mode;
    } kStreams[] = {{0, "r"}, {1, "w"}, {2, "w"}};
    FILE* const streams[] = {stdin, stdout, stderr};
    for (const auto& stream : kStreams) {
      FILE* file = streams[stream.fd];
      if (_fileno(file) >= 0 && _get_osfhandle(_fileno(file)) >= 0) continue;
      // Nothing better can be done when the null device cannot be opened.
      if (std::freopen("NUL", stream.mode, file) == nullptr) continue;
    }
  }

  Result<std::unique_ptr<FolderWatch>> WatchFolders(
      const std::vector<WatchedFolder>& folders) override {
    auto watch = std::make_unique<DirectoryChangesWatch>();
    for (const WatchedFolder& folder : folders) {
      DV_RETURN_IF_ERROR(watch->Add(folder.folder, folder.pattern));
    }
    return std::unique_ptr<FolderWatch>(std::move(watch));
  }

  Result<int> RunAsService(const std::string& name, const std::function<int()>& run) override {
    service.name = WideText(name);
    service.run = &run;
    SERVICE_TABLE_ENTRYW table[] = {{service.name.data(), ServiceMain}, {nullptr, nullptr}};
    // Returns once the service has stopped.
    if (::StartServiceCtrlDispatcherW(table)) return service.exit_code;
    const DWORD error = ::GetLastError();
    return InvalidError(error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT
                            ? "the service manager did not start the program"
                            : "the service manager refused the service (error " +
                                  std::to_string(error) + ")");
  }

  void ReportSystemEvent(const std::string& name, const std::string& text) override {
    const HANDLE source = ::RegisterEventSourceW(nullptr, WideText(name).c_str());
    if (source == nullptr) return;
    const std::wstring wide = WideText(text);
    const wchar_t* strings[] = {wide.c_str()};
    ::ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
    ::DeregisterEventSource(source);
  }

  Result<FontFiles> LocateFonts() override {
    const std::string own = JoinPath(DirName(ExecutablePath()), kOwnFontFolder);
    const std::string system = SystemFontFolder();
    FontFiles files;
    for (const std::string& folder : {own, system}) {
      for (const auto& [regular, bold] : kFaces) {
        if (folder.empty() || !files_.FileExists(JoinPath(folder, regular))) continue;
        files.regular_path = JoinPath(folder, regular);
        if (files_.FileExists(JoinPath(folder, bold))) files.bold_path = JoinPath(folder, bold);
        break;
      }
      if (!files.regular_path.empty()) break;
    }
    if (files.regular_path.empty()) {
      return NotFoundError(
          "no font for the view: the fonts folder beside the program is missing, and the "
          "system has neither Tahoma nor Arial");
    }
    DV_ASSIGN_OR_RETURN(files.regular_bytes, files_.ReadFile(files.regular_path));
    if (!files.bold_path.empty()) {
      DV_ASSIGN_OR_RETURN(files.bold_bytes, files_.ReadFile(files.bold_path));
    }
    return files;
  }

  // A Windows session always has its desktop; a program started without one
  // (a service) fails to open its window and says so.
  bool DisplayAvailable() override { return true; }

  Result<std::unique_ptr<Window>> OpenWindow(const std::string& caption, int left, int top,
                                             int width, int height, bool shown) override {
    return OpenSdlWindow(caption, left, top, width, height, shown);
  }

  std::optional<ScreenArea> PrimaryWorkArea() override {
    RECT area;
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return SdlPrimaryWorkArea();
    return ScreenArea{area.left, area.top, area.right - area.left, area.bottom - area.top};
  }

  std::string HostName() override {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &length)) return "unknown";
    return NarrowName(std::wstring_view(name, length));
  }

  std::int64_t ProcessId() override { return ::GetCurrentProcessId(); }

  bool ProcessRunning(std::int64_t pid, std::int64_t started_utc) override {
    if (pid <= 0) return false;
    const HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Denied: it runs, under another user.
    if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    // A process of that number started later is another one.
    FILETIME created, exited, kernel, user;
    if (running && ::GetProcessTimes(process, &created, &exited, &kernel, &user)) {
      running = UnixMillisecondsOf(created) / 1000 <= started_utc + kProcessStartSlackSeconds;
    }
    ::CloseHandle(process);
    return running;
  }

  int Processors() override {
    DWORD_PTR process = 0, system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0) {
      return 1;
    }
    return std::popcount(static_cast<std::uint64_t>(process));
  }

  // Windows' heap keeps freed blocks for reuse by itself.
  void KeepLargeBuffersForReuse() override {}

 private:
  RealFileSystem files_;
  SystemClock clock_;
};

}  // namespace

Env& Env::Default() {
  static WindowsEnv env;
  return env;
}

}  // namespace dorvesta
