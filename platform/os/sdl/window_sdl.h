// The window through SDL2, for the systems' environments.
#ifndef DORVESTA_PLATFORM_OS_SDL_WINDOW_SDL_H_
#define DORVESTA_PLATFORM_OS_SDL_WINDOW_SDL_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/base/status.h"
#include "platform/os/window.h"

namespace dorvesta {

// Whether SDL's video starts (once; later calls give the same answer).
bool SdlVideoStarts();
Result<std::unique_ptr<Window>> OpenSdlWindow(const std::string& caption, int left, int top,
                                              int width, int height, bool shown);
std::optional<ScreenArea> SdlPrimaryWorkArea();

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_OS_SDL_WINDOW_SDL_H_
