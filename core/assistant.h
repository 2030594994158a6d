// The main object: the handlers of the result view, each a parameterless
// entry point that gathers from the analysis state, computes through the
// rooms' functions and applies the result. Handlers trigger each other by
// name and run to completion; an error abandons the whole chain up to the
// tick's per-file boundary or the start-up step that started it.
#ifndef DORVESTA_CORE_ASSISTANT_H_
#define DORVESTA_CORE_ASSISTANT_H_

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/result_images.h"
#include "core/analysis_state.h"
#include "core/result_view.h"
#include "core/startup.h"
#include "core/user_interface.h"
#include "identification/report_evidence.h"
#include "platform/file_system.h"
#include "platform/local_time.h"

namespace dorvesta {

class Assistant {
 public:
  struct Environment {
    FileSystem* fs = nullptr;
    const Clock* clock = nullptr;
    UserInterface* ui = nullptr;
    std::string executable_path;  // the program's own file
    std::string config_path;      // empty: config.ini beside the executable
    WorkArea work_area;
  };

  explicit Assistant(Environment env);

  // Start-up: runs once before the window is first shown. A failing step
  // shows its error and skips the rest; the timer then never starts.
  void FormCreate();
  // The tick: purge, antigram data intake, result-file scan, period.
  void Timer1Timer();
  // The result-file scan of every watched folder.
  void Button1Click();
  // Antigram data converter: Memo5 to a panel document.
  void Button3Click();
  // Result-file sorter: the screen test first in the sample.
  void Button4Click();
  // The analysis of the current result file.
  void Button2Click();
  // Panel loader: finds the panel document of XML_a_charger and loads it.
  void Import_XML_BtClick();
  // Builds the panel grid from the loaded document (Memo2).
  void Extract_XML_BtClick();
  // Identification: exclusion of antibodies, then the conclusion table.
  void Resolve_btClick();
  // LIS upload of the picture named in tempstr.
  void GlimsClick();
  // Scales the pictures waiting in GridDest into ResizedImageDest.
  void Resize_btClick();

  const AnalysisState& state() const { return state_; }
  AnalysisState& state() { return state_; }
  // The cycle timer as start-up and the ticks leave it: enabled by the last
  // start-up step, 1000 ms until a tick has completed, then 15000 ms. The
  // event loop that drives the ticks follows it (TickTimer).
  bool timer_enabled() const { return timer_enabled_; }
  int timer_interval_ms() const { return timer_interval_ms_; }
  bool startup_completed() const { return startup_completed_; }

  const ResultView& view() const { return view_; }
  ResultView& view() { return view_; }
  // Where start-up placed the window, and whether it is shown at all (also
  // after a failed start-up; only "Visible" set to "NO" hides it).
  WindowPlacement placement;
  bool visible = true;

 private:
  // Runs one start-up step; false when it failed (the error was shown).
  bool RunStartupStep(const std::function<void()>& step);
  // Runs the work on one input file at the per-file boundary: an error is
  // shown once per version of the file, the file stays where it is, and the
  // tick goes on. Returns false when the work failed.
  bool RunForFile(const std::string& path, LocalTime last_write, const std::function<void()>& work);
  // Shows a message about the configuration once per run.
  void ShowOnce(const std::string& text);

  void LoadCodeTable();
  void LoadAntigenTable();
  void PrepareViewAfterStartup();
  void ShowImportNotice(const std::string& file_name);
  void Purge();
  void IntakeAntigramData();
  void ScanFolder(const std::string& folder, bool sort);
  void Maximize();
  void Minimize();

  // Analysis steps.
  void PlaceReaction(int row);
  void ShowResultLabels();
  void ShowNoDocument();
  void ClosePanel(bool in_loop);
  void ExportHistoricalWorkbook();
  void Consolidate();
  // Takes a picture of the view for `point` and, when Autores allows it,
  // writes it into `folder` and hands its name to the LIS upload when the
  // point says so.
  void SaveImage(ImagePoint point, const std::string& folder);

  // The identification report (core/assistant_report.cc), when ReportDest
  // is set. StartReport forgets the previous file's panels; CaptureReportPanel
  // keeps the panel grid of a closing panel that has a document;
  // WriteReport writes the sample's report files after the final picture. A
  // failed report is shown once and never stops the analysis.
  void StartReport();
  void CaptureReportPanel();
  void WriteReport();
  Status WriteReportFiles();

  std::string ExecutableFolder() const;

  Environment env_;
  FileSystem& fs_;
  const Clock& clock_;
  UserInterface& ui_;
  AnalysisState state_;
  ResultView view_;
  // Whether the exclusion ran for the sample in hand during this analysis:
  // only then does the conclusion list candidates.
  bool exclusion_ran_ = false;
  // The panels of this analysis at their closing, and whether its first
  // exclusion started from a kept candidate list (then the report carries the
  // sample's earlier panels too).
  std::vector<report::EvidencePanel> report_panels_;
  std::optional<bool> report_carry_;
  std::string panel_document_path_;  // the document Import_XML_BtClick found
  bool timer_enabled_ = false;
  int timer_interval_ms_ = 0;
  bool startup_completed_ = false;
  // The last-write time of each input file whose failure was shown.
  std::map<std::string, LocalTime> failures_shown_;
  std::set<std::string> shown_once_;
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_ASSISTANT_H_
