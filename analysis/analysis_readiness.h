// Whether a result file's text can be analysed now: the decision taken
// before anything is written for the file (the sorter's rewrite included).
#ifndef DORVESTA_ANALYSIS_ANALYSIS_READINESS_H_
#define DORVESTA_ANALYSIS_ANALYSIS_READINESS_H_

#include <string>
#include <vector>

#include "analysis/result_parser.h"
#include "platform/text/string_grid.h"
#include "platform/text/text_list.h"

namespace dorvesta {

struct AnalysisReadiness {
  enum class Kind {
    kReady,       // analyse it
    kIncomplete,  // its writer has not finished it
    kRefused,     // its content cannot be analysed as it is
  };
  Kind kind = Kind::kReady;
  // kIncomplete: what is missing; kRefused: why the file is refused.
  std::string reason;
  // kReady: TempGrid as the analysis will read it, and its rows with a
  // reaction to place (never empty).
  StringGrid temp{kTempGridColumns, 2};
  std::vector<int> rows;
  // kReady: the sample identifier, which names the outputs.
  std::string OID;
};

// The checks of a result file's `lines` (as decoded from its bytes) that its
// content decides. They look at the lines as the parser will read them:
// after the sorter's reordering when `sort` (done here in memory only). The
// file check (CheckResultFile) comes first; then the analysis's own reading
// into scratch values: a number that is not one, one cell with two grades in
// a test, a sample identifier that cannot name files, or no reaction to
// place refuses the file.
AnalysisReadiness CheckReadyForAnalysis(const TextList& lines, bool sort,
                                        const TestProgramLookup& look_up);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_ANALYSIS_READINESS_H_
