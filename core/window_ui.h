// The window mode of the user interface: the result view in a desktop
// window, with message boxes and the close question drawn inside the window
// over the view. The boxes never block: the timer's ticks go on while they
// wait for an answer, as the original's modal boxes let them.
#ifndef DORVESTA_CORE_WINDOW_UI_H_
#define DORVESTA_CORE_WINDOW_UI_H_

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result_view.h"
#include "core/user_interface.h"
#include "platform/graphics/form.h"
#include "platform/os/window.h"

namespace dorvesta {

// The text of the close question.
inline constexpr const char kCloseQuestion[] = "Voulez-vous quitter l'application?";

// A box over the view: an error to acknowledge, or the close question.
struct DialogBox {
  enum class Kind { kError, kWarning, kCloseQuestion };
  Kind kind = Kind::kError;
  std::string text;
};

// The drawing of a box centred in a client area of the given size, and the
// places of its buttons ("OK", or "Yes" and "No").
struct DialogLayout {
  struct Button {
    int left, top, width, height;
    std::string caption;
    bool Contains(int x, int y) const {
      return x >= left && y >= top && x < left + width && y < top + height;
    }
  };
  std::vector<PanelBox> panels;  // border, face, buttons
  std::vector<Label> labels;     // title, text lines, button captions
  std::vector<Button> buttons;
};
DialogLayout LayOutDialog(const DialogBox& box, int client_width, int client_height);

class WindowUserInterface final : public UserInterface {
 public:
  explicit WindowUserInterface(Window& window) : window_(window) {}
  // `view` is drawn at every repaint; `window_visible` tells whether the
  // window is shown at all ("Visible" set to "NO" keeps it hidden, but for
  // the boxes). Nothing is drawn before they are given; the window is shown
  // and hidden by the repaints.
  void Attach(const ResultView* view, std::function<bool()> window_visible) {
    view_ = view;
    window_visible_ = std::move(window_visible);
  }

  void ShowError(const std::string& text) override;
  void ShowInfo(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void Repaint() override;
  // Pauses while the window keeps answering: it repaints and the boxes take
  // their answers, but no tick runs.
  void Pause(int milliseconds) override;
  bool StopRequested() const override;

  // Handles one event of the window: repaints, answers to the boxes, the
  // close request (which asks the close question).
  void Handle(const WindowEvent& event);
  // True once the close question was answered Yes.
  bool close_confirmed() const { return close_confirmed_; }
  const std::deque<DialogBox>& boxes() const { return boxes_; }
  int errors_shown() const { return errors_shown_; }

 private:
  void Answer(const std::string& caption);

  Window& window_;
  const ResultView* view_ = nullptr;
  std::function<bool()> window_visible_;
  std::deque<DialogBox> boxes_;
  bool close_confirmed_ = false;
  WindowState shown_state_ = WindowState::kNormal;
  bool shown_ = false;  // the window is on screen
  bool render_failure_shown_ = false;
  int errors_shown_ = 0;
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_WINDOW_UI_H_
