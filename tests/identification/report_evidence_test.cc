#include "identification/report_evidence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_layout.h"
#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

TEST(ReportEvidence, ReadsStatusAndZygosity) {
  struct StatusCase {
    std::vector<std::string> grades;
    CellStatus status;
  };
  // A numeric grade from 0.5 to 5+ makes the cell reactive whatever else it has. Failing that, "?"
  // or a grade outside the scale, such as "w" or "6+", makes it indeterminate. Empty grades are
  // passed over, and a cell with nothing else is untested.
  const StatusCase statuses[] = {
      {{"0", "0.5"}, CellStatus::kReactive},
      {{"?", "5+"}, CellStatus::kReactive},
      {{"0", "?"}, CellStatus::kIndeterminate},
      {{"0", "w"}, CellStatus::kIndeterminate},
      {{"0", "", "0"}, CellStatus::kNonreactive},
      {{"", ""}, CellStatus::kUntested},
      {{}, CellStatus::kUntested},
      {{"6+"}, CellStatus::kIndeterminate},
  };
  for (const StatusCase& c : statuses) {
    EXPECT_EQ(StatusOfGrades(c.grades), c.status) << ::testing::PrintToString(c.grades);
  }
  struct ZygosityCase {
    const char* typing;
    const char* antigen;
    Zygosity zygosity;
  };
  // D has no partner antigen, so it is single. "Lua+" says nothing about Lub, which counts as
  // untyped just like an explicit "?".
  const ZygosityCase zygosities[] = {
      {"D+", "D", Zygosity::kSingle},
      {"E+ e0", "E", Zygosity::kHomozygous},
      {"e+ E0", "e", Zygosity::kHomozygous},
      {"c+ C+", "c", Zygosity::kHeterozygous},
      {"M+ N?", "M", Zygosity::kPartnerUntyped},
      {"Lua+", "Lua", Zygosity::kPartnerUntyped},
  };
  for (const ZygosityCase& c : zygosities) {
    EXPECT_EQ(ZygosityOf(Typed(c.typing), *AntigenIndex(c.antigen)), c.zygosity) << c.typing;
  }
}

TEST(ReportEvidence, SnapshotReadsTypingsByColumnNameAndSkipsGaps) {
  using namespace panel;
  StringGrid grid = MakePanelGrid();
  grid.SetRowCount(6);  // headings, cells 1 to 3, legend
  for (int i = 0; i < kAntigenCount; ++i) {
    grid.SetText(AntigenColumn(i), kColumnHeadingRow, std::string(kAntigenNames[i]));
  }
  // A document that names Lua "Lu(a)" leaves Lua untyped; its column is not read as Lua.
  grid.SetText(AntigenColumn(26), kColumnHeadingRow, "Lu(a)");
  grid.SetText(ResultColumn(1), kColumnHeadingRow, "Scr");
  grid.SetText(ResultColumn(2), kColumnHeadingRow, "PnC");
  // A second run of the same program, and a column without a heading: named
  // by their grid columns, every grade keeps a heading of its own.
  grid.SetText(ResultColumn(3), kColumnHeadingRow, "PnC");
  for (const int row : {2, 4}) {  // cell 2 is missing from the document
    grid.SetText(kCellNumberColumn, row, std::to_string(row - 1));
    grid.SetText(kRhColumn, row, "R1R1");
    grid.SetText(kDonorColumn, row, "C-" + std::to_string(row - 1));
    for (int i = 0; i < kAntigenCount; ++i) grid.SetText(AntigenColumn(i), row, "+");
  }
  grid.SetText(kSpecialColumn, 4, "Fy(a-b-)");
  grid.SetText(ResultColumn(2), 2, "2+");
  grid.SetText(ResultColumn(3), 2, "1+");
  grid.SetText(ResultColumn(4), 2, "0");
  grid.SetText(ResultColumn(1), 4, "0");
  grid.SetText(ResultColumn(2), 4, "?");
  grid.SetText(kCellNumberColumn, 5, "Mode of Reactivity");  // the legend

  const EvidencePanel panel = SnapshotPanel(grid, "RE1.tra", "RC7310", "PANEL C");
  EXPECT_EQ(panel.run, "RE1.tra");
  EXPECT_EQ(panel.lot, "RC7310");
  EXPECT_EQ(panel.type, "PANEL C");
  ASSERT_EQ(panel.cells.size(), 2u);
  EXPECT_EQ(panel.cells[0].cell, 1);
  EXPECT_EQ(panel.cells[0].donor, "C-1");
  EXPECT_EQ(panel.cells[0].typing[0], "+");
  EXPECT_EQ(panel.cells[0].typing[26], "");
  EXPECT_EQ(panel.cells[0].reactions,
            (std::vector<Reaction>{{"PnC", "2+"},
                                   {"column " + std::to_string(ResultColumn(3)), "1+"},
                                   {"column " + std::to_string(ResultColumn(4)), "0"}}));
  EXPECT_EQ(panel.cells[1].cell, 3);
  EXPECT_EQ(panel.cells[1].special, "Fy(a-b-)");
  EXPECT_EQ(panel.cells[1].reactions, (std::vector<Reaction>{{"Scr", "0"}, {"PnC", "?"}}));
}

TEST(ReportEvidence, MergesTheOccurrencesOfOneDonorCell) {
  // A donor id identifies a cell across lots: S-1 joins SCR/1 and PAN/5. Without one, lot and cell
  // number do, so PAN/2 of RE2.tra and RE3.tra are one cell.
  const std::vector<EvidencePanel> panels = {
      Panel({Cell(1, "K+ k0", "0", "S-1"), Cell(2, "K0 k+", "0"), Cell(3, "K0 k+", "0")}, "SCR",
            "RE1.tra"),
      // S-1 again in a later run, reacting now and typed otherwise; cell 2
      // without donor id is another cell than SCR/2.
      Panel({Cell(5, "K+ k+", "2+", "S-1"), Cell(2, "K0 k+", "0")}, "PAN", "RE2.tra"),
      Panel({Cell(2, "K0 k+", "?")}, "PAN", "RE3.tra"),
  };
  const MergedEvidence merged = MergeOccurrences(panels);
  std::vector<std::string> labels;
  for (const MergedCell& cell : merged.cells) labels.push_back(cell.label);
  // Seven occurrences give five merges at most by number, but four cells here; each keeps the
  // label and place of its first occurrence, so PAN/5 does not appear.
  EXPECT_EQ(labels, (std::vector<std::string>{"SCR/1", "SCR/2", "SCR/3", "PAN/2"}));
  const MergedCell& s1 = merged.cells[0];
  // Grades are collected per column in run order. The later "2+" makes the whole cell reactive
  // although the first run read "0".
  EXPECT_EQ(s1.grades.at("PnC"), (std::vector<std::string>{"0", "2+"}));
  EXPECT_EQ(s1.status, CellStatus::kReactive);
  EXPECT_EQ(s1.typing, Typed("K+ k0"));  // the first occurrence's
  EXPECT_EQ(merged.cells[3].status, CellStatus::kIndeterminate);
  ASSERT_EQ(merged.typing_differs.size(), 1u);
  EXPECT_EQ(merged.typing_differs[0].cell, "SCR/1");
  EXPECT_EQ(merged.typing_differs[0].other, "PAN/5");
  EXPECT_EQ(merged.typing_differs[0].run, "RE2.tra");
  // PAN/2 was "0" and "?": no run reacted, so the runs do not disagree.
  EXPECT_EQ(merged.runs_disagree, (std::vector<std::string>{"SCR/1"}));
}

}  // namespace
}  // namespace dorvesta::report
