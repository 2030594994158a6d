// The pure parts of start-up: the version text and the window placement.
#ifndef DORVESTA_CORE_STARTUP_H_
#define DORVESTA_CORE_STARTUP_H_

#include <string>
#include <string_view>

namespace dorvesta {

// The program's version as "major.minor.release.build".
std::string GetAppVersionStr();

// The caption prefix, followed directly by the version.
inline constexpr const char kCaptionPrefix[] = "Dorvesta Ver.";

// The primary screen without the task bar. Headless, no screen tells it: a
// 1920 x 1040 area (a full-HD screen less its task bar) is assumed.
struct WorkArea {
  int width = 1920;
  int height = 1040;
};

struct WindowPlacement {
  int left = 0;
  int top = 0;
};

// Copies of the program started from executables whose names begin with
// "2", "3" or "4" sit half the work area further right, further down, or
// both: W/4 - 140 (or W/4 * 3 - 140) and H/4 - 40 (or H/4 * 3 - 40), in
// floating point, rounded half to even.
WindowPlacement PlaceWindow(std::string_view executable_name, WorkArea area);

}  // namespace dorvesta

#endif  // DORVESTA_CORE_STARTUP_H_
