/*
 * Checks how a programme name and a lot lead, through the code table, to a document name and a
 * result column. Grids built in memory go straight to the lookup, where the number in a row comes
 * back with 32 added, so 2 gives 34. The last test first stores its grid as a workbook in a memory
 * file system, which covers loading and lookup together. Finding no match is a success with an
 * empty name and column 0.
 */
#include "reference/code_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/xls/workbook.h"

namespace dorvesta {
namespace {

// Cells that a short row leaves out are not set. The grid has ten columns, as many as kHeading, so
// a row must not be longer.
StringGrid Table(const std::vector<std::vector<std::string>>& rows) {
  StringGrid grid(10, static_cast<int>(rows.size()));
  for (int row = 0; row < grid.RowCount(); ++row) {
    for (int col = 0; col < static_cast<int>(rows[row].size()); ++col) {
      grid.SetText(col, row, rows[row][col]);
    }
  }
  return grid;
}

const std::vector<std::string> kHeading = {
    "Programme",   "Prefix",      "Column", "Screen IAT", "Panel C IAT",
    "Panel A IAT", "Panel B IAT", "Enzyme", "DAT",        "Autocontrol"};

TEST(CodeTable, LookupFindsPrefixAndColumn) {
  struct Case {
    std::string name;
    std::vector<std::vector<std::string>> rows;
    std::string program, lot;
    std::string document;
    int column;
  };
  // In the second case the later P row decides both results: Y + 123 and 5 + 32 = 37. Where prefix
  // and lot are both empty, the later P row empties the name, but column 35 from the earlier row
  // stays and "not a number" causes no error.
  const Case cases[] = {
      {"plain match",
       {kHeading, {"08 AbScr 3 cells", "8SS", "1"}, {"21 AbID Panel C", "RC", "2"}},
       "21 AbID Panel C",
       "123",
       "RC123",
       34},
      {"last match wins",
       {kHeading, {"P", "X", "3"}, {"Q", "Z", "1"}, {"R", "", ""}, {"S", "", ""}, {"P", "Y", "5"}},
       "P",
       "123",
       "Y123",
       37},
      {"letter case counts",
       {kHeading, {"21 AbID Panel C", "RC", "2"}},
       "21 abid panel c",
       "123",
       "",
       0},
      {"heading row is never a program", {kHeading}, "Programme", "123", "", 0},
      {"only a heading row", {kHeading}, "P", "123", "", 0},
      {"empty table", {}, "P", "1", "", 0},
      {"empty name keeps the column of an earlier match",
       {kHeading, {"P", "X", "3"}, {"P", "", "not a number"}},
       "P",
       "",
       "",
       35},
      {"prefix alone makes a name", {kHeading, {"P", "X", "+4"}}, "P", "", "X", 36},
      {"lot alone makes a name", {kHeading, {"P", "", "7"}}, "P", "55", "55", 39},
  };
  for (const Case& c : cases) {
    const Result<CodeLookup> found = LookupTestProgram(Table(c.rows), c.program, c.lot);
    ASSERT_TRUE(found.ok()) << c.name << ": " << found.status().message();
    EXPECT_EQ(found->XML_a_charger, c.document) << c.name;
    EXPECT_EQ(found->ResCol, c.column) << c.name;
  }
}

TEST(CodeTable, ColumnThatIsNotAWholeNumberIsAConversionError) {
  // 2147483640 fits a 32-bit int but no longer does with 32 added. A trailing space is refused,
  // although the sign in "+4" is accepted above.
  for (const std::string column : {"", "3.5", "three", "3 ", "99999999999", "2147483640"}) {
    const Result<CodeLookup> found =
        LookupTestProgram(Table({kHeading, {"P", "X", column}}), "P", "1");
    ASSERT_FALSE(found.ok()) << "column \"" << column << "\"";
    EXPECT_EQ(found.status().code(), StatusCode::kConversion);
    EXPECT_NE(found.status().message().find("\"P\""), std::string::npos)
        << found.status().message();
  }
  // A bad number on a row of another program does not matter.
  EXPECT_TRUE(LookupTestProgram(Table({kHeading, {"Q", "X", "x"}}), "P", "1").ok());
}

TEST(CodeTable, HeadingOfResultColumnN) {
  // Heading n stands in grid column n + 2: 1 reads column 3, and 7 reads column 9, the last.
  const StringGrid table = Table({kHeading});
  EXPECT_EQ(ResultColumnHeading(table, 1), "Screen IAT");
  EXPECT_EQ(ResultColumnHeading(table, 7), "Autocontrol");
  EXPECT_EQ(ResultColumnHeading(Table({}), 1), "");
}

TEST(CodeTable, LoadsTheFirstSheetOfTheWorkbook) {
  MemoryFileSystem fs;
  ASSERT_TRUE(
      ExportWorkbook(fs, "Code programme.xls", Table({kHeading, {"22 AbID Panel A", "RA", "3"}}))
          .ok());
  const Result<StringGrid> table = LoadCodeTable(fs, "Code programme.xls");
  ASSERT_TRUE(table.ok()) << table.status().message();
  const Result<CodeLookup> found = LookupTestProgram(*table, "22 AbID Panel A", "7711");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found->XML_a_charger, "RA7711");
  EXPECT_EQ(found->ResCol, 35);

  const Result<StringGrid> missing = LoadCodeTable(fs, "missing.xls");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.status().message().find("missing.xls"), std::string::npos);
}

}  // namespace
}  // namespace dorvesta
