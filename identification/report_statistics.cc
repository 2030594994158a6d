#include "identification/report_statistics.h"

#include <algorithm>
#include <set>

namespace dorvesta::report {
namespace {

bool NegativeForAll(const Typings& typing, const AntibodySet& antibodies) {
  return std::all_of(antibodies.begin(), antibodies.end(),
                     [&](int antigen) { return TypingOf(typing, antigen) == Typing::kAbsent; });
}

enum class Quadrant { kA, kB, kBDosage, kC, kD };

// Where a counted cell of `status` goes for `antigen`.
Quadrant QuadrantOf(CellStatus status, const Typings& typing, int antigen) {
  const bool positive = TypingOf(typing, antigen) == Typing::kPresent;
  if (status == CellStatus::kReactive) return positive ? Quadrant::kA : Quadrant::kC;
  if (!positive) return Quadrant::kD;
  return CanExclude(ZygosityOf(typing, antigen)) ? Quadrant::kB : Quadrant::kBDosage;
}

bool Counted(CellStatus status, const Typings& typing, int antigen, const AntibodySet& others) {
  return (status == CellStatus::kReactive || status == CellStatus::kNonreactive) &&
         TypingOf(typing, antigen) != Typing::kUntyped && NegativeForAll(typing, others);
}

std::vector<ColumnTable> ByColumn(const MergedEvidence& evidence, int antigen,
                                  const AntibodySet& others) {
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
      switch (QuadrantOf(status, cell.typing, antigen)) {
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

void Grade(CandidateStatistics& s) {
  s.p = OneSidedFisher(s.a, s.b, s.c, s.d);
  s.p_all = OneSidedFisher(s.a, s.b + s.b_dosage, s.c, s.d);
  s.p_le_0_05 = s.p && AtMostOneIn(*s.p, 20);
  s.p_le_0_01 = s.p && AtMostOneIn(*s.p, 100);
  s.three_three = s.a >= 3 && s.d >= 3;
  s.two_three = s.a >= 2 && s.d >= 3;
  s.consistent = s.b == 0 && s.c == 0;
  s.level = s.three_three && s.consistent ? Level::kRuleOfThree
            : s.p_le_0_05                 ? Level::kPAtMost005
            : s.two_three && s.consistent ? Level::kModified23
                                          : Level::kNotConfirmed;
  s.needed_positive = std::max(0, 3 - s.a);
  s.needed_negative = std::max(0, 3 - s.d);
}

CandidateStatistics Count(const MergedEvidence& evidence, const SetRanking& ranking, int antigen) {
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
      switch (QuadrantOf(cell.status, cell.typing, antigen)) {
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
  Grade(s);
  s.by_column = ByColumn(evidence, antigen, s.others);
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

std::string_view LevelText(Level level) {
  switch (level) {
    case Level::kRuleOfThree:
      return "rule of three met";
    case Level::kPAtMost005:
      return "p \u2264 0.05";
    case Level::kModified23:
      return "2 + 3 only: not confirmed";
    case Level::kNotConfirmed:
      break;
  }
  return "not confirmed";
}

std::vector<CandidateStatistics> CountCandidates(const MergedEvidence& evidence,
                                                 const SetRanking& ranking,
                                                 const std::vector<int>& remaining) {
  std::vector<CandidateStatistics> statistics;
  for (const int antigen : remaining) statistics.push_back(Count(evidence, ranking, antigen));
  return statistics;
}

}  // namespace dorvesta::report
