// The identification report of the sample in hand, when ReportDest is set:
// the panel grid of each closing panel is kept, and after the final picture
// the report is built from it (with the sample's earlier panels when the
// candidate list was carried over), the antigen table and the panel
// documents of the panel folder, and written as "<OID>.html", "<OID>.json"
// and the evidence file "<OID>.cells.txt". The report is an aid: a failure is
// shown once and the analysis, its pictures and its uploads go on unchanged.
#include <exception>

#include "core/assistant.h"
#include "identification/report.h"
#include "identification/report_cells.h"
#include "identification/report_html.h"
#include "identification/report_json.h"
#include "platform/files/output_names.h"

namespace dorvesta {

void Assistant::StartReport() {
  report_panels_.clear();
  expired_lots_.clear();
  report_carry_.reset();
  patient_context_.reset();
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
  input.reference = report::ReadReference(state_.table_antigènes);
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
  DV_ASSIGN_OR_RETURN(const std::string json_path, ReportJsonPath(state_.ReportDest, state_.OID));
  DV_ASSIGN_OR_RETURN(const std::string page_path, ReportPagePath(state_.ReportDest, state_.OID));
  DV_RETURN_IF_ERROR(
      WriteFileAtomically(fs_, evidence_path, report::WriteEvidenceFile(report.panels)));
  DV_RETURN_IF_ERROR(WriteFileAtomically(
      fs_, json_path, report::WriteReportJson(header, report, &report_json_memo_)));
  return WriteFileAtomically(fs_, page_path, report::WriteReportPage(header, report));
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
