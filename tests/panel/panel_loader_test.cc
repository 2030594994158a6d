/*
 * Checks how a panel document becomes the on-screen grid, and how the document for a lot is found
 * in a folder. Most loader tests build text with the document writer, pass it through
 * LoadPanelGrid, and inspect the grid, the reagent fields and the height that come back. The
 * helpers spell out the expected layout in literal numbers, so a changed layout constant shows up
 * as a failure. Grid and load results are kept even when the status is an error, which lets tests
 * examine a half-built panel. File lookup is tested separately against an in-memory file system.
 */
#include "panel/panel_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "panel/panel_document.h"
#include "panel/panel_layout.h"
#include "platform/os/env.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

// The names sit in columns 3 to 9 of row 0. The loader is expected to show them as headings of
// grid columns 33 to 39, from "AHG" to "Ctl".
StringGrid CodeTable() {
  StringGrid codes(10, 2);
  const char* const kNames[] = {"AHG", "Enz", "Cold", "RT", "IgG", "C3d", "Ctl"};
  for (int n = 1; n <= 7; ++n) codes.SetText(2 + n, 0, kNames[n - 1]);
  return codes;
}

// Values follow a pattern of three that shifts with the index: cell 1 begins +, +, 0 and cell 2
// begins +, 0, +. A value placed one column or one row off therefore tends to show. Above 28
// antigens the names start again from the first, which lets a test make a record wider than the
// grid.
PanelCell TypedCell(int index, int antigens = 28) {
  PanelCell cell{"D" + std::to_string(index), index, index % 2 ? "R1R1" : "rr", {}};
  for (int i = 0; i < antigens; ++i) {
    cell.items.push_back(
        PanelItem::Antigen(std::string(panel::kAntigenNames[i % 28]), (i + index) % 3 ? "+" : "0"));
  }
  return cell;
}

// Cells are written in the order given, not sorted, so callers can test gaps and descending
// numbers. An empty list gives a document with only a header.
std::string Document(const std::vector<int>& indexes, std::string kit = "8RA1234",
                     std::optional<std::string> subtype = "0.8%",
                     std::string type = "OCD PANEL A") {
  PanelDocument document;
  document.header = {"2026-01-31", std::move(kit), std::move(subtype), std::move(type)};
  for (const int index : indexes) document.cells.push_back(TypedCell(index));
  return WritePanelDocument(document);
}

// Holds everything a load changes. The grid has to come from MakePanelGrid before LoadPanelGrid is
// called on it.
struct Loaded {
  StringGrid grid = MakePanelGrid();
  PanelLoad load;
  Status status;
};

Loaded Load(std::string_view text) {
  Loaded loaded;
  loaded.status = LoadPanelGrid(text, CodeTable(), loaded.grid, loaded.load);
  return loaded;
}

// Checks the whole layout of a loaded panel, with the values written out
// here rather than taken from the layout header. L is the donor row of the
// last record read; the footer is the last row.
// Antigen names head columns 3 to 30 only when a record brought them.
void ExpectLayout(const StringGrid& g, int last_row, bool antigen_names = true) {
  const Rgb kHeader = kButtonFace;
  struct Group {
    int col;
    const char* text;
    int span;
  };
  // Each group's first column plus its span is the next group's first column, for example 11 + 6 =
  // 17. Together they cover the antigen columns 3 to 30 without a hole, and "Test Results" takes
  // 33 to 39.
  const Group kGroups[] = {{3, "Rh-hr", 8}, {11, "KELL", 6}, {17, "DUFFY", 2},
                           {19, "KIDD", 2}, {21, "Sx", 1},   {22, "LEWIS", 2},
                           {24, "MNS", 4},  {28, "P", 1},    {29, "LUTHERAN", 2}};
  for (const Group& group : kGroups) {
    EXPECT_EQ(g.Text(group.col, 0), group.text);
    EXPECT_EQ(g.At(group.col, 0).merge_span, group.span) << group.text;
    EXPECT_EQ(g.EffectiveFontColor(group.col, 0), kWhite) << group.text;
    EXPECT_EQ(g.EffectiveAlignment(group.col, 0), Align::kCenter);
  }
  EXPECT_EQ(g.Text(31, 0), "Special Ag Typing");
  EXPECT_EQ(g.Text(33, 0), "Test Results");
  EXPECT_EQ(g.At(33, 0).merge_span, 7);
  const std::vector<std::string> row1 = {
      "Cell#", "Rh-hr", "Donor", "D",   "C",   "E",    "c",   "e",   "f",   "Cw",
      "V",     "K",     "k",     "Kpa", "Kpb", "Jsa",  "Jsb", "Fya", "Fyb", "Jka",
      "Jkb",   "Yga",   "Lea",   "Leb", "S",   "s",    "M",   "N",   "P1",  "Lua",
      "Lub",   "",      "Cell#", "AHG", "Enz", "Cold", "RT",  "IgG", "C3d", "Ctl"};
  // Without any record the antigen headings stay empty, while the fixed headings and the code
  // names are still there.
  for (int col = 0; col < 40; ++col) {
    const bool antigen = col >= 3 && col <= 30;
    EXPECT_EQ(g.Text(col, 1), antigen && !antigen_names ? "" : row1[col])
        << "heading of column " << col;
  }
  for (int col = 0; col < 40; ++col) {
    const int want = col == 0 || col == 32 ? 35
                     : col == 1            ? 42
                     : col == 2            ? 47
                     : col == 31           ? 100
                                           : 23;
    EXPECT_EQ(g.ColWidth(col), want) << "width of column " << col;
  }
  // Only the first column of each merged group is red. The columns it spans keep the header
  // colour, so column 3 is red and column 4 is not. Column 32 is red too, though it belongs to no
  // group.
  const std::vector<int> red_row0 = {3, 11, 17, 19, 21, 22, 24, 28, 29, 32};
  const std::vector<int> salmon = {17, 18, 21, 24, 25, 26, 27};
  const auto has = [](const std::vector<int>& list, int v) {
    return std::find(list.begin(), list.end(), v) != list.end();
  };
  for (int row = 0; row < g.RowCount(); ++row) {
    for (int col = 0; col < 40; ++col) {
      // The order of the branches matters. Row 0 is decided first, then column 0, which is red
      // down to last_row and has the header colour below it. Column 32 is red over the same rows
      // but white below. Salmon starts at row 2, so the headings in row 1 stay white in those
      // columns. Cells that match no branch are white.
      Rgb want = kWhite;
      if (row == 0)
        want = has(red_row0, col) ? kRed : kHeader;
      else if (col == 0)
        want = row <= last_row ? kRed : kHeader;
      else if (col == 32 && row <= last_row)
        want = kRed;
      else if (has(salmon, col) && row >= 2 && row <= last_row)
        want = kSalmon;
      EXPECT_EQ(g.EffectiveBackground(col, row), want) << "background of " << col << "," << row;
    }
  }
  for (int row = 1; row <= last_row; ++row) {
    // Rows left empty by a gap in the cell numbers are skipped, so nothing is demanded of their
    // font colour.
    if (row == 1 || !g.Text(0, row).empty()) {
      EXPECT_EQ(g.EffectiveFontColor(0, row), kWhite) << row;
      EXPECT_EQ(g.EffectiveFontColor(32, row), kWhite) << row;
    }
  }
  // The footer has its own division of the 40 columns, unlike the groups in row 0: its parts start
  // at 0, 3, 11, 22, 26, 29 and 31, and the last spans 9 to reach column 39.
  const int footer = g.RowCount() - 1;
  const Group kFooter[] = {{0, "Mode of Reactivity", 3},
                           {3, "37°C/Antiglobulin", 8},
                           {11, "Antiglobulin", 11},
                           {22, "Variable", 4},
                           {26, "Cold", 3},
                           {29, "Var.", 2},
                           {31, "", 9}};
  for (const Group& part : kFooter) {
    EXPECT_EQ(g.Text(part.col, footer), part.text);
    EXPECT_EQ(g.At(part.col, footer).merge_span, part.span) << part.text;
  }
}

// The cell numbers shown in columns 0 and 32, row by row from row 2 to the
// row before the footer ("" for an empty row).
std::vector<std::string> CellNumbers(const StringGrid& g) {
  // Entry n of the result belongs to row n + 2. A grid of three rows, two of headings and a
  // footer, gives an empty list.
  std::vector<std::string> numbers;
  for (int row = 2; row < g.RowCount() - 1; ++row) {
    EXPECT_EQ(g.Text(0, row), g.Text(32, row));
    numbers.push_back(g.Text(0, row));
  }
  return numbers;
}

TEST(PanelLoader, BuildsTheScreenOfTheExampleWorkspace) {
  // Uses the real file system and a file below DORVESTA_SOURCE_DIR, a macro the build has to
  // define. The bytes are decoded to text first, since LoadPanelGrid takes text.
  RealFileSystem fs;
  auto bytes =
      fs.ReadFile(std::string(DORVESTA_SOURCE_DIR) + "/examples/workspace/GridSource/8SS5512.xml");
  ASSERT_TRUE(bytes.ok());
  const Loaded loaded = Load(DecodeFileText(*bytes));
  ASSERT_TRUE(loaded.status.ok()) << loaded.status.message();
  const StringGrid& g = loaded.grid;
  // Two heading rows, three cells and the footer make 6 rows. Cell 3 is on row 4, so the height is
  // 22 * (4 - 1) + 70 = 136.
  EXPECT_EQ(g.RowCount(), 6);
  EXPECT_EQ(loaded.load.grid_height, 136);
  ExpectLayout(g, 4);
  EXPECT_EQ(CellNumbers(g), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(g.Text(1, 2), "R1R1");
  EXPECT_EQ(g.Text(2, 3), "S5512-2");
  EXPECT_EQ(g.Text(11, 3), "+");  // K of cell 2
  EXPECT_EQ(g.Text(31, 4), "@ & HLA+");
  ASSERT_TRUE(loaded.load.reagent);
  const PanelReagent& reagent = *loaded.load.reagent;
  EXPECT_EQ(reagent.Lot_Lb, "8SS5512");
  EXPECT_EQ(reagent.Expiry_Lb, "2025-10-31");
  // SubType carries a trailing space and SubType_Lb does not. Type_Lb is SubType followed by
  // Typec, which is why it begins with a space when the subtype is empty.
  EXPECT_EQ(reagent.SubType, " ");
  EXPECT_EQ(reagent.SubType_Lb, "");
  EXPECT_EQ(reagent.Typec, "SURGISCREEN");
  EXPECT_EQ(reagent.Type_Lb, " SURGISCREEN");
}

TEST(PanelLoader, BuildsAnElevenCellPanel) {
  const Loaded loaded = Load(Document({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  ASSERT_TRUE(loaded.status.ok()) << loaded.status.message();
  EXPECT_EQ(loaded.grid.RowCount(), 14);
  EXPECT_EQ(loaded.load.grid_height, 312);
  ExpectLayout(loaded.grid, 12);
  EXPECT_EQ(CellNumbers(loaded.grid),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
  // Cell 11 is on row 12, one below its number, and antigen a is in column 3 + a.
  for (int a = 0; a < 28; ++a) {
    EXPECT_EQ(loaded.grid.Text(3 + a, 12), TypedCell(11).items[a].value) << "antigen " << a;
  }
  ASSERT_TRUE(loaded.load.reagent);
  EXPECT_EQ(loaded.load.reagent->Type_Lb, "0.8% PANEL A");
  EXPECT_EQ(loaded.load.reagent->SubType, "0.8% ");
  EXPECT_EQ(loaded.load.reagent->SubType_Lb, "0.8%");
  // The first word of the document's type, "OCD", and the blank after it are dropped.
  EXPECT_EQ(loaded.load.reagent->Typec, "PANEL A");
}

std::vector<std::string> TwelveAndTwentyFour() {
  // Cell 12 belongs on row 13, which is entry 11, and cell 24 on row 25, which is entry 23. The
  // other entries stay empty strings.
  std::vector<std::string> numbers(24);  // rows 2 to 25
  numbers[11] = "12";
  numbers[23] = "24";
  return numbers;
}

TEST(PanelLoader, PlacesCellsByTheirNumbers) {
  struct Case {
    std::string name;
    std::vector<int> indexes;
    int rows;
    // The row of the last record read, which need not be the lowest row in use. With descending
    // numbers it is 2, although the cells reach down to row 12.
    int last_row;
    std::vector<std::string> numbers;
  };
  // Indexes 13 to 23 are shown less 11: 13 appears as "2" on row 3 and 23 as "12" on row 13,
  // leaving row 2 empty. Indexes 12 and 24 are not shifted. The grid is as long as its lowest cell
  // needs, plus the footer: 1, 2, 5 reaches row 6 and so has 8 rows.
  const Case cases[] = {
      {"second sheet 13 to 23",
       {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
       15,
       13,
       {"", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
      {"gap after 1, 2", {1, 2, 5}, 8, 6, {"1", "2", "", "", "5"}},
      {"descending",
       {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
       14,
       2,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
      {"index 12 and 24 are taken as they are", {12, 24}, 27, 25, TwelveAndTwentyFour()},
      {"no cell", {}, 3, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = Load(Document(c.indexes));
    ASSERT_TRUE(loaded.status.ok()) << loaded.status.message();
    EXPECT_EQ(loaded.grid.RowCount(), c.rows);
    // The height follows the last record, not the number of rows. The descending case has 14 rows
    // but a height of 22 * 1 + 70 = 92, and a document without cells gives 70.
    EXPECT_EQ(loaded.load.grid_height, 22 * (c.last_row - 1) + 70);
    EXPECT_EQ(CellNumbers(loaded.grid), c.numbers);
    ExpectLayout(loaded.grid, c.last_row, !c.indexes.empty());
  }
}

TEST(PanelLoader, PutsASpecialTypingAfterTheLastAntigenOfItsRecord) {
  PanelDocument document;
  document.header = {"E", "RC1", "", "OCD PANEL C"};
  // Twenty antigens fill columns 3 to 22, so the special typing is expected in column 23. Column
  // 31, where it lands after a full 28, must stay empty.
  PanelCell cell = TypedCell(1, 20);
  cell.items.push_back(PanelItem::Special("Bg(a+)"));
  document.cells.push_back(cell);
  PanelCell wide = TypedCell(2, 40);  // past the last column: dropped
  wide.items.push_back(PanelItem::Special("lost"));
  document.cells.push_back(wide);
  const Loaded loaded = Load(WritePanelDocument(document));
  ASSERT_TRUE(loaded.status.ok()) << loaded.status.message();
  EXPECT_EQ(loaded.grid.Text(23, 2), "Bg(a+)");
  for (int col = 24; col <= 31; ++col) EXPECT_EQ(loaded.grid.Text(col, 2), "") << col;
  // Antigen 36, counting from 0, lands in column 3 + 36 = 39, the last one. The three antigens
  // after it and the special typing find no column, and the load still succeeds without widening
  // the grid.
  EXPECT_EQ(loaded.grid.Text(39, 3), TypedCell(2, 40).items[36].value);
  // Name 36 % 28 = 8 is "K", and it replaces the code name "Ctl" that normally heads this column.
  EXPECT_EQ(loaded.grid.Text(39, 1), "K");  // the name of its 37th antigen heads it
  EXPECT_EQ(loaded.grid.ColCount(), 40);
}

TEST(PanelLoader, KeepsWhatWasPlacedWhenARecordFails) {
  std::string text = Document({1, 2, 3});
  // The 9 characters of index="3" are replaced, making the third record's index unreadable while
  // the two before it stay intact.
  text.replace(text.find("index=\"3\""), 9, "index=\"3x\"");
  const Loaded loaded = Load(text);
  EXPECT_EQ(loaded.status.code(), StatusCode::kConversion);
  EXPECT_THAT(loaded.status.message(), testing::HasSubstr("3x"));
  const StringGrid& g = loaded.grid;
  // Rows are added as cells are placed, so the two good cells remain. Colours, the footer and the
  // height come only after the last record has been read, and a failed load has none of them,
  // though the group headings of row 0 are already in place.
  EXPECT_EQ(g.RowCount(), 4);  // headings and cells 1, 2; no footer
  EXPECT_EQ(g.Text(2, 3), "D2");
  EXPECT_EQ(g.Text(0, 0), "");
  EXPECT_EQ(g.Text(3, 0), "Rh-hr");
  EXPECT_FALSE(g.At(0, 2).background.has_value());  // no colours
  EXPECT_FALSE(g.At(17, 2).background.has_value());
  EXPECT_FALSE(loaded.load.grid_height.has_value());
  ASSERT_TRUE(loaded.load.reagent);  // the header was read and shown
  EXPECT_EQ(loaded.load.reagent->Lot_Lb, "8RA1234");
}

TEST(PanelLoader, RefusesCellNumbersOutsideTheGridRows) {
  // A cell goes on the row one below its number, so 0 would hit the column headings on row 1 and
  // -1 the group headings on row 0. 1000 stands for a number that is too large. In each case cell
  // 1 has been placed before the refusal, hence the 3 rows.
  for (const int index : {0, -1, 1000}) {
    SCOPED_TRACE(index);
    const Loaded loaded = Load(Document({1, index}));
    EXPECT_EQ(loaded.status.code(), StatusCode::kCorrupt);
    EXPECT_EQ(loaded.grid.Text(0, 1), "Cell#");  // headings intact
    EXPECT_EQ(loaded.grid.RowCount(), 3);
  }
  // The header has no expiry, so it cannot be read and no reagent is filled in. Compare the failed
  // record above, where the reagent was already set.
  const Loaded headless = Load("<panel name=\"N\">");
  EXPECT_EQ(headless.status.code(), StatusCode::kCorrupt);
  EXPECT_FALSE(headless.load.reagent.has_value());
}

// Compares the values stored in each cell rather than the effective ones, so a leftover setting
// counts even if it would look the same on screen. The columns are counted on a, so b must have at
// least as many.
void ExpectSameCells(const StringGrid& a, const StringGrid& b) {
  // ASSERT_EQ leaves this helper when the row counts differ, which keeps the loop from reading
  // rows that b does not have. The calling test carries on.
  ASSERT_EQ(a.RowCount(), b.RowCount());
  for (int row = 0; row < a.RowCount(); ++row) {
    for (int col = 0; col < a.ColCount(); ++col) {
      const Cell& x = a.At(col, row);
      const Cell& y = b.At(col, row);
      EXPECT_TRUE(x.text == y.text && x.background == y.background &&
                  x.font_color == y.font_color && x.alignment == y.alignment &&
                  x.merge_span == y.merge_span)
          << "cell " << col << "," << row;
    }
  }
}

TEST(PanelLoader, ASecondLoadLeavesNothingOfTheFirst) {
  Loaded reused = Load(Document({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  // Text, a colour and a merge are put into the result columns, on rows 3 and 5. Both rows still
  // exist after the second load, which needs 6 rows, so anything not cleared would be seen in the
  // comparison.
  reused.grid.SetText(33, 5, "2+");
  reused.grid.SetBackground(33, 5, kSilver);
  reused.grid.Merge(34, 3, 4);
  std::string screen = Document({1, 2, 3}, "8SS1", "", "OCD SURGISCREEN");
  // Takes out the 11 characters of the empty attribute with its leading blank, because an empty
  // subtype and a missing one load differently: SubType would be " " instead of "".
  screen.erase(screen.find(" subtype=\"\""), 11);  // a document without subtype attribute
  ASSERT_TRUE(LoadPanelGrid(screen, CodeTable(), reused.grid, reused.load).ok());
  const Loaded fresh = Load(screen);
  ExpectSameCells(reused.grid, fresh.grid);
  EXPECT_EQ(reused.load.reagent->SubType, "");  // no subtype attribute
  EXPECT_EQ(reused.load.reagent->Type_Lb, "SURGISCREEN");
}

TEST(FindPanelDocument, TakesTheFirstNameBeginningWithTheLotLiterally) {
  MemoryFileSystem fs;
  for (const char* name :
       {"RC7310.xml", "rc7310b.XML", "8SS5512.xml", "8SS5512.txt", "8SS5513.xml"}) {
    ASSERT_TRUE(fs.WriteFile(std::string("GridSource/") + name, "x").ok());
  }
  // A folder with a matching name, which sorts before the files. The empty prefix must pass over
  // it and return 8SS5512.xml.
  ASSERT_TRUE(fs.CreateDirectory("GridSource/8SS0000.xml").ok());
  struct Case {
    std::string prefix;
    std::optional<std::string> path;
  };
  // Only names ending in ".xml" count, in either letter case, so 8SS5512.txt never comes back. The
  // path returned keeps the file's own spelling, not that of the prefix.
  const Case cases[] = {
      {"RC7310", "GridSource/RC7310.xml"},    // before rc7310b.XML in name order
      {"RC7310B", "GridSource/rc7310b.XML"},  // letter case ignored
      {"8SS551", "GridSource/8SS5512.xml"},
      {"", "GridSource/8SS5512.xml"},  // every document; folders skipped
      {"8S*", std::nullopt},           // not a pattern
      {"8SS551?", std::nullopt},
      {"RC7310.xml", std::nullopt},  // the prefix, then ".xml"
      {"XX", std::nullopt},
  };
  for (const Case& c : cases) {
    auto found = FindPanelDocument(fs, "GridSource", c.prefix);
    // Finding no match is a success with an empty optional, so the status is checked first and the
    // path compared afterwards.
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, c.path) << "prefix " << c.prefix;
  }
  // With a file whose name really contains "*", the prefix that found nothing above now matches,
  // which shows the character is compared as itself. Windows does not allow "*" in file names, but
  // the in-memory file system accepts it.
  ASSERT_TRUE(fs.WriteFile("GridSource/8S*1.xml", "x").ok());
  EXPECT_EQ(*FindPanelDocument(fs, "GridSource", "8S*"), "GridSource/8S*1.xml");
  // A panel folder that is not there is no "no document".
  EXPECT_EQ(FindPanelDocument(fs, "Missing", "RC").status().code(), StatusCode::kNotFound);
}

}  // namespace
}  // namespace dorvesta
