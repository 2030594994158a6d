// The parts of the handlers that touch the result view.
#include "core/assistant.h"

namespace dorvesta {

void Assistant::PrepareViewAfterStartup() { visible = state_.AppVisible != "NO"; }

void Assistant::Maximize() { maximized = true; }

void Assistant::Minimize() { maximized = false; }

void Assistant::ShowImportNotice(const std::string& file_name) {
  Maximize();
  ui_.ShowInfo(file_name + " correctly imported !");
  ui_.Repaint();
  ui_.Pause(2500);
  Minimize();
}

}  // namespace dorvesta
