/*
 * Formats the program's version and works out where its window goes, so that up to four copies
 * started under different names do not cover each other.
 */
#include "core/startup.h"

#include <cstdio>

#include "platform/base/numbers.h"
#include "platform/base/version.h"
#include "platform/files/paths.h"

namespace dorvesta {

std::string GetAppVersionStr() {
  char text[64];
  // Four ints of up to 11 characters, three dots and the terminator need 48 bytes, so 64 cannot
  // truncate.
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", kVersionMajor, kVersionMinor, kVersionRelease,
                kVersionBuild);
  return text;
}

WindowPlacement PlaceWindow(std::string_view executable_name, WorkArea area) {
  const std::string_view name = BaseName(executable_name);
  // An empty name takes the upper left place, like any name not starting with 2, 3 or 4.
  const char first = name.empty() ? '\0' : name.front();
  const bool right = first == '2' || first == '4';
  const bool down = first == '3' || first == '4';
  // With 1920 x 1040, "2..." gives left 1440 - 140 = 1300 and top 260 - 40 = 220.
  const double quarter_w = area.width / 4.0;
  const double quarter_h = area.height / 4.0;
  return {static_cast<int>(RoundHalfEven((right ? quarter_w * 3.0 : quarter_w) - 140.0)),
          static_cast<int>(RoundHalfEven((down ? quarter_h * 3.0 : quarter_h) - 40.0))};
}

}  // namespace dorvesta
