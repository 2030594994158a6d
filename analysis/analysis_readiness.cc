#include "analysis/analysis_readiness.h"

#include <utility>

#include "analysis/placement.h"
#include "analysis/result_file_check.h"
#include "analysis/result_sorter.h"

namespace dorvesta {
namespace {

AnalysisReadiness Refused(std::string why) {
  AnalysisReadiness readiness;
  readiness.kind = AnalysisReadiness::Kind::kRefused;
  readiness.reason = std::move(why);
  return readiness;
}

// The checks of one sample; the reason it is refused, or empty.
std::string CheckSample(ReadySample& ready, bool sort, const TestProgramLookup& look_up) {
  if (const Status sound = CheckResultSample(ready.sample); !sound.ok()) return sound.message();
  const ResultSample sorted = sort ? SortScreenTestFirst(ready.sample) : ready.sample;
  ResultFileData data;
  if (const Status parsed = ParseResultSample(sorted, look_up, data, ready.temp); !parsed.ok()) {
    return parsed.message();
  }
  if (const Status id = CheckSampleId(data.OID); !id.ok()) return id.message();
  PlaceableRows placeable = FindPlaceableRows(ready.temp);
  if (placeable.rows.empty()) {
    return placeable.unknown.empty()
               ? "the sample holds no panel reaction to place (a grouping-only export?)"
               : placeable.unknown + ": no reaction can be placed";
  }
  ready.rows = std::move(placeable.rows);
  ready.OID = std::move(data.OID);
  return {};
}

}  // namespace

AnalysisReadiness CheckReadyForAnalysis(std::string_view bytes, bool sort,
                                        const TestProgramLookup& look_up) {
  ResultDocumentRead read = ReadResultDocument(bytes);
  switch (read.kind) {
    case ResultDocumentRead::Kind::kIncomplete: {
      AnalysisReadiness readiness;
      readiness.kind = AnalysisReadiness::Kind::kIncomplete;
      readiness.reason = read.problem.message();
      return readiness;
    }
    case ResultDocumentRead::Kind::kRefused:
      return Refused(read.problem.message());
    case ResultDocumentRead::Kind::kRead:
      break;
  }
  AnalysisReadiness readiness;
  const bool several = read.samples.size() > 1;
  for (std::size_t n = 0; n < read.samples.size(); ++n) {
    ReadySample ready;
    ready.sample = std::move(read.samples[n]);
    const std::string why = CheckSample(ready, sort, look_up);
    if (!why.empty()) {
      return Refused(several ? "sample " + std::to_string(n + 1) + " of " +
                                   std::to_string(read.samples.size()) + " (line " +
                                   std::to_string(ready.sample.line) + "): " + why
                             : why);
    }
    readiness.samples.push_back(std::move(ready));
  }
  return readiness;
}

}  // namespace dorvesta
