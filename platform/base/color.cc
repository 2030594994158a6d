/*
 * Formats a colour as seven characters, so kWebDarkOrange becomes "#FF8C00".
 */
#include "platform/base/color.h"

#include <cstdio>

namespace dorvesta {

std::string ToHex(Rgb color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color.r, color.g, color.b);
  return text;
}

}  // namespace dorvesta
