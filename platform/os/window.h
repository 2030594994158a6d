// A desktop window that shows a picture of its client area and reports what
// the person does. The program draws everything itself (the same drawing
// serves the saved pictures); the window only presents it.
#ifndef DORVESTA_PLATFORM_OS_WINDOW_H_
#define DORVESTA_PLATFORM_OS_WINDOW_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/base/status.h"
#include "platform/graphics/bitmap.h"

namespace dorvesta {

struct ScreenArea {
  int left = 0, top = 0, width = 0, height = 0;
};

struct WindowEvent {
  enum class Kind {
    kCloseRequest,  // the close box, Alt+F4
    kMouseDown,     // left button, at (x, y) of the client area
    kKey,           // a key, in `key` (a lower-case letter, or one below)
    kExposed,       // the client area must be presented again
  };
  static constexpr int kEnter = '\r';
  static constexpr int kEscape = 27;

  Kind kind = Kind::kExposed;
  int x = 0, y = 0;
  int key = 0;
};

// Opened by the system's environment (Env::OpenWindow).
class Window {
 public:
  virtual ~Window() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetPosition(int left, int top) = 0;
  // Sizes the client area; the picture given to Present() has this size.
  virtual void SetClientSize(int width, int height) = 0;
  // Holds the client area between these sizes when the person resizes it.
  virtual void SetClientSizeLimits(int min_width, int min_height, int max_width,
                                   int max_height) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  // Shows `client` as the client area (its size should be the client size).
  virtual void Present(const Bitmap& client) = 0;
  // The next event, waiting at most `timeout_ms` (0: only what is pending).
  virtual std::optional<WindowEvent> WaitEvent(int timeout_ms) = 0;
  // The window system's identifier of the window (for screenshots in tests).
  virtual unsigned long NativeId() const = 0;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_OS_WINDOW_H_
