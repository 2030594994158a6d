// Whether a result file can be analysed now: the decision taken before
// anything is written for the file.
#ifndef DORVESTA_ANALYSIS_ANALYSIS_READINESS_H_
#define DORVESTA_ANALYSIS_ANALYSIS_READINESS_H_

#include <string>
#include <string_view>
#include <vector>

#include "analysis/result_document.h"
#include "analysis/result_parser.h"
#include "platform/text/string_grid.h"

namespace dorvesta {

// One sample of a file ready for its analysis.
struct ReadySample {
  ResultSample sample;  // as read from the file (the analysis sorts it again)
  // TempGrid as the analysis will read it, and its rows with a reaction to
  // place (never empty).
  StringGrid temp{kTempGridColumns, 2};
  std::vector<int> rows;
  std::string OID;  // the sample identifier, fit to name files
};

struct AnalysisReadiness {
  enum class Kind {
    kReady,       // analyse every sample, in file order
    kIncomplete,  // its writer has not finished it
    kRefused,     // its content cannot be analysed as it is
  };
  Kind kind = Kind::kReady;
  // kIncomplete: what is missing; kRefused: why the file is refused.
  std::string reason;
  std::vector<ReadySample> samples;  // kReady: at least one
};

// The checks of a result file's `bytes` that its content decides, for every
// sample: a file is analysed whole or not at all. The file is read
// (ReadResultDocument), then each sample is checked (CheckResultSample) and
// read by the analysis's own parser into scratch values, after the sorter's
// reordering when `sort`: a number that is not one, one cell with two
// grades in a test, a sample identifier that cannot name files, or no
// reaction to place refuses the file, naming the sample when it has others.
AnalysisReadiness CheckReadyForAnalysis(std::string_view bytes, bool sort,
                                        const TestProgramLookup& look_up);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_ANALYSIS_READINESS_H_
