// The identification report of the sample in hand, when ReportDest is set:
// the panel grid of each closing panel is kept, and after the final picture
// the report is built from it (with the sample's earlier panels when the
// candidate list was carried over), the antigen table and the panel
// documents of the panel folder, and written as "<OID>.json", "<OID>.html"
// and the evidence file "<OID>.cells.txt". At the end of each tick that
// wrote a report, the folder's index of the last days' reports is written
// again ("index.html", "index.json", "index.txt"). The report is an aid: a
// failure is shown once and the analysis, its pictures and its uploads go on
// unchanged.
#include <algorithm>
#include <exception>

#include "core/assistant.h"
#include "identification/report.h"
#include "identification/report_cells.h"
#include "identification/report_writers.h"
#include "platform/base/abandon.h"
#include "platform/files/output_names.h"
#include "platform/files/paths.h"

namespace dorvesta {

void Assistant::StartReport() {
  report_panels_.clear();
  expired_lots_.clear();
  report_carry_.reset();
  patient_context_.reset();
  report_pictures_.clear();
}

void Assistant::NoteReportPicture(const std::string& folder, const std::string& name) {
  if (state_.ReportDest.empty()) return;
  const std::string path = JoinPath(folder, name);
  if (std::find(report_pictures_.begin(), report_pictures_.end(), path) == report_pictures_.end()) {
    report_pictures_.push_back(path);
  }
}

void Assistant::CaptureReportPanel() {
  // A panel without its document shows another lot's antigram.
  const bool registered = register_ || !state_.RegisterServer.empty();
  if ((state_.ReportDest.empty() && !registered) || !state_.flagNoXML.empty()) return;
  report_panels_.push_back(report::SnapshotPanel(view_.AdvStringGrid1.grid, state_.SR_Name,
                                                 view_.Lot_Lb.text, state_.Typec));
}

void Assistant::WriteReport() {
  WarnAboutPatient(GatherPatient());
  if (!exclusion_ran_) return;
  const bool record = (register_ || !state_.RegisterServer.empty()) && !state_.PID.empty();
  if (state_.ReportDest.empty()) {
    if (record) {
      Result<report::Report> built = BuildSampleReport(/*for_page=*/false, "");
      if (built.ok()) RecordIdentification(*built);
    }
    return;
  }
  Status status;
  std::optional<report::Report> built;
  try {
    status = WriteReportFiles(built);
    if (record && built) RecordIdentification(*built);
  } catch (const std::exception& error) {
    // Not even a fault of ours may cost the laboratory its other outputs.
    status = InternalError(std::string("unexpected error: ") + error.what());
  }
  if (!status.ok()) {
    ReportOnce("identification report of sample " + state_.OID + ": " + status.message() +
               " (the analysis goes on without it)");
  }
}

Result<report::Report> Assistant::BuildSampleReport(bool for_page,
                                                    const std::string& evidence_path) {
  report::ReportInput input;
  input.cells_per_candidate = for_page ? ReportCellsPerCandidate() : 0;
  std::vector<report::EvidencePanel> carried;
  if (for_page) {
    DV_ASSIGN_OR_RETURN(carried, ReadCarriedEvidence(evidence_path));
    DV_ASSIGN_OR_RETURN(input.library, ReadReportLibrary());
  }
  input.panels = report::CarryOver(std::move(carried), state_.SR_Name, report_panels_);
  input.conso_chain = state_.conso_chain;
  // The antigen table is read at start-up only: its reference texts once.
  if (!report_reference_) report_reference_ = report::ReadReference(state_.table_antigènes);
  input.reference = *report_reference_;
  input.analysis_date = state_.RDT;
  input.policy = rule_out_policy_;
  input.expired_lots.assign(expired_lots_.begin(), expired_lots_.end());
  input.patient = GatherPatient();
  return report::BuildReport(std::move(input));
}

Status Assistant::WriteReportFiles(std::optional<report::Report>& built) {
  DV_ASSIGN_OR_RETURN(const std::string evidence_path,
                      EvidenceFilePath(state_.ReportDest, state_.OID));
  DV_ASSIGN_OR_RETURN(built, BuildSampleReport(/*for_page=*/true, evidence_path));
  const report::Report& report = *built;
  const report::ReportHeader header{FormatTimestamp(clock_.Now()),
                                    state_.OID,
                                    state_.PID,
                                    state_.NP,
                                    state_.PP,
                                    state_.BD,
                                    state_.RDT};
  DV_RETURN_IF_ERROR(
      WriteFileAtomically(fs_, evidence_path, report::WriteEvidenceFile(report.panels)));
  for (const report::ReportFormat& format : report::ReportFormats()) {
    DV_ASSIGN_OR_RETURN(const std::string path,
                        ReportFilePath(state_.ReportDest, state_.OID, format.extension));
    DV_RETURN_IF_ERROR(
        WriteFileAtomically(fs_, path, format.write(header, report, report_writer_memo_)));
  }
  std::vector<std::string> links;
  for (const std::string& picture : report_pictures_) {
    if (std::optional<std::string> link = report::LinkFrom(state_.ReportDest, picture)) {
      links.push_back(std::move(*link));
    }
  }
  // The sample's row waits beside its report until the index takes it at
  // the end of the check: on disk before the result file is deleted, so
  // that a run stopped in between still lists the sample at its next start.
  DV_ASSIGN_OR_RETURN(const std::string row_path,
                      ReportFilePath(state_.ReportDest, state_.OID, report::kIndexRowExtension));
  DV_RETURN_IF_ERROR(WriteFileAtomically(
      fs_, row_path,
      report::WriteIndexRows({report::IndexRowOf(header, report, std::move(links))})));
  report_index_row_files_.push_back(row_path);
  return Status::Ok();
}

void Assistant::WriteReportIndex() {
  // Once the rows are read, only a check that wrote a report changes them.
  if (state_.ReportDest.empty() || (report_index_rows_ && report_index_row_files_.empty())) return;
  Status status;
  try {
    status = WriteReportIndexFiles();
  } catch (const std::exception& error) {
    status = InternalError(std::string("unexpected error: ") + error.what());
  }
  if (!status.ok()) {
    ReportOnce("index of the identification reports: " + status.message() +
               " (the reports themselves are written)");
  }
}

Status Assistant::WriteReportIndexFiles() {
  const int days = ReportIndexDays();
  const std::string rows_path = ReportIndexPath(state_.ReportDest, ".txt");
  if (!report_index_rows_) {
    // At the first check after a start: the rows written, and the rows of
    // samples that a stopped run analysed but did not put in the index.
    Result<std::string> text = fs_.ReadFile(rows_path);
    if (!text.ok() && text.status().code() != StatusCode::kNotFound) return text.status();
    DV_ASSIGN_OR_RETURN(
        const std::vector<std::string> waiting,
        fs_.ListFileNames(state_.ReportDest, "*" + std::string(report::kIndexRowExtension)));
    for (const std::string& name : waiting) {
      const std::string path = JoinPath(state_.ReportDest, name);
      if (std::find(report_index_row_files_.begin(), report_index_row_files_.end(), path) ==
          report_index_row_files_.end()) {
        report_index_row_files_.push_back(path);
      }
    }
    report_index_rows_ = text.ok() ? report::ReadIndexRows(*text) : std::vector<report::IndexRow>();
  }
  if (report_index_row_files_.empty()) return Status::Ok();
  std::vector<report::IndexRow> added;
  for (const std::string& path : report_index_row_files_) {
    Result<std::string> text = fs_.ReadFile(path);
    if (!text.ok() && text.status().code() == StatusCode::kNotFound) continue;
    DV_RETURN_IF_ERROR(text.status());
    for (report::IndexRow& row : report::ReadIndexRows(*text)) added.push_back(std::move(row));
  }
  const std::string now = FormatTimestamp(clock_.Now());
  std::vector<report::IndexRow> rows =
      report::UpdateIndex(*report_index_rows_, std::move(added), now, days);
  // The page and its twin first: the rows file, read at the next start, then
  // holds nothing the page does not show.
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs_, ReportIndexPath(state_.ReportDest, ".json"),
                                         report::WriteIndexJson(rows, now, days)));
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs_, ReportIndexPath(state_.ReportDest, ".html"),
                                         report::WriteIndexPage(rows, now, days)));
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs_, rows_path, report::WriteIndexRows(rows)));
  report_index_rows_ = std::move(rows);
  // A row file left behind is taken again at the next start, where the
  // sample's newer row stays.
  for (const std::string& path : report_index_row_files_) IgnoreFailure(fs_.RemoveFile(path));
  report_index_row_files_.clear();
  return Status::Ok();
}

int Assistant::ReportIndexDays() {
  if (const std::optional<int> days = report::ReadIndexDays(state_.ReportIndexDays)) return *days;
  ReportOnce("config.ini, setting ReportIndexDays: \"" + state_.ReportIndexDays +
             "\" is not a whole number from 1 to " + std::to_string(report::kMaxIndexDays) +
             ": the index shows the last " + std::to_string(report::kDefaultIndexDays) + " days");
  return report::kDefaultIndexDays;
}

int Assistant::ReportCellsPerCandidate() {
  if (const std::optional<int> cells = report::ReadCellsPerCandidate(state_.ReportCells)) {
    return *cells;
  }
  ReportOnce("config.ini, setting ReportCells: \"" + state_.ReportCells +
             "\" is not a whole number from 0 to " + std::to_string(report::kMaxCellsPerCandidate) +
             ": " + std::to_string(report::kDefaultCellsPerCandidate) +
             " cells per candidate are suggested");
  return report::kDefaultCellsPerCandidate;
}

Result<std::vector<report::EvidencePanel>> Assistant::ReadCarriedEvidence(const std::string& path) {
  if (!report_carry_.value_or(false)) return std::vector<report::EvidencePanel>();
  // Without the file (the folder was set later, or the file was lost) the
  // report explains the earlier exclusions as carried.
  Result<std::string> text = fs_.ReadFile(path);
  if (text.ok() && !report::IsWholeEvidenceFile(*text)) {
    SetAside(path, "the evidence file of the identification report is not whole");
    return std::vector<report::EvidencePanel>();
  }
  if (text.ok()) return report::ReadEvidenceFile(*text);
  if (text.status().code() == StatusCode::kNotFound) return std::vector<report::EvidencePanel>();
  return text.status();
}

Result<std::shared_ptr<const report::Library>> Assistant::ReadReportLibrary() {
  if (!report_library_) {
    // Once per scan, as the analysis lists the panel folder.
    DV_ASSIGN_OR_RETURN(PanelLibrary library,
                        panel_library_.Refresh(fs_, state_.GridSource, clock_.Now()));
    for (const UnreadablePanelDocument& document : library.unreadable) {
      ReportOnce("identification report: the panel document " + document.path +
                 " cannot be read (" + document.why + "): no cell of it is suggested");
    }
    report_library_ = std::make_shared<const report::Library>(report::OnePerLot(library.lots));
  }
  return report_library_;
}

}  // namespace dorvesta
