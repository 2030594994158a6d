#include "core/assistant.h"

#include <exception>
#include <thread>

#include "core/cycle.h"
#include "panel/antigram_converter.h"
#include "platform/base/abandon.h"
#include "platform/files/output_names.h"
#include "platform/files/paths.h"
#include "platform/text/codepage.h"
#include "platform/text/ini_file.h"

namespace dorvesta {
namespace {

// The working folders, relative to the working directory, in creation order.
constexpr std::string_view kWorkingFolders[] = {"Consolidated", "Dat_Source", "GridSource",
                                                kHistoricalGridFolder, "log"};

// A creation that fails is dropped here, so it does not stop start-up.
void CreateFolderIfMissing(FileSystem& fs, std::string_view path) {
  if (!fs.DirectoryExists(path)) IgnoreFailure(fs.CreateDirectory(path));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

Assistant::Assistant(Environment env)
    : env_(std::move(env)),
      clock_(*env_.clock),
      ui_(*env_.ui),
      log_(*env_.fs, *env_.clock),
      stage_(*env_.fs, kSampleJournalFolder),
      journal_(stage_, [this](std::string_view path) { Note("wrote " + std::string(path)); }),
      fs_(journal_),
      pipeline_(env_.output_threads),
      analysis_thread_(std::this_thread::get_id()) {
  CHECK(env_.fs != nullptr && env_.clock != nullptr && env_.ui != nullptr);
}

Assistant::~Assistant() {
  pipeline_.Drain();
  if (const Status released = ReleaseAnalysedFiles(); !released.ok()) {
    Report(released.message() + " (the files are kept and analysed again at the next start)");
  }
  if (const Status committed = stage_.Commit(); !committed.ok()) {
    Report("the last outputs cannot be put on the disk: " + committed.message());
  }
}

std::string Assistant::ExecutableFolder() const {
  const std::string folder(DirName(env_.executable_path));
  return folder.empty() ? "." : folder;
}

// ---------------------------------------------------------------------------
// What the person in charge and the operations log learn

void Assistant::Note(const std::string& event) {
  // Output workers log what they write too.
  std::lock_guard<std::mutex> lock(log_mutex_);
  log_.Write(event);
  // A log that cannot be written is said once, and never through the log;
  // only the analysis thread speaks to the person in charge.
  if (std::this_thread::get_id() != analysis_thread_) return;
  // The mutex is still held here and is not recursive, so ShowError must not lead back into Note
  // on this thread.
  if (const std::optional<std::string> failure = log_.TakeFailure()) ui_.ShowError(*failure);
}

void Assistant::Report(const std::string& text) {
  ui_.ShowError(text);
  Note("error: " + text);
}

void Assistant::ReportOnce(const std::string& text) {
  if (ledger_.FirstTime(text)) Report(text);
}

void Assistant::Warn(const std::string& text) {
  ui_.ShowWarning(text);
  Note("warning: " + text);
}

void Assistant::WarnOnce(const std::string& text) {
  if (ledger_.FirstTime(text)) Warn(text);
}

void Assistant::NoteWaiting(const std::string& path, const std::string& reason) {
  if (ledger_.FirstWaitFor(path, reason)) Note("waiting: " + path + ": " + reason);
}

void Assistant::RemoveInput(const std::string& path, const std::string& why) {
  // Not an output: its deletion waits for none of the outputs held back
  // (another file's, written meanwhile on the analysis thread).
  const Status removed = env_.fs->RemoveFile(path);
  // Failed deletions are ignored; the log says what happened.
  Note((removed.ok() ? "deleted " : "could not delete ") + path + ": " + why);
}

Status Assistant::PutOutputsOnDisk(const std::string& path) {
  return stage_.Commit().Prefixed("the outputs of \"" + path + "\" cannot be put on the disk");
}

Status Assistant::RemoveAnalysedInput(const std::string& path, const std::string& why) {
  DV_RETURN_IF_ERROR(PutOutputsOnDisk(path));
  RemoveInput(path, why);
  SyncLog();
  return Status::Ok();
}

void Assistant::SyncLog() {
  std::lock_guard<std::mutex> lock(log_mutex_);
  log_.Sync();
}

Result<std::string> Assistant::MoveInput(const std::string& path, const FileInfo& read_as,
                                         std::string_view folder, const std::string& why) {
  // Kept files are not outputs: the copy is not journaled.
  FileSystem& fs = *env_.fs;
  DV_ASSIGN_OR_RETURN(const std::string bytes, fs.ReadFile(path));
  if (!StillAsRead(path, read_as) || static_cast<std::int64_t>(bytes.size()) != read_as.size) {
    return BusyError("it changed while it was read");
  }
  if (!fs.DirectoryExists(folder)) DV_RETURN_IF_ERROR(fs.CreateDirectory(folder));
  DV_ASSIGN_OR_RETURN(const std::vector<std::string> taken, fs.ListFileNames(folder, "*"));
  const std::string target = JoinPath(folder, FreeName(BaseName(path), taken));
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs, target, bytes));
  if (!StillAsRead(path, read_as)) {
    // A new version came meanwhile: it stays, and is looked at again.
    Note("copied " + path + " to " + target + ": " + why +
         "; the file changed meanwhile and stays where it is");
    return path;
  }
  // The copy's name is on the disk before the file goes.
  DV_RETURN_IF_ERROR(fs.SyncFolder(folder));
  const Status removed = fs.RemoveFile(path);
  Note((removed.ok() ? "moved " : "copied (could not delete) ") + path + " to " + target + ": " +
       why);
  return target;
}

void Assistant::SetAside(const std::string& path, const std::string& why) {
  const std::string aside = path + "." + FormatTimestamp(clock_.Now()) + ".damaged";
  const Status renamed = env_.fs->Rename(path, aside);
  if (renamed.ok()) {
    Report(path + ": " + why + ": it is set aside as " + aside +
           " and the work goes on without it");
    return;
  }
  // It stays, and is met again at each analysis of its sample: said once.
  ReportOnce(path + ": " + why + ": it could not be set aside (" + renamed.message() +
             ") and the work goes on without it");
}

SampleJournal Assistant::LoadJournal(const std::string& sample) {
  const std::string path = Require(SampleJournalPath(sample));
  Result<std::string> text = stage_.ReadFile(path);
  if (text.status().code() == StatusCode::kNotFound) return SampleJournal();
  Result<SampleJournal> journal =
      text.ok() ? ParseSampleJournal(*text) : Result<SampleJournal>(text.status());
  if (journal.ok()) return *std::move(journal);
  SetAside(path, journal.status().message());
  return SampleJournal();
}

Status Assistant::SaveJournal(const std::string& sample, const SampleJournal& journal) {
  // Bookkeeping, not an output: not journaled in the log. It goes on the
  // disk with the outputs it records, after them.
  DV_ASSIGN_OR_RETURN(const std::string path, SampleJournalPath(sample));
  if (!stage_.DirectoryExists(kSampleJournalFolder)) {
    DV_RETURN_IF_ERROR(stage_.CreateDirectory(kSampleJournalFolder));
  }
  return WriteFileAtomically(stage_, path, FormatSampleJournal(journal));
}

bool Assistant::AlreadyAnalysed() {
  // The journals as the jobs of earlier files of their samples leave them.
  for (const std::string& sample : in_hand_.sample_ids) {
    if (!journals_in_pipeline_.count(sample)) continue;
    pipeline_.Drain();
    journals_in_pipeline_.clear();
  }
  bool analysed = true;
  for (const std::string& sample : in_hand_.sample_ids) {
    std::shared_ptr<SampleJournal>& journal = in_hand_.journals[sample];
    if (!journal) journal = std::make_shared<SampleJournal>(LoadJournal(sample));
    journals_in_pipeline_.insert(sample);
    analysed = analysed && journal->analysed.count(in_hand_.digest) > 0;
  }
  if (!analysed) return false;
  const std::string text =
      in_hand_.path + ": the same result file was analysed before: nothing " + "new is written";
  Warn(text);
  pipeline_.Submit({.prepare = nullptr,
                    .commit =
                        [this, path = in_hand_.path, read_as = in_hand_.read_as] {
                          if (StillAsRead(path, read_as)) {
                            RemoveInput(path, "the same content was analysed before");
                          }
                          return Status::Ok();
                        },
                    .group = output_group_});
  return true;
}

// ---------------------------------------------------------------------------
// Start-up

bool Assistant::RunStartupStep(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const Abandon& error) {
    Report("start-up stopped: " + error.status().message());
  } catch (const std::exception& error) {
    Report(std::string("start-up stopped: unexpected error: ") + error.what());
  }
  return false;
}

void Assistant::FormCreate() {
  const std::function<void()> steps[] = {
      [&] {
        // An installed program's folder is not the laboratory's to write in.
        if (env_.data_folder.empty()) {
          CreateFolderIfMissing(fs_, JoinPath(ExecutableFolder(), kHistoricalGridFolder));
        }
      },
      [&] {
        for (const std::string_view folder : kWorkingFolders) CreateFolderIfMissing(fs_, folder);
      },
      [&] { LockFolder("."); },
      [&] { StartLog(); },
      [&] { view_.Caption = std::string(kCaptionPrefix) + GetAppVersionStr(); },
      [&] { ReadSettings(); },
      [&] { Require(ConvertInstrumentCount(state_)); },
      [&] { state_.Memo10 = BuildFolderList(state_); },
      [&] { LockWatchedFolders(); },
      [&] { state_.ColorPlus.fill(""); },
      [&] { placement = PlaceWindow(env_.executable_path, env_.work_area); },
      [&] { LoadCodeTable(); },
      [&] { LoadRuleOutPolicy(); },
      [&] { LoadAntigenTable(); },
      [&] { OpenRegister(); },
      [&] {
        timer_enabled_ = true;
        timer_interval_ms_ = kFirstTickMs;
      },
      [&] { PrepareViewAfterStartup(); },
  };
  for (const auto& step : steps) {
    if (!RunStartupStep(step)) return;
  }
  Note(DescribeFolders(state_, state_.Memo10));
  // Work that the settings switch off is said where it is seen at once.
  const std::vector<std::string> off = WorkSwitchedOff(state_);
  std::string started = "start-up done: ";
  if (off.empty()) started += "every step is on";
  for (std::size_t i = 0; i < off.size(); ++i) started += (i == 0 ? "off: " : "; ") + off[i];
  Note(started);
  ui_.ShowInfo(started);
  startup_completed_ = true;
}

void Assistant::LockFolder(const std::string& folder) {
  if (env_.processes == nullptr) return;
  if (!locks_) locks_.emplace(*env_.fs, *env_.processes, clock_);
  const std::string note = Require(locks_->Take(folder));
  if (!note.empty()) lock_notes_.push_back(note);
}

void Assistant::LockWatchedFolders() {
  // A watched folder missing now is reported by the first check, and not
  // locked.
  for (const ConfiguredFolder& folder : FoldersInUse(state_, state_.Memo10)) {
    if (folder.role == FolderRole::kWatched && fs_.DirectoryExists(folder.path)) {
      LockFolder(folder.path);
    }
  }
  for (const std::string& note : std::exchange(lock_notes_, {})) Note(note);
}

void Assistant::StartLog() {
  // The log is not an output of the analysis: not journaled. This instance
  // holds the working folder: the log is its own to roll over.
  log_.AllowRollover();
  if (!env_.fs->FileExists(kLogFile)) IgnoreFailure(env_.fs->WriteFile(kLogFile, ""));
  Note("start-up of Dorvesta " + GetAppVersionStr());
  if (!env_.data_folder.empty()) Note("data folder " + Quoted(env_.data_folder));
  for (const std::string& note : std::exchange(lock_notes_, {})) Note(note);
}

void Assistant::ReadSettings() {
  const bool named = !env_.config_path.empty();
  const std::string path =
      SettingsPath(env_.config_path, env_.data_folder.empty() ? ExecutableFolder() : "");
  const SettingsText settings = Require(ChooseSettings(fs_.ReadFile(path), path, named));
  Note(settings.note);
  Require(CheckSettingsFile(settings.ini));
  Require(ReadConfig(settings.ini, state_));
  Require(CheckSettings(state_));
}

// ---------------------------------------------------------------------------
// Processing cycle

void Assistant::RunForFile(const std::string& path, const FileInfo& version,
                           const std::function<Verdict()>& work) {
  std::string message;
  try {
    const Verdict verdict = work();
    switch (verdict.kind) {
      case Verdict::Kind::kDone:
        ledger_.Done(path);
        return;
      case Verdict::Kind::kWaitIncomplete:
        ledger_.MarkIncomplete(path, version);
        [[fallthrough]];
      case Verdict::Kind::kWait:
        NoteWaiting(path, verdict.reason);
        return;
      case Verdict::Kind::kRefuse:
        // The content decides: the same version would be refused again.
        ledger_.Refuse(path, version);
        Report(path + ": " + verdict.reason +
               " (the file is kept; it is read again only when it changes)");
        return;
    }
  } catch (const Abandon& error) {
    // The file changed under the work: a wait, not an error.
    if (error.status().code() == StatusCode::kBusy) {
      NoteWaiting(path, error.status().message());
      return;
    }
    message = error.status().message();
  } catch (const std::exception& error) {
    message = std::string("unexpected error: ") + error.what();
  }
  ReportFailure(path, version, message);
}

void Assistant::ReportFailure(const std::string& path, const FileInfo& version,
                              const std::string& message) {
  // The file stays where it is and is taken up again at the next tick; its
  // failure is shown once, and again only when the file has changed.
  if (ledger_.FirstFailureOf(path, version)) {
    Report(path + ": " + message + " (the file is kept and tried again at each check)");
  }
}

int Assistant::StartOutputs(const std::string& path, const FileInfo& version) {
  if (locks_) IgnoreFailure(locks_->RefreshWhenDue());  // said at the next tick if it fails
  output_group_ = ++last_output_group_;
  output_files_[output_group_] = {path, version};
  pipeline_.CloseGroupsBefore(output_group_);
  return output_group_;
}

// With group 3 in hand and failures in groups 2 and 3, the one of group 2 is reported for its own
// file and the one of group 3 is returned. If the file in hand has several failures, the last one
// is returned.
Status Assistant::TakeOutputFailures() {
  Status in_hand;
  for (const OutputPipeline::Failure& failure : pipeline_.TakeFailures()) {
    if (failure.group == output_group_) {
      in_hand = failure.status;  // the file in hand: its analysis is abandoned
      continue;
    }
    const auto file = output_files_.find(failure.group);
    if (file == output_files_.end()) {
      Report(failure.status.message());  // a bug of ours; still never silent
    } else {
      ReportFailure(file->second.first, file->second.second, failure.status.message());
    }
  }
  return in_hand;
}

void Assistant::FinishOutputs() {
  pipeline_.Drain();
  journals_in_pipeline_.clear();
  output_group_ = 0;  // no file in hand: every failure is reported for its file
  IgnoreFailure(TakeOutputFailures());
  output_files_.clear();
  // The files analysed last go at the end of the check.
  if (const Status released = ReleaseAnalysedFiles(); !released.ok()) {
    ReportOnce(released.message() + " (the files are kept and analysed again at the next check)");
  }
}

void Assistant::Timer1Timer() {
  // The locks show at each check that their holder lives.
  if (locks_) {
    const Status refreshed = locks_->Refresh();
    if (!refreshed.ok())
      ReportOnce("the workspace lock cannot be rewritten: " + refreshed.message());
  }
  RunCheck(/*tick=*/true);
  timer_interval_ms_ = kTickPeriodMs;
}

void Assistant::CheckBetweenTicks() { RunCheck(/*tick=*/false); }

std::vector<std::pair<std::string, std::string>> Assistant::WatchedFolders() const {
  std::vector<std::pair<std::string, std::string>> folders;
  for (const FolderScan& scan : ScanPlan(state_, state_.Memo10)) {
    if (!scan.folder.empty()) folders.emplace_back(scan.folder, "*." + state_.Extension);
  }
  if (!state_.dat_Source.empty()) folders.emplace_back(state_.dat_Source, "*.dat");
  return folders;
}

void Assistant::RunCheck(bool tick) {
  in_tick_ = tick;
  next_ready_utc_.reset();
  ledger_.BeginCheck();
  folders_ = CheckFolders();
  if (tick) Purge();
  if (!state_.dat_Source.empty()) IntakeAntigramData();
  Button1Click();
  FinishOutputs();
  WriteReportIndex();
  // What no input waited for (the report index, say) goes on the disk too.
  const Status committed = stage_.Commit();
  if (!committed.ok() && !std::exchange(commit_failed_, false)) {
    ReportOnce("the outputs of this check cannot be put on the disk: " + committed.message());
  }
  commit_failed_ = false;
  // What a tick listed decides the readiness of future-dated files at the
  // next; a check between ticks leaves that to the ticks.
  if (tick) ledger_.EndCheck();
}

// Builds a new result while folders_ still holds the previous one, which is how a change is
// detected: the caller assigns folders_ only after the return. A folder missing on two checks in a
// row is reported at the first only.
Assistant::FolderCheck Assistant::CheckFolders() {
  FolderCheck check;
  for (const ConfiguredFolder& folder : FoldersInUse(state_, state_.Memo10)) {
    if (check.missing.count(folder.path)) continue;  // one folder under two settings
    const bool missing = !fs_.DirectoryExists(folder.path);
    const bool was_missing = folders_.missing.count(folder.path) > 0;
    const std::string name = "the folder " + Quoted(folder.path) + " (" + folder.setting + ")";
    if (missing) {
      check.missing.insert(folder.path);
      // Only the first missing output folder is kept, since one is enough to make result files
      // wait.
      if (folder.role == FolderRole::kOutput && check.outputs_missing.empty()) {
        check.outputs_missing = name + " does not exist";
      }
    }
    // Said once per change of state.
    if (missing && !was_missing) {
      Report(name + " does not exist: " +
             (folder.role == FolderRole::kWatched ? "nothing in it is looked at until it exists"
                                                  : "no result file is analysed until it exists"));
    } else if (!missing && was_missing) {
      Note(name + " exists again");
    }
  }
  return check;
}

void Assistant::Purge() {
  state_.TempTime = PurgeCutoff(clock_.Now());
  const auto purge_folder = [&](std::string_view folder, const char* pattern) {
    Result<std::vector<DirEntry>> entries = fs_.List(folder, pattern);
    if (!entries.ok()) {
      ReportOnce("purge: " + entries.status().message());
      return std::vector<std::string>();
    }
    std::vector<std::string> purged;
    for (const std::string& name : ExpiredNames(*entries, state_.TempTime)) {
      purged.push_back(JoinPath(folder, name));
      RemoveInput(purged.back(), "older than 7 days");
    }
    return purged;
  };
  if (!state_.Consolidated.empty()) {
    purge_folder(state_.Consolidated, "*.txt");
    purge_folder(kHistoricalGridFolder, "*.xls");
  }
  purge_folder(kIgnoredFolder, "*");
  for (const std::string& path : purge_folder(kAwaitingPanelFolder, "*")) {
    Report(path +
           ": no antigram of its lots arrived in 7 days: it was deleted without its "
           "identification");
  }
  purge_folder(kSampleJournalFolder, "*.txt");
}

bool Assistant::InputReady(const std::string& path, const DirEntry& entry) {
  const FileInfo version = entry.info();
  const std::optional<FileInfo> last_check = ledger_.List(path, version);
  if (!entry.is_regular()) {
    ReportOnce(path + ": it is not a regular file (a folder, a pipe or a device): it is skipped");
    return false;
  }
  if (ledger_.RefusedAsIs(path, version)) return false;
  const bool overdue =
      clock_.UtcMilliseconds() - version.last_write_utc_ms >= kIncompleteReportSeconds * 1000;
  if (ledger_.IncompleteAsIs(path, version, overdue)) return false;
  // Only a tick compares with the tick before: a check between ticks may
  // come a moment after it.
  const Readiness readiness = JudgeReadiness(version, in_tick_ ? last_check : std::nullopt,
                                             clock_.UtcMilliseconds(), state_.min_file_age);
  if (readiness == Readiness::kFutureDated) {
    ReportOnce(path + ": it is dated in the future (the clock of its folder may run ahead): " +
               "it is taken once it stays unchanged over one check");
  }
  if (readiness == Readiness::kTooRecent) {
    const std::int64_t ready = version.last_write_utc_ms + state_.min_file_age * 1000;
    if (!next_ready_utc_ || ready < *next_ready_utc_) next_ready_utc_ = ready;
  }
  if (readiness != Readiness::kReady) {
    NoteWaiting(path, WaitReason(readiness, state_.min_file_age));
    return false;
  }
  return true;
}

bool Assistant::StillAsRead(const std::string& path, const FileInfo& read_as) {
  const Result<FileInfo> now = fs_.Stat(path);
  return now.ok() && *now == read_as;
}

// The file counts as stable when its state after the read equals the listing and the bytes read
// match the listed size. If it was listed with 4000 bytes and grew to 5000 during the read, the
// second look differs and the caller waits.
Result<std::string> Assistant::ReadStableInput(const std::string& path, const FileInfo& listed) {
  Result<std::string> read = fs_.ReadFile(path);
  if (read.status().code() == StatusCode::kBusy) {
    return BusyError("it is still open in the program that writes it");
  }
  // Failures other than a busy file are passed to Require and so are not treated as a reason to
  // wait.
  std::string bytes = Require(std::move(read));
  const Result<FileInfo> after = fs_.Stat(path);
  if (!after.ok() || *after != listed || static_cast<std::int64_t>(bytes.size()) != listed.size) {
    return BusyError("it changed while it was read");
  }
  return bytes;
}

void Assistant::IntakeAntigramData() {
  if (folders_.missing.count(state_.dat_Source)) return;
  Result<std::vector<DirEntry>> entries = fs_.List(state_.dat_Source, "*.dat");
  if (!entries.ok()) {
    ReportOnce("antigram data intake: " + entries.status().message());
    return;
  }
  for (const DirEntry& entry : *entries) {
    if (ui_.StopRequested()) return;
    const std::string path = JoinPath(state_.dat_Source, entry.name);
    if (!InputReady(path, entry)) continue;
    // Without the panel folder the converted document has nowhere to go, so the file waits in
    // place instead of being taken.
    if (folders_.missing.count(state_.Grid_Source)) {
      NoteWaiting(path, "the panel folder " + Quoted(state_.Grid_Source) + " does not exist");
      continue;
    }
    RunForFile(path, entry.info(), [&] { return TakeAntigramData(path, entry); });
  }
}

Assistant::Verdict Assistant::TakeAntigramData(const std::string& path, const DirEntry& entry) {
  if (entry.size > kMaxInputBytes) {
    return Verdict::Refuse("it is larger than " + std::to_string(kMaxInputBytes) +
                           " bytes: not an antigram data file");
  }
  const Result<std::string> bytes = ReadStableInput(path, entry.info());
  if (!bytes.ok()) return Verdict::Wait(bytes.status().message());
  state_.OpenDialog1_FileName = path;
  state_.Memo5 = PrepareAntigramLines(TextList::FromText(DecodeFileText(*bytes)));
  // The conversion's checks of the data come before any file is written.
  if (const Result<AntigramConversion> check = ConvertAntigram(state_.Memo5); !check.ok()) {
    return Verdict::Refuse(check.status().message());
  }
  Note("taken: " + path);
  Button3Click();
  ShowImportNotice(entry.name);
  Require(RemoveAnalysedInput(path, "converted into a panel document"));
  return Verdict::Done();
}

void Assistant::Button1Click() {
  // The panel folder is listed anew for this scan.
  panel_folder_names_.reset();
  output_index_.reset();
  report_library_.reset();
  const bool multi = !state_.instrCount.empty();
  for (const FolderScan& scan : ScanPlan(state_, state_.Memo10)) {
    if (ui_.StopRequested()) return;
    if (scan.folder.empty()) {
      // An empty folder value would scan the root of the drive.
      ReportOnce(multi ? "a result folder of the folder list is empty (instrCount is larger than "
                         "the number of traVision folders set): that folder is skipped"
                       : "no result folder is configured (setting Source is empty): nothing is "
                         "scanned");
      continue;
    }
    if (multi) state_.Source = scan.folder;
    if (!folders_.missing.count(scan.folder)) ScanFolder(scan.folder, scan.sort);
    if (multi && state_.AppVisible == "NO") Minimize();
  }
  ScanAwaitingPanel();
}

void Assistant::ScanAwaitingPanel() {
  Result<std::vector<DirEntry>> entries = fs_.List(kAwaitingPanelFolder, "*." + state_.Extension);
  if (!entries.ok()) {
    ReportOnce("result-file scan: " + entries.status().message());
    return;
  }
  // Sorted as the files of the result folders are.
  const bool sort = state_.instrCount.empty();
  for (const DirEntry& entry : *entries) {
    if (ui_.StopRequested()) return;
    const std::string path = JoinPath(kAwaitingPanelFolder, entry.name);
    if (!InputReady(path, entry)) continue;
    state_.OpenDialog1_FileName = path;
    TakeResultFile(path, entry, sort, /*awaiting=*/true);
  }
}

void Assistant::ScanFolder(const std::string& folder, bool sort) {
  Result<std::vector<DirEntry>> entries = fs_.List(folder, "*." + state_.Extension);
  if (!entries.ok()) {
    ReportOnce("result-file scan: " + entries.status().message());
    return;
  }
  for (const DirEntry& entry : *entries) {
    if (ui_.StopRequested()) return;
    const std::string path = JoinPath(folder, entry.name);
    if (!InputReady(path, entry)) continue;
    Maximize();
    state_.OpenDialog1_FileName = path;
    if (!HasPrefix(entry.name, state_.Prefix)) {
      RunForFile(path, entry.info(), [&] { return IgnoreResultFile(path, entry); });
      continue;
    }
    TakeResultFile(path, entry, sort);
  }
}

Assistant::Verdict Assistant::IgnoreResultFile(const std::string& path, const DirEntry& entry) {
  if (entry.size > kMaxInputBytes) {
    return Verdict::Refuse("its name does not begin with the prefix " + Quoted(state_.Prefix) +
                           " and it is larger than " + std::to_string(kMaxInputBytes) +
                           " bytes: it is left where it is");
  }
  const std::string why = "its name does not begin with the prefix " + Quoted(state_.Prefix);
  const std::string kept = Require(MoveInput(path, entry.info(), kIgnoredFolder, why));
  if (ledger_.FirstOfCheck("ignored")) {
    ui_.ShowWarning(path + ": " + why + ": it is not analysed, and is kept as " + kept +
                    " for 7 days");
  }
  return Verdict::Done();
}

void Assistant::TakeResultFile(const std::string& path, const DirEntry& entry, bool sort,
                               bool awaiting) {
  if (!folders_.outputs_missing.empty()) {
    NoteWaiting(path, folders_.outputs_missing);
    return;
  }
  // Failures of earlier files' outputs are said before this file begins.
  IgnoreFailure(TakeOutputFailures());
  RunForFile(path, entry.info(), [&]() -> Verdict {
    in_hand_ = FileInHand{.path = path, .read_as = entry.info()};
    const Verdict checked = CheckBeforeAnalysis(path, entry.info(), sort);
    if (checked.kind != Verdict::Kind::kDone) return checked;
    if (awaiting && !in_hand_.lots_without_document.empty()) {
      return Verdict::Wait(AwaitedLots());
    }
    Note("taken: " + path);
    StartOutputs(path, entry.info());
    state_.SR_Name = entry.name;
    if (AlreadyAnalysed()) return Verdict::Done();
    // Each sample is analysed as a file of its own, in file order: in a
    // view maximised again, as for the next file.
    for (const ResultSample& sample : in_hand_.samples) {
      if (&sample != &in_hand_.samples.front()) Maximize();
      sample_in_hand_ = sample;
      if (sort) Button4Click();
      Button2Click();
    }
    RemoveAnalysedFile();
    if (!in_hand_.lots_without_document.empty() && ledger_.FirstTime(path + AwaitedLots())) {
      ui_.ShowWarning(path + ": " + AwaitedLots() + ": the file is kept in " +
                      std::string(kAwaitingPanelFolder) + " and analysed again when it arrives");
    }
    return Verdict::Done();
  });
}

}  // namespace dorvesta
