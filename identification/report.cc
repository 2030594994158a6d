#include "identification/report.h"

#include <algorithm>

namespace dorvesta::report {
namespace {

std::vector<std::string> Labels(const std::vector<Excluder>& excluders) {
  std::vector<std::string> labels;
  for (const Excluder& excluder : excluders) labels.push_back(Label(excluder.lot, excluder.cell));
  return labels;
}

Warning WarningOf(WarningCode code, int antigen, std::vector<std::string> cells) {
  Warning warning;
  warning.code = code;
  warning.antigen = antigen;
  warning.cells = std::move(cells);
  return warning;
}

// The patient's warnings come first: a positive automatic control puts every
// exclusion of the sample in doubt.
void PatientWarnings(const PatientFacts& patient, std::vector<Warning>& warnings) {
  const PatientContext& context = patient.context;
  if (context.autocontrol == AutoControl::kPositive) {
    warnings.push_back(WarningOf(WarningCode::kAutocontrolPositive, -1, {}));
  }
  if (context.autocontrol == AutoControl::kNotInterpreted) {
    Warning warning = WarningOf(WarningCode::kAutocontrolNotInterpreted, -1, {});
    warning.detail = context.autocontrol_value;
    warnings.push_back(std::move(warning));
  }
  if (context.no_patient_id) warnings.push_back(WarningOf(WarningCode::kNoPatientId, -1, {}));
  for (const std::string& note : context.typing.notes) {
    Warning warning = WarningOf(WarningCode::kPatientTypingNotInterpreted, -1, {});
    warning.detail = note;
    warnings.push_back(std::move(warning));
  }
  for (const EarlierFinding& finding : patient.earlier) {
    if (finding.not_detected_now) {
      Warning warning =
          WarningOf(WarningCode::kEarlierAntibodyNotDetected, finding.antibody.antigen, {});
      warning.detail = finding.antibody.sample;
      warnings.push_back(std::move(warning));
    }
  }
}

std::vector<Warning> Warnings(const Report& report,
                              const std::vector<std::pair<std::string, std::string>>& expired) {
  std::vector<Warning> warnings;
  PatientWarnings(report.patient, warnings);
  for (const auto& [lot, expiry] : expired) {
    Warning warning = WarningOf(WarningCode::kExpiredLot, -1, {});
    warning.lot = lot;
    warning.detail = expiry;
    warnings.push_back(std::move(warning));
  }
  for (const AuditEntry& entry : report.audit) {
    if (!entry.would_exclude.empty()) {
      warnings.push_back(
          WarningOf(WarningCode::kEvidenceNotApplied, entry.antigen, Labels(entry.would_exclude)));
    }
  }
  for (const TypingDiffers& differs : report.merged.typing_differs) {
    Warning warning = WarningOf(WarningCode::kTypingDiffers, -1, {differs.cell});
    warning.other = differs.other;
    warning.run = differs.run;
    warnings.push_back(std::move(warning));
  }
  for (const std::string& cell : report.merged.runs_disagree) {
    warnings.push_back(WarningOf(WarningCode::kRunsDisagree, -1, {cell}));
  }
  if (!report.explanation.indeterminate.empty()) {
    warnings.push_back(
        WarningOf(WarningCode::kIndeterminateCells, -1, report.explanation.indeterminate));
  }
  return warnings;
}

}  // namespace

Report BuildReport(ReportInput input) {
  Report report;
  report.panels = std::move(input.panels);
  report.conso_chain = std::move(input.conso_chain);
  report.reference = std::move(input.reference);
  report.cells_per_candidate = input.cells_per_candidate;
  report.policy = std::move(input.policy);
  report.merged = MergeOccurrences(report.panels);
  report.audit = AuditRuleOuts(report.panels, report.conso_chain, report.policy);
  for (const AuditEntry& entry : report.audit) {
    if (!entry.excluded) report.remaining.push_back(entry.antigen);
  }
  report.any_reactive =
      std::any_of(report.merged.cells.begin(), report.merged.cells.end(),
                  [](const MergedCell& cell) { return cell.status == CellStatus::kReactive; });
  report.patient = ReadPatientFacts(std::move(input.patient), report.remaining, report.audit);
  const SetRanking ranking(report.merged, report.remaining, report.patient.carried, report.policy,
                           report.reference);
  report.explanation = Explain(report.merged, ranking, report.reference);
  if (report.any_reactive) {
    report.statistics = CountCandidates(report.merged, ranking, report.remaining, report.policy);
    // The patient's earlier antibodies stay assumed: cells to rule out the
    // others must lack their antigens too.
    AntibodySet assumed = report.explanation.set;
    for (const EarlierFinding& finding : report.patient.earlier) {
      if (std::find(assumed.begin(), assumed.end(), finding.antibody.antigen) == assumed.end()) {
        assumed.push_back(finding.antibody.antigen);
      }
    }
    std::sort(assumed.begin(), assumed.end());
    std::vector<Occurrence> cells;
    for (const MergedCell& cell : report.merged.cells) cells.push_back(AsOccurrence(cell));
    report.suggestions = SuggestCells(
        input.library ? *input.library : Library(), report.panels, assumed, report.remaining,
        input.analysis_date, input.cells_per_candidate,
        [&](int antigen) { return CountsHeterozygous(antigen, cells, report.policy); });
  }
  report.warnings = Warnings(report, input.expired_lots);
  report.decision =
      Decide(report.explanation, report.statistics, report.remaining, report.any_reactive);
  report.grid = LayOutGrid(report.panels, report.audit, report.decision.proposed);
  return report;
}

std::optional<int> ReadCellsPerCandidate(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // At most two digits keep the value below 100, so it cannot overflow; "07" reads as 7, while
  // "003" gives nothing.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  if (value > kMaxCellsPerCandidate) return std::nullopt;
  return value;
}

}  // namespace dorvesta::report
