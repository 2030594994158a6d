/*
 * Checks how a three-cell screen grid and an eleven-cell panel grid become one 14-cell view, and
 * how a grid is then brought to the height of the final view. Two builders supply the workbook
 * grids. The merge takes the screen cells already standing in the target grid, so the import has
 * to run before it.
 */
#include "analysis/consolidation.h"

#include <gtest/gtest.h>

namespace dorvesta {
namespace {

// A screen as its workbook gives it back: 40 columns, donor rows 2 to 4,
// footer in row 5; row 4's antigen cells salmon, its cell numbers red.
StringGrid ScreenWorkbook() {
  StringGrid grid(40, 6);
  for (int r = 2; r <= 4; ++r) {
    grid.SetText(0, r, std::to_string(r - 1));
    grid.SetText(32, r, std::to_string(r - 1));
    grid.SetText(3, r, "s" + std::to_string(r));
    grid.SetBackground(0, r, kRed);
    grid.SetFontColor(0, r, kWhite);
    grid.SetBackground(17, r, kSalmon);
  }
  grid.SetText(0, 5, "Mode of Reactivity");
  grid.Merge(0, 5, 3);
  return grid;
}

StringGrid PanelWorkbook() {
  StringGrid grid(41, 15);
  for (int r = 2; r <= 12; ++r) {
    grid.SetText(0, r, std::to_string(r - 1));
    grid.SetText(3, r, "p" + std::to_string(r - 1));
    // Column 40 lies outside the 40-column target grids, so the merge has to cope with a source
    // wider than its target.
    grid.SetText(40, r, "beyond");
  }
  return grid;
}

TEST(Consolidation, ImportReplacesEveryCellAndKeepsTheGridsSize) {
  StringGrid grid(40, 14);
  grid.SetText(5, 10, "old panel cell");
  grid.SetBackground(5, 10, kRed);
  grid.SetColWidth(1, 42);
  // The source has 6 rows and the target 14, so the cell on row 10 has no counterpart and must
  // lose both its text and its colour.
  ImportKeepingSize(grid, ScreenWorkbook());
  EXPECT_EQ(grid.RowCount(), 14);
  EXPECT_EQ(grid.ColWidth(1), 42);
  EXPECT_TRUE(grid.At(5, 10).IsPlain());
  EXPECT_EQ(grid.Text(3, 2), "s2");
}

TEST(Consolidation, BuildsScreenSeparatorPanelAndFooter) {
  StringGrid grid(40, 6);
  ImportKeepingSize(grid, ScreenWorkbook());
  BuildFourteenCellView(grid, PanelWorkbook());

  // 2 heading rows, 3 screen cells, 1 separator, 11 panel cells and 1 footer make 18.
  ASSERT_EQ(grid.RowCount(), 18);
  EXPECT_EQ(grid.Text(3, 2), "s2");  // screen cells stay in rows 2 to 4
  EXPECT_EQ(grid.Text(0, 4), "3");
  for (int c = 0; c < 40; ++c) EXPECT_EQ(grid.EffectiveBackground(c, 5), kBlack);
  EXPECT_EQ(grid.RowHeight(5), 2);
  for (int cell = 4; cell <= 14; ++cell) {
    const int row = cell + 2;  // after the separator
    EXPECT_EQ(grid.Text(0, row), std::to_string(cell));
    EXPECT_EQ(grid.Text(32, row), std::to_string(cell));
    // Panel cells are renumbered by 3: cell 4 is p1 on row 6, cell 14 is p11 on row 16.
    EXPECT_EQ(grid.Text(3, row), "p" + std::to_string(cell - 3));
    // formatted like the last screen cell
    EXPECT_EQ(grid.At(0, row).background, kRed);
    EXPECT_EQ(grid.At(0, row).font_color, kWhite);
    EXPECT_EQ(grid.At(17, row).background, kSalmon);
    EXPECT_EQ(grid.At(3, row).alignment, Align::kCenter);
  }
  EXPECT_EQ(grid.Text(0, 17), "Mode of Reactivity");
  EXPECT_EQ(grid.At(0, 17).merge_span, 3);
}

TEST(Consolidation, SeparatorOnAShortGridAppendsRows) {
  StringGrid grid(40, 2);
  InsertSeparatorRow(grid, 5);
  ASSERT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(grid.RowHeight(5), 2);
  EXPECT_EQ(grid.EffectiveBackground(0, 5), kBlack);
}

TEST(Consolidation, FinalViewHasASecondSeparatorOrFourteenRows) {
  StringGrid fourteen(40, 18);  // the 14-cell view, its separator at row 5
  fourteen.SetText(0, 6, "4");
  // The extra row goes in above cell 4, which moves from row 6 to row 7.
  FinishFinalView(fourteen, /*fourteen_donors=*/true);
  ASSERT_EQ(fourteen.RowCount(), 19);
  EXPECT_EQ(fourteen.RowHeight(5), 2);
  EXPECT_EQ(fourteen.Text(0, 7), "4");

  struct Case {
    int rows;          // a panel's grid: 2 heading rows, donor rows, footer
    std::string last;  // what its last row then holds
  };
  // Without fourteen donors the height is forced to 14 at the bottom end: 17 rows lose their last
  // three, while 6 and 3 rows gain blank ones.
  for (const Case& c : {Case{14, "12"}, Case{17, "12"}, Case{6, ""}, Case{3, ""}}) {
    StringGrid grid(40, c.rows);
    for (int row = 2; row < c.rows; ++row) grid.SetText(0, row, std::to_string(row - 1));
    FinishFinalView(grid, false);
    EXPECT_EQ(grid.RowCount(), 14) << c.rows;
    EXPECT_EQ(grid.Text(0, 13), c.last) << c.rows;
    EXPECT_EQ(grid.Text(0, 4), c.rows > 5 ? "3" : "") << c.rows;  // nothing moved
  }
}

TEST(Consolidation, WorkbooksOnlyForScreenAndPanelC) {
  EXPECT_TRUE(KeepsHistoricalWorkbook("SURGISCREEN"));
  EXPECT_TRUE(KeepsHistoricalWorkbook("PANEL C"));
  EXPECT_FALSE(KeepsHistoricalWorkbook("PANEL A"));
  EXPECT_FALSE(KeepsHistoricalWorkbook("panel c"));
  EXPECT_FALSE(KeepsHistoricalWorkbook(""));
}

}  // namespace
}  // namespace dorvesta
