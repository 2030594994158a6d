// What the person in charge sees of the assistant: errors, notices, the
// repaints and pauses that let a screen catch up, and the request to stop.
// The window mode shows them in the window; the headless mode writes errors
// to standard error and notices to standard output and skips the pauses.
#ifndef DORVESTA_CORE_USER_INTERFACE_H_
#define DORVESTA_CORE_USER_INTERFACE_H_

#include <string>

namespace dorvesta {

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // An error: a message box in window mode, standard error headless.
  virtual void ShowError(const std::string& text) = 0;
  // A message that needs no answer: the headless form of the import notice
  // and the start-up line.
  virtual void ShowInfo(const std::string& text) = 0;
  // Something the person in charge must see although nothing failed (a
  // re-issued lot, a file set aside, a sample whose exclusions need review):
  // a box in window mode, standard error headless. It is not an error: a
  // single run that meets only warnings still ends with status 0.
  virtual void ShowWarning(const std::string& text) { ShowInfo("warning: " + text); }
  // Redraws the window now (the analysis does so before each picture step).
  virtual void Repaint() = 0;
  // Waits that only let a screen catch up (the import notice's 2500 ms, the
  // analysis pauses). The headless mode skips them.
  virtual void Pause(int milliseconds) = 0;
  // True once the person asked the program to stop; checked between files so
  // that the file in hand is always finished.
  virtual bool StopRequested() const = 0;
};

// The headless mode: errors to standard error, notices to standard output,
// no pauses; counts the errors for the exit status of a single run.
class HeadlessUserInterface : public UserInterface {
 public:
  void ShowError(const std::string& text) override;
  void ShowInfo(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void Repaint() override {}
  void Pause(int) override {}
  bool StopRequested() const override;

  int errors_shown() const { return errors_shown_; }

 private:
  int errors_shown_ = 0;
};

// Set from a signal handler (SIGINT, SIGTERM); read by StopRequested().
void RequestStop();
bool StopWasRequested();

}  // namespace dorvesta

#endif  // DORVESTA_CORE_USER_INTERFACE_H_
