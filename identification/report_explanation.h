// The explanation of the reaction pattern: the smallest set of remaining
// candidates that explains the most reactive cells, the sets that explain as
// much, the reactive cells nothing explains, and the donors negative for the
// whole set.
//
// A candidate X covers a cell typed X "+" (any zygosity). Every set S of 1
// to kMaxSet remaining candidates is ranked by, smallest first:
//   0. whether S holds an antigen the patient carries (a set that covers no
//      reactive cell comes after all others in any case);
//   1. minus the number of reactive cells S covers;
//   2. whether a non-reactive cell that the policy counts towards excluding
//      a member contradicts S (such a cell should not exist for the true
//      antibody, whatever the size of the set);
//   3. the number of members of very high incidence (antigen-negative donors
//      at most 2 % in every population the antigen table gives), unless
//      every tested cell reacted: an antibody to an antigen on nearly every
//      donor's cells explains any pattern, and is the last thought;
//   4. the size of S;
//   5. the number of non-reactive cells typed "+" for a member (contradictions);
//   6. the members' full-list positions, compared lexicographically.
// This is a total order: the first set is the explanation.
#ifndef DORVESTA_IDENTIFICATION_REPORT_EXPLANATION_H_
#define DORVESTA_IDENTIFICATION_REPORT_EXPLANATION_H_

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identification/report_evidence.h"
#include "identification/report_reference.h"
#include "identification/rule_out_policy.h"

namespace dorvesta::report {

inline constexpr int kMaxSet = 3;
inline constexpr int kMaxAlternativesListed = 5;

// Antigen indices in full-list order.
using AntibodySet = std::vector<int>;

// Ranks every set of the remaining candidates over the merged cells.
// Whether the antigen table gives the antigen's negative donors as at most
// 2 % in every population it has a figure for (at least one).
bool VeryHighIncidence(const ReferenceTable& reference, int antigen);

class SetRanking {
 public:
  // `remaining`: antigen indices, full-list order; `carried`: the antigens
  // the patient carries; `policy` says which non-reactive cells contradict,
  // `reference` which antigens are of very high incidence.
  SetRanking(const MergedEvidence& evidence, const std::vector<int>& remaining,
             const std::vector<int>& carried = {}, const RuleOutPolicy& policy = {},
             const ReferenceTable& reference = {});

  struct Scored {
    AntibodySet members;
    int covered = 0;
    bool contradicted = false;  // by a cell the policy accepts
    int very_high_incidence = 0;
    int contradictions = 0;
    bool holds_patient_antigen = false;
  };
  // Every set, best first.
  const std::vector<Scored>& sets() const { return sets_; }
  // The best set holding `antigen`. REQUIRES: `antigen` is a remaining candidate.
  const AntibodySet& BestWith(int antigen) const;

 private:
  std::vector<Scored> sets_;
};

enum class Hint { kNone, kPanReactive, kUnexplainedReactivity };
std::string_view HintName(Hint hint);  // "pan_reactive", ... ("" for kNone)
std::string_view HintText(Hint hint);  // the sentence of the page

struct UnexplainedCell {
  std::string cell;  // label
  std::string donor;
  std::string special;
  std::map<std::string, std::vector<std::string>> grades;  // pooled, per heading
};

// Donors negative for every antibody of the set: 100 x the product of the
// members' fractions, rounded to 0.1, per population; nothing for a
// population whose figure a member lacks. Combined only when the members
// belong to different blood-group systems (one system's antigens are not
// independent, e.g. E and c in the cDE haplotype).
struct CompatiblePercent {
  bool combined = false;
  std::array<std::optional<double>, 3> percent;
};

struct Explanation {
  AntibodySet set;
  bool complete = true;
  std::vector<std::string> covered;         // labels of the reactive cells the set covers
  std::vector<std::string> contradictions;  // labels of its non-reactive cells typed "+"
  std::vector<AntibodySet> alternatives;    // at most kMaxAlternativesListed
  int alternatives_total = 0;
  std::vector<UnexplainedCell> unexplained;
  std::vector<std::string> indeterminate;  // labels of the "?"-only cells
  Hint hint = Hint::kNone;
  std::optional<CompatiblePercent> compatible_percent;  // nothing without a set
};

// A set that covers no reactive cell explains nothing: the set stays empty
// and every reactive cell is unexplained.
Explanation Explain(const MergedEvidence& evidence, const SetRanking& ranking,
                    const ReferenceTable& reference);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_EXPLANATION_H_
