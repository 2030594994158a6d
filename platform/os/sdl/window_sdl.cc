/*
 * Implements the program's Window with SDL2: it copies finished pictures to the screen and turns
 * SDL's events into WindowEvents. The functions offered to other code go through VideoStarted
 * first, so SDL's video is started once, on first need, and a failed start is remembered.
 * OpenSdlWindow then creates the SDL window and hands it to an SdlWindow, which owns it along with
 * the renderer and texture that Present makes when it needs them.
 */
#include "platform/os/sdl/window_sdl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdint>
#include <cstring>

namespace dorvesta {
namespace {

bool VideoStarted() {
  static const bool started = [] {
    // Set before SDL_InitSubSystem, because SDL decides about signal handlers while it starts its
    // events, which come up with the video.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // our own SIGINT/SIGTERM handlers stay
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }();
  return started;
}

class SdlWindow final : public Window {
 public:
  SdlWindow(SDL_Window* window, int width, int height)
      : window_(window), width_(width), height_(height) {}
  // The order matters: destroying a renderer also frees its textures, so the texture must go
  // first, and the window outlives the renderer that draws into it.
  ~SdlWindow() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
  }

  void SetCaption(const std::string& caption) override {
    SDL_SetWindowTitle(window_, caption.c_str());
  }
  void SetPosition(int left, int top) override { SDL_SetWindowPosition(window_, left, top); }
  void SetClientSize(int width, int height) override {
    if (width == width_ && height == height_) return;
    width_ = width, height_ = height;
    SDL_SetWindowSize(window_, width, height);
  }
  void SetClientSizeLimits(int min_width, int min_height, int max_width, int max_height) override {
    SDL_SetWindowMinimumSize(window_, min_width, min_height);
    SDL_SetWindowMaximumSize(window_, max_width, max_height);
  }
  void Show() override { SDL_ShowWindow(window_); }
  void Hide() override { SDL_HideWindow(window_); }
  void Minimize() override { SDL_MinimizeWindow(window_); }
  void Restore() override { SDL_RestoreWindow(window_); }

  void Present(const Bitmap& client) override {
    if (!renderer_) {
      // Made at the first Present, so a window that never shows a picture has no renderer. If this
      // fails, nothing is drawn and the next call tries again.
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (!renderer_) return;
    }
    // The texture is kept from call to call and made anew only when the picture's size changes. A
    // failed creation leaves it null, so the next call comes back here even at the same size.
    if (!texture_ || texture_w_ != client.width() || texture_h_ != client.height()) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   client.width(), client.height());
      texture_w_ = client.width(), texture_h_ = client.height();
      if (!texture_) return;
    }
    // The last argument is the length of a row in bytes: RGB24 takes 3 per pixel and the rows have
    // no padding, so a picture 200 wide has rows of 600.
    SDL_UpdateTexture(texture_, nullptr, client.bytes().data(), client.width() * 3);
    SDL_RenderClear(renderer_);
    // The picture is drawn unscaled from the top left corner; where the window is larger, the
    // cleared background shows.
    const SDL_Rect target{0, 0, client.width(), client.height()};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  // Waits at most once. After an event of no interest it calls itself with 0, which only polls, so
  // nullopt can come back before `timeout_ms` is up.
  std::optional<WindowEvent> WaitEvent(int timeout_ms) override {
    SDL_Event event;
    const int got =
        timeout_ms > 0 ? SDL_WaitEventTimeout(&event, timeout_ms) : SDL_PollEvent(&event);
    if (!got) return std::nullopt;
    WindowEvent out;
    switch (event.type) {
      case SDL_QUIT:
        out.kind = WindowEvent::Kind::kCloseRequest;
        return out;
      case SDL_WINDOWEVENT:
        // SDL also sends SDL_QUIT when its last window is asked to close, so one click on the
        // close box can give two close requests.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          out.kind = WindowEvent::Kind::kCloseRequest;
          return out;
        }
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SHOWN ||
            event.window.event == SDL_WINDOWEVENT_RESTORED) {
          out.kind = WindowEvent::Kind::kExposed;
          return out;
        }
        return WaitEvent(0);
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT) return WaitEvent(0);
        out.kind = WindowEvent::Kind::kMouseDown;
        out.x = event.button.x, out.y = event.button.y;
        return out;
      case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        // Tested ahead of the other keys, since F4 without Alt is ignored below.
        if (key == SDLK_F4 && (event.key.keysym.mod & KMOD_ALT)) {
          out.kind = WindowEvent::Kind::kCloseRequest;
          return out;
        }
        // SDL's key codes for letters are the lower-case characters whether or not Shift is held:
        // Shift+A still gives 'a'.
        out.kind = WindowEvent::Kind::kKey;
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
          out.key = WindowEvent::kEnter;
        else if (key == SDLK_ESCAPE)
          out.key = WindowEvent::kEscape;
        else if (key >= 'a' && key <= 'z')
          out.key = static_cast<int>(key);
        else
          return WaitEvent(0);
        return out;
      }
      default:
        return WaitEvent(0);
    }
  }

  unsigned long NativeId() const override {
    SDL_SysWMinfo info;
    // SDL reads this version to know the layout of `info`, and the call fails without it.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
    // A window handle's significant bits fit in 32, for 64-bit programs too.
    if (info.subsystem == SDL_SYSWM_WINDOWS) {
      return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(info.info.win.window));
    }
#endif
    // Zero stands for no identifier, as under Wayland, which has no branch here.
    return 0;
  }

 private:
  SDL_Window* window_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  // The size last asked for through the constructor or SetClientSize, against which SetClientSize
  // compares a new request.
  int width_, height_;
};

}  // namespace

bool SdlVideoStarts() { return VideoStarted(); }

Result<std::unique_ptr<Window>> OpenSdlWindow(const std::string& caption, int left, int top,
                                              int width, int height, bool shown) {
  if (!VideoStarted()) return IoError(std::string("cannot open a window: ") + SDL_GetError());
  SDL_Window* window = SDL_CreateWindow(caption.c_str(), left, top, width, height,
                                        shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  if (window == nullptr) return IoError(std::string("cannot open a window: ") + SDL_GetError());
  // From here the SdlWindow owns `window` and destroys it.
  return std::unique_ptr<Window>(new SdlWindow(window, width, height));
}

// Asks about display 0, SDL's first, leaving out what the system reserves, such as a task bar.
// Without video or an answer from SDL it gives nullopt.
std::optional<ScreenArea> SdlPrimaryWorkArea() {
  if (!VideoStarted()) return std::nullopt;
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(0, &area) != 0) return std::nullopt;
  return ScreenArea{area.x, area.y, area.w, area.h};
}

}  // namespace dorvesta
