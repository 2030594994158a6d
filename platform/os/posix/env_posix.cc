// The environment of a POSIX system (Linux): files, local time, the
// program's path, signals, fonts through fontconfig, the window through SDL2.
#include <fontconfig/fontconfig.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/files/paths.h"
#include "platform/os/env.h"
#include "platform/os/posix/posix_time.h"
#include "platform/os/sdl/window_sdl.h"

namespace dorvesta {

LocalTime FromUnixTime(std::int64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return FromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec});
}

LocalTime SystemClock::Now() const { return FromUnixTime(std::time(nullptr)); }

namespace {

// The Tahoma-metric faces: those shipped beside the program first (the
// pictures are then the same on every system), else Debian's fonts-wine
// package, whose folder fontconfig does not list.
constexpr const char* kTahomaFolders[] = {"fonts", "/usr/share/wine/fonts"};
constexpr const char* kTahomaRegular = "tahoma.ttf";
constexpr const char* kTahomaBold = "tahomabd.ttf";
// The stand-in when no Tahoma-metric face is there.
constexpr const char* kFallbackFamily = "Liberation Sans";

std::optional<std::string> FindWithFontconfig(bool bold) {
  if (!FcInit()) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFallbackFamily));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::optional<std::string> file;
  FcChar8* name = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch) {
    file = reinterpret_cast<const char*>(name);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

void (*stop_callback)() = nullptr;

void OnStopSignal(int) {
  if (stop_callback != nullptr) stop_callback();
}

class PosixEnv final : public Env {
 public:
  FileSystem& Files() override { return files_; }
  const Clock& LocalClock() override { return clock_; }

  std::string ExecutablePath() override {
    char buffer[4096];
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
      const std::string base = folder[0] == '/' ? folder : JoinPath(beside, folder);
      if (files_.FileExists(JoinPath(base, kTahomaRegular))) {
        files.regular_path = JoinPath(base, kTahomaRegular);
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

  int Processors() override {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
  }

  void KeepLargeBuffersForReuse() override {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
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
