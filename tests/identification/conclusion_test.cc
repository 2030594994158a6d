/*
 * Checks how candidate antibodies reach the conclusion grid. The sequence text gives names in
 * order, the comma-delimited candidate list decides which of them stay, and the antigen table
 * supplies each listed row. The table built here has cells that name their own antigen and column,
 * so a value copied from the wrong place shows up in the comparison.
 */
#include "identification/conclusion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identification/exclusion.h"

namespace dorvesta {
namespace {

using Names = std::vector<std::string>;

const Names kAntigens = {"D",   "C",   "E",   "c",   "e",   "f",   "Cw",  "V",   "K",   "k",
                         "Kpa", "Kpb", "Jsa", "Jsb", "Fya", "Fyb", "Jka", "Jkb", "Yga", "Lea",
                         "Leb", "S",   "s",   "M",   "N",   "P1",  "Lua", "Lub"};

// An antigen table: headings in row 0, one antigen a row from row 2, each
// data cell naming its antigen and column.
StringGrid AntigenTable() {
  // 30 rows hold two leading rows and the 28 antigens; row 1 stays empty.
  StringGrid table(17, 30);
  for (int col = 8; col <= 16; ++col) table.SetText(col, 0, "H" + std::to_string(col));
  for (int i = 0; i < static_cast<int>(kAntigens.size()); ++i) {
    const int row = i + 2;
    table.SetText(1, row, kAntigens[i]);
    for (int col = 8; col <= 16; ++col) table.SetText(col, row, kAntigens[i] + std::to_string(col));
  }
  // Column 13 ends up in grid column 6, as table columns 8 to 16 map to grid columns 1 to 9.
  table.SetText(13, 2, "85,2 %");  // D: percentages are copied as written
  return table;
}

// Starts below the heading row and skips blank rows, so it checks the order of the names but not
// gaps between them.
Names ListedNames(const StringGrid& grid) {
  Names names;
  for (int row = 1; row < grid.RowCount(); ++row) {
    if (!grid.Text(0, row).empty()) names.push_back(grid.Text(0, row));
  }
  return names;
}

TEST(CommentGrid, HasTheLayoutOfTheResultView) {
  const StringGrid grid = MakeCommentGrid();
  ASSERT_EQ(grid.ColCount(), 10);
  ASSERT_EQ(grid.RowCount(), 12);
  const int widths[] = {41, 53, 53, 53, 50, 76, 79, 79, 79, 511};
  for (int col = 0; col < 10; ++col) EXPECT_EQ(grid.ColWidth(col), widths[col]) << col;
  for (int row = 0; row < 12; ++row) EXPECT_EQ(grid.RowHeight(row), row == 3 ? 18 : 14) << row;
  EXPECT_TRUE(grid.IsFixed(0, 5));
  EXPECT_TRUE(grid.IsFixed(5, 0));
  EXPECT_FALSE(grid.IsFixed(1, 1));
  EXPECT_EQ(grid.EffectiveFontSize(3, 3), 8);
}

TEST(Conclusion, WritesTheHeadingRow) {
  StringGrid grid = MakeCommentGrid();
  WriteConclusionHeadings(AntigenTable(), grid);
  // Table headings H13 to H15 do not appear: grid columns 6 to 8 have fixed captions instead.
  const Names expected = {
      "Ab", "H8", "H9", "H10", "H11", "H12", "%compat. Caucas", "%compat. Black", "%compat. Asians",
      "H16"};
  for (int col = 0; col < 10; ++col) EXPECT_EQ(grid.Text(col, 0), expected[col]) << col;
}

TEST(Conclusion, ListsCandidatesInSequenceOrder) {
  const std::string full(kFullAntigenList);
  struct Case {
    const char* name;
    std::string sequence;
    std::string candidates;
    Names listed;
  };
  // Names match exactly, so "kpa" and " D" find nothing. Line breaks are dropped around the last
  // name only. An antigen must be in both lists: with "K,D,E," and ",C,D,E,", K is no candidate
  // and C is not in the sequence, which leaves D and E.
  const Case cases[] = {
      {"sequence order", "K,D,", full, {"K", "D"}},
      {"excluded antigens are left out", "K,D,E,", ",C,D,E,", {"D", "E"}},
      {"case differs", "kpa,Kpb,", full, {"Kpb"}},
      {"candidates absent from the sequence", "Fya,", full, {"Fya"}},
      {"a name given twice is listed twice", "E,K,E,", full, {"E", "K", "E"}},
      {"empty sequence", "", full, {}},
      {"empty candidate list", "K,D,", "", {}},
      {"blanks belong to the name", "K, D,", full, {"K"}},
      {"line break after the last comma", "K,D,\r\n", full, {"K", "D"}},
      {"last comma forgotten", "K,D", full, {"K", "D"}},
      {"last name on a line of its own", "K,\r\nD\r\n", full, {"K", "D"}},
  };
  const StringGrid table = AntigenTable();
  for (const Case& c : cases) {
    StringGrid grid = MakeCommentGrid();
    const int found = ListCandidates(table, c.sequence, c.candidates, grid);
    EXPECT_EQ(ListedNames(grid), c.listed) << c.name;
    EXPECT_EQ(found, static_cast<int>(c.listed.size())) << c.name;
  }
}

TEST(Conclusion, CopiesTheReferenceDataAsWritten) {
  StringGrid grid = MakeCommentGrid();
  // Jka stands in table row 18 but is named first in the sequence, so it takes grid row 1 and D
  // takes row 2.
  ListCandidates(AntigenTable(), "Jka,D,", std::string(kFullAntigenList), grid);
  const Names jka = {"Jka",   "Jka8",  "Jka9",  "Jka10", "Jka11",
                     "Jka12", "Jka13", "Jka14", "Jka15", "Jka16"};
  for (int col = 0; col < 10; ++col) EXPECT_EQ(grid.Text(col, 1), jka[col]) << col;
  EXPECT_EQ(grid.Text(6, 2), "85,2 %");
}

TEST(Conclusion, ShowsElevenCandidatesAtMost) {
  std::string sequence;
  for (const std::string& name : kAntigens) sequence += name + ",";
  StringGrid grid = MakeCommentGrid();
  // The return value counts the matches, not the rows written: 28 are found, yet 12 rows less the
  // heading show 11. It must not serve as a row index.
  EXPECT_EQ(ListCandidates(AntigenTable(), sequence, std::string(kFullAntigenList), grid), 28);
  EXPECT_EQ(grid.RowCount(), 12);
  EXPECT_EQ(ListedNames(grid), Names(kAntigens.begin(), kAntigens.begin() + 11));
}

TEST(SequenceFile, SplitsNamesAndHandlesTheTail) {
  struct Case {
    std::string text;
    Names names;
  };
  // Each comma ends a name, even an empty one, so ",K,," gives three. Text after the last comma is
  // a name only if something is left once blanks and line breaks are trimmed. A name that a comma
  // ends is not trimmed, hence "\r\nD".
  const Case cases[] = {
      {"", {}},
      {"K,D,", {"K", "D"}},
      {"K,D, \r\n\t", {"K", "D"}},
      {"K,D", {"K", "D"}},
      {"K,D,\r\nE\r\n", {"K", "D", "E"}},
      {",K,,", {"", "K", ""}},
      {"K,\r\nD,", {"K", "\r\nD"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SequenceNames(c.text), c.names) << c.text;
}

}  // namespace
}  // namespace dorvesta
