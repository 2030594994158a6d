// A user interface for tests: it records what the person in charge would see.
#ifndef DORVESTA_TESTS_CORE_RECORDING_UI_H_
#define DORVESTA_TESTS_CORE_RECORDING_UI_H_

#include <string>
#include <vector>

#include "core/user_interface.h"

namespace dorvesta {

class RecordingUserInterface : public UserInterface {
 public:
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowInfo(const std::string& text) override { infos.push_back(text); }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  void Repaint() override { ++repaints; }
  void Pause(int milliseconds) override { paused_ms += milliseconds; }
  bool StopRequested() const override { return stop; }

  std::vector<std::string> errors;
  std::vector<std::string> infos;
  std::vector<std::string> warnings;
  int repaints = 0;
  int paused_ms = 0;
  bool stop = false;
};

}  // namespace dorvesta

#endif  // DORVESTA_TESTS_CORE_RECORDING_UI_H_
