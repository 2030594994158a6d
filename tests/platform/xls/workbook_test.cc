#include "platform/xls/workbook.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/base/byte_reader.h"
#include "platform/xls/compound_file.h"
#include "platform/xls/workbook_format.h"

namespace dorvesta {
namespace {

// A grid that looks like a three-cell panel: fixed header row and column,
// red group headings with white bold text, salmon antigen cells, merges in
// row 0 and in the footer row, widths of the loader, 9-pixel font.
StringGrid PanelLikeGrid() {
  GridLook look;
  look.fixed_rows = 1;
  look.fixed_cols = 1;
  look.default_col_width = 23;
  look.default_row_height = 22;
  look.font_size = 9;
  look.alignment = Align::kCenter;
  look.fixed_font_style.bold = true;
  StringGrid grid(40, 6, look);
  grid.SetColWidth(0, 35);
  grid.SetColWidth(1, 42);
  grid.SetColWidth(2, 47);
  grid.SetColWidth(31, 100);
  grid.SetColWidth(32, 35);
  grid.SetRowHeight(5, 2);
  grid.SetText(3, 0, "Rh-hr");
  grid.Merge(3, 0, 8);
  for (int col : {3, 11, 17}) {
    grid.SetBackground(col, 0, kRed);
    grid.SetFontColor(col, 0, kWhite);
  }
  grid.SetText(1, 1, "Rh-hr");
  grid.SetText(2, 1, "Donor");
  for (int row = 2; row <= 4; ++row) {
    grid.SetText(0, row, std::to_string(row - 1));
    grid.SetBackground(17, row, kSalmon);
    grid.SetText(17, row, "+");
    grid.SetText(33, row, "4+");
    grid.SetFontStyle(33, row, FontStyle{false, true, true});
    grid.SetAlignment(33, row, Align::kRight);
  }
  grid.SetText(0, 5, "Mode of Reactivity");
  grid.Merge(0, 5, 3);
  // The literal is split because a hex escape takes in all hex digits that follow. Written in one
  // piece, the C of "C/Antiglobulin" would join \xB0 and no longer be a letter of the text.
  grid.SetText(3, 5,
               "37\xC2\xB0"
               "C/Antiglobulin");
  grid.Merge(3, 5, 8);
  grid.SetFontSize(3, 5, 12);
  grid.SetText(31, 0, "Special Ag Typing");
  grid.SetFontColor(31, 0, Rgb{0x12, 0x34, 0x56});
  return grid;
}

// Uses EXPECT because ASSERT needs a function that returns void. After a failed write the reader
// gets an empty string, and after a failed read the caller gets an empty grid, so the failure is
// reported and the test goes on to its own comparisons.
StringGrid ReadBack(const StringGrid& grid) {
  const Result<std::string> bytes = WriteWorkbook(grid);
  EXPECT_TRUE(bytes.ok()) << bytes.status().message();
  Result<StringGrid> read = ReadWorkbook(AsBytes(bytes.value_or("")));
  EXPECT_TRUE(read.ok()) << read.status().message();
  return read.ok() ? std::move(*read) : StringGrid();
}

// The sizes are asserted first, so the loops below index both grids within range. Colours, fonts
// and alignment are compared by their effective values: a cell may get its look from the grid's
// defaults in one grid and from its own settings in the other and still be equal.
void ExpectSameLook(const StringGrid& expected, const StringGrid& actual) {
  ASSERT_EQ(actual.ColCount(), expected.ColCount());
  ASSERT_EQ(actual.RowCount(), expected.RowCount());
  for (int col = 0; col < expected.ColCount(); ++col) {
    EXPECT_EQ(actual.ColWidth(col), expected.ColWidth(col)) << "column " << col;
  }
  for (int row = 0; row < expected.RowCount(); ++row) {
    EXPECT_EQ(actual.RowHeight(row), expected.RowHeight(row)) << "row " << row;
    for (int col = 0; col < expected.ColCount(); ++col) {
      SCOPED_TRACE("cell (" + std::to_string(col) + ", " + std::to_string(row) + ")");
      EXPECT_EQ(actual.Text(col, row), expected.Text(col, row));
      EXPECT_EQ(ToHex(actual.EffectiveBackground(col, row)),
                ToHex(expected.EffectiveBackground(col, row)));
      EXPECT_EQ(ToHex(actual.EffectiveFontColor(col, row)),
                ToHex(expected.EffectiveFontColor(col, row)));
      EXPECT_EQ(actual.EffectiveFontStyle(col, row), expected.EffectiveFontStyle(col, row));
      EXPECT_EQ(actual.EffectiveFontSize(col, row), expected.EffectiveFontSize(col, row));
      EXPECT_EQ(actual.EffectiveAlignment(col, row), expected.EffectiveAlignment(col, row));
      EXPECT_EQ(actual.At(col, row).merge_span, expected.At(col, row).merge_span);
    }
  }
}

TEST(Workbook, PanelGridSurvivesARoundTrip) {
  const StringGrid grid = PanelLikeGrid();
  ExpectSameLook(grid, ReadBack(grid));
}

TEST(Workbook, TextsSurviveARoundTrip) {
  // A BIFF8 record holds at most 8224 bytes of data, so neither long text fits into one record.
  // This one takes 9000 bytes at one byte a character, and the Greek one takes 10000 bytes as 5000
  // UTF-16 units.
  const std::string long_latin(9000, 'x');
  std::string long_greek;
  for (int i = 0; i < 5000; ++i) long_greek += "\xCE\xA9";  // Omega: UTF-16 across records
  // The short texts cover different widths of character: U+00E9 fits into 8 bits, the euro sign
  // U+20AC needs 16, and the drop U+1FA78 needs a surrogate pair. U+0085 has a code at which
  // Windows-1252 holds a different character, so a mix-up of the two encodings would show.
  const std::vector<std::string> texts = {
      "37\xC2\xB0"
      "C/Antiglobulin",
      "\xC3\xA9",
      "\xE2\x82\xAC 5",
      "\xC2\x85",
      "a \"quoted\" text",
      "line\r\nbreak",
      long_latin,
      long_greek,
      "\xF0\x9F\xA9\xB8 drop",
      " leading space",
  };
  // One column of 2010 rows: the ten texts above in rows 0 to 9, then the 2000 numbered ones from
  // row 10 on.
  StringGrid grid(1, static_cast<int>(texts.size()) + 2000);
  for (std::size_t i = 0; i < texts.size(); ++i) grid.SetText(0, static_cast<int>(i), texts[i]);
  // Enough distinct strings to carry the string table over several records.
  for (int i = 0; i < 2000; ++i) {
    grid.SetText(0, static_cast<int>(texts.size()) + i, "cell text number " + std::to_string(i));
  }
  const StringGrid read = ReadBack(grid);
  ASSERT_EQ(read.RowCount(), grid.RowCount());
  for (int row = 0; row < grid.RowCount(); ++row) {
    EXPECT_EQ(read.Text(0, row), grid.Text(0, row)) << "row " << row;
  }
}

TEST(Workbook, KeepsEveryColourExactUpToTheFormatsLimit) {
  // 8 fixed colours plus 56 palette entries hold 64 exact colours; further
  // colours take the nearest one instead of failing the export.
  StringGrid grid(80, 1);
  for (int col = 0; col < 80; ++col) {
    // The largest red value is 79 * 3 = 237, so the cast to a byte loses nothing and the 80
    // backgrounds all differ.
    grid.SetBackground(col, 0, Rgb{static_cast<std::uint8_t>(col * 3), 0x80, 0x80});
    grid.SetFontColor(col, 0, kBlack);
  }
  const StringGrid read = ReadBack(grid);
  ASSERT_EQ(read.ColCount(), 80);
  // Black is a fixed colour, so the backgrounds of columns 0 to 55 fill the
  // palette; the later, redder ones are nearer to that of column 55 than to any
  // fixed colour.
  for (int col = 0; col < 80; ++col) {
    // Column 55 has red 55 * 3 = 165 and takes the last palette entry. Column 79, with red 237, is
    // 72 away from it, while the fixed colours have channels of 0 or 255 and so differ from 0x80
    // by at least 127 in both green and blue.
    const Rgb expected = col < 56 ? grid.EffectiveBackground(col, 0) : Rgb{165, 0x80, 0x80};
    EXPECT_EQ(ToHex(read.EffectiveBackground(col, 0)), ToHex(expected)) << "column " << col;
  }
}

TEST(Workbook, RefusesGridsBeyondTheFormatsLimits) {
  // A BIFF8 sheet has 256 columns, so 257 is the first width that must be refused. The text below
  // is longer than the 32767 characters that a cell can hold.
  EXPECT_EQ(WriteWorkbook(StringGrid(257, 1)).status().code(), StatusCode::kInvalid);
  StringGrid long_text(1, 1);
  long_text.SetText(0, 0, std::string(40000, 'a'));
  EXPECT_EQ(WriteWorkbook(long_text).status().code(), StatusCode::kInvalid);
}

TEST(Workbook, CountsACellsCharactersInUtf16Units) {
  // A character past U+FFFF takes two units, any other character one, and so
  // does each byte of malformed UTF-8 (written as U+FFFD); texts of more
  // bytes than the limit may still fit.
  const auto repeat = [](std::string_view text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
  };
  const struct {
    const char* name;
    std::string text;
    bool fits;
  } kCases[] = {
      {"ASCII at the limit", std::string(32767, 'a'), true},
      {"ASCII past the limit", std::string(32768, 'a'), false},
      {"euro signs at the limit", repeat("\xE2\x82\xAC", 32767), true},
      {"euro signs past the limit", repeat("\xE2\x82\xAC", 32768), false},
      {"supplementary characters at the limit", repeat("\xF0\x9F\xA9\xB8", 16383) + "a", true},
      {"supplementary characters past the limit", repeat("\xF0\x9F\xA9\xB8", 16384), false},
      {"malformed bytes at the limit", repeat("\xFF", 32767), true},
      {"cut sequences past the limit", repeat("\xF0\x9F\xA9", 10923), false},
  };
  for (const auto& c : kCases) {
    StringGrid grid(1, 1);
    grid.SetText(0, 0, c.text);
    const Result<std::string> bytes = WriteWorkbook(grid);
    EXPECT_EQ(bytes.ok(), c.fits) << c.name;
    if (!c.fits) {
      EXPECT_EQ(bytes.status().code(), StatusCode::kInvalid) << c.name;
    }
  }
}

TEST(Workbook, EmptyGridGivesAnEmptySheet) {
  const StringGrid read = ReadBack(StringGrid());
  EXPECT_EQ(read.ColCount(), 0);
  EXPECT_EQ(read.RowCount(), 0);
}

// --- Records written by hand, as other programs write them.

void Record(ByteWriter& out, std::uint16_t id, const std::string& body) {
  // A record is its id, the length of its body and the body, with both numbers 16 bits wide in
  // little-endian order. The length leaves out these four header bytes. A body must stay below
  // 65536 bytes, or the cast would write a wrong length.
  out.WriteU16LE(id);
  out.WriteU16LE(static_cast<std::uint16_t>(body.size()));
  out.WriteBytes(body);
}

// U16, U32 and F64 return the little-endian bytes as a string, so that a record body can be put
// together with + in the order of its fields.
std::string U16(std::uint16_t v) {
  ByteWriter w;
  w.WriteU16LE(v);
  return w.bytes();
}
std::string U32(std::uint32_t v) {
  ByteWriter w;
  w.WriteU32LE(v);
  return w.bytes();
}
std::string F64(double v) {
  ByteWriter w;
  w.WriteF64LE(v);
  return w.bytes();
}
// Row, column and cell format index, the six bytes that begin a cell record. Index 0 refers to the
// first XF record of the globals, if the test supplies one.
std::string CellHead(int row, int col) { return U16(row) + U16(col) + U16(0); }

// The stream of a workbook of the given BIFF version whose only sheet holds
// `sheet_records` and whose globals end with `global_records`.
std::string BiffStream(std::uint16_t version, const std::string& sheet_records,
                       const std::string& global_records = "") {
  ByteWriter globals;
  Record(globals, biff::kBof, U16(version) + U16(biff::kGlobals) + std::string(4, '\0'));
  globals.WriteBytes(global_records);
  // Skips the four header bytes of the record written next, which gives the place of its first
  // field, the offset of the sheet. That offset is unknown until the globals are complete, so a
  // zero stands there until it is patched.
  const std::size_t sheet_offset_at = globals.size() + 4;
  // After the offset come two zero bytes, then the sheet name in BIFF8 form: length 1, a flag byte
  // 0 for 8-bit characters, and "S". The explicit size 5 keeps the zero bytes, at which a plain C
  // string would end.
  Record(globals, biff::kBoundSheet, U32(0) + std::string("\0\0\x01\0S", 5));
  Record(globals, biff::kEof, "");
  // Must run after the EOF of the globals and before the BOF of the sheet, because the size at
  // this moment is where the sheet starts. Without global records that is 12 + 13 + 4 = 29.
  globals.PatchU32LE(sheet_offset_at, static_cast<std::uint32_t>(globals.size()));
  Record(globals, biff::kBof, U16(version) + U16(biff::kWorksheet) + std::string(4, '\0'));
  globals.WriteBytes(sheet_records);
  Record(globals, biff::kEof, "");
  return globals.Release();
}

std::string Workbook(std::uint16_t version, const std::string& sheet_records,
                     const std::string& global_records = "") {
  // The stream name goes with the version: BIFF8 workbooks use "Workbook", older ones "Book".
  return WriteCompoundFile(version == biff::kBiff8 ? "Workbook" : "Book",
                           BiffStream(version, sheet_records, global_records))
      .value();
}

// Writes one directory entry of 128 bytes. The name is stored as UTF-16 in a field of 64 bytes,
// and its length counts the closing zero: "Root Entry" takes 20 bytes plus 44 of padding and is
// stored as 22. An empty name marks an unused entry with length 0. Both sibling links are
// 0xFFFFFFFF, meaning none.
void DirEntry(ByteWriter& out, const std::string& ascii_name, std::uint8_t type,
              std::uint32_t child, std::uint32_t start, std::uint32_t size) {
  for (char ch : ascii_name) out.WriteU16LE(static_cast<std::uint8_t>(ch));
  out.WriteZeros(64 - 2 * ascii_name.size());
  out.WriteU16LE(static_cast<std::uint16_t>(ascii_name.empty() ? 0 : 2 * ascii_name.size() + 2));
  out.WriteU8(type);
  out.WriteU8(1);
  out.WriteU32LE(0xFFFFFFFF);
  out.WriteU32LE(0xFFFFFFFF);
  out.WriteU32LE(child);
  out.WriteZeros(36);
  out.WriteU32LE(start);
  out.WriteU64LE(size);
}

// A compound file that keeps the small stream `name` in its mini stream, as
// Excel does for a workbook under 4096 bytes. Sectors: 0 FAT, 1 directory,
// 2 mini FAT, 3 and on the mini stream.
std::string MiniStreamFile(const std::string& name, std::string content) {
  // Taken before the content is padded, because the directory must give the true length of the
  // stream.
  const auto size = static_cast<std::uint32_t>(content.size());
  // Rounds up twice, first to mini sectors of 64 bytes and then to file sectors of 512. A stream
  // of 62 bytes takes one mini sector, and a stream of 600 takes ten, or 640 bytes, which fill two
  // file sectors.
  const std::uint32_t mini_sectors = static_cast<std::uint32_t>((content.size() + 63) / 64);
  content.resize(((mini_sectors * 64 + 511) / 512) * 512, '\0');
  const std::uint32_t container_sectors = static_cast<std::uint32_t>(content.size() / 512);
  ByteWriter out;
  out.WriteBytes(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  out.WriteZeros(16);
  // The 9 and the 6 are powers of two: sectors of 2^9 = 512 bytes and mini sectors of 2^6 = 64.
  for (std::uint16_t v : {0x3E, 3, 0xFFFE, 9, 6}) out.WriteU16LE(v);
  out.WriteZeros(10);
  // In order: one FAT sector, the directory at sector 1, a zero field, the size below which
  // streams go to the mini stream, the mini FAT at sector 2 with one sector, and no further list
  // of FAT sectors.
  for (std::uint32_t v : {1u, 1u, 0u, 4096u, 2u, 1u, 0xFFFFFFFEu, 0u}) out.WriteU32LE(v);
  out.WriteU32LE(0);  // the FAT is sector 0
  // The remaining 108 of 109 slots for FAT sectors are free. The list starts at byte 76 and takes
  // 436 bytes, so the header ends at byte 512, where sector 0 begins.
  for (int i = 1; i < 109; ++i) out.WriteU32LE(0xFFFFFFFF);
  std::vector<std::uint32_t> fat(128, 0xFFFFFFFF);
  // The FAT marks its own sector with a special value. The directory and the mini FAT fill one
  // sector each, so both chains end at once.
  fat[0] = 0xFFFFFFFD;
  fat[1] = fat[2] = 0xFFFFFFFE;
  // Links the sectors of the mini stream from 3 upwards, each to the next, and ends the chain at
  // the last one.
  for (std::uint32_t i = 0; i < container_sectors; ++i)
    fat[3 + i] = i + 1 < container_sectors ? 4 + i : 0xFFFFFFFE;
  for (std::uint32_t entry : fat) out.WriteU32LE(entry);
  // The root entry owns the mini stream: it starts at file sector 3 and is as long as the mini
  // sectors in use. The start in the entry after it is a number in the mini FAT, so its 0 means
  // the first 64 bytes of that stream.
  DirEntry(out, "Root Entry", 5, 1, 3, mini_sectors * 64);
  DirEntry(out, name, 2, 0xFFFFFFFF, 0, size);
  // Two unused entries bring the directory to 4 * 128 = 512 bytes, one whole sector. Without them
  // the mini FAT would not begin at sector 2.
  DirEntry(out, "", 0, 0xFFFFFFFF, 0, 0);
  DirEntry(out, "", 0, 0xFFFFFFFF, 0, 0);
  std::vector<std::uint32_t> mini_fat(128, 0xFFFFFFFF);
  for (std::uint32_t i = 0; i < mini_sectors; ++i)
    mini_fat[i] = i + 1 < mini_sectors ? i + 1 : 0xFFFFFFFE;
  for (std::uint32_t entry : mini_fat) out.WriteU32LE(entry);
  out.WriteBytes(content);
  return out.Release();
}

std::string SheetRecord(std::uint16_t id, const std::string& body) {
  ByteWriter out;
  Record(out, id, body);
  return out.bytes();
}

TEST(Workbook, ShowsCellValuesAsTheGeneralFormatDoes) {
  struct Case {
    std::string name;
    std::string record;
    std::string text;
  };
  // These bytes follow the 8-byte result of a formula. A result that ends in FF FF is not a
  // number, and its first byte tells the kind: 0 is a string that comes in the STRING record after
  // it, 1 a boolean and 2 an error, with the value in the third byte.
  const std::string kFormulaTail = U16(0) + U32(0) + U16(0);  // options, cache, empty formula
  // An RK value keeps two flags in its lowest bits: 2 marks an integer in the upper 30 bits, and 1
  // asks for a division by 100. So (1234 << 2) | 3 reads as 1234 / 100 = 12.34. With both flags
  // clear, the value is the upper half of a double whose lower half is zero, and 0x3FF80000 gives
  // 1.5.
  const Case cases[] = {
      {"whole number", SheetRecord(biff::kNumber, CellHead(0, 0) + F64(3)), "3"},
      {"fraction", SheetRecord(biff::kNumber, CellHead(0, 0) + F64(2.5)), "2.5"},
      {"ten digits", SheetRecord(biff::kNumber, CellHead(0, 0) + F64(1.0 / 3)), "0.3333333333"},
      {"large", SheetRecord(biff::kNumber, CellHead(0, 0) + F64(1e15)), "1E+15"},
      {"negative zero", SheetRecord(biff::kNumber, CellHead(0, 0) + F64(-0.0)), "0"},
      {"rk integer", SheetRecord(biff::kRk, CellHead(0, 0) + U32((-12 << 2) | 2)), "-12"},
      {"rk hundredths", SheetRecord(biff::kRk, CellHead(0, 0) + U32((1234 << 2) | 3)), "12.34"},
      {"rk float", SheetRecord(biff::kRk, CellHead(0, 0) + U32(0x3FF80000)), "1.5"},
      {"true", SheetRecord(biff::kBoolErr, CellHead(0, 0) + std::string("\x01\x00", 2)), "TRUE"},
      {"error", SheetRecord(biff::kBoolErr, CellHead(0, 0) + std::string("\x2A\x01", 2)), "#N/A"},
      {"formula number", SheetRecord(biff::kFormula, CellHead(0, 0) + F64(7) + kFormulaTail), "7"},
      {"formula string",
       SheetRecord(biff::kFormula,
                   CellHead(0, 0) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + kFormulaTail) +
           SheetRecord(biff::kString, U16(2) + std::string("\0ok", 3)),
       "ok"},
      {"formula boolean",
       SheetRecord(biff::kFormula,
                   CellHead(0, 0) + std::string("\x01\0\x01\0\0\0\xFF\xFF", 8) + kFormulaTail),
       "TRUE"},
      {"formula error",
       SheetRecord(biff::kFormula,
                   CellHead(0, 0) + std::string("\x02\0\x07\0\0\0\xFF\xFF", 8) + kFormulaTail),
       "#DIV/0!"},
      {"label utf-16",
       SheetRecord(biff::kLabel, CellHead(0, 0) + U16(1) + std::string("\x01\xA9\x03", 3)),
       "\xCE\xA9"},
      {"label 8-bit is Windows-1252",
       SheetRecord(biff::kLabel, CellHead(0, 0) + U16(2) + std::string("\0\x80\xE9", 3)),
       "\xE2\x82\xAC\xC3\xA9"},
  };
  for (const Case& c : cases) {
    const Result<StringGrid> grid = ReadWorkbook(AsBytes(Workbook(biff::kBiff8, c.record)));
    ASSERT_TRUE(grid.ok()) << c.name << ": " << grid.status().message();
    EXPECT_EQ(grid->Text(0, 0), c.text) << c.name;
  }
}

TEST(Workbook, ReadsMultipleValueRecordsAndBiff5Labels) {
  // A MULRK record names its row and first column, then holds a format index and an RK value for
  // each cell, and ends with the last column. Here 5 lands in column 2 and 6 in column 3 of row 1.
  const std::string mulrk = SheetRecord(biff::kMulRk, U16(1) + U16(2) + U16(0) + U32((5 << 2) | 2) +
                                                          U16(0) + U32((6 << 2) | 2) + U16(3));
  // The same layout without values: row 3, two format indexes for columns 0 and 1, then the last
  // column.
  const std::string mulblank =
      SheetRecord(biff::kMulBlank, U16(3) + U16(0) + U16(0) + U16(0) + U16(1));
  const Result<StringGrid> grid = ReadWorkbook(AsBytes(Workbook(biff::kBiff8, mulrk + mulblank)));
  ASSERT_TRUE(grid.ok()) << grid.status().message();
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(grid->RowCount(), 4);  // the blank cells of row 3 count as used
  EXPECT_EQ(grid->Text(2, 1), "5");
  EXPECT_EQ(grid->Text(3, 1), "6");

  // A BIFF5 label has no flag byte between the length and its 8-bit characters. The byte E9 is the
  // Windows-1252 code of the letter that reads back as the UTF-8 bytes C3 A9.
  const std::string label = SheetRecord(biff::kLabel, CellHead(0, 1) + U16(4) + "caf\xE9");
  const Result<StringGrid> biff5 = ReadWorkbook(AsBytes(Workbook(biff::kBiff5, label)));
  ASSERT_TRUE(biff5.ok()) << biff5.status().message();
  EXPECT_EQ(biff5->Text(1, 0), "caf\xC3\xA9");
}

TEST(Workbook, ReadsASmallWorkbookFromTheMiniStream) {
  const std::string stream = BiffStream(
      biff::kBiff8, SheetRecord(biff::kLabel, CellHead(1, 0) + U16(4) + std::string("\0mini", 5)));
  // The name is in capitals, so this also checks that the reader finds the stream whatever its
  // case.
  const std::string file = MiniStreamFile("WORKBOOK", stream);
  const Result<StringGrid> grid = ReadWorkbook(AsBytes(file));
  ASSERT_TRUE(grid.ok()) << grid.status().message();
  EXPECT_EQ(grid->Text(0, 1), "mini");
}

TEST(Workbook, MergeOverSeveralRowsMergesEachRow) {
  // A blank cell in row 3, column 4 makes the sheet 5 columns by 4 rows, so that the row below the
  // merge exists and can be checked.
  const std::string cells = SheetRecord(biff::kBlank, CellHead(3, 4));
  // One merge, given as first row 1, last row 2, first column 1 and last column 3. The span of a
  // grid cell counts columns within its row, so rows 1 and 2 get a span of 3 each, and rows 0 and
  // 3 keep 1.
  const std::string merge =
      SheetRecord(biff::kMergedCells, U16(1) + U16(1) + U16(2) + U16(1) + U16(3));
  const Result<StringGrid> grid = ReadWorkbook(AsBytes(Workbook(biff::kBiff8, cells + merge)));
  ASSERT_TRUE(grid.ok()) << grid.status().message();
  EXPECT_EQ(grid->At(1, 0).merge_span, 1);
  EXPECT_EQ(grid->At(1, 1).merge_span, 3);
  EXPECT_EQ(grid->At(1, 2).merge_span, 3);
  EXPECT_EQ(grid->At(1, 3).merge_span, 1);
}

TEST(Workbook, MeasuresRecordsAgainstTheMinimumOfTheirVersion) {
  // A cell format (XF) of 16 bytes is whole in BIFF5 and cut short in BIFF8;
  // so is a used range (DIMENSIONS) of 8 bytes. Here the format fills its
  // cell red, and the used range makes the sheet 3 columns by 5 rows.
  // Font, number format and protection, alignment and its neighbour, a
  // solid fill of colour 2 (red), borders.
  const std::string xf =
      SheetRecord(biff::kXf, U16(0) + U32(0) + std::string(2, '\0') + U32(1 << 16 | 2) + U32(0));
  // The limits are one past the last used row and column: rows 0 to 4 and columns 0 to 2. The one
  // blank cell would make a sheet of 1 by 1, so a size of 3 by 5 can come from this record alone.
  const std::string dimensions = SheetRecord(biff::kDimensions, U16(0) + U16(5) + U16(0) + U16(3));
  const std::string cell = SheetRecord(biff::kBlank, CellHead(0, 0));
  struct Case {
    std::string name;
    std::uint16_t version;
    std::string sheet, globals;
    std::string error;  // empty when the workbook reads
  };
  const Case cases[] = {
      {"BIFF5 cell format", biff::kBiff5, cell, xf, ""},
      {"BIFF5 used range", biff::kBiff5, dimensions + cell, "", ""},
      {"BIFF8 cell format", biff::kBiff8, cell, xf, "is shorter than 20 bytes"},
      {"BIFF8 used range", biff::kBiff8, dimensions + cell, "", "is shorter than 12 bytes"},
  };
  for (const Case& c : cases) {
    const Result<StringGrid> grid = ReadWorkbook(AsBytes(Workbook(c.version, c.sheet, c.globals)));
    if (!c.error.empty()) {
      ASSERT_FALSE(grid.ok()) << c.name;
      EXPECT_EQ(grid.status().code(), StatusCode::kCorrupt) << c.name;
      EXPECT_NE(grid.status().message().find(c.error), std::string::npos)
          << c.name << ": " << grid.status().message();
      continue;
    }
    ASSERT_TRUE(grid.ok()) << c.name << ": " << grid.status().message();
    if (!c.globals.empty()) {
      EXPECT_EQ(ToHex(grid->EffectiveBackground(0, 0)), ToHex(Rgb{255, 0, 0})) << c.name;
    } else {
      EXPECT_EQ(grid->ColCount(), 3) << c.name;
      EXPECT_EQ(grid->RowCount(), 5) << c.name;
    }
  }
}

// --- Damaged files.

std::uint32_t GetU32(const std::string& bytes, std::size_t offset) {
  ByteReader reader(AsBytes(bytes));
  EXPECT_TRUE(reader.Skip(offset).ok());
  return reader.ReadU32LE().value_or(0);
}
// Overwrites four bytes in place in little-endian order, so the file keeps its size and its other
// offsets stay valid. The offset must leave room for all four bytes.
void PutU32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}
// Offsets in a file written by WriteCompoundFile: 512-byte sectors.
std::size_t FatEntry(const std::string& file, std::uint32_t sector) {
  // Byte 76 of the header holds the number of the first FAT sector, and the header itself takes
  // the first 512 bytes. Entries are four bytes wide, so this holds for sectors 0 to 127, which
  // that one FAT sector covers.
  return 512 + std::size_t{GetU32(file, 76)} * 512 + 4 * sector;
}
std::size_t DirEntryField(const std::string& file, int entry, std::size_t field) {
  // Byte 48 holds the first sector of the directory. At 128 bytes an entry, entries 0 to 3 lie in
  // that sector.
  return 512 + std::size_t{GetU32(file, 48)} * 512 + 128 * entry + field;
}

TEST(Workbook, DamagedFilesGiveAnErrorSayingWhatIsWrong) {
  StringGrid grid(3, 3);
  grid.SetText(1, 1, "x");
  const std::string good = WriteWorkbook(grid).value();
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;  // a part of the error message
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", "", "signature"});
  // 300 bytes end inside the 512-byte header. The 2048 bytes of the next case keep the header and
  // sectors 0 to 2, so chains that go on to later sectors leave the file.
  cases.push_back({"truncated header", good.substr(0, 300), "truncated"});
  cases.push_back({"truncated body", good.substr(0, 2048), "past the end of the file"});
  std::string cycle = good;
  PutU32(cycle, FatEntry(cycle, 3), 1);
  cases.push_back({"FAT cycle", cycle, "loops back to sector 1"});
  std::string past_end = good;
  PutU32(past_end, FatEntry(past_end, 6), 100);
  // Entry 100 still lies in the FAT sector. Ending the chain there keeps the chain itself well
  // formed, so the missing sector is what the reader has to report.
  PutU32(past_end, FatEntry(past_end, 100), 0xFFFFFFFE);
  cases.push_back({"chain past the end", past_end, "sector 100 lies past the end"});
  std::string broken_chain = good;
  // 0xFFFFFFFF marks a free sector, which no chain may lead into.
  PutU32(broken_chain, FatEntry(broken_chain, 2), 0xFFFFFFFF);
  cases.push_back({"chain into a free sector", broken_chain, "outside the allocation table"});
  std::string nowhere = good;
  // Field 76 of the root entry is its child link, where the search for the stream begins.
  PutU32(nowhere, DirEntryField(nowhere, 0, 76), 999);
  cases.push_back({"directory pointing nowhere", nowhere, "points to entry 999"});
  std::string huge_stream = good;
  // Field 120 is the stream length. One GiB is far more than the sectors of its chain hold.
  PutU32(huge_stream, DirEntryField(huge_stream, 1, 120), 1 << 30);
  cases.push_back({"stream longer than its chain", huge_stream, "do not fit in its chain"});
  std::string no_workbook = good;
  no_workbook[DirEntryField(no_workbook, 1, 0)] = 'X';
  cases.push_back({"no workbook stream", no_workbook, "neither a \"Workbook\" nor a \"Book\""});
  ByteWriter long_record;
  Record(long_record, biff::kBof, U16(biff::kBiff8) + U16(biff::kGlobals));
  // The header of a record that promises 8000 bytes, with the stream ending right after it.
  long_record.WriteU16LE(biff::kFont);
  long_record.WriteU16LE(8000);
  cases.push_back({"record longer than its stream",
                   WriteCompoundFile("Workbook", long_record.bytes()).value(),
                   "claims 8000 bytes"});
  cases.push_back({"shared string that does not exist",
                   Workbook(biff::kBiff8, SheetRecord(biff::kLabelSst, CellHead(0, 0) + U32(5))),
                   "shared string 5 of 0"});
  // A NUMBER record needs 6 bytes of cell head and 8 of value. This one stops after the head.
  cases.push_back({"short cell record",
                   Workbook(biff::kBiff8, SheetRecord(biff::kNumber, CellHead(0, 0))),
                   "shorter than 14 bytes"});
  cases.push_back(
      {"encrypted", Workbook(biff::kBiff8, "", SheetRecord(biff::kFilePass, U16(1))), "password"});
  // What follows the fixed fields is counted by the record and checked.
  cases.push_back({"merges past the end of their record",
                   Workbook(biff::kBiff8, SheetRecord(biff::kMergedCells,
                                                      U16(2) + U16(0) + U16(1) + U16(0) + U16(1))),
                   "record 0x00E5 at offset"});
  cases.push_back({"palette past the end of its record",
                   Workbook(biff::kBiff8, "", SheetRecord(biff::kPalette, U16(3) + U32(0))),
                   "record 0x0092 at offset"});
  // The label announces five characters, but two follow the flag byte.
  cases.push_back({"label past the end of its record",
                   Workbook(biff::kBiff8, SheetRecord(biff::kLabel, CellHead(0, 0) + U16(5) +
                                                                        std::string("\0ab", 3))),
                   "string runs past the end of its record"});
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  cases.push_back({"random bytes", noise, "signature"});

  for (const Case& c : cases) {
    const Result<StringGrid> read = ReadWorkbook(AsBytes(c.bytes));
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.status().code(), StatusCode::kCorrupt) << c.name;
    EXPECT_NE(read.status().message().find(c.message), std::string::npos)
        << c.name << ": " << read.status().message();
  }
}

TEST(Workbook, RandomDamageNeverCrashesTheReader) {
  const std::string good = WriteWorkbook(PanelLikeGrid()).value();
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    for (int hit = 0; hit < 8; ++hit) {
      // The right side of an assignment is evaluated first, so the new byte is drawn before its
      // position. With the fixed seed, each run damages the same places.
      bytes[random() % bytes.size()] = static_cast<char>(random());
    }
    // Damage may hit bytes that do not matter, so a successful read is accepted here. A refusal
    // has to come with a message.
    const Result<StringGrid> read = ReadWorkbook(AsBytes(bytes));
    if (!read.ok()) {
      EXPECT_FALSE(read.status().message().empty());
    }
  }
}

TEST(Workbook, ImportAndExportNameTheFile) {
  MemoryFileSystem memory;
  FaultyFileSystem fs(memory);
  const StringGrid grid = PanelLikeGrid();
  ASSERT_TRUE(ExportWorkbook(fs, "Historical_grid/PANEL C_123.xls", grid).ok());
  const Result<StringGrid> read = ImportWorkbook(fs, "Historical_grid/PANEL C_123.xls");
  ASSERT_TRUE(read.ok()) << read.status().message();
  EXPECT_EQ(read->Text(3, 0), "Rh-hr");

  const Result<StringGrid> missing = ImportWorkbook(fs, "Code programme.xls");
  EXPECT_EQ(missing.status().code(), StatusCode::kNotFound);
  EXPECT_NE(missing.status().message().find("Code programme.xls"), std::string::npos);

  // Written straight to the file system underneath, and read through the wrapper like the other
  // files.
  ASSERT_TRUE(memory.WriteFile("bad.xls", "not a workbook").ok());
  const Result<StringGrid> bad = ImportWorkbook(fs, "bad.xls");
  EXPECT_NE(bad.status().message().find("bad.xls"), std::string::npos);

  // Set after the export and imports above, so they run without faults. It makes writes fail for
  // paths that contain the given text, and the failed export must leave no file behind.
  fs.FailWhen(FaultyFileSystem::Op::kWrite, "SURGISCREEN");
  EXPECT_FALSE(ExportWorkbook(fs, "Historical_grid/SURGISCREEN_123.xls", grid).ok());
  EXPECT_FALSE(memory.FileExists("Historical_grid/SURGISCREEN_123.xls"));
}

}  // namespace
}  // namespace dorvesta
