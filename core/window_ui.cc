#include "core/window_ui.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/result_view.h"
#include "platform/graphics/renderer.h"

namespace dorvesta {
namespace {

constexpr int kBoxWidth = 460;
constexpr int kLineHeight = 16;
constexpr int kCharsPerLine = 68;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;

// Breaks a message into lines of at most kCharsPerLine characters, at blanks
// where it can.
std::vector<std::string> WrapText(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (rest.size() > kCharsPerLine) {
    // The search includes index 68, so a line of exactly 68 characters followed by a blank stays
    // whole.
    std::size_t cut = rest.rfind(' ', kCharsPerLine);
    // Without a usable blank the word itself is cut. A blank at index 0 counts as none, since
    // cutting there would give an empty line.
    if (cut == std::string::npos || cut == 0) cut = kCharsPerLine;
    lines.push_back(rest.substr(0, cut));
    // Drops the blank at the cut, but keeps the character there after a cut inside a word: 70
    // characters without a blank become 68 and 2. The index is valid because `rest` is longer than
    // 68 here.
    rest = rest.substr(cut == kCharsPerLine && rest[cut] != ' ' ? cut : cut + 1);
  }
  lines.push_back(rest);
  return lines;
}

// A rectangle of `face` colour inside a 1-pixel frame of `edge` colour.
void AddFramedBox(DialogLayout& layout, int left, int top, int width, int height, Rgb edge,
                  Rgb face) {
  PanelBox frame;
  frame.left = left, frame.top = top, frame.width = width, frame.height = height;
  frame.color = edge;
  frame.visible = true;
  PanelBox inside = frame;
  inside.left += 1, inside.top += 1, inside.width -= 2, inside.height -= 2;
  inside.color = face;
  // The frame goes in first; in the other order it would cover the face.
  layout.panels.push_back(frame);
  layout.panels.push_back(inside);
}

}  // namespace

DialogLayout LayOutDialog(const DialogBox& box, int client_width, int client_height) {
  DialogLayout layout;
  const std::vector<std::string> lines = WrapText(box.text);
  const int height = 40 + static_cast<int>(lines.size()) * kLineHeight + 20 + kButtonHeight + 16;
  const int left = std::max(0, (client_width - kBoxWidth) / 2);
  const int top = std::max(0, (client_height - height) / 2);

  AddFramedBox(layout, left, top, kBoxWidth, height, Rgb{0x64, 0x64, 0x64}, kButtonFace);

  Label title;
  title.left = left + 12, title.top = top + 8;
  title.text = box.kind == DialogBox::Kind::kError     ? "Error"
               : box.kind == DialogBox::Kind::kWarning ? "Warning"
                                                       : "Confirm";
  title.font.height = 13, title.font.bold = true;
  layout.labels.push_back(title);
  int y = top + 36;
  for (const std::string& line : lines) {
    Label label;
    label.left = left + 12, label.top = y;
    label.text = line;
    label.font.height = 12;
    layout.labels.push_back(label);
    y += kLineHeight;
  }
  std::vector<std::string> captions = box.kind == DialogBox::Kind::kCloseQuestion
                                          ? std::vector<std::string>{"Yes", "No"}
                                          : std::vector<std::string>{"OK"};
  const int buttons_width = static_cast<int>(captions.size()) * (kButtonWidth + 10) - 10;
  int x = left + (kBoxWidth - buttons_width) / 2;
  const int button_top = top + height - kButtonHeight - 14;
  for (const std::string& caption : captions) {
    layout.buttons.push_back({x, button_top, kButtonWidth, kButtonHeight, caption});
    AddFramedBox(layout, x, button_top, kButtonWidth, kButtonHeight, Rgb{0x70, 0x70, 0x70},
                 Rgb{0xE1, 0xE1, 0xE1});
    Label label;
    label.text = caption;
    label.font.height = 12;
    label.left = x + kButtonWidth / 2 - static_cast<int>(caption.size()) * 3;
    label.top = button_top + 6;
    layout.labels.push_back(label);
    x += kButtonWidth + 10;
  }
  return layout;
}

void WindowUserInterface::ShowError(const std::string& text) {
  std::fprintf(stderr, "dorvesta: error: %s\n", text.c_str());
  ++errors_shown_;
  // Only queues the box and returns; the answer arrives later through Handle. An error raised
  // before Attach waits here until a repaint has a view.
  boxes_.push_back({DialogBox::Kind::kError, text});
  Repaint();
}

void WindowUserInterface::ShowWarning(const std::string& text) {
  std::fprintf(stderr, "dorvesta: warning: %s\n", text.c_str());
  std::fflush(stderr);
  boxes_.push_back({DialogBox::Kind::kWarning, text});
  Repaint();
}

void WindowUserInterface::ShowInfo(const std::string& text) {
  std::fprintf(stdout, "dorvesta: %s\n", text.c_str());
  std::fflush(stdout);
}

void WindowUserInterface::Repaint() {
  // Attach sets the view and the visibility callback together, so this check also guards the call
  // of window_visible_ below.
  if (view_ == nullptr) return;
  // A hidden view ("Visible" set to "NO") still shows while a box waits:
  // every error reaches the person in charge.
  const bool show = window_visible_() || !boxes_.empty();
  if (show != shown_) {
    if (show)
      window_.Show();
    else
      window_.Hide();
    shown_ = show;
  }
  if (!show) return;
  window_.SetCaption(view_->Caption);
  window_.SetClientSize(view_->ClientWidth(), view_->ClientHeight());
  const WindowState state = view_->State();
  // Acts on a change of state only, so that ordinary repaints do not minimise or restore the
  // window again. A maximised view also takes the Restore branch, its size having been set just
  // above.
  if (state != shown_state_) {
    if (state == WindowState::kMinimized)
      window_.Minimize();
    else
      window_.Restore();
    shown_state_ = state;
  }
  Form form = view_->AsForm();
  // Declared outside the block because the form keeps pointers to its panels and labels, which
  // must live until RenderForm is done.
  DialogLayout layout;
  if (!boxes_.empty()) {
    layout = LayOutDialog(boxes_.front(), form.client_width, form.client_height);
    // Appended after the view's own items, so the box lies on top; panels go before labels, or
    // they would hide the text.
    for (const PanelBox& panel : layout.panels) form.items.push_back(&panel);
    for (const Label& label : layout.labels) form.items.push_back(&label);
  }
  Result<Bitmap> picture = RenderForm(form);
  if (picture.ok()) {
    window_.Present(*picture);
  } else if (!render_failure_shown_) {
    // Without fonts no box can be drawn either: the error goes to the console.
    std::fprintf(stderr, "dorvesta: error: %s\n", picture.status().message().c_str());
    render_failure_shown_ = true;
  }
}

void WindowUserInterface::Pause(int milliseconds) {
  Repaint();
  // A fixed end on a monotonic clock, so neither handled events nor a change of the system time
  // stretch the pause.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return;
    // Waits in slices of at most 50 ms; with 120 ms left and no events, roughly 50, 50 and 20.
    if (auto event = window_.WaitEvent(static_cast<int>(std::min<long long>(left, 50)))) {
      Handle(*event);
    }
  }
}

// Either the answered close question or a stop signal is enough.
bool WindowUserInterface::StopRequested() const { return close_confirmed_ || StopWasRequested(); }

void WindowUserInterface::Handle(const WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::Kind::kExposed:
      Repaint();
      return;
    case WindowEvent::Kind::kCloseRequest: {
      const bool asked = std::any_of(boxes_.begin(), boxes_.end(), [](const DialogBox& box) {
        return box.kind == DialogBox::Kind::kCloseQuestion;
      });
      // The question comes before any waiting error, so that closing is
      // always possible.
      if (!asked) boxes_.push_front({DialogBox::Kind::kCloseQuestion, kCloseQuestion});
      Repaint();
      return;
    }
    case WindowEvent::Kind::kMouseDown: {
      if (boxes_.empty() || view_ == nullptr) return;
      const DialogLayout layout =
          LayOutDialog(boxes_.front(), view_->ClientWidth(), view_->ClientHeight());
      for (const auto& button : layout.buttons) {
        if (button.Contains(event.x, event.y)) Answer(button.caption);
      }
      return;
    }
    case WindowEvent::Kind::kKey:
      if (boxes_.empty()) return;
      if (boxes_.front().kind != DialogBox::Kind::kCloseQuestion) {
        if (event.key == WindowEvent::kEnter || event.key == WindowEvent::kEscape) Answer("OK");
      } else if (event.key == 'y' || event.key == WindowEvent::kEnter) {
        Answer("Yes");
      } else if (event.key == 'n' || event.key == WindowEvent::kEscape) {
        Answer("No");
      }
      return;
  }
}

void WindowUserInterface::Answer(const std::string& caption) {
  // Needs a non-empty queue, which both callers in Handle check. The box is copied because
  // pop_front destroys the original; the repaint then shows the next one waiting.
  const DialogBox box = boxes_.front();
  boxes_.pop_front();
  if (box.kind == DialogBox::Kind::kCloseQuestion && caption == "Yes") close_confirmed_ = true;
  Repaint();
}

}  // namespace dorvesta
