// How sure each remaining candidate is: the rule of three and the exact
// one-sided probability (identification/fisher.h), counted on the merged
// cells.
//
// Candidate X is counted together with the other antibodies of the best set
// holding X ("others"): a cell counts when it reacted or did not (grades of
// all columns and runs pooled), is typed X "+" or "0", and is "0" for every
// other assumed antibody (a cell positive or untyped for another one cannot
// tell whether X reacted).
//
//   a  reactive, X "+"                  c  reactive, X "0"
//   b  non-reactive, X "+" single or    d  non-reactive, X "0"
//      homozygous (a contradiction)
//   b_dosage  non-reactive, X "+" heterozygous or partner-untyped: not in the
//      primary table (such a cell cannot exclude either), only in p_all.
#ifndef DORVESTA_IDENTIFICATION_REPORT_STATISTICS_H_
#define DORVESTA_IDENTIFICATION_REPORT_STATISTICS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identification/fisher.h"
#include "identification/report_evidence.h"
#include "identification/report_explanation.h"
#include "identification/rule_out_policy.h"

namespace dorvesta::report {

enum class Level { kRuleOfThree, kPAtMost005, kModified23, kNotConfirmed };
std::string_view LevelName(Level level);  // "rule_of_three", "p_le_0.05", ...
// "3+3 met" (the policy's confirmation counts), "p ≤ 0.05, counts not met",
// "2+3 only", "not confirmed".
std::string LevelText(Level level, const Confirmation& confirmation = {});

struct Quadrants {
  std::vector<std::string> a, b, b_dosage, c, d;  // labels, merged order
};

// One test column's own table: statuses from that column's grades only.
struct ColumnTable {
  std::string heading;
  int a = 0, b = 0, c = 0, d = 0;
  std::optional<Fraction> p;
};

struct CandidateStatistics {
  int antigen = 0;
  AntibodySet with;    // the assumed antibodies, X included
  AntibodySet others;  // `with` without X
  int a = 0, b = 0, c = 0, d = 0, b_dosage = 0, a_homozygous = 0;
  std::optional<Fraction> p;      // nothing above kMaxFisherCells counted cells
  std::optional<Fraction> p_all;  // b_dosage counted in b
  bool p_le_0_05 = false;
  bool p_le_0_01 = false;
  bool three_three = false;  // the confirmation rule's counts: a >= 3 and d >= 3 by default
  bool two_three = false;    // a >= 2 and d >= 3
  bool consistent = false;   // b = 0 and c = 0
  Level level = Level::kNotConfirmed;
  int needed_positive = 0;  // max(0, 3 - a), 3 the confirmation rule's count
  int needed_negative = 0;  // max(0, 3 - d)
  Quadrants cells;
  // Cells left out, by the first reason: status neither reactive nor
  // non-reactive, X untyped, another assumed antibody's antigen not "0".
  std::vector<std::string> not_counted_status, not_counted_untyped, not_counted_other;
  std::vector<ColumnTable> by_column;  // headings in byte order; empty tables left out
};

// One entry per remaining candidate, in full-list order. A non-reactive
// antigen-positive cell is in b when the policy counts it towards excluding
// the antibody (Accepted), else in b_dosage; `level` and `needed` follow the
// policy's confirmation rule.
std::vector<CandidateStatistics> CountCandidates(const MergedEvidence& evidence,
                                                 const SetRanking& ranking,
                                                 const std::vector<int>& remaining,
                                                 const RuleOutPolicy& policy = {});

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_STATISTICS_H_
