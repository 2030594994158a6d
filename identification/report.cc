#include "identification/report.h"

#include <algorithm>

namespace dorvesta::report {
namespace {

std::vector<std::string> Labels(const std::vector<Excluder>& excluders, bool untested_only) {
  std::vector<std::string> labels;
  for (const Excluder& excluder : excluders) {
    if (!untested_only || excluder.untested) labels.push_back(Label(excluder.lot, excluder.cell));
  }
  return labels;
}

Warning WarningOf(WarningCode code, int antigen, std::vector<std::string> cells) {
  Warning warning;
  warning.code = code;
  warning.antigen = antigen;
  warning.cells = std::move(cells);
  return warning;
}

std::vector<Warning> Warnings(const Report& report) {
  std::vector<Warning> warnings;
  for (const AuditEntry& entry : report.audit) {
    if (!entry.would_exclude.empty()) {
      warnings.push_back(WarningOf(WarningCode::kEvidenceNotApplied, entry.antigen,
                                   Labels(entry.would_exclude, /*untested_only=*/false)));
    }
    if (entry.excluded) {
      std::vector<std::string> untested = Labels(entry.by, /*untested_only=*/true);
      if (!untested.empty()) {
        warnings.push_back(
            WarningOf(WarningCode::kUntestedRowExcludes, entry.antigen, std::move(untested)));
      }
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
  report.merged = MergeOccurrences(report.panels);
  report.audit = AuditRuleOuts(report.panels, report.conso_chain);
  for (const AuditEntry& entry : report.audit) {
    if (!entry.excluded) report.remaining.push_back(entry.antigen);
  }
  report.any_reactive =
      std::any_of(report.merged.cells.begin(), report.merged.cells.end(),
                  [](const MergedCell& cell) { return cell.status == CellStatus::kReactive; });
  const SetRanking ranking(report.merged, report.remaining);
  report.explanation = Explain(report.merged, ranking, report.reference);
  if (report.any_reactive) {
    report.statistics = CountCandidates(report.merged, ranking, report.remaining);
    report.suggestions = SuggestCells(input.library ? *input.library : Library(), report.panels,
                                      report.explanation.set, report.remaining, input.analysis_date,
                                      input.cells_per_candidate);
  }
  report.warnings = Warnings(report);
  report.decision =
      Decide(report.explanation, report.statistics, report.remaining, report.any_reactive);
  report.grid = LayOutGrid(report.panels, report.audit, report.decision.proposed);
  return report;
}

std::optional<int> ReadCellsPerCandidate(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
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
