// The result-file sorter: puts the antibody-screen test block of a result
// file directly under the opening line of its sample, so that the parser
// meets the screen test first and loads the screen's panel document first.
//
// Pure: the caller loads the file into a TextList (Memo1), calls
// SortScreenTestFirst(), and writes the lines back only when the outcome is
// kSorted.
#ifndef DORVESTA_ANALYSIS_RESULT_SORTER_H_
#define DORVESTA_ANALYSIS_RESULT_SORTER_H_

#include <string>
#include <string_view>

#include "platform/text/text_list.h"

namespace dorvesta {

// Markers, each sought as a substring anywhere in a line (case-sensitive,
// leading blanks included).
inline constexpr std::string_view kScreenTestStart = "   <Test Program=\"08 AbScr";
inline constexpr std::string_view kTestEnd = "   </Test>";
inline constexpr std::string_view kSampleStart = "  <Sample SampleID=";

struct SortOutcome {
  enum class Kind {
    kNoScreenTest,   // no screen test: the file stays untouched
    kSorted,         // `lines` is the new file content (maybe the same order)
    kLeftUnchanged,  // the block or the sample line is incomplete: `reason`
  };
  Kind kind = Kind::kNoScreenTest;
  TextList lines;        // kSorted only: every line of the file, reordered
  TextList moved_block;  // kSorted only: the block that was moved (Memo11)
  std::string reason;    // kLeftUnchanged only: a warning for the person in charge
};

// Moves the block from the first line holding kScreenTestStart to the first
// later line holding kTestEnd (both included) right under the first line
// holding kSampleStart. Only the first screen test and the first sample line
// of the file take part. A sample whose screen test is already first gives
// kSorted with the lines unchanged, so that the file is rewritten as before.
//
// A start line without an end line after it, or a file without a sample
// line, is left unchanged (kLeftUnchanged): the searches never run past the
// last line, and the parser then reads the file in its own order.
SortOutcome SortScreenTestFirst(const TextList& Memo1);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_RESULT_SORTER_H_
