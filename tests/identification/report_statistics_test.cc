#include "identification/report_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identification/report.h"
#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

Report Build(std::vector<Occurrence> cells, const std::vector<std::string>& remaining,
             const RuleOutPolicy& policy = {}) {
  ReportInput input;
  input.panels = {Panel(std::move(cells))};
  input.conso_chain = Chain(remaining);
  input.policy = policy;
  return BuildReport(std::move(input));
}

// Returns a reference into `report`, so the report must be a named object that outlives the
// result. An absent antigen is recorded as a failure.
const CandidateStatistics& Of(const Report& report, const char* antigen) {
  for (const CandidateStatistics& s : report.statistics) {
    if (AntigenName(s.antigen) == antigen) return s;
  }
  ADD_FAILURE() << "no statistics for " << antigen;
  return report.statistics.front();
}

std::vector<std::string> Names(const AntibodySet& set) {
  std::vector<std::string> names;
  for (const int antigen : set) names.emplace_back(AntigenName(antigen));
  return names;
}

using Labels = std::vector<std::string>;

// K+ k0 is homozygous and K+ k+ heterozygous. A cell without reaction counts fully against K only
// when homozygous (cell 4); the heterozygous cell 5 is kept apart in b_dosage, since a weak
// antibody may miss a single dose of the antigen.
TEST(CandidateStatistics, SortsEachMergedCellIntoItsQuadrant) {
  const Report report = Build(
      {Cell(1, "K+ k0", "2+"), Cell(2, "K+ k+", "1+"), Cell(3, "K0 k+", "0.5"),
       Cell(4, "K+ k0", "0"), Cell(5, "K+ k+", "0"), Cell(6, "K0 k+", "0"), Cell(7, "K0 k+", "0"),
       Cell(8, "K+ k0", "?"), Cell(9, "K+ k0", ""), Cell(10, "K? k+", "0")},
      {"K"});
  ASSERT_EQ(report.statistics.size(), 1u);
  const CandidateStatistics& k = report.statistics[0];
  EXPECT_EQ(Names(k.with), Labels{"K"});
  EXPECT_TRUE(k.others.empty());
  EXPECT_EQ(k.cells.a, (Labels{"L1/1", "L1/2"}));
  EXPECT_EQ(k.a_homozygous, 1);
  EXPECT_EQ(k.cells.b, Labels{"L1/4"});
  EXPECT_EQ(k.cells.b_dosage, Labels{"L1/5"});
  EXPECT_EQ(k.cells.c, Labels{"L1/3"});
  EXPECT_EQ(k.cells.d, (Labels{"L1/6", "L1/7"}));
  EXPECT_EQ(k.not_counted_status, (Labels{"L1/8", "L1/9"}));
  EXPECT_EQ(k.not_counted_untyped, Labels{"L1/10"});
  // Three K+ and three K0 cells, three of the six reactive: (9 + 1) of C(6,3) = 20 ways give two
  // or more reactive K+ cells, 10/20 = 1/2. With the heterozygous cell 5 added to the negatives it
  // is (18 + 4) of C(7,3) = 35.
  EXPECT_EQ(FractionText(*k.p), "1/2");        // 2, 1, 1, 2
  EXPECT_EQ(FractionText(*k.p_all), "22/35");  // 2, 1 + 1, 1, 2
  EXPECT_FALSE(k.consistent);
  EXPECT_EQ(k.level, Level::kNotConfirmed);
  // The aim is three cells on each side: 3 - 2 = 1 for a and for d. The heterozygous cell 2 counts
  // towards a here.
  EXPECT_EQ(k.needed_positive, 1);
  EXPECT_EQ(k.needed_negative, 1);
}

// With no contradicting cell the p is 1 / C(a + d, a): 3 and 3 give 1/20, which still meets the
// 0.05 limit because the limit is included. 5 and 2 give 1/21 but have only two negative cells, so
// the level rests on p alone. 2 and 3 fail both and reach the modified rule.
TEST(CandidateStatistics, GradesByTheRuleOfThreeThenTheProbability) {
  struct Case {
    int a, b, c, d;
    std::optional<std::string> p;
    bool p_le_0_05, p_le_0_01, three_three, two_three;
    Level level;
  };
  const Case cases[] = {
      {3, 0, 0, 3, "1/20", true, false, true, true, Level::kRuleOfThree},
      {5, 0, 0, 2, "1/21", true, false, false, false, Level::kPAtMost005},
      {4, 1, 0, 4, "5/126", true, false, true, true, Level::kPAtMost005},  // a contradiction
      {2, 0, 0, 3, "1/10", false, false, false, true, Level::kModified23},
      {2, 0, 0, 2, "1/6", false, false, false, false, Level::kNotConfirmed},
      {8, 0, 0, 7, "1/6435", true, true, true, true, Level::kRuleOfThree},
      // Too many cells for the exact sum: no p, the rule of three still holds.
      {61, 0, 0, 60, std::nullopt, false, false, true, true, Level::kRuleOfThree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "+" << c.b << "+" << c.c << "+" << c.d);
    std::vector<Occurrence> cells;
    // Numbers run on across the four calls, because cells without a donor id are told apart by lot
    // and number; a repeated number would not stand for a new cell.
    const auto add = [&](int count, const char* typing, const char* grade) {
      for (int i = 0; i < count; ++i) {
        cells.push_back(Cell(static_cast<int>(cells.size()) + 1, typing, grade));
      }
    };
    add(c.a, "K+ k0", "3+");
    add(c.b, "K+ k0", "0");
    add(c.c, "K0 k+", "1+");
    add(c.d, "K0 k+", "0");
    const Report report = Build(std::move(cells), {"K"});
    const CandidateStatistics& k = Of(report, "K");
    EXPECT_EQ(k.a, c.a);
    EXPECT_EQ(k.d, c.d);
    EXPECT_EQ(k.p ? std::optional(FractionText(*k.p)) : std::nullopt, c.p);
    EXPECT_EQ(k.p_le_0_05, c.p_le_0_05);
    EXPECT_EQ(k.p_le_0_01, c.p_le_0_01);
    EXPECT_EQ(k.three_three, c.three_three);
    EXPECT_EQ(k.two_three, c.two_three);
    EXPECT_EQ(k.level, c.level);
  }
}

// Cell 1 needs E, cell 2 needs K, and cell 3 carries both. For E, cells that are K-positive or
// untyped for K prove nothing, as K might cause or hide the result; that leaves one cell for and
// three against, p = 1 / C(4,1) = 1/4.
TEST(CandidateStatistics, CountsEachAntibodyOnCellsNegativeForTheOthersItIsAssumedWith) {
  const Report report = Build({Cell(1, "E+ e0 K0 k+ Fya0", "2+"), Cell(2, "E0 e+ K+ k+ Fya0", "2+"),
                               Cell(3, "E+ e+ K+ k+ Fya0", "3+"), Cell(4, "E0 e+ K0 k+ Fya0", "0"),
                               Cell(5, "E0 e+ K0 k+ Fya0", "0"), Cell(6, "E0 e+ K0 k+ Fya0", "0"),
                               Cell(7, "E0 e+ K? k+ Fya0", "0")},
                              {"E", "K", "Fya"});
  const CandidateStatistics& e = Of(report, "E");
  EXPECT_EQ(Names(e.with), (Labels{"E", "K"}));
  EXPECT_EQ(Names(e.others), Labels{"K"});
  EXPECT_EQ(e.cells.a, Labels{"L1/1"});
  EXPECT_EQ(e.cells.d, (Labels{"L1/4", "L1/5", "L1/6"}));
  EXPECT_EQ(e.not_counted_other, (Labels{"L1/2", "L1/3", "L1/7"}));
  EXPECT_EQ(FractionText(*e.p), "1/4");

  const CandidateStatistics& k = Of(report, "K");
  EXPECT_EQ(k.cells.a, Labels{"L1/2"});
  // Cell 7 is untyped for K itself here, so it moves to the untyped list; for E it was set aside
  // because of the other antibody.
  EXPECT_EQ(k.not_counted_untyped, Labels{"L1/7"});
  EXPECT_EQ(k.not_counted_other, (Labels{"L1/1", "L1/3"}));

  // Fya explains nothing: it is counted beside the set that explains the rest.
  const CandidateStatistics& fya = Of(report, "Fya");
  EXPECT_EQ(Names(fya.with), (Labels{"E", "K", "Fya"}));
  EXPECT_EQ(fya.a, 0);
  EXPECT_EQ(fya.d, 3);
  EXPECT_EQ(FractionText(*fya.p), "1/1");
}

TEST(CandidateStatistics, CountContradictionsAndConfirmationByThePolicy) {
  // A K+k+ non-reactive cell contradicts anti-K where heterozygous cells
  // count, and no longer once a K+k- cell reacted (a dose effect); an
  // Fy(a+b-) cell non-reactive only with papain never contradicts anti-Fya.
  Occurrence papain = Cell(6, "K0 k+ Fya+ Fyb0", "");
  papain.reactions.push_back({"Enz", "0"});
  const auto cells = [&](const char* second) {
    return std::vector<Occurrence>{
        Cell(1, "K+ k+ Fya0 Fyb+", "2+"), Cell(2, second, "2+"),
        Cell(3, "K0 k+ Fya0 Fyb+", "0"),  Cell(4, "K0 k+ Fya0 Fyb+", "0"),
        Cell(5, "K+ k+ Fya0 Fyb+", "0"),  papain};
  };
  RuleOutPolicy aabb = *ProfilePolicy("aabb");
  aabb.program_kinds = {{"Enz", ProgramKind::kEnzyme}};
  RuleOutPolicy system;
  system.program_kinds = aabb.program_kinds;
  struct Case {
    const char* name;
    const char* second;
    const RuleOutPolicy& policy;
    int b, b_dosage;
  };
  const Case cases[] = {{"system", "K+ k+ Fya0 Fyb+", system, 0, 1},
                        {"aabb", "K+ k+ Fya0 Fyb+", aabb, 1, 0},
                        {"aabb, a K+k- cell reacted", "K+ k0 Fya0 Fyb+", aabb, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Report report = Build(cells(c.second), {"K", "Fya"}, c.policy);
    const CandidateStatistics& k = Of(report, "K");
    EXPECT_EQ(k.a, 2);
    EXPECT_EQ(k.b, c.b);
    EXPECT_EQ(k.b_dosage, c.b_dosage);
    const CandidateStatistics& fya = Of(report, "Fya");
    EXPECT_EQ(fya.b, 0);
    EXPECT_EQ(fya.b_dosage, 1);
  }
  // Two and two confirm under a 2+2 rule, and the page says so.
  RuleOutPolicy two_two;
  two_two.confirmation = {2, 2};
  const Report report = Build({Cell(1, "K+ k0", "2+"), Cell(2, "K+ k+", "2+"),
                               Cell(3, "K0 k+", "0"), Cell(4, "K0 k+", "0")},
                              {"K"}, two_two);
  EXPECT_EQ(Of(report, "K").level, Level::kRuleOfThree);
  EXPECT_EQ(Of(report, "K").needed_negative, 0);
  EXPECT_EQ(LevelText(Of(report, "K").level, two_two.confirmation), "2+2 met");
  EXPECT_EQ(Of(Build({Cell(1, "K+ k0", "2+"), Cell(2, "K+ k+", "2+"), Cell(3, "K0 k+", "0"),
                      Cell(4, "K0 k+", "0")},
                     {"K"}),
               "K")
                .level,
            Level::kNotConfirmed);
}

// Over all columns cell 1 counts as reactive through its Enz grade alone. Split by column it
// supports K in Enz (1 for, 1 against, p = 1/2) but stands against K in PnC, where no cell reacts
// and p is therefore 1.
TEST(CandidateStatistics, TabulatesEachTestColumnOnItsOwnGrades) {
  Occurrence both = Cell(1, "K+ k0", "0");
  both.reactions.push_back({"Enz", "2+"});  // reacts with enzyme-treated cells only
  Occurrence enzyme_only = Cell(3, "K0 k+", "");
  enzyme_only.reactions.push_back({"Enz", "0"});
  const Report report = Build({both, Cell(2, "K0 k+", "0"), enzyme_only}, {"K"});
  const CandidateStatistics& k = Of(report, "K");
  EXPECT_EQ(k.a, 1);
  EXPECT_EQ(k.d, 2);
  // Enz comes first although the PnC grade was added to the cell before it.
  ASSERT_EQ(k.by_column.size(), 2u);
  EXPECT_EQ(k.by_column[0].heading, "Enz");
  EXPECT_EQ(k.by_column[0].a, 1);
  EXPECT_EQ(k.by_column[0].d, 1);
  EXPECT_EQ(FractionText(*k.by_column[0].p), "1/2");
  EXPECT_EQ(k.by_column[1].heading, "PnC");
  EXPECT_EQ(k.by_column[1].b, 1);
  EXPECT_EQ(k.by_column[1].d, 1);
  EXPECT_EQ(FractionText(*k.by_column[1].p), "1/1");
}

}  // namespace
}  // namespace dorvesta::report
