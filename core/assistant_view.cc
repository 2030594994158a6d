// The parts of the handlers that touch the result view.
#include "core/assistant.h"
#include "identification/conclusion.h"

namespace dorvesta {

void Assistant::PrepareViewAfterStartup() {
  state_.TempGrid.SetColWidth(0, 150);
  // Any value but the exact text "NO" sets this to true, an empty one and "no" included.
  visible = state_.AppVisible != "NO";
  for (int c = 0; c < kCommentColumns; ++c) {
    view_.Comment_grid.grid.SetColWidth(c, kCommentWidths[c]);
  }
}

void Assistant::Maximize() { view_.Maximize(); }

void Assistant::Minimize() { view_.Minimize(); }

// Blocks for the whole notice: the repaint draws the enlarged panel and its label before the
// pause, and only afterwards are they hidden, the panel shrunk to 200 by 200 and the window
// minimized.
void Assistant::ShowImportNotice(const std::string& file_name) {
  Maximize();
  view_.Panel1.height = 562;
  view_.Panel1.width = 1078;
  view_.Panel1.top = 0;
  view_.Panel1.left = 0;
  view_.Panel1.visible = true;
  view_.Label20.top = 245;
  view_.Label20.left = 365;
  view_.Label20.text = file_name + " correctly imported !";
  view_.Label20.visible = true;
  ui_.ShowInfo(view_.Label20.text);
  Note(view_.Label20.text);
  ui_.Repaint();
  ui_.Pause(2500);
  view_.Label20.visible = false;
  view_.Panel1.width = 200;
  view_.Panel1.height = 200;
  view_.Panel1.visible = false;
  Minimize();
}

}  // namespace dorvesta
