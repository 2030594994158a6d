// The main object: the handlers of the result view, each a parameterless
// entry point that gathers from the analysis state, computes through the
// rooms' functions and applies the result. Handlers trigger each other by
// name and run to completion; an error abandons the whole chain up to the
// tick's per-file boundary or the start-up step that started it.
#ifndef DORVESTA_CORE_ASSISTANT_H_
#define DORVESTA_CORE_ASSISTANT_H_

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/analysis_readiness.h"
#include "analysis/placement.h"
#include "analysis/result_document.h"
#include "analysis/result_images.h"
#include "core/analysis_state.h"
#include "core/input_ledger.h"
#include "core/intake.h"
#include "core/operations_log.h"
#include "core/output_journal.h"
#include "core/output_pipeline.h"
#include "core/panel_grid_cache.h"
#include "core/panel_library.h"
#include "core/result_view.h"
#include "core/sample_journal.h"
#include "core/startup.h"
#include "core/user_interface.h"
#include "core/workspace_lock.h"
#include "identification/report.h"
#include "identification/report_evidence.h"
#include "identification/report_index.h"
#include "identification/report_suggestions.h"
#include "identification/report_writers.h"
#include "identification/rule_out_policy.h"
#include "panel/antigram_converter.h"
#include "panel/panel_load_memo.h"
#include "platform/base/calendar.h"
#include "platform/files/file_system.h"
#include "platform/files/output_names.h"
#include "platform/files/staged_file_system.h"
#include "registry/register.h"

namespace dorvesta {

class Assistant {
 public:
  struct Environment {
    FileSystem* fs = nullptr;
    const Clock* clock = nullptr;
    UserInterface* ui = nullptr;
    std::string executable_path;  // the program's own file
    std::string config_path;      // empty: config.ini beside the executable
    // The data folder named on the command line, which is the working
    // directory: config.ini is taken there (not beside the executable), and
    // nothing is created beside the executable. Empty: none was named.
    std::string data_folder;
    WorkArea work_area;
    // Threads that encode and write pictures beside the analysis; 0: the
    // analysis does it itself. The file system must then be safe to use from
    // several threads.
    int output_threads = 0;
    // Who this process is, for the workspace locks; none: no locks (tests
    // on memory).
    ProcessTable* processes = nullptr;
  };

  explicit Assistant(Environment env);
  // Finishes the outputs written and puts them on the disk.
  ~Assistant();

  // Start-up: runs once before the window is first shown. A failing step
  // shows its error and skips the rest; the timer then never starts.
  void FormCreate();
  // The tick: purge, antigram data intake, result-file scan, period.
  void Timer1Timer();
  // A check between ticks, when a watched folder changed or a waiting file
  // has grown old enough: the intake and the scan of a tick, without the
  // purge, and the period stays as it is.
  void CheckBetweenTicks();
  // When the earliest file that the last check left waiting for its writer
  // (too recent for MinFileAge) may be taken, in milliseconds since 1970 UTC.
  std::optional<std::int64_t> next_ready_utc_ms() const { return next_ready_utc_; }
  // How long until then, by the assistant's own clock; 0 when it has passed.
  std::optional<std::int64_t> next_ready_in_ms() const {
    if (!next_ready_utc_) return std::nullopt;
    return std::max<std::int64_t>(0, *next_ready_utc_ - clock_.UtcMilliseconds());
  }
  // The folders whose changes start a check, each with the names that
  // count: the result folders and the antigram data folder, as configured.
  std::vector<std::pair<std::string, std::string>> WatchedFolders() const;
  // Writes an event of the program around the assistant into the log.
  void LogEvent(const std::string& event) { Note(event); }
  // Logs that the program stops on request, once the file in hand is done.
  void NoteStopped() { Note("stopped on request"); }
  // The result-file scan of every watched folder.
  void Button1Click();
  // Antigram data converter: Memo5 to a panel document.
  void Button3Click();
  // Result-file sorter: the screen test first in the sample in hand.
  void Button4Click();
  // The analysis of the sample in hand of the current result file.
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

  // The antibody register for the person in charge (the command line's
  // --history and --export-history): reads the settings, opens the register
  // they name and reads it. HistoryOf gives one patient's entries as text;
  // ExportHistory writes every entry to `path` as CSV. Fail when the settings
  // name no register or it cannot be read.
  Result<std::string> HistoryOf(const std::string& patient_id);
  Status ExportHistory(const std::string& path);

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
  // What becomes of an input file that the cycle took up.
  struct Verdict {
    enum class Kind { kDone, kWait, kWaitIncomplete, kRefuse } kind = Kind::kDone;
    std::string reason;  // kWait, kRefuse: why, for the log and the person in charge
    static Verdict Done() { return {}; }
    static Verdict Wait(std::string why) { return {Kind::kWait, std::move(why)}; }
    // Incomplete: not worth reading again until it changes or has been
    // incomplete long enough to be reported.
    static Verdict WaitIncomplete(std::string why) {
      return {Kind::kWaitIncomplete, std::move(why)};
    }
    static Verdict Refuse(std::string why) { return {Kind::kRefuse, std::move(why)}; }
  };
  // The result file in hand, from its reading to its deletion.
  struct FileInHand {
    std::string path;
    // What it was when read (size, last-write time, file id): it is deleted
    // only while it still is.
    FileInfo read_as;
    // Its samples, in file order, and their identifiers.
    std::vector<ResultSample> samples{};
    std::vector<std::string> sample_ids{};
    // The digest of its bytes as read, and the journal of each of its
    // samples as it was when the file was taken. The output jobs of the
    // file record in the journals what they upload, then the analysis.
    std::string digest{};
    std::map<std::string, std::shared_ptr<SampleJournal>> journals{};
    // The candidate lists it starts from and writes, by path: the list as it
    // was before this file first wrote it (nullopt: there was none), and
    // the list as its analysis goes on.
    struct CandidateList {
      std::optional<std::string> before;
      std::optional<std::string> now;
    };
    std::map<std::string, CandidateList> candidate_lists{};
    // The lots of its reactions that have no panel document yet: the file
    // then waits in AwaitingPanel/ rather than being deleted.
    std::vector<std::string> lots_without_document{};
  };
  // Which configured folders are missing, as the last check found them.
  struct FolderCheck {
    std::set<std::string> missing;  // paths
    std::string outputs_missing;    // empty, or why no result file can be analysed now
  };

  // Runs one start-up step; false when it failed (the error was shown).
  bool RunStartupStep(const std::function<void()>& step);
  // Runs the work on one input file at the per-file boundary. A refusal of
  // the file's own content is reported once and the file is not read again
  // until it changes; any other error is reported once per version of the
  // file, which stays where it is and is tried again at the next tick; a
  // wait is only logged. The tick goes on with the next file in every case.
  void RunForFile(const std::string& path, const FileInfo& version,
                  const std::function<Verdict()>& work);

  // Reports a failure of the input `path` once per version of it.
  void ReportFailure(const std::string& path, const FileInfo& version, const std::string& message);
  // The outputs of the file in hand form one group of the output pipeline.
  int StartOutputs(const std::string& path, const FileInfo& version);
  // Reports the failed outputs of earlier files; returns the failure of the
  // file in hand's outputs, if any (OK otherwise).
  Status TakeOutputFailures();
  // Abandons the file in hand when one of its outputs failed: right away
  // when there are no workers, at the next wait otherwise.
  void RequireOutputsSoFar();
  // Waits for every output and reports what failed, file by file.
  void FinishOutputs();

  // What the person in charge and the operations log learn. Report() shows
  // an error and logs it; ReportOnce() does so once per text; Warn() and
  // WarnOnce() do the same with a warning, which is not an error; Note() only
  // logs an event.
  void Report(const std::string& text);
  void ReportOnce(const std::string& text);
  void Warn(const std::string& text);
  void WarnOnce(const std::string& text);
  void Note(const std::string& event);
  // Logs that `path` waits for `reason`, once per reason.
  void NoteWaiting(const std::string& path, const std::string& reason);
  // Deletes an input file and logs why.
  void RemoveInput(const std::string& path, const std::string& why);
  // Deletes an input whose outputs are written, once they are on the disk
  // (PutOutputsOnDisk()), and syncs the log after. When they cannot be put
  // on the disk the input stays, and the failure is returned.
  Status RemoveAnalysedInput(const std::string& path, const std::string& why);
  // Puts the outputs of the files released so far on the disk in one round
  // and deletes the files. Run by an output job, or with none running.
  Status ReleaseAnalysedFiles();
  // Puts the operations log's lines on the disk; a failure is said once.
  void SyncLog();
  // Puts every output written so far on the disk in one round: their bytes,
  // their names and the folders they went into (the first half of
  // RemoveAnalysedInput).
  Status PutOutputsOnDisk(const std::string& path);
  // Moves the input file `path`, in its version `read_as`, into `folder`
  // of the working folder under a free name, and logs it with `why`. It is
  // copied whole and then deleted (the folders may be on other drives), and
  // only while it is still that version: a file that changed stays where it
  // is. Returns where it is now. Safe on the output workers.
  Result<std::string> MoveInput(const std::string& path, const FileInfo& read_as,
                                std::string_view folder, const std::string& why);
  // Moves a result file whose name lacks the prefix into Ignored/; the first
  // of each check is shown to the person in charge.
  Verdict IgnoreResultFile(const std::string& path, const DirEntry& entry);

  // Whether a listed input file may be read now: a regular file, not refused
  // in this version, and no longer being written. Records what it saw for
  // the next tick.
  bool InputReady(const std::string& path, const DirEntry& entry);
  // Reads an input file whose listing said `listed`. kBusy, with the reason
  // to wait, when its writer is still at work: the file changed meanwhile, or
  // its writer holds it open (Windows tells).
  Result<std::string> ReadStableInput(const std::string& path, const FileInfo& listed);
  // Whether the file at `path` is still the version `read_as` (size,
  // last-write time, file id): right before an input is deleted or moved.
  // Safe on the output workers.
  bool StillAsRead(const std::string& path, const FileInfo& read_as);
  // The checks of a result file that can fail for its content or for the
  // panel documents it needs, before anything is written for it, for every
  // sample. On kDone, the file in hand holds its samples as read.
  Verdict CheckBeforeAnalysis(const std::string& path, const FileInfo& listed, bool sort);
  // The document of each lot, loaded once for all the samples of a file;
  // null for a lot without one (its reactions are pictured as "No XML").
  using PanelsForCheck = std::map<std::string, std::shared_ptr<const StringGrid>>;
  // Every reaction of `rows` of TempGrid `temp` falls on a donor row of its
  // lot's document; abandons naming the first that does not. Records the
  // lots that have no document in the file in hand.
  void CheckReactionsFitPanels(const StringGrid& temp, const std::vector<int>& rows,
                               PanelsForCheck& panels);
  // The panel grid of the document of a lot as the analysis will load it;
  // null when the lot has none. Abandons when the document cannot be read.
  std::shared_ptr<const StringGrid> LoadPanelForCheck(const std::string& prefix);
  void ForgetPreviousResultFile();
  // The listing of the panel folder, made once per scan of the result
  // folders (the antigram data intake, which adds documents, comes before).
  const std::vector<std::string>& PanelFolderNames();
  // The names of the output folders, listed once per scan of the result
  // folders, and the samples taken up since.
  SampleOutputIndex& OutputIndex();
  // Why the samples of a file cannot be analysed: one's identifier differs
  // only in letter case from another sample's (of the file, of this check,
  // or of an existing output). nullopt when none does.
  std::optional<std::string> CaseOnlyTwin(const std::vector<ReadySample>& samples);
  FolderCheck CheckFolders();
  // The work of a tick, or of a check between ticks (`tick` false).
  void RunCheck(bool tick);

  // Renames a file of our own that cannot be trusted (empty, cut short,
  // unreadable) to "<path>.<time>.damaged" beside it, and reports it once:
  // the caller then goes on as if it did not exist.
  void SetAside(const std::string& path, const std::string& why);
  // The journal of `sample`, as its last output job left it; empty when it
  // has none, and when it was damaged (then set aside).
  SampleJournal LoadJournal(const std::string& sample);
  // Saves the journal of `sample`. Safe on the output workers.
  Status SaveJournal(const std::string& sample, const SampleJournal& journal);
  // Whether the file in hand was analysed to its end before (the same
  // samples, the same bytes). Then it is said once and the file is deleted:
  // nothing new is written for it.
  bool AlreadyAnalysed();

  // Start-up steps: the lock of the working folder, the log, and the
  // settings (config.ini); the locks of the watched folders.
  void LockFolder(const std::string& folder);
  void LockWatchedFolders();
  void StartLog();
  void ReadSettings();
  void LoadCodeTable();
  void LoadRuleOutPolicy();
  void LoadAntigenTable();
  void PrepareViewAfterStartup();
  void ShowImportNotice(const std::string& file_name);
  // What a conversion did to a lot's existing panel document, to the log
  // and, for a re-issued lot, once to the person in charge.
  void TellPanelReplacement(const std::string& lot, const PanelReplacement& replacement);
  void Purge();
  void IntakeAntigramData();
  // Converts one antigram data file of the intake into a panel document.
  Verdict TakeAntigramData(const std::string& path, const DirEntry& entry);
  void ScanFolder(const std::string& folder, bool sort);
  // The result files waiting in AwaitingPanel/ for the antigram of a lot:
  // each is analysed, as a new export, once every lot it needs has its
  // panel document.
  void ScanAwaitingPanel();
  void TakeResultFile(const std::string& path, const DirEntry& entry, bool sort,
                      bool awaiting = false);
  // "waiting for the antigram of lot RC5999" (of lots ... and ...), for the
  // lots of the file in hand without a document.
  std::string AwaitedLots() const;
  void Maximize();
  void Minimize();

  // Analysis steps: the three phases of Button2Click, and their parts.
  PlaceableRows ReadResultFile();
  void PlaceReactions(const std::vector<int>& rows);
  void OpenPanel(const std::string& document);
  void CloseResultFile();
  // Lets go of the result file in hand once all its outputs of every
  // sample exist (ReleaseInput, on the output workers).
  void RemoveAnalysedFile();
  // Lets go of the result file `file`: deleted (and known as analysed in the
  // journal of each of its samples), or moved to AwaitingPanel/ when
  // `awaited` says which antigram it waits for, or kept when it changed
  // since it was read.
  Status ReleaseInput(const FileInHand& file, const std::string& awaited);
  void PlaceReaction(int row);
  // The two halves of Resolve_btClick. RunExclusion() returns false when the
  // identification stops after its starting list (Phases without "A").
  bool RunExclusion();
  // Saves the sample's candidate list unless this analysis saved the same.
  void SaveCandidateList(const std::string& path, const std::string& list);
  // The candidate list at `path` as the file in hand first found it: as it
  // was before this very file (same name, same content) wrote it in an
  // attempt that was interrupted. A damaged file is set aside and absent.
  FileInHand::CandidateList& CandidateListOf(const std::string& path);
  // What a candidate list records of the file in hand that writes it.
  std::string CandidateListMark() const;
  // A historical workbook of the sample in hand; nullopt when there is
  // none, or it is damaged (then set aside).
  std::optional<StringGrid> LoadHistoricalWorkbook(const std::string& type);
  void ShowConclusion();
  void ShowResultLabels();
  void ShowNoDocument();
  void ClosePanel(bool in_loop);
  void ExportHistoricalWorkbook();
  void Consolidate(const StringGrid& screen, const StringGrid& panel);
  // Takes a picture of the view for `point` and, when Autores allows it,
  // writes it into `folder` and hands its name to the LIS upload when the
  // point says so.
  void SaveImage(ImagePoint point, const std::string& folder);
  // Hands the picture of the view, as drawn now, to the output pipeline,
  // which encodes it and writes it as `name` into `folder`.
  void SubmitPicture(const std::string& folder, const std::string& name);

  // The identification report (core/assistant_report.cc), when ReportDest
  // is set. StartReport forgets the previous file's panels; CaptureReportPanel
  // keeps the panel grid of a closing panel that has a document;
  // WriteReport writes the sample's report files after the final picture. A
  // failed report is shown once and never stops the analysis.
  void StartReport();
  void CaptureReportPanel();
  void NoteReportPicture(const std::string& folder, const std::string& name);
  void WriteReport();
  // Sets `built` to the report it writes.
  Status WriteReportFiles(std::optional<report::Report>& built);
  // Rewrites the report folder's index when a report was written in this
  // tick, or a stopped run left a sample's row for it. A failure is shown
  // once and changes nothing else.
  void WriteReportIndex();
  Status WriteReportIndexFiles();
  int ReportIndexDays();
  // The parts of the report's input that come from files and settings.
  int ReportCellsPerCandidate();
  Result<std::vector<report::EvidencePanel>> ReadCarriedEvidence(const std::string& path);
  Result<std::shared_ptr<const report::Library>> ReadReportLibrary();
  // The report of the sample in hand, built for the page or the register.
  Result<report::Report> BuildSampleReport(bool for_page, const std::string& evidence_path);

  // The patient behind the sample (core/assistant_patient.cc): the
  // patient's antigens and automatic control from the result file, the
  // patient's earlier identifications from the antibody register, and the
  // recording of this one. The register never stops the analysis nor changes
  // its other outputs: a register that cannot be opened, read or written is
  // reported once per cause and the analysis goes on without it.
  void OpenRegister();
  // With RegisterServer: connects when not connected, then sends what waits
  // in the local file; false while the server cannot be reached.
  bool ConnectRegisterServer();
  void SendUnsent();
  // Keeps an identification the server could not take in the local file.
  void KeepUnsent(const registry::Identification& entry);
  void RemoveExpiredEntries();
  Result<std::unique_ptr<registry::Register>> OpenRegisterForCommand();
  // Gathered once per result file.
  const report::PatientContext& GatherPatient();
  void WarnAboutPatient(const report::PatientContext& patient);
  void RecordIdentification(const report::Report& report);

  std::string ExecutableFolder() const;

  Environment env_;
  const Clock& clock_;
  UserInterface& ui_;
  OperationsLog log_;
  // Every file system call of the handlers goes through the journal, which
  // logs each output written, and then the stage, which holds the outputs
  // back until PutOutputsOnDisk() puts them all on the disk at once.
  StagedFileSystem stage_;
  OutputJournal journal_;
  FileSystem& fs_;
  // Pictures are encoded and written, uploads written and analysed result
  // files deleted through it.
  OutputPipeline pipeline_;
  const std::thread::id analysis_thread_;
  std::mutex log_mutex_;
  int output_group_ = 0;  // of the file in hand; 0 between files
  int last_output_group_ = 0;
  std::map<int, std::pair<std::string, FileInfo>> output_files_;  // by group
  // The samples whose journal output jobs not yet committed may change.
  std::set<std::string> journals_in_pipeline_;
  AnalysisState state_;
  ResultView view_;
  // Whether the exclusion ran for the sample in hand during this analysis:
  // only then does the conclusion list candidates.
  bool exclusion_ran_ = false;
  // The laboratory's rule-out policy with its programs' kinds, set at start-up.
  report::RuleOutPolicy rule_out_policy_;
  // The candidate list this analysis last saved, by path: saving it again
  // unchanged would only replace the file with its own bytes.
  std::optional<std::pair<std::string, std::string>> list_saved_;
  // The panels of this analysis at their closing, and whether its first
  // exclusion started from a kept candidate list (then the report carries the
  // sample's earlier panels too).
  std::vector<report::EvidencePanel> report_panels_;
  // The expired lots (lot, expiry) the analysis used: told once, and named
  // in its report.
  std::set<std::pair<std::string, std::string>> expired_lots_;
  std::optional<bool> report_carry_;
  // What the report takes from the antigen table, read at its first report.
  std::optional<report::ReferenceTable> report_reference_;
  PanelLibraryCache panel_library_;
  PanelGridCache panel_grids_;                             // of the checks before an analysis
  PanelLoadMemo panel_loads_;                              // into the panel grid of the view
  std::shared_ptr<const report::Library> report_library_;  // of this scan
  std::unique_ptr<registry::Register> register_;           // none when not set or unusable
  // With RegisterServer: the local file of the identifications to send.
  std::unique_ptr<registry::Register> unsent_;
  bool unsent_waiting_ = false;
  LocalTime next_server_try_;  // not before, while the server does not answer
  std::optional<report::PatientContext> patient_context_;  // of the file in hand
  report::WriterMemo report_writer_memo_;                  // of the last report written
  // The pictures of the file in hand, for the index; the index's rows as
  // last written (read at the first check), and the row files of the
  // reports it has not taken yet.
  std::vector<std::string> report_pictures_;
  std::optional<std::vector<report::IndexRow>> report_index_rows_;
  std::vector<std::string> report_index_row_files_;
  std::string panel_document_path_;  // the document Import_XML_BtClick found
  std::optional<std::vector<std::string>> panel_folder_names_;
  std::optional<SampleOutputIndex> output_index_;
  // The sample of the result file in hand being analysed.
  ResultSample sample_in_hand_;
  bool timer_enabled_ = false;
  int timer_interval_ms_ = 0;
  bool startup_completed_ = false;
  // What the cycle remembers of its input files between checks.
  InputLedger ledger_;
  // The result file in hand: reset by one assignment when a file is taken.
  FileInHand in_hand_;
  // Analysed files whose outputs wait to be put on the disk together, in the
  // order they were analysed; deleted then (ReleaseAnalysedFiles()).
  struct Releasing {
    std::string path;
    FileInfo read_as;
  };
  std::vector<Releasing> releasing_;
  std::int64_t first_released_ms_ = 0;  // when the first of them was, UTC
  // Putting the outputs of released files on the disk failed in this check:
  // that was said, with the files.
  bool commit_failed_ = false;
  static constexpr std::size_t kFilesReleasedTogether = 32;
  FolderCheck folders_;
  std::optional<WorkspaceLocks> locks_;
  std::optional<std::int64_t> next_ready_utc_;  // of the last check
  bool in_tick_ = true;                         // false in a check between ticks
  std::vector<std::string> lock_notes_;         // takeovers, for the log once it is started
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_ASSISTANT_H_
