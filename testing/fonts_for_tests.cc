// The view's fonts for every test program, from the system's own places, as
// the program takes them.
#include "platform/graphics/font.h"
#include "platform/os/env.h"

namespace dorvesta {
namespace {

const bool kFontsLocated = [] {
  SetFontLocator([] { return Env::Default().LocateFonts(); });
  return true;
}();

}  // namespace
}  // namespace dorvesta
