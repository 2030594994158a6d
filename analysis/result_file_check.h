// Whether a sample of a result file can be analysed: sound in what the
// parser reads of it. The parser reads whatever values it finds, so a
// damaged sample would otherwise give confident wrong values: a reaction
// value that runs over a line break, or a result without its reaction value
// (read as 0, non-reactive, which excludes antibodies); a sample without a
// patient shows the values of the file read before it.
//
// Run the check on every sample of a file before anything is written for
// the file. Whether the file is complete and well formed is decided when it
// is read (analysis/result_document.h). The rules are in
// doc/formats/result-file.md.
#ifndef DORVESTA_ANALYSIS_RESULT_FILE_CHECK_H_
#define DORVESTA_ANALYSIS_RESULT_FILE_CHECK_H_

#include <cstddef>

#include "analysis/result_document.h"
#include "platform/base/status.h"

namespace dorvesta {

// The longest value the parser may read (a name, an identifier, a lot, a
// class name, a date, a reaction value), in characters.
inline constexpr std::size_t kMaxResultValueCharacters = 100;

// OK, or kCorrupt naming the 1-based line and what is wrong (control
// characters shown escaped, long values cut):
//  - no value the parser reads holds a control character (a tab or a line
//    break inside a value, a NUL, DEL, a C1 control) or is longer than
//    kMaxResultValueCharacters characters;
//  - the values the parser reads without looking for them are there: a
//    control-test or grouping <Analysis> holds AnalysisResult, a <Panel>
//    with its PanelLot holds PanelExpirationDate and Date, a <Result> with
//    Hole and URClassName holds URValue;
//  - the sample has a patient (<Patient PID=...> around it) and its
//    SampleID.
Status CheckResultSample(const ResultSample& sample);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_RESULT_FILE_CHECK_H_
