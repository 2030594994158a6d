#include "identification/report_suggestions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

std::shared_ptr<const LibraryLot> Lot(
    const std::string& name, const std::string& expiry,
    const std::vector<std::pair<std::string, std::string>>& cells) {
  LibraryLot lot{name, expiry, {}};
  for (const auto& [donor, typing] : cells) {
    lot.cells.push_back(
        LibraryCellOf(static_cast<int>(lot.cells.size()) + 1, donor, Typed(typing)));
  }
  return std::make_shared<const LibraryLot>(std::move(lot));
}

AntibodySet Set(const std::vector<std::string>& names) {
  AntibodySet set;
  for (const std::string& name : names) set.push_back(*AntigenIndex(name));
  return set;
}

std::vector<std::string> Cells(const Suggestion& suggestion) {
  std::vector<std::string> cells;
  for (const SuggestedCell& cell : suggestion.cells) cells.push_back(Label(cell.lot, cell.cell));
  return cells;
}

TEST(SuggestedCells, TakeUsableLotsOnlyOneDocumentPerLot) {
  const Library documents = {
      Lot("B2", "2025-03-01", {{"b-1", "K+ k0"}}),
      Lot("A1", "2025-03-18T00:00:00", {{"a-1", "K+ k0"}}),  // expires on the analysis day
      Lot("B1", "2025-03-17", {{"x-1", "K+ k0"}}),           // expired the day before
      Lot("C1", "not a date", {{"c-1", "K+ k0"}}),
      Lot("B2", "2099-01-01", {{"other", "K+ k0"}}),  // a second document of B2: ignored
      Lot("USED", "2099-01-01", {{"u-1", "K+ k0"}}),
  };
  const std::vector<EvidencePanel> panels = {
      Panel({Cell(1, "K+ k0", "2+", "b-1"), Cell(2, "K0 k+", "0")}, "USED")};
  const Suggestions s =
      SuggestCells(documents, panels, Set({"K"}), Set({"K"}), "20250318103115", 20);
  std::vector<std::string> library;
  for (const LibraryStatus& lot : s.library) {
    library.push_back(lot.lot + (lot.used ? " used" : "") + (lot.expired ? " expired" : ""));
  }
  EXPECT_EQ(library,
            (std::vector<std::string>{"A1", "B1 expired", "B2 expired", "C1", "USED used"}));
  ASSERT_EQ(s.candidates.size(), 1u);
  // b-1 was tested already (in the lot USED); B2's second document does not count.
  EXPECT_EQ(Cells(s.candidates[0]), (std::vector<std::string>{"A1/1", "C1/1"}));

  // Without a date to compare with, no lot is expired.
  const Suggestions undated = SuggestCells(documents, panels, Set({"K"}), Set({"K"}), "2025", 20);
  EXPECT_FALSE(undated.library[1].expired);

  // The library sorted once for all reports: B2's first document stays, and
  // the suggestions are the same.
  const Library by_lot = OnePerLot(documents);
  std::vector<std::string> lots;
  for (const auto& lot : by_lot) lots.push_back(lot->lot + " " + lot->cells[0].donor);
  EXPECT_EQ(lots, (std::vector<std::string>{"A1 a-1", "B1 x-1", "B2 b-1", "C1 c-1", "USED u-1"}));
  const Suggestions sorted =
      SuggestCells(by_lot, panels, Set({"K"}), Set({"K"}), "20250318103115", 20);
  ASSERT_EQ(sorted.library.size(), s.library.size());
  for (std::size_t i = 0; i < s.library.size(); ++i) {
    EXPECT_EQ(sorted.library[i].lot, s.library[i].lot);
    EXPECT_EQ(sorted.library[i].expired, s.library[i].expired);
  }
  ASSERT_EQ(sorted.candidates.size(), 1u);
  EXPECT_EQ(Cells(sorted.candidates[0]), Cells(s.candidates[0]));
}

TEST(SuggestedCells, ConfirmWithFewConfoundersAndRuleOutWithCellsThatCanExclude) {
  const Library documents = {Lot("RC2", "2099-12-31",
                                 {{"1", "E+ e0 K0 k+ Fya0 Fyb+ S0 s+"},
                                  {"2", "E0 e+ K+ k0 Fya+ Fyb0 S0 s+"},
                                  {"3", "E0 e+ K+ k+ Fya0 Fyb+ S0 s+"},
                                  {"4", "E0 e+ K+ k+ Fya+ Fyb+ S0 s+"},
                                  {"5", "E+ e+ K+ k+ Fya0 Fyb+ S+ s+"},
                                  {"6", "E+ e+ K0 k+ Fya+ Fyb+ S+ s0"}})};
  const AntibodySet set = Set({"E"});
  const AntibodySet remaining = Set({"E", "K", "Fya", "S"});
  const Suggestions s = SuggestCells(documents, {}, set, remaining, "20250318", 2);
  ASSERT_EQ(s.candidates.size(), 4u);

  const Suggestion& e = s.candidates[0];
  EXPECT_TRUE(e.confirm);
  EXPECT_TRUE(e.avoid.empty());
  EXPECT_EQ(e.eligible, 3);
  // Cell 1 carries no other candidate; cells 5 and 6 carry two each and are
  // both heterozygous: the cell number decides.
  EXPECT_EQ(Cells(e), (std::vector<std::string>{"RC2/1", "RC2/5"}));
  EXPECT_EQ(e.cells[0].zygosity, Zygosity::kHomozygous);

  const Suggestion& k = s.candidates[1];
  EXPECT_FALSE(k.confirm);
  EXPECT_EQ(k.avoid, set);
  EXPECT_EQ(k.eligible, 3);  // E-negative and K-positive: cells 2, 3, 4
  // The homozygous cell 2 first although it carries Fya; then the
  // heterozygous cells, fewest confounders first.
  EXPECT_EQ(Cells(k), (std::vector<std::string>{"RC2/2", "RC2/3"}));
  EXPECT_EQ(k.cells[0].confounders, Set({"Fya"}));
  EXPECT_TRUE(CanExclude(k.cells[0].zygosity));
  EXPECT_FALSE(CanExclude(k.cells[1].zygosity));

  EXPECT_EQ(s.candidates[3].eligible, 0);  // S: only on E-positive cells
  EXPECT_TRUE(s.candidates[3].cells.empty());

  EXPECT_TRUE(
      SuggestCells(documents, {}, set, remaining, "20250318", 0).candidates[0].cells.empty());
}

}  // namespace
}  // namespace dorvesta::report
