#include "core/window_ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>

#include "core/result_view.h"

namespace dorvesta {
namespace {

// A window that only records what it is shown.
class FakeWindow final : public Window {
 public:
  void SetCaption(const std::string& text) override { caption = text; }
  void SetPosition(int, int) override {}
  void SetClientSize(int width, int height) override { size = {width, height}; }
  void SetClientSizeLimits(int, int, int, int) override {}
  void Show() override { shown = true; }
  void Hide() override { shown = false; }
  void Minimize() override {}
  void Restore() override {}
  void Present(const Bitmap& client) override {
    last = client;
    ++presents;
  }
  std::optional<WindowEvent> WaitEvent(int timeout_ms) override {
    if (events.empty()) {
      // Waits as a real window does, so that a pause does not spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      return std::nullopt;
    }
    // Copied out first, because pop_front destroys the element that front refers to.
    WindowEvent event = events.front();
    events.pop_front();
    return event;
  }
  unsigned long NativeId() const override { return 0; }

  std::string caption;
  std::pair<int, int> size;
  bool shown = false;
  Bitmap last;
  int presents = 0;
  std::deque<WindowEvent> events;
};

WindowEvent Key(int key) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kKey;
  event.key = key;
  return event;
}

WindowEvent Close() {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kCloseRequest;
  return event;
}

class WindowUiTest : public ::testing::Test {
 protected:
  WindowUiTest() : ui_(window_) {
    // The lambda reads visible_ at each call, so a test can hide the view after Attach. ui_ is
    // declared last, hence built after the window, view and flag it is given and destroyed before
    // them.
    ui_.Attach(&view_, [this] { return visible_; });
  }
  FakeWindow window_;
  ResultView view_;
  bool visible_ = true;
  WindowUserInterface ui_;
};

TEST_F(WindowUiTest, RepaintShowsTheViewAtItsClientSize) {
  view_.Caption = "Dorvesta Ver.1.2.3.4";
  view_.SetHeight(511);
  ui_.Repaint();
  EXPECT_EQ(window_.caption, "Dorvesta Ver.1.2.3.4");
  // The height set on the view is 511 but its client area is 480 high, and the window and the
  // bitmap must both use the client size.
  EXPECT_EQ(window_.size, std::make_pair(1078, 480));
  EXPECT_EQ(window_.last.width(), 1078);
  EXPECT_EQ(window_.last.height(), 480);
}

TEST_F(WindowUiTest, HiddenViewShowsOnlyWhileABoxWaits) {
  visible_ = false;
  ui_.Repaint();
  EXPECT_EQ(window_.presents, 0);
  EXPECT_FALSE(window_.shown);
  // The box is painted by ShowError itself: presents goes from 0 to 1 with no call to Repaint.
  ui_.ShowError("ag.aes: no record");
  EXPECT_TRUE(window_.shown);
  EXPECT_EQ(window_.presents, 1);
  ui_.Handle(Key(WindowEvent::kEnter));
  EXPECT_FALSE(window_.shown);
}

TEST_F(WindowUiTest, AWarningIsABoxWithOnlyOkAndNoError) {
  visible_ = false;
  ui_.ShowWarning("lot RC7310 was re-issued");
  EXPECT_TRUE(window_.shown);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  const DialogLayout layout =
      LayOutDialog(ui_.boxes().front(), view_.ClientWidth(), view_.ClientHeight());
  ASSERT_EQ(layout.buttons.size(), 1u);
  EXPECT_EQ(layout.buttons[0].caption, "OK");
  EXPECT_TRUE(std::any_of(layout.labels.begin(), layout.labels.end(),
                          [](const auto& label) { return label.text == "Warning"; }));
  EXPECT_EQ(ui_.errors_shown(), 0);
  ui_.Handle(Key(WindowEvent::kEscape));
  EXPECT_TRUE(ui_.boxes().empty());
  EXPECT_FALSE(window_.shown);
}

TEST_F(WindowUiTest, CloseQuestionComesFirstAndOnlyYesConfirms) {
  ui_.ShowError("first error");
  ui_.Handle(Close());
  ASSERT_EQ(ui_.boxes().size(), 2u);
  EXPECT_EQ(ui_.boxes().front().text, kCloseQuestion);
  ui_.Handle(Close());  // asked once only
  EXPECT_EQ(ui_.boxes().size(), 2u);

  // Answers the close question alone; the error behind it moves to the front, still unanswered.
  ui_.Handle(Key('n'));
  EXPECT_FALSE(ui_.close_confirmed());
  EXPECT_EQ(ui_.boxes().front().text, "first error");
  ui_.Handle(Key(WindowEvent::kEnter));  // OK on the error
  EXPECT_TRUE(ui_.boxes().empty());

  // A refused close leaves nothing behind that blocks asking again.
  ui_.Handle(Close());
  ui_.Handle(Key(WindowEvent::kEscape));  // dismissing is No
  EXPECT_FALSE(ui_.close_confirmed());
  ui_.Handle(Close());
  ui_.Handle(Key('y'));
  EXPECT_TRUE(ui_.close_confirmed());
  EXPECT_TRUE(ui_.StopRequested());
}

TEST_F(WindowUiTest, ClickOnAButtonAnswers) {
  ui_.Handle(Close());
  // Laid out with the view's client size, so that the button positions match those Handle tests
  // the click against.
  const DialogLayout layout =
      LayOutDialog(ui_.boxes().front(), view_.ClientWidth(), view_.ClientHeight());
  ASSERT_EQ(layout.buttons.size(), 2u);
  WindowEvent click;
  click.kind = WindowEvent::Kind::kMouseDown;
  click.x = 1, click.y = 1;  // outside the box: nothing
  ui_.Handle(click);
  EXPECT_EQ(ui_.boxes().size(), 1u);
  const auto& yes = layout.buttons[0];
  EXPECT_EQ(yes.caption, "Yes");
  click.x = yes.left + yes.width / 2, click.y = yes.top + yes.height / 2;
  ui_.Handle(click);
  EXPECT_TRUE(ui_.close_confirmed());
}

TEST_F(WindowUiTest, PauseKeepsAnsweringEvents) {
  // The order matters: the key can only answer a question that the close request has already
  // raised.
  window_.events = {Close(), Key('y')};
  // Long enough for the repaints that answer the events in a slow
  // (sanitized) build: a pause ends at its time, even between two events.
  ui_.Pause(1000);
  EXPECT_TRUE(ui_.close_confirmed());
  // A lower bound, since the number of repaints during a pause is not fixed.
  EXPECT_GE(window_.presents, 2);
}

}  // namespace
}  // namespace dorvesta
