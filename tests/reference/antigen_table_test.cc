/*
 * Checks how the encrypted antigen table is split, judged, decrypted and loaded. The first tests
 * give plain text to SplitRecord and IsAntigenRecord. The later ones build a whole plain table
 * with Record and PlainTable, encrypt it line by line with EncryptTable, and hand it to
 * DecryptAntigenTable or, through a file in memory, to LoadAntigenTable. Most failing cases change
 * one row or line of a good table and look for the row, line or antigen in the message. The last
 * test reads the example files from the source tree.
 */
#include "reference/antigen_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "panel/panel_layout.h"
#include "platform/crypto/ag_cipher.h"
#include "platform/os/env.h"

namespace dorvesta {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kPassword = "Kell-Cellano 42";

// The texts of one row, column by column, with "" for empty cells.
std::vector<std::string> RowTexts(const StringGrid& table, int row) {
  std::vector<std::string> texts;
  for (int col = 0; col < table.ColCount(); ++col) texts.push_back(table.Text(col, row));
  return texts;
}

std::vector<std::string> Row(const std::map<int, std::string>& cells) {
  // Starts with a full row of empty texts, so columns not named in the map are expected to be
  // empty. The keys must be below kAntigenTableCols, since the index is not checked.
  std::vector<std::string> texts(kAntigenTableCols);
  for (const auto& [col, text] : cells) texts[col] = text;
  return texts;
}

TEST(SplitRecord, PutsFieldKIntoColumnK) {
  struct Case {
    std::string record;
    std::map<int, std::string> cells;
  };
  std::string many_fields;
  std::map<int, std::string> stored_fields;
  // Builds 25 fields, f0 to f24, but expects just those that have a column: f16 lands in column
  // 16, and f17 and later are dropped.
  for (int i = 0; i < 25; ++i) {
    many_fields += "f" + std::to_string(i) + "|";
    if (i < kAntigenTableCols) stored_fields[i] = "f" + std::to_string(i);
  }
  const Case cases[] = {
      {"D|x|y|", {{0, "D"}, {1, "x"}, {2, "y"}}},
      {"|D|x|y|", {{1, "D"}, {2, "x"}, {3, "y"}}},
      {"a||b|", {{0, "a"}, {2, "b"}}},
      {"a|||b|", {{0, "a"}, {3, "b"}}},
      {"a|b", {{0, "a"}}},   // text after the last separator is not a field
      {"a|bc", {{0, "a"}}},  // nor a longer one
      {"Fya|d\xC3\xA9mo|\xC3\xA9", {{0, "Fya"}, {1, "d\xC3\xA9mo"}}},  // one character left
      {"", {}},
      {"|", {}},
      {"||||", {}},
      {"no separator at all", {}},
      {"x", {}},
      {many_fields, stored_fields},  // fields beyond column 16 are not stored
  };
  for (const Case& c : cases) {
    // A new table for each case keeps texts of earlier records out of the comparison. Row 3 is
    // checked as well, to show that a record stays within its own row.
    StringGrid table(kAntigenTableCols, kAntigenTableRows);
    SplitRecord(c.record, 4, table);
    EXPECT_EQ(RowTexts(table, 4), Row(c.cells)) << "record: " << c.record;
    EXPECT_EQ(RowTexts(table, 3), Row({})) << "record: " << c.record;
  }
}

TEST(SplitRecord, EmptiesTheCellOfAMissingField) {
  // Shows what happens to a row that already holds text. An empty field leaves its cell as it was,
  // the cell after the last field is emptied, and the cells further right keep their old text. A
  // caller that needs a clean row must start from an empty one.
  StringGrid table(kAntigenTableCols, kAntigenTableRows);
  table.SetText(0, 0, "old");
  table.SetText(1, 0, "old");
  table.SetText(2, 0, "old");
  SplitRecord("|", 0, table);  // an empty field 0 is skipped, field 1 never comes
  EXPECT_EQ(table.Text(0, 0), "old");
  EXPECT_EQ(table.Text(1, 0), "");
  EXPECT_EQ(table.Text(2, 0), "old");
}

TEST(IsAntigenRecord, NeedsTextThatEndsAtItsLastSeparator) {
  // One character may follow the last separator, and it is counted as a character, not in bytes:
  // the two-byte letter passes and "xy" does not. Control characters, the replacement character,
  // ideographs and broken UTF-8 point to a failed decryption, so they are refused even where the
  // separators are right.
  const std::pair<std::string, bool> cases[] = {
      {"|D|anti-D|", true},
      {"D|", true},
      {"d\xC3\xA9mo|", true},
      {"D|x", true},
      {"D|\xC3\xA9", true},  // one character after the last "|"
      {"D|xy", false},
      {"D|x|anti-", false},  // a record cut short
      {"", false},
      {"D anti-D", false},
      {"D|\t|", false},
      {"D|\x7F|", false},
      {"D|\xC2\x85|", false},                                // C1 control NEL
      {"D|\xEF\xBF\xBD|", false},                            // replacement character
      {"\xCE\xB1-D|\xE2\x89\xA5 1:16|\xE2\x82\xAC|", true},  // alpha, greater-or-equal, euro
      {"D|\xE7\x91\x86\xEA\xAF\x90|", false},                // ideographs from a wrong key
      {"D|\xC3|", false},                                    // broken UTF-8
  };
  for (const auto& [text, is_record] : cases) {
    EXPECT_EQ(IsAntigenRecord(text), is_record) << text;
  }
}

std::string Encrypt(std::string_view plain, CipherVariant variant, std::uint8_t nonce_byte,
                    std::string_view password = kPassword) {
  // An empty text becomes an empty line and is not encrypted, which is how a table gets a line
  // without a record. A test that wants the encryption of an empty text has to call EncryptLine
  // itself.
  if (plain.empty()) return "";
  CipherNonce nonce;
  // The nonce is one byte repeated, so the same call gives the same line in each run.
  nonce.fill(nonce_byte);
  return EncryptLine(plain, password, variant, nonce);
}

// A plain record of 17 fields, each followed by "|".
std::string Record(const std::map<int, std::string>& cells) {
  std::string record;
  // Empty fields get their separator too, so a record has 17 of them and a field's place in it
  // equals its column.
  for (const std::string& field : Row(cells)) record += field + "|";
  return record;
}

// A whole table: two heading rows, then one row per antigen of the panel
// grid, in its order.
std::vector<std::string> PlainTable() {
  std::vector<std::string> table = {
      Record({{1, "Ag"}, {8, "Clinical significance"}, {13, "%Caucasian"}, {16, "Remark"}}),
      Record({{1, "Antigen"}, {8, "significance"}}),
  };
  // The two heading rows come first, so the antigen at index i stands in row i + 2. With 28 names
  // the table ends at row 29.
  for (const std::string_view name : panel::kAntigenNames) {
    table.push_back(Record({{1, std::string(name)}, {8, "Yes"}, {13, "50"}}));
  }
  // These rows replace ones already in the table and must keep the name that belongs there: D at
  // index 0 is row 2, K at index 8 is row 10, and Fya at index 14 is row 16. A different name
  // would make the table itself invalid.
  table[2] = Record({{1, "D"}, {8, "Yes"}, {13, "15"}, {14, "8"}, {15, "0.3"}, {16, "Immune"}});
  table[10] = Record({{1, "K"}, {8, "Yes"}, {13, "91"}, {14, "98"}, {15, "100"}, {16, "Kell"}});
  table[16] = Record({{1, "Fya"},
                      {8, "Yes"},
                      {13, "34"},
                      {14, "90"},
                      {15, "0.6"},
                      {16, "Destroyed by enzymes; d\xC3\xA9truit"}});
  return table;
}
const std::vector<std::string> kPlainTable = PlainTable();

TextList EncryptTable(const std::vector<std::string>& plain, CipherVariant variant) {
  TextList lines;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // Gives each line a nonce of its own, from 0x40 for the first heading to 0x5D for row 29.
    lines.Add(Encrypt(plain[i], variant, static_cast<std::uint8_t>(0x40 + i)));
  }
  return lines;
}

TEST(DecryptAntigenTable, ReadsTheFileOfEveryVariant) {
  // The variant is not passed to DecryptAntigenTable, which has to find it out from the lines.
  for (const CipherVariant variant : kCipherVariants) {
    const Result<StringGrid> table =
        DecryptAntigenTable(EncryptTable(kPlainTable, variant), kPassword);
    ASSERT_TRUE(table.ok()) << table.status().message();
    EXPECT_EQ(table->ColCount(), kAntigenTableCols);
    EXPECT_EQ(table->RowCount(), kAntigenTableRows);
    EXPECT_EQ(table->Text(8, kAntigenHeadingRow), "Clinical significance");
    EXPECT_EQ(RowTexts(*table, 1), Row({{1, "Antigen"}, {8, "significance"}}));
    EXPECT_EQ(table->Text(kAntigenNameCol, 2), "D");
    EXPECT_EQ(table->Text(kCompatibleAsianCol, 2), "0.3");
    EXPECT_EQ(table->Text(kAntigenNameCol, 16), "Fya");
    EXPECT_EQ(table->Text(kRemarkCol, 16), "Destroyed by enzymes; d\xC3\xA9truit");
    EXPECT_EQ(RowTexts(*table, 29), Row({{1, "Lub"}, {8, "Yes"}, {13, "50"}}));
  }
}

TEST(DecryptAntigenTable, RefusesEmptyLinesAndRowsThatDoNotNameEachAntigenOnce) {
  struct Case {
    std::string name;
    std::vector<std::string> plain;  // "" for an empty line
    std::vector<std::string> wanted;
    bool nonce_only = false;  // the empty plain texts are encrypted (a nonce, no text)
  };
  const auto with = [](int row, const std::string& record) {
    std::vector<std::string> plain = kPlainTable;
    plain[row] = record;
    return plain;
  };
  std::vector<std::string> row_missing = kPlainTable;
  // Leaves 29 records, so row 29 stays empty while Fyb and the antigens after it each stand one
  // row higher. Only Fya is then missing by name.
  row_missing.erase(row_missing.begin() + 16);  // Fya: Fyb and the rest move up a row
  std::vector<std::string> heading_missing = kPlainTable;
  // Without the first heading, D moves up to row 1, which counts as a heading. It is therefore
  // reported as missing, and row 29 is left without a name.
  heading_missing.erase(heading_missing.begin());
  std::vector<std::string> two_empty = with(3, "");
  two_empty[20] = "";
  std::vector<std::string> trailing_empty = kPlainTable;
  trailing_empty.push_back("");
  const Case cases[] = {
      {"empty line", with(16, ""), {"line 17 holds no record"}},
      {"empty heading line", with(1, ""), {"line 2 holds no record"}},
      {"record without text", with(16, ""), {"line 17 holds no record"}, true},
      {"empty line after the table", trailing_empty, {"line 31 holds no record"}},
      {"two empty lines", two_empty, {"lines 4, 21 hold no record"}},
      {"row missing", row_missing, {"missing Fya", "row 29 (line 30) names no antigen"}},
      {"heading row missing", heading_missing, {"missing D", "row 29 (line 30) names no antigen"}},
      {"doubled name",
       with(17, Record({{1, "Fya"}})),
       {"missing Fyb", "Fya stands in more than one row: row 16 (line 17) row 17 (line 18)"}},
      {"name in another case",
       with(4, Record({{1, "e"}})),
       {"missing E", "e stands in more than one row"}},
      {"unknown name",
       with(10, Record({{1, "Kell"}})),
       {"missing K", "row 10 (line 11) names \"Kell\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextList lines = EncryptTable(c.plain, CipherVariant::kWideText);
    if (c.nonce_only) {
      for (int i = 0; i < lines.Count(); ++i) {
        // Swaps an empty line for the encryption of an empty text. That line has characters in the
        // file but holds no text once decrypted, and the error must be the same as for an empty
        // line.
        if (lines.Line(i).empty()) {
          lines.Set(i, EncryptLine("", kPassword, CipherVariant::kWideText, CipherNonce{}));
        }
      }
    }
    const Status status = DecryptAntigenTable(lines, kPassword).status();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.code(), StatusCode::kCorrupt);
    for (const std::string& part : c.wanted) EXPECT_THAT(status.message(), HasSubstr(part));
    EXPECT_THAT(status.message(), Not(HasSubstr(kPassword)));
  }
}

TEST(DecryptAntigenTable, StoresNothingBeyondRow29OrColumn16) {
  std::vector<std::string> plain = kPlainTable;
  // Rows 0 to 29 get three fields for columns 17 to 19. Rows 30 to 32 are whole extra records.
  for (int row = 0; row < 33; ++row) {
    std::string extra;
    for (int col = 17; col < 20; ++col)
      extra += std::to_string(row) + "." + std::to_string(col) + "|";
    if (row < kAntigenTableRows) {
      plain[row] += extra;
    } else {
      // The leading separator leaves column 0 empty, so "30.17" falls into the name column. The
      // table must still load: a record after row 29 is ignored and its name is not checked, while
      // an empty line at that place is an error.
      plain.push_back("|" + extra);
    }
  }
  const Result<StringGrid> table =
      DecryptAntigenTable(EncryptTable(plain, CipherVariant::kWideText), kPassword);
  ASSERT_TRUE(table.ok()) << table.status().message();
  EXPECT_EQ(table->ColCount(), kAntigenTableCols);
  EXPECT_EQ(table->RowCount(), kAntigenTableRows);
  EXPECT_EQ(RowTexts(*table, 29), Row({{1, "Lub"}, {8, "Yes"}, {13, "50"}}));
}

class LoadAntigenTableTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves this helper but not the test that called it, which goes on and reports
  // its own failures.
  void Write(const std::string& text) { ASSERT_TRUE(fs_.WriteFile("work/ag.aes", text).ok()); }
  Status Load(std::string_view password = kPassword) {
    return LoadAntigenTable(fs_, "work/ag.aes", password).status();
  }
  MemoryFileSystem fs_;
};

TEST_F(LoadAntigenTableTest, ReadsCrLfLinesFromTheFile) {
  Write(EncryptTable(kPlainTable, CipherVariant::kWideText).ToText());
  const Result<StringGrid> table = LoadAntigenTable(fs_, "work/ag.aes", kPassword);
  ASSERT_TRUE(table.ok()) << table.status().message();
  EXPECT_EQ(table->Text(kAntigenNameCol, 10), "K");
  EXPECT_EQ(table->Text(kCompatibleCaucasianCol, 10), "91");
}

TEST_F(LoadAntigenTableTest, ErrorsNameTheFileAndLineButNeverThePassword) {
  const TextList good = EncryptTable(kPlainTable, CipherVariant::kWideText);
  std::string truncated = good.Line(3);
  // Shortens a good line, so its remaining characters are still valid and the loss of its end is
  // what must be noticed.
  truncated.resize(truncated.size() - 6);  // a copy cut short
  struct Case {
    const char* name;
    std::string file;
    std::string password;
    std::vector<std::string> wanted;
  };
  const Case cases[] = {
      {"foreign character",
       good.Line(0) + "\r\n\r\n" + good.Line(2).substr(0, 9) + "#" + good.Line(2).substr(10) +
           "\r\n",
       std::string(kPassword),
       {"line 3", "Base64"}},
      {"wrong password", good.ToText(), "Kell-Cellano 43", {"line 1", "AgPassword"}},
      {"empty file", "", std::string(kPassword), {"no record"}},
      {"only empty lines", "\r\n\r\n", std::string(kPassword), {"no record"}},
      {"truncated line",
       good.Line(0) + "\r\n\r\n" + good.Line(2) + "\r\n" + truncated + "\r\n",
       std::string(kPassword),
       {"line 4", "truncated"}},
  };
  for (const Case& c : cases) {
    Write(c.file);
    const Status status = Load(c.password);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.code(), StatusCode::kCorrupt) << c.name;
    EXPECT_THAT(status.message(), HasSubstr("work/ag.aes")) << c.name;
    for (const std::string& part : c.wanted) {
      EXPECT_THAT(status.message(), HasSubstr(part)) << c.name;
    }
    // Looks for the right password as well as the one that was tried, since they differ in the
    // wrong password case.
    EXPECT_THAT(status.message(), AllOf(Not(HasSubstr(kPassword)), Not(HasSubstr(c.password))))
        << c.name;
  }
}

TEST_F(LoadAntigenTableTest, MissingOrUnreadableFileNamesTheFile) {
  // Nothing has been written yet, so the file does not exist at this point.
  EXPECT_EQ(Load().code(), StatusCode::kNotFound);
  EXPECT_THAT(Load().message(), HasSubstr("work/ag.aes"));

  Write(EncryptTable(kPlainTable, CipherVariant::kWideText).ToText());
  FaultyFileSystem faulty(fs_);
  // The file is there but reading it fails, which must give kIoError and not kNotFound.
  faulty.FailWhen(FaultyFileSystem::Op::kRead, "ag.aes");
  const Status status = LoadAntigenTable(faulty, "work/ag.aes", kPassword).status();
  EXPECT_EQ(status.code(), StatusCode::kIoError);
  EXPECT_THAT(status.message(), HasSubstr("work/ag.aes"));
}

// The example table shipped with the program must be the encryption of its
// plain source, under the default password, and name every antigen that
// "sequence.txt" lists, in the order of the full antigen list.
TEST(ExampleAntigenTable, MatchesItsSourceAndTheListingOrder) {
  RealFileSystem fs;
  // The macro has to be a string literal, because it is joined with the literal after it when the
  // test is compiled.
  const std::string root = DORVESTA_SOURCE_DIR "/examples/";
  const Result<StringGrid> table =
      LoadAntigenTable(fs, root + "workspace/ag.aes", kDefaultAntigenTablePassword);
  ASSERT_TRUE(table.ok()) << table.status().message();
  const Result<std::string> source = fs.ReadFile(root + "sources/ag-table.txt");
  ASSERT_TRUE(source.ok()) << source.status().message();
  const TextList records = TextList::FromText(*source);
  // Asserted before the loop, because each record is stored in the row with its own number and the
  // table has no rows beyond these.
  ASSERT_EQ(records.Count(), kAntigenTableRows);
  StringGrid expected(kAntigenTableCols, kAntigenTableRows);
  for (int row = 0; row < records.Count(); ++row) SplitRecord(records.Line(row), row, expected);
  for (int row = 0; row < kAntigenTableRows; ++row) {
    EXPECT_EQ(RowTexts(*table, row), RowTexts(expected, row)) << "row " << row;
  }

  // A comma on both sides of each name allows a search for whole names: ",K," does not match
  // inside ",Kpa,".
  std::string names = ",";
  for (int row = kFirstAntigenRow; row <= kLastAntigenRow; ++row) {
    names += table->Text(kAntigenNameCol, row) + ",";
  }
  EXPECT_EQ(
      names,
      ",D,C,E,c,e,f,Cw,V,K,k,Kpa,Kpb,Jsa,Jsb,Fya,Fyb,Jka,Jkb,Yga,Lea,Leb,S,s,M,N,P1,Lua,Lub,");
  const Result<std::string> sequence = fs.ReadFile(root + "workspace/sequence.txt");
  ASSERT_TRUE(sequence.ok()) << sequence.status().message();
  // The loop below takes a name when it finds the comma after it, so a list without a final comma
  // would lose its last name.
  ASSERT_TRUE(sequence->starts_with("D,") && sequence->ends_with(","));
  int listed = 0;
  // Each pass takes the text between begin and the next comma. For "D,C," it takes D with begin 0,
  // then C with begin 2, and stops at begin 4 with listed at 2.
  for (std::size_t begin = 0, comma; (comma = sequence->find(',', begin)) != std::string::npos;
       begin = comma + 1, ++listed) {
    EXPECT_NE(names.find("," + sequence->substr(begin, comma - begin) + ","), std::string::npos)
        << sequence->substr(begin, comma - begin);
  }
  EXPECT_EQ(listed, kLastAntigenRow - kFirstAntigenRow + 1);
}

}  // namespace
}  // namespace dorvesta
