// What the identification report concludes for its readers, decided once so
// that the page, the JSON, the day's index and the printed record only
// render it: the outcome of the sample and what remains to be done, and the
// marks of the grid of cells tested.
#ifndef DORVESTA_IDENTIFICATION_REPORT_DECISIONS_H_
#define DORVESTA_IDENTIFICATION_REPORT_DECISIONS_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "identification/report_audit.h"
#include "identification/report_evidence.h"
#include "identification/report_explanation.h"
#include "identification/report_statistics.h"

namespace dorvesta::report {

enum class Outcome {
  kNoReaction,       // no cell reacted
  kPanReactive,      // every tested cell reacted
  kExplained,        // the explanation covers every reactive cell
  kPartlyExplained,  // it covers some of them
  kUnexplained,      // no remaining candidate covers a reactive cell
};
std::string_view OutcomeName(Outcome outcome);  // "no_reaction", "pan_reactive", ...

// A level that confirms the antibody: the counts of the policy's
// confirmation rule met (a small p alone does not confirm).
bool Confirms(Level level);

// A pan-reactive sample proposes nothing and ranks no candidate: every
// antibody would seem to explain it.
struct Decision {
  Outcome outcome = Outcome::kNoReaction;
  AntibodySet proposed;     // the explanation's set, as proposed
  AntibodySet confirmed;    // members of the explanation whose level confirms them
  AntibodySet to_confirm;   // its other members
  AntibodySet to_rule_out;  // remaining candidates outside it, full-list order
};

Decision Decide(const Explanation& explanation, const std::vector<CandidateStatistics>& statistics,
                const std::vector<int>& remaining, bool any_reactive);

// How an antigen's heading is marked: excluded, or a remaining candidate met
// on non-reactive antigen-positive cells that did not exclude it
// (heterozygous, treated, or too few).
enum class HeadingMark { kNone, kExcluded, kMetOnHeterozygous };

// One row of the grid: an occurrence of the evidence.
struct GridRow {
  std::size_t panel = 0;       // index in the report's panels
  std::size_t occurrence = 0;  // index in that panel's cells
  bool reactive = false;       // as the exclusion reads it: a grade other than "0"
  // The antigens whose first excluding cell in this panel this row is.
  std::vector<int> first_excluding;
  std::vector<std::string> grades;   // per heading of the grid, "" when none
  std::vector<CellStatus> statuses;  // of each grade: kUntested where none
};

struct CellGrid {
  std::vector<std::string> headings;  // result headings, in the order met
  std::array<HeadingMark, kAntigens> marks{};
  std::array<bool, kAntigens> in_explanation{};  // the columns to outline
  std::array<bool, kAntigens> shaded{};          // Fy, Yga and MNS, as the panel grid shades them
  std::vector<GridRow> rows;                     // evidence order
};

CellGrid LayOutGrid(const std::vector<EvidencePanel>& panels, const std::vector<AuditEntry>& audit,
                    const AntibodySet& explanation);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_DECISIONS_H_
