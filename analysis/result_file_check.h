// Whether a result file can be analysed: complete (the analyser has
// finished writing it) and sound where the parser reads it. The parser cuts
// values by fixed markers and reads whatever it finds, so a damaged or
// half-written file would otherwise give confident wrong values: a reaction
// value cut off before its closing quote reads as 0, non-reactive, and
// excludes antibodies; a file without a patient line shows the values of the
// file read before it.
//
// Run the check on a result file's lines as the parser will read them (in
// the single-analyser mode: after the sorter's reordering, done in memory),
// before anything is written for the file, the sorter's rewrite included.
// The rules are in doc/formats/result-file.md.
#ifndef DORVESTA_ANALYSIS_RESULT_FILE_CHECK_H_
#define DORVESTA_ANALYSIS_RESULT_FILE_CHECK_H_

#include <cstddef>

#include "platform/base/status.h"
#include "platform/text/text_list.h"

namespace dorvesta {

// The longest value the parser may cut (a name, an identifier, a lot, a
// class name, a date, a reaction value), in characters.
inline constexpr std::size_t kMaxResultValueCharacters = 100;

struct ResultFileCheck {
  enum class Kind {
    kSound,       // analyse it
    kIncomplete,  // still being written: wait, say nothing for now
    kUnsound,     // report it, leave it in place, write nothing for it
  };
  Kind kind = Kind::kSound;
  // kIncomplete: what is missing (kCorrupt), for the report made when the
  // file stays incomplete too long. kUnsound: kCorrupt, naming the 1-based
  // line and what is wrong, with control characters shown escaped and long
  // values cut. OK for kSound.
  Status problem;
};

// Completeness is about the whole file: the element opened by its first
// element line (after the declaration: `<VisionExport ...>`) must be closed
// by its last line that is not blank (`</VisionExport>`). A file without an
// element line yet (empty, or only a declaration) is incomplete.
//
// Soundness is about the part the parser reads (from the first line up to
// the line before the first "</Sample>" after it, or to the end):
//  - no line holds a control character (NUL, TAB, any below U+0020, DEL, the
//    C1 controls): the markers hold blanks, so a TAB-separated attribute
//    would be missed without a word;
//  - every value the parser cuts ends with its closing quote on its line,
//    and is at most kMaxResultValueCharacters characters long;
//  - the words the parser cuts after without looking for them are there: a
//    grouping line holds `AnalysisResult="`, the control-test line holds its
//    marker followed by ` AnalysisResult="`, a lot line holds
//    `PanelExpirationDate="` and ` Date="`, a result line `URValue="`;
//  - a patient line (`Patient PID="`) and a sample line (`SampleID="`) are
//    there.
// An incomplete file is reported as such even if its part before the end is
// damaged: it is checked again once it is complete.
ResultFileCheck CheckResultFile(const TextList& Memo1);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_RESULT_FILE_CHECK_H_
