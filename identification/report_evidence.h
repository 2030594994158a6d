// The evidence of the identification report: the tested cells of every panel
// of a sample (identification/tested_cell.h), and the merging of the
// occurrences of one donor red cell over several panels and runs.
#ifndef DORVESTA_IDENTIFICATION_REPORT_EVIDENCE_H_
#define DORVESTA_IDENTIFICATION_REPORT_EVIDENCE_H_

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identification/tested_cell.h"

namespace dorvesta::report {

// "lot/cell", e.g. "RC7310/3".
std::string Label(std::string_view lot, int cell);

// A donor red cell counted once: its occurrences merged by donor id, or by
// "lot/cell" when the id is empty. It keeps the typing, special typing and
// label of its first occurrence and pools the grades of all of them.
struct MergedCell {
  std::string label;
  std::string lot;
  int cell = 0;
  std::string donor;
  std::string special;
  Typings typing;
  std::map<std::string, std::vector<std::string>> grades;  // per heading, byte order
  CellStatus status = CellStatus::kUntested;
};

// The merged cell as one tested cell: its typing and all its pooled grades.
Occurrence AsOccurrence(const MergedCell& cell);

struct TypingDiffers {
  std::string cell;   // the merged cell's label
  std::string other;  // the label of the later occurrence typed differently
  std::string run;    // that occurrence's result file
};

struct MergedEvidence {
  std::vector<MergedCell> cells;  // in the order of their first occurrence
  std::vector<TypingDiffers> typing_differs;
  // Labels of the cells one occurrence of which reacted and another did not.
  std::vector<std::string> runs_disagree;
};

// REQUIRES: `panels` in evidence order (carried panels first, then closing
// order; cells by number within a panel).
MergedEvidence MergeOccurrences(const std::vector<EvidencePanel>& panels);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_EVIDENCE_H_
