/*
 * Checks the two steps that bring parsed reactions into a panel grid: choosing the TempGrid rows
 * that have a panel document, then writing one row's grade at its cell and result column. A small
 * builder makes the TempGrid for both. The tests also pin down the message for programs without a
 * document and the refusal of positions outside the donor cells.
 */
#include "analysis/placement.h"

#include <gtest/gtest.h>

#include "analysis/result_parser.h"
#include "panel/panel_layout.h"
#include "platform/base/color.h"

namespace dorvesta {
namespace {

// TempGrid rows: program, document prefix, cell, grade, result column.
StringGrid Temp(const std::vector<std::vector<std::string>>& rows) {
  // Row 0 is left for the headings, so the first entry lands on row 1 and the row numbers expected
  // below are 1-based.
  StringGrid grid(kTempGridColumns, static_cast<int>(rows.size()) + 1);
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
    const auto& row = rows[r - 1];
    grid.SetText(kTempProgram, r, row[0]);
    grid.SetText(kTempDocument, r, row[1]);
    grid.SetText(kTempCell, r, row[2]);
    grid.SetText(kTempGrade, r, row[3]);
    grid.SetText(kTempResultColumn, r, row[4]);
  }
  return grid;
}

TEST(FindPlaceableRows, KeepsRowsWithADocumentAndNamesUnknownPrograms) {
  const StringGrid temp = Temp({{"08 AbScr", "8SS5512", "1", "0", "33"},
                                {"99 X", "", "1", "2+", "0"},
                                {"21 AbID", "RC7310", "2", "1+", "34"},
                                {"98 Y", "", "1", "0", "0"},
                                {"99 X", "", "2", "0", "0"},
                                {"", "", "", "", ""}});  // a row without a result line
  // Rows 1 and 3 have a document. The programs without one are named once and in sorted order,
  // although \"99 X\" comes first and twice; the row with no program at all is not reported.
  const PlaceableRows found = FindPlaceableRows(temp);
  EXPECT_EQ(found.rows, (std::vector<int>{1, 3}));
  EXPECT_EQ(
      found.unknown,
      "the test programs \"98 Y\", \"99 X\" are not in the code table \"Code programme.xls\"");
  EXPECT_EQ(FindPlaceableRows(Temp({{"99 X", "", "1", "0", "0"}})).unknown,
            "the test program \"99 X\" is not in the code table \"Code programme.xls\"");
}

TEST(PlaceReaction, WritesTheGradeOnTheCellsRowOnlyWhereItFits) {
  // A three-cell panel: donor rows 2 to 4, footer row 5.
  StringGrid grid(panel::kColumnCount, 6);
  for (int cell = 1; cell <= 3; ++cell) grid.SetText(0, cell + 1, std::to_string(cell));
  const StringGrid temp = Temp({{"p", "d", "2", "?", "33"},
                                {"p", "d", "3", "0", "39"},
                                {"p", "d", "4", "1+", "33"},    // the footer row
                                {"p", "d", "1", "1+", "40"},    // past the result columns
                                {"p", "d", "1", "1+", "32"}});  // the cell-number column
  // Cell 2 stands on row 3, one below its number, because two heading rows come first.
  EXPECT_TRUE(PlaceReaction(temp, 1, grid));
  EXPECT_EQ(grid.Text(33, 3), "?");
  EXPECT_EQ(grid.EffectiveBackground(33, 3), kRed);
  EXPECT_TRUE(PlaceReaction(temp, 2, grid));
  EXPECT_EQ(grid.Text(39, 4), "0");
  EXPECT_EQ(grid.EffectiveBackground(39, 4), kWhite);
  // Cell 4 would fall on row 5, which carries no cell number; columns 40 and 32 lie on either side
  // of the accepted 33 and 39. A refused row must leave the grid as it was.
  for (const int r : {3, 4, 5}) EXPECT_FALSE(PlaceReaction(temp, r, grid)) << r;
  EXPECT_EQ(grid.Text(33, 5), "");
  EXPECT_EQ(grid.Text(32, 2), "");
}

}  // namespace
}  // namespace dorvesta
