#include "identification/report_explanation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identification/report.h"
#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

using Names = std::vector<std::string>;

// Keeps the order of the set, so the comparisons also check the order of its members.
Names NamesOf(const AntibodySet& set) {
  Names names;
  for (const int antigen : set) names.emplace_back(AntigenName(antigen));
  return names;
}

Explanation ExplainCells(std::vector<Occurrence> cells, const Names& remaining,
                         const ReferenceTable& reference = {}, const RuleOutPolicy& policy = {}) {
  ReportInput input;
  input.panels = {Panel(std::move(cells))};
  input.conso_chain = Chain(remaining);
  input.reference = reference;
  input.policy = policy;
  return BuildReport(std::move(input)).explanation;
}

TEST(Explanation, RanksByCoverageThenSizeThenContradictionsThenListOrder) {
  struct Case {
    const char* name;
    std::vector<Occurrence> cells;
    Names remaining;
    Names set;
    std::vector<Names> alternatives;
    Names contradictions;
  };
  // Each case isolates one ranking step. In the first, E or K alone covers one reactive cell and
  // the pair covers two, so the larger set wins. In the second both cover cell 1, but E is
  // contradicted by the non-reactive cell 2. In the fourth c and e have one contradiction each, so
  // list order decides.
  const Case cases[] = {
      {"two antibodies explain more than one",
       {Cell(1, "E+ K0", "2+"), Cell(2, "E0 K+", "2+"), Cell(3, "E0 K0", "0")},
       {"E", "K"},
       {"E", "K"},
       {},
       {}},
      {"the set with fewer contradictions first",
       {Cell(1, "E+ K+", "2+"), Cell(2, "E+ K0", "0"), Cell(3, "E0 K0", "0")},
       {"E", "K"},
       {"K"},
       {{"E"}},
       {}},
      {"full-list order last (K before Fya)",
       {Cell(1, "K+ Fya+", "2+"), Cell(2, "K0 Fya0", "0")},
       {"Fya", "K"},
       {"K"},
       {{"Fya"}},
       {}},
      {"a contradiction kept when nothing explains better",
       {Cell(1, "c+ e+", "1+"), Cell(2, "c+ e0", "0"), Cell(3, "c0 e+", "0")},
       {"c", "e"},
       {"c"},
       {{"e"}},
       {"L1/2"}},
      {"at most five alternatives listed",
       {Cell(1, "C+ E+ K+ Fya+ Jka+ S+ M+", "2+"), Cell(2, "C0 E0 K0 Fya0 Jka0 S0 M0", "0")},
       {"C", "E", "K", "Fya", "Jka", "S", "M"},
       {"C"},
       {{"E"}, {"K"}, {"Fya"}, {"Jka"}, {"S"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Explanation e = ExplainCells(c.cells, c.remaining);
    EXPECT_EQ(NamesOf(e.set), c.set);
    std::vector<Names> alternatives;
    for (const AntibodySet& set : e.alternatives) alternatives.push_back(NamesOf(set));
    EXPECT_EQ(alternatives, c.alternatives);
    EXPECT_EQ(e.contradictions, c.contradictions);
    EXPECT_TRUE(e.complete);
    EXPECT_EQ(e.hint, Hint::kNone);
  }
  // Seven candidates explain the last case equally well: C is chosen, six remain, and the total
  // still counts M, which the list of five drops.
  EXPECT_EQ(ExplainCells(cases[4].cells, cases[4].remaining).alternatives_total, 6);
}

TEST(Explanation, PutsSetsAnAcceptedCellContradictsAndVeryHighIncidenceAntigensLast) {
  // Under "two-cells" one Fy(a+b-) non-reactive cell leaves anti-Fya a
  // candidate, but it contradicts it: the larger set that nothing
  // contradicts comes first.
  const Explanation contradicted =
      ExplainCells({Cell(1, "Fya+ Fyb+ E+ e+ K0 k+", "2+"), Cell(2, "Fya+ Fyb+ E0 e+ K+ k+", "2+"),
                    Cell(3, "Fya+ Fyb0 E0 e+ K0 k+", "0")},
                   {"E", "K", "Fya"}, {}, *ProfilePolicy("two-cells"));
  EXPECT_EQ(NamesOf(contradicted.set), (Names{"E", "K"}));
  // The pairs with Fya explain as much, contradicted, after it.
  ASSERT_EQ(contradicted.alternatives_total, 2);
  EXPECT_EQ(NamesOf(contradicted.alternatives[0]), (Names{"E", "Fya"}));
  // The same cells under "system": the cell excludes nothing it does not
  // also exclude there, and the one antibody still explains all.
  EXPECT_EQ(NamesOf(ExplainCells({Cell(1, "Fya+ Fyb+ E+ e+ K0 k+", "2+"),
                                  Cell(2, "Fya+ Fyb+ E0 e+ K+ k+", "2+"),
                                  Cell(3, "Fya+ Fyb+ E0 e+ K0 k+", "0")},
                                 {"E", "K", "Fya"})
                        .set),
            Names{"Fya"});

  // k is on nearly every donor's cells: anti-Fya explains the same cells
  // first, unless every cell reacted.
  ReferenceTable reference;
  reference[*AntigenIndex("k")] = AntigenReference{{}, {"0.2", "0", "n/a"}};
  reference[*AntigenIndex("Fya")] = AntigenReference{{}, {"34", "90", "1"}};
  const std::vector<Occurrence> cells = {Cell(1, "K0 k+ Fya+", "2+"), Cell(2, "K0 k+ Fya+", "1+"),
                                         Cell(3, "K+ k0 Fya0", "0")};
  const Explanation rare_first = ExplainCells(cells, {"k", "Fya"}, reference);
  EXPECT_EQ(NamesOf(rare_first.set), Names{"Fya"});
  ASSERT_EQ(rare_first.alternatives.size(), 1u);
  EXPECT_EQ(NamesOf(rare_first.alternatives[0]), Names{"k"});
  const Explanation pan_reactive = ExplainCells({cells[0], cells[1]}, {"k", "Fya"}, reference);
  EXPECT_EQ(NamesOf(pan_reactive.set), Names{"k"});  // full-list order again
  EXPECT_TRUE(VeryHighIncidence(reference, *AntigenIndex("k")));
  EXPECT_FALSE(VeryHighIncidence(reference, *AntigenIndex("Fya")));
  EXPECT_FALSE(VeryHighIncidence(reference, *AntigenIndex("E")));  // no figures
}

TEST(Explanation, ShowsWhatNothingExplains) {
  // The cell carries neither candidate, so its reaction stays open; the special typing must come
  // through to the reader as a clue.
  Occurrence special = Cell(2, "E0 K0", "2+");
  special.special = "Wr(a+)";
  struct Case {
    const char* name;
    std::vector<Occurrence> cells;
    Names remaining;
    Names set;
    Names unexplained;
    Hint hint;
    Names indeterminate;
  };
  // A "?" cell is listed as indeterminate and needs no explanation. When every cell reacts, the
  // hint is pan-reactive although E still explains cell 1. With no reactive cell at all, the empty
  // set counts as complete.
  const Case cases[] = {
      {"an antigen off the antigram",
       {Cell(1, "E+ K0", "2+"), special, Cell(3, "E0 K0", "0"), Cell(4, "E0 K0", "?")},
       {"E", "K"},
       {"E"},
       {"L1/2"},
       Hint::kUnexplainedReactivity,
       {"L1/4"}},
      {"every cell reacted",
       {Cell(1, "E+", "2+"), Cell(2, "E0", "1+")},
       {"E"},
       {"E"},
       {"L1/2"},
       Hint::kPanReactive,
       {}},
      {"no candidate left",
       {Cell(1, "E+", "2+"), Cell(2, "E0", "0")},
       {},
       {},
       {"L1/1"},
       Hint::kUnexplainedReactivity,
       {}},
      {"no candidate carries a reacting antigen",
       {Cell(1, "E0 K0", "2+"), Cell(2, "E+ K0", "0")},
       {"E", "K"},
       {},
       {"L1/1"},
       Hint::kUnexplainedReactivity,
       {}},
      {"no reactive cell",
       {Cell(1, "E+", "0"), Cell(2, "E0", "?")},
       {"E"},
       {},
       {},
       Hint::kNone,
       {"L1/2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Explanation e = ExplainCells(c.cells, c.remaining);
    EXPECT_EQ(NamesOf(e.set), c.set);
    Names unexplained;
    for (const UnexplainedCell& cell : e.unexplained) unexplained.push_back(cell.cell);
    EXPECT_EQ(unexplained, c.unexplained);
    EXPECT_EQ(e.complete, c.unexplained.empty());
    EXPECT_EQ(e.hint, c.hint);
    EXPECT_EQ(e.indeterminate, c.indeterminate);
  }
  // The first case again, this time for the details kept with an unexplained cell: its special
  // typing and its grades by column.
  const Explanation e = ExplainCells(cases[0].cells, cases[0].remaining);
  ASSERT_EQ(e.unexplained.size(), 1u);
  EXPECT_EQ(e.unexplained[0].special, "Wr(a+)");
  EXPECT_EQ(e.unexplained[0].grades.at("PnC"), Names{"2+"});
}

TEST(Explanation, CombinesTheCompatibleDonorsOfDifferentSystemsOnly) {
  ReferenceTable reference;
  const auto row = [&](const char* antigen, std::array<std::string, 3> percent) {
    reference[*AntigenIndex(antigen)] = AntigenReference{{}, std::move(percent)};
  };
  // The percentages are text as a user might type it: blanks around the number, a percent sign and
  // a decimal comma must be read, while "n/a" gives no value.
  row("E", {"71", " 78 ", "61%"});
  row("K", {"91", "98,0", "100"});
  row("c", {"20", "4", "53"});
  row("Fya", {"34", "n/a", "1"});
  struct Case {
    Names set;
    bool combined;
    std::array<std::optional<double>, 3> percent;
  };
  // Shares of independent antigens are multiplied and rounded to one decimal: E and K give 71 * 91
  // / 100 = 64.61, so 64.6. One unreadable factor empties only its own position, as with Fya's
  // "n/a". E and c both have rows, so their empty result comes from not being combined.
  const Case cases[] = {
      {{"K"}, true, {91, 98, 100}},
      {{"E", "K"}, true, {64.6, 76.4, 61}},
      {{"E", "c"}, false, {}},  // one haplotype: not independent
      {{"K", "Fya"}, true, {30.9, std::nullopt, 1}},
      {{"Jka"}, true, {std::nullopt, std::nullopt, std::nullopt}},  // no table row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.set));
    // Each member reacts with a cell of its own.
    std::vector<Occurrence> cells;
    for (const std::string& antigen : c.set) {
      cells.push_back(Cell(static_cast<int>(cells.size()) + 1, antigen + "+", "2+"));
    }
    // A non-reactive cell without typings contradicts no candidate, so the set expected below is
    // unaffected.
    cells.push_back(Cell(9, "", "0"));
    const Explanation e = ExplainCells(cells, c.set, reference);
    ASSERT_EQ(NamesOf(e.set), c.set);
    // The value is present even for Jka, which has no table row; only its three positions are
    // empty.
    ASSERT_TRUE(e.compatible_percent.has_value());
    EXPECT_EQ(e.compatible_percent->combined, c.combined);
    EXPECT_EQ(e.compatible_percent->percent, c.percent);
  }
}

}  // namespace
}  // namespace dorvesta::report
