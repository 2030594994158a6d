// The environment of a POSIX system (Linux): files, local time, the
// program's path, signals, fonts through fontconfig, the window through SDL2.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/files/paths.h"
#include "platform/os/env.h"
#include "platform/os/posix/posix_time.h"
#include "platform/os/sdl/window_sdl.h"

namespace dorvesta {

// Answers the program's calls to the system through one static object, which Env::Default() hands
// out and which owns the file system and clock it lends by reference. Font lookup starts from the
// executable's own path, tries fixed folders, falls back to fontconfig, and ends with the font
// bytes in memory. Stop signals travel through a file-wide function pointer, because a signal
// handler is given no object. Clock readings go through localtime_r, which counts years from 1900
// and months from 0: tm_year 124 with tm_mon 0 becomes January 2024.
LocalTime FromUnixTime(std::int64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return FromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec});
}

LocalTime SystemClock::Now() const { return FromUnixTime(std::time(nullptr)); }

std::int64_t SystemClock::UtcMilliseconds() const {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace {

// The Tahoma-metric faces: those shipped beside the program first (the
// pictures are then the same on every system), else Debian's fonts-wine
// package, whose folder fontconfig does not list.
constexpr const char* kTahomaFolders[] = {"fonts", "/usr/share/wine/fonts"};
constexpr const char* kTahomaRegular = "tahoma.ttf";
constexpr const char* kTahomaBold = "tahomabd.ttf";
// The stand-in when no Tahoma-metric face is there.
constexpr const char* kFallbackFamily = "Liberation Sans";

// Fontconfig picks the nearest font it knows, so the file may belong to another family when the
// requested one is not installed. The result is empty when fontconfig cannot start or the match
// names no file.
std::optional<std::string> FindWithFontconfig(bool bold) {
  if (!FcInit()) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFallbackFamily));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // FcFontMatch expects a pattern that has been through both substitutions: first the configured
  // rules, then defaults for whatever is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::optional<std::string> file;
  FcChar8* name = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch) {
    // The name belongs to `match`, so it is copied before the pattern is destroyed.
    file = reinterpret_cast<const char*>(name);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

std::optional<std::string> ReadProcFile(const std::string& path) {
  Result<std::string> text = RealFileSystem().ReadFile(path);
  if (!text.ok()) return std::nullopt;
  return *std::move(text);
}

// When a process of this machine started, in seconds since 1970 UTC: the
// boot time of /proc/stat plus the start of /proc/PID/stat, in clock ticks.
std::optional<std::int64_t> ProcessStartUtc(std::int64_t pid) {
  const std::optional<std::string> stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  const std::optional<std::string> system = ReadProcFile("/proc/stat");
  if (!stat || !system) return std::nullopt;
  // The command name (field 2) may hold blanks and parentheses: fields
  // count from the last ")". The blank after it begins field 3; the start
  // time is field 22, nineteen blanks further.
  const std::size_t name_end = stat->rfind(')');
  const std::size_t boot_at = system->find("\nbtime ");
  if (name_end == std::string::npos || boot_at == std::string::npos) return std::nullopt;
  std::size_t at = name_end + 1;
  for (int field = 3; field < 22 && at != std::string::npos; ++field) {
    at = stat->find(' ', at + 1);
  }
  if (at == std::string::npos) return std::nullopt;
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  const long long start_ticks = std::strtoll(stat->c_str() + at + 1, nullptr, 10);
  const long long boot = std::strtoll(system->c_str() + boot_at + 7, nullptr, 10);
  if (ticks_per_second <= 0 || boot <= 0) return std::nullopt;
  return boot + start_ticks / ticks_per_second;
}

void (*stop_callback)() = nullptr;

void OnStopSignal(int) {
  if (stop_callback != nullptr) stop_callback();
}

// One inotify instance for all the folders.
class InotifyWatch final : public FolderWatch {
 public:
  explicit InotifyWatch(int fd) : fd_(fd) {}
  ~InotifyWatch() override { ::close(fd_); }
  // One folder under two settings is one watch with two patterns.
  void Add(int watch, std::string pattern) { patterns_[watch].push_back(std::move(pattern)); }

 private:
  bool WaitOnce(int timeout_ms) override {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, timeout_ms) <= 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const std::size_t name_at = static_cast<std::size_t>(at) + sizeof event;
        const std::string_view name(buffer + name_at, ::strnlen(buffer + name_at, event.len));
        // A full queue lost events: something changed.
        if (event.mask & IN_Q_OVERFLOW) changed = true;
        if (const auto patterns = patterns_.find(event.wd); patterns != patterns_.end()) {
          for (const std::string& pattern : patterns->second) {
            changed = changed || WildcardMatch(pattern, name);
          }
        }
        at = static_cast<ssize_t>(name_at + event.len);
      }
    }
    return changed;
  }

  int fd_;
  std::map<int, std::vector<std::string>> patterns_;  // by watch
};

class PosixEnv final : public Env {
 public:
  FileSystem& Files() override { return files_; }
  const Clock& LocalClock() override { return clock_; }

  std::string ExecutablePath() override {
    char buffer[4096];
    // readlink writes no terminating zero; the returned length alone bounds the string. A failure
    // (-1) gives an empty path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length <= 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
  }

  std::string WorkingFolder() override {
    std::string buffer(4096, '\0');
    return ::getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.c_str()) : "";
  }

  Status ChangeWorkingFolder(const std::string& folder) override {
    if (::chdir(folder.c_str()) == 0) return Status::Ok();
    const int error = errno;
    const std::string message =
        "cannot work in the folder \"" + folder + "\": " + std::strerror(error);
    return error == ENOENT || error == ENOTDIR ? NotFoundError(message) : IoError(message);
  }

  std::vector<std::string> Arguments(int argc, char** argv) override {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  }

  void CatchStopRequests(void (*on_stop)()) override {
    stop_callback = on_stop;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
  }

  void MakeStandardStreamsSafe() override {
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
      // The lowest free number is `fd` itself, as the ones below are open.
      const int null = ::open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
      if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
      if (null == fd) ::fcntl(fd, F_SETFD, 0);  // kept by the children, as a stream is
    }
    // A write to a closed pipe then fails with EPIPE instead of ending the
    // process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
  }

  Result<std::unique_ptr<FolderWatch>> WatchFolders(
      const std::vector<WatchedFolder>& folders) override {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return IoError(std::string("cannot watch folders: ") + std::strerror(errno));
    auto watch = std::make_unique<InotifyWatch>(fd);
    for (const WatchedFolder& folder : folders) {
      const std::string os = NormalizeSeparators(folder.folder);
      const int added = ::inotify_add_watch(
          fd, os.empty() ? "." : os.c_str(),
          IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_ONLYDIR);
      if (added < 0) {
        return IoError("cannot watch the folder \"" + folder.folder +
                       "\": " + std::strerror(errno));
      }
      watch->Add(added, folder.pattern);
    }
    return std::unique_ptr<FolderWatch>(std::move(watch));
  }

  Result<int> RunAsService(const std::string&, const std::function<int()>&) override {
    return InvalidError(
        "services are Windows' own; here the service manager (systemd) runs the program with "
        "--headless");
  }
  // The service manager (systemd) keeps what the program writes to its
  // standard error.
  void ReportSystemEvent(const std::string&, const std::string&) override {}

  Result<FontFiles> LocateFonts() override {
    FontFiles files;
    const std::string beside = std::string(DirName(ExecutablePath()));
    for (const char* folder : kTahomaFolders) {
      // A relative folder is taken from beside the program, not from the working directory.
      const std::string base = folder[0] == '/' ? folder : JoinPath(beside, folder);
      if (files_.FileExists(JoinPath(base, kTahomaRegular))) {
        files.regular_path = JoinPath(base, kTahomaRegular);
        // The bold face must come from the same folder as the regular one. Without it bold_path
        // stays empty and fontconfig is not asked, since that step needs an empty regular_path.
        if (files_.FileExists(JoinPath(base, kTahomaBold))) {
          files.bold_path = JoinPath(base, kTahomaBold);
        }
        break;
      }
    }
    if (files.regular_path.empty()) {
      files.regular_path = FindWithFontconfig(false).value_or("");
      files.bold_path = FindWithFontconfig(true).value_or("");
    }
    if (files.regular_path.empty()) {
      return NotFoundError(
          "no font for the view: neither the Tahoma-metric faces (fonts beside the program, "
          "or the fonts-wine package) nor Liberation Sans are installed");
    }
    DV_ASSIGN_OR_RETURN(files.regular_bytes, files_.ReadFile(files.regular_path));
    if (!files.bold_path.empty()) {
      DV_ASSIGN_OR_RETURN(files.bold_bytes, files_.ReadFile(files.bold_path));
    }
    return files;
  }

  bool DisplayAvailable() override {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as unset; one filled variable is enough to go on
    // and try SDL.
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
      return false;
    }
    return SdlVideoStarts();
  }

  Result<std::unique_ptr<Window>> OpenWindow(const std::string& caption, int left, int top,
                                             int width, int height, bool shown) override {
    return OpenSdlWindow(caption, left, top, width, height, shown);
  }

  std::optional<ScreenArea> PrimaryWorkArea() override { return SdlPrimaryWorkArea(); }

  std::string HostName() override {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
    return name;
  }

  std::int64_t ProcessId() override { return ::getpid(); }

  bool ProcessRunning(std::int64_t pid, std::int64_t started_utc) override {
    if (pid <= 0) return false;
    // EPERM: it runs, under another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    const std::optional<std::int64_t> started = ProcessStartUtc(pid);
    return !started || *started <= started_utc + kProcessStartSlackSeconds;
  }

  int Processors() override {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the affinity mask, not the machine: a process confined to 4 of 16 processors gets 4.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
  }

  void KeepLargeBuffersForReuse() override {
#ifdef __GLIBC__
    // Requests below 32 MiB, such as a 2 MB picture, now come from the heap instead of a mapping
    // of their own that free() would unmap.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Free memory at the heap's top is kept up to 64 MiB, room for about 32 such pictures.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
  }

 private:
  RealFileSystem files_;
  SystemClock clock_;
};

}  // namespace

Env& Env::Default() {
  static PosixEnv env;
  return env;
}

}  // namespace dorvesta
