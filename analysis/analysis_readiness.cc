#include "analysis/analysis_readiness.h"

#include <utility>

#include "analysis/placement.h"
#include "analysis/result_file_check.h"
#include "analysis/result_sorter.h"

namespace dorvesta {
namespace {

// The lines as the sorter would leave them.
TextList SortedLines(const TextList& lines) {
  SortOutcome outcome = SortScreenTestFirst(lines);
  return outcome.kind == SortOutcome::Kind::kSorted ? std::move(outcome.lines) : lines;
}

AnalysisReadiness Refused(std::string why) {
  AnalysisReadiness readiness;
  readiness.kind = AnalysisReadiness::Kind::kRefused;
  readiness.reason = std::move(why);
  return readiness;
}

}  // namespace

AnalysisReadiness CheckReadyForAnalysis(const TextList& lines, bool sort,
                                        const TestProgramLookup& look_up) {
  const TextList sorted = sort ? SortedLines(lines) : lines;
  const ResultFileCheck check = CheckResultFile(sorted);
  if (check.kind == ResultFileCheck::Kind::kIncomplete) {
    AnalysisReadiness readiness;
    readiness.kind = AnalysisReadiness::Kind::kIncomplete;
    readiness.reason = check.problem.message();
    return readiness;
  }
  if (check.kind == ResultFileCheck::Kind::kUnsound) return Refused(check.problem.message());

  AnalysisReadiness readiness;
  ResultFileData data;
  if (const Status parsed = ParseResultFile(sorted, look_up, data, readiness.temp); !parsed.ok()) {
    return Refused(parsed.message());
  }
  if (const Status id = CheckSampleId(data.OID); !id.ok()) return Refused(id.message());
  PlaceableRows placeable = FindPlaceableRows(readiness.temp);
  if (placeable.rows.empty()) {
    return Refused(placeable.unknown.empty()
                       ? "the file holds no panel reaction to place (a grouping-only export?)"
                       : placeable.unknown + ": no reaction can be placed");
  }
  readiness.rows = std::move(placeable.rows);
  readiness.OID = std::move(data.OID);
  return readiness;
}

}  // namespace dorvesta
