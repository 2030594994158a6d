#include "identification/report_statistics.h"

#include <algorithm>
#include <set>

#include "identification/rule_out.h"

namespace dorvesta::report {
namespace {

// True for an empty set, so a candidate with no companion antibodies loses no cell here.
bool NegativeForAll(const Typings& typing, const AntibodySet& antibodies) {
  return std::all_of(antibodies.begin(), antibodies.end(),
                     [&](int antigen) { return TypingOf(typing, antigen) == Typing::kAbsent; });
}

enum class Quadrant { kA, kB, kBDosage, kC, kD };

// Where a counted cell of `status` goes for `antigen`: a non-reactive
// antigen-positive cell contradicts the antibody only when the policy would
// count it towards excluding it (a heterozygous cell, or one tested only
// where the antigen is destroyed, cannot tell).
Quadrant QuadrantOf(CellStatus status, const Occurrence& cell, int antigen,
                    const RuleOutPolicy& policy, bool counts_heterozygous) {
  const bool positive = TypingOf(cell.typing, antigen) == Typing::kPresent;
  if (status == CellStatus::kReactive) return positive ? Quadrant::kA : Quadrant::kC;
  if (!positive) return Quadrant::kD;
  return Accepted(RoleOf(antigen, cell, policy), counts_heterozygous) ? Quadrant::kB
                                                                      : Quadrant::kBDosage;
}

// Count spells out the same three conditions one by one to record the reason for leaving a cell
// out; a change to one belongs in the other.
bool Counted(CellStatus status, const Typings& typing, int antigen, const AntibodySet& others) {
  return (status == CellStatus::kReactive || status == CellStatus::kNonreactive) &&
         TypingOf(typing, antigen) != Typing::kUntyped && NegativeForAll(typing, others);
}

std::vector<ColumnTable> ByColumn(const MergedEvidence& evidence, int antigen,
                                  const AntibodySet& others, const RuleOutPolicy& policy,
                                  bool counts_heterozygous) {
  std::set<std::string> headings;
  for (const MergedCell& cell : evidence.cells) {
    for (const auto& [heading, grades] : cell.grades) headings.insert(heading);
  }
  std::vector<ColumnTable> tables;
  for (const std::string& heading : headings) {
    ColumnTable table{heading, 0, 0, 0, 0, std::nullopt};
    for (const MergedCell& cell : evidence.cells) {
      const auto grades = cell.grades.find(heading);
      if (grades == cell.grades.end()) continue;
      const CellStatus status = StatusOfGrades(grades->second);
      if (!Counted(status, cell.typing, antigen, others)) continue;
      Occurrence column_cell;
      column_cell.typing = cell.typing;
      for (const std::string& grade : grades->second)
        column_cell.reactions.push_back({heading, grade});
      switch (QuadrantOf(status, column_cell, antigen, policy, counts_heterozygous)) {
        case Quadrant::kA:
          ++table.a;
          break;
        case Quadrant::kB:
          ++table.b;
          break;
        case Quadrant::kC:
          ++table.c;
          break;
        case Quadrant::kD:
          ++table.d;
          break;
        case Quadrant::kBDosage:
          break;
      }
    }
    if (table.a + table.b + table.c + table.d == 0) continue;
    table.p = OneSidedFisher(table.a, table.b, table.c, table.d);
    tables.push_back(std::move(table));
  }
  return tables;
}

void Grade(CandidateStatistics& s, const Confirmation& confirmation) {
  s.p = OneSidedFisher(s.a, s.b, s.c, s.d);
  s.p_all = OneSidedFisher(s.a, s.b + s.b_dosage, s.c, s.d);
  s.p_le_0_05 = s.p && AtMostOneIn(*s.p, 20);
  s.p_le_0_01 = s.p && AtMostOneIn(*s.p, 100);
  s.three_three = s.a >= confirmation.positive && s.d >= confirmation.negative;
  s.two_three = s.a >= 2 && s.d >= 3;
  s.consistent = s.b == 0 && s.c == 0;
  s.level = s.three_three && s.consistent ? Level::kRuleOfThree
            : s.p_le_0_05                 ? Level::kPAtMost005
            : s.two_three && s.consistent ? Level::kModified23
                                          : Level::kNotConfirmed;
  s.needed_positive = std::max(0, confirmation.positive - s.a);
  s.needed_negative = std::max(0, confirmation.negative - s.d);
}

CandidateStatistics Count(const MergedEvidence& evidence, const SetRanking& ranking, int antigen,
                          const RuleOutPolicy& policy, const std::vector<Occurrence>& cells) {
  const bool counts_heterozygous = CountsHeterozygous(antigen, cells, policy);
  CandidateStatistics s;
  s.antigen = antigen;
  s.with = ranking.BestWith(antigen);
  for (const int member : s.with) {
    if (member != antigen) s.others.push_back(member);
  }
  for (const MergedCell& cell : evidence.cells) {
    if (cell.status != CellStatus::kReactive && cell.status != CellStatus::kNonreactive) {
      s.not_counted_status.push_back(cell.label);
    } else if (TypingOf(cell.typing, antigen) == Typing::kUntyped) {
      s.not_counted_untyped.push_back(cell.label);
    } else if (!NegativeForAll(cell.typing, s.others)) {
      s.not_counted_other.push_back(cell.label);
    } else {
      switch (QuadrantOf(cell.status, AsOccurrence(cell), antigen, policy, counts_heterozygous)) {
        case Quadrant::kA:
          ++s.a;
          if (CanExclude(ZygosityOf(cell.typing, antigen))) ++s.a_homozygous;
          s.cells.a.push_back(cell.label);
          break;
        case Quadrant::kB:
          ++s.b;
          s.cells.b.push_back(cell.label);
          break;
        case Quadrant::kBDosage:
          ++s.b_dosage;
          s.cells.b_dosage.push_back(cell.label);
          break;
        case Quadrant::kC:
          ++s.c;
          s.cells.c.push_back(cell.label);
          break;
        case Quadrant::kD:
          ++s.d;
          s.cells.d.push_back(cell.label);
          break;
      }
    }
  }
  Grade(s, policy.confirmation);
  s.by_column = ByColumn(evidence, antigen, s.others, policy, counts_heterozygous);
  return s;
}

}  // namespace

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::kRuleOfThree:
      return "rule_of_three";
    case Level::kPAtMost005:
      return "p_le_0.05";
    case Level::kModified23:
      return "modified_2_3";
    case Level::kNotConfirmed:
      break;
  }
  return "not_confirmed";
}

std::string LevelText(Level level, const Confirmation& confirmation) {
  switch (level) {
    case Level::kRuleOfThree:
      return std::to_string(confirmation.positive) + "+" + std::to_string(confirmation.negative) +
             " met";
    case Level::kPAtMost005:
      // Not a confirmation: the counts of the confirmation rule are not met.
      return "p \u2264 0.05, counts not met";
    case Level::kModified23:
      return "2+3 only";
    case Level::kNotConfirmed:
      break;
  }
  return "not confirmed";
}

std::vector<CandidateStatistics> CountCandidates(const MergedEvidence& evidence,
                                                 const SetRanking& ranking,
                                                 const std::vector<int>& remaining,
                                                 const RuleOutPolicy& policy) {
  std::vector<Occurrence> cells;
  for (const MergedCell& cell : evidence.cells) cells.push_back(AsOccurrence(cell));
  std::vector<CandidateStatistics> statistics;
  for (const int antigen : remaining) {
    statistics.push_back(Count(evidence, ranking, antigen, policy, cells));
  }
  return statistics;
}

}  // namespace dorvesta::report
