// Writing a grid as a BIFF8 workbook with one worksheet.
//
// Every cell is written with its effective look, so that a reader sees the
// grid as it is drawn. Each distinct look becomes one cell format (XF) over
// one font; each distinct colour gets a palette entry of its own, so colours
// come back exact.
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "platform/base/abandon.h"
#include "platform/base/byte_reader.h"
#include "platform/text/codepage.h"
#include "platform/xls/compound_file.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_format.h"

namespace dorvesta {
namespace {

// The largest sizes Excel accepts: 409 points for fonts and rows, 255
// characters for columns.
constexpr int kMaxFontPixels = 545;
constexpr int kMaxRowPixels = 545;
constexpr int kMaxColumnPixels = 1790;
// The grids of the system are drawn in Tahoma; the standard font stays
// Arial 10, whose digit width is the unit of column widths.
constexpr std::string_view kCellFontName = "Tahoma";
constexpr std::string_view kStandardFontName = "Arial";
constexpr int kStandardFontTwips = 200;
constexpr std::uint16_t kAutomaticColor = 0x7FFF;
// Formats 0 to 14 are the built-in styles, 15 the default cell format; the
// grid's own formats follow.
constexpr int kStyleXfCount = 15;
constexpr int kFirstCellXf = 16;
constexpr int kRowsPerBlock = 32;
constexpr std::size_t kMergesPerRecord = 1026;

void WriteRecord(ByteWriter& out, std::uint16_t id, std::string_view body) {
  CHECK(body.size() <= biff::kMaxRecordData);
  out.WriteU16LE(id);
  out.WriteU16LE(static_cast<std::uint16_t>(body.size()));
  out.WriteBytes(body);
}

std::uint32_t Pack(Rgb color) { return color.r << 16 | color.g << 8 | color.b; }

// Colour indexes for the colours of a grid: the eight fixed colours where
// they match, else palette entries in the order the colours first appear.
// Past 56 palette colours a colour takes the nearest entry.
class Palette {
 public:
  explicit Palette(const StringGrid& grid) {
    std::copy(biff::kDefaultPalette.begin(), biff::kDefaultPalette.end(), entries_.begin());
    for (int row = 0; row < grid.RowCount(); ++row) {
      for (int col = 0; col < grid.ColCount(); ++col) {
        Add(grid.EffectiveBackground(col, row));
        Add(grid.EffectiveFontColor(col, row));
      }
    }
  }

  std::uint16_t Index(Rgb color) const {
    const auto it = indexes_.find(Pack(color));
    if (it != indexes_.end()) return it->second;
    return Nearest(color);
  }
  const std::array<Rgb, biff::kPaletteSize>& entries() const { return entries_; }

 private:
  void Add(Rgb color) {
    if (indexes_.count(Pack(color))) return;
    for (std::size_t i = 0; i < biff::kFixedColors.size(); ++i) {
      if (biff::kFixedColors[i] == color) {
        indexes_[Pack(color)] = static_cast<std::uint16_t>(i);
        return;
      }
    }
    if (used_ == biff::kPaletteSize) return;
    entries_[used_] = color;
    indexes_[Pack(color)] = static_cast<std::uint16_t>(biff::kFirstPaletteIndex + used_++);
  }

  std::uint16_t Nearest(Rgb color) const {
    auto distance = [&](Rgb other) {
      const int dr = color.r - other.r, dg = color.g - other.g, db = color.b - other.b;
      return dr * dr + dg * dg + db * db;
    };
    std::uint16_t best = 0;
    for (std::uint16_t i = 1; i < biff::kFirstPaletteIndex + biff::kPaletteSize; ++i) {
      const Rgb candidate = i < biff::kFirstPaletteIndex ? biff::kFixedColors[i]
                                                         : entries_[i - biff::kFirstPaletteIndex];
      const Rgb current = best < biff::kFirstPaletteIndex
                              ? biff::kFixedColors[best]
                              : entries_[best - biff::kFirstPaletteIndex];
      if (distance(candidate) < distance(current)) best = i;
    }
    return best;
  }

  std::array<Rgb, biff::kPaletteSize> entries_;
  std::map<std::uint32_t, std::uint16_t> indexes_;
  int used_ = 0;
};

struct FontKey {
  int twips;
  std::uint16_t color;
  bool bold, italic, underline;
  auto Tie() const { return std::tie(twips, color, bold, italic, underline); }
  bool operator<(const FontKey& other) const { return Tie() < other.Tie(); }
};

struct XfKey {
  int font;  // index as cell formats count fonts (4 is skipped)
  int alignment;
  std::uint16_t fill;
  auto Tie() const { return std::tie(font, alignment, fill); }
  bool operator<(const XfKey& other) const { return Tie() < other.Tie(); }
};

// Adds `key` to a table of distinct values; returns its position.
template <typename Key>
int Intern(const Key& key, std::map<Key, int>& index, std::vector<Key>& values) {
  const auto [it, added] = index.emplace(key, static_cast<int>(values.size()));
  if (added) values.push_back(key);
  return it->second;
}

void WriteFont(ByteWriter& out, int twips, std::uint16_t color, bool bold, bool italic,
               bool underline, std::string_view name) {
  ByteWriter body;
  body.WriteU16LE(static_cast<std::uint16_t>(twips));
  body.WriteU16LE(italic ? 0x0002 : 0x0000);
  body.WriteU16LE(color);
  body.WriteU16LE(bold ? 700 : 400);
  body.WriteU16LE(0);  // neither super- nor subscript
  body.WriteU8(underline ? 1 : 0);
  body.WriteU8(0);  // family
  body.WriteU8(0);  // character set: ANSI
  body.WriteU8(0);
  body.WriteU8(static_cast<std::uint8_t>(name.size()));
  body.WriteU8(0);  // 8-bit characters
  body.WriteBytes(name);
  WriteRecord(out, biff::kFont, body.bytes());
}

// A cell format: font, horizontal alignment (vertically centred, as the
// grid draws), and a solid fill of colour `fill`, or none.
void WriteXf(ByteWriter& out, int font, bool style, int alignment,
             std::optional<std::uint16_t> fill) {
  ByteWriter body;
  body.WriteU16LE(static_cast<std::uint16_t>(font));
  body.WriteU16LE(0);                        // number format General
  body.WriteU16LE(style ? 0xFFF5 : 0x0001);  // locked; a style, or parent style 0
  body.WriteU8(static_cast<std::uint8_t>(alignment | (style ? 0x20 : 0x10)));
  body.WriteU8(0);                    // no rotation
  body.WriteU8(0);                    // no indent
  body.WriteU8(style ? 0x00 : 0xF8);  // attributes this format sets
  body.WriteU32LE(0);                 // no borders
  body.WriteU32LE(fill ? std::uint32_t{biff::kSolidFill} << 26 : 0);
  body.WriteU16LE(static_cast<std::uint16_t>(fill.value_or(biff::kDefaultForeground) |
                                             biff::kDefaultBackground << 7));
  WriteRecord(out, biff::kXf, body.bytes());
}

void WriteBof(ByteWriter& out, std::uint16_t type) {
  ByteWriter body;
  body.WriteU16LE(biff::kBiff8);
  body.WriteU16LE(type);
  body.WriteU16LE(0x0DBB);  // build
  body.WriteU16LE(0x07CC);  // year
  body.WriteU32LE(0);       // file history
  body.WriteU32LE(0x0006);  // lowest version that can read the file: BIFF8
  WriteRecord(out, biff::kBof, body.bytes());
}

// Strings that Windows-1252 readers and Latin-1 readers see alike are
// written with 8-bit characters, the others as UTF-16.
bool FitsEightBits(std::string_view utf16) {
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
    const int unit = static_cast<std::uint8_t>(utf16[i]) | static_cast<std::uint8_t>(utf16[i + 1])
                                                               << 8;
    if (unit > 0xFF || (unit >= 0x80 && unit < 0xA0)) return false;
  }
  return true;
}

// The shared strings, in SST and CONTINUE records, followed by the EXTSST
// index that tells where every eighth (or more) string starts.
void WriteSharedStrings(ByteWriter& out, const std::vector<std::string>& strings,
                        std::uint32_t references) {
  std::uint16_t id = biff::kSst;
  ByteWriter body;
  auto flush = [&] {
    WriteRecord(out, id, body.bytes());
    body = ByteWriter();
    id = biff::kContinue;
  };
  auto space = [&] { return biff::kMaxRecordData - body.size(); };
  const std::size_t per_bucket = std::max<std::size_t>(8, (strings.size() + 127) / 128);
  ByteWriter index;
  index.WriteU16LE(static_cast<std::uint16_t>(per_bucket));

  body.WriteU32LE(references);
  body.WriteU32LE(static_cast<std::uint32_t>(strings.size()));
  for (std::size_t i = 0; i < strings.size(); ++i) {
    const std::string utf16 = Utf8ToUtf16Le(strings[i]);
    const bool eight_bits = FitsEightBits(utf16);
    const std::size_t units = utf16.size() / 2, unit_size = eight_bits ? 1 : 2;
    // A string's length and options never split from its first character.
    if (space() < 3 + (units ? unit_size : 0)) flush();
    if (i % per_bucket == 0) {
      index.WriteU32LE(static_cast<std::uint32_t>(out.size() + 4 + body.size()));
      index.WriteU16LE(static_cast<std::uint16_t>(4 + body.size()));
      index.WriteU16LE(0);
    }
    body.WriteU16LE(static_cast<std::uint16_t>(units));
    body.WriteU8(eight_bits ? 0 : 1);
    for (std::size_t done = 0;;) {
      const std::size_t n = std::min(units - done, space() / unit_size);
      for (std::size_t k = done; k < done + n; ++k) {
        body.WriteU8(static_cast<std::uint8_t>(utf16[2 * k]));
        if (!eight_bits) body.WriteU8(static_cast<std::uint8_t>(utf16[2 * k + 1]));
      }
      done += n;
      if (done == units) break;
      flush();
      body.WriteU8(eight_bits ? 0 : 1);  // the rest of the string starts a new record
    }
  }
  flush();
  WriteRecord(out, biff::kExtSst, index.bytes());
}

class WorkbookWriter {
 public:
  explicit WorkbookWriter(const StringGrid& grid) : grid_(grid), palette_(grid) {}

  Result<std::string> Write() {
    DV_RETURN_IF_ERROR(CheckLimits());
    Collect();
    ByteWriter stream;
    const std::size_t sheet_offset_at = WriteGlobals(stream);
    stream.PatchU32LE(sheet_offset_at, static_cast<std::uint32_t>(stream.size()));
    WriteSheet(stream);
    return WriteCompoundFile("Workbook", stream.bytes());
  }

 private:
  Status CheckLimits() const {
    if (grid_.ColCount() > biff::kMaxCols || grid_.RowCount() > biff::kMaxRows) {
      return InvalidError("grid of " + std::to_string(grid_.ColCount()) + " columns and " +
                          std::to_string(grid_.RowCount()) + " rows exceeds a worksheet");
    }
    for (int row = 0; row < grid_.RowCount(); ++row) {
      for (int col = 0; col < grid_.ColCount(); ++col) {
        if (Utf16Units(grid_.Text(col, row)) > biff::kMaxChars) {
          return InvalidError("cell (" + std::to_string(col) + ", " + std::to_string(row) +
                              ") holds more than " + std::to_string(biff::kMaxChars) +
                              " characters");
        }
      }
    }
    return Status::Ok();
  }

  static std::size_t Utf16Units(std::string_view text) { return Utf8ToUtf16Le(text).size() / 2; }

  // The format and shared string of every cell.
  void Collect() {
    std::map<FontKey, int> font_index;
    std::map<XfKey, int> xf_index;
    std::map<std::string, int> string_index;
    cell_xf_.assign(grid_.RowCount(), std::vector<int>(grid_.ColCount()));
    cell_string_.assign(grid_.RowCount(), std::vector<int>(grid_.ColCount(), -1));
    for (int row = 0; row < grid_.RowCount(); ++row) {
      for (int col = 0; col < grid_.ColCount(); ++col) {
        const FontStyle style = grid_.EffectiveFontStyle(col, row);
        const int size = std::clamp(grid_.EffectiveFontSize(col, row), 1, kMaxFontPixels);
        const FontKey font{biff::TwipsFromPixels(size),
                           palette_.Index(grid_.EffectiveFontColor(col, row)), style.bold,
                           style.italic, style.underline};
        const int font_position = Intern(font, font_index, fonts_);
        const XfKey xf{font_position + 5, AlignmentCode(grid_.EffectiveAlignment(col, row)),
                       palette_.Index(grid_.EffectiveBackground(col, row))};
        cell_xf_[row][col] = kFirstCellXf + Intern(xf, xf_index, xfs_);
        const std::string& text = grid_.Text(col, row);
        if (text.empty()) continue;
        cell_string_[row][col] = Intern(text, string_index, strings_);
        ++string_references_;
      }
    }
  }

  static int AlignmentCode(Align align) {
    switch (align) {
      case Align::kLeft:
        return biff::kAlignLeft;
      case Align::kCenter:
        return biff::kAlignCenter;
      case Align::kRight:
        return biff::kAlignRight;
    }
    return biff::kAlignGeneral;
  }

  // Returns the position of the sheet's offset in the BOUNDSHEET record,
  // to be filled in once the sheet's place is known.
  std::size_t WriteGlobals(ByteWriter& out) {
    WriteBof(out, biff::kGlobals);
    ByteWriter code_page;
    code_page.WriteU16LE(biff::kCodePageUtf16);
    WriteRecord(out, biff::kCodePage, code_page.bytes());
    ByteWriter window;
    for (std::uint16_t value : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258}) {
      window.WriteU16LE(value);
    }
    WriteRecord(out, biff::kWindow1, window.bytes());
    for (int i = 0; i < 4; ++i) {
      WriteFont(out, kStandardFontTwips, kAutomaticColor, false, false, false, kStandardFontName);
    }
    for (const FontKey& font : fonts_) {
      WriteFont(out, font.twips, font.color, font.bold, font.italic, font.underline, kCellFontName);
    }
    for (int i = 0; i < kStyleXfCount; ++i)
      WriteXf(out, 0, true, biff::kAlignGeneral, std::nullopt);
    WriteXf(out, 0, false, biff::kAlignGeneral, std::nullopt);
    for (const XfKey& xf : xfs_) WriteXf(out, xf.font, false, xf.alignment, xf.fill);
    ByteWriter style;
    style.WriteU16LE(0x8000);  // built-in style of format 0: Normal
    style.WriteU8(0);
    style.WriteU8(0xFF);
    WriteRecord(out, biff::kStyle, style.bytes());
    ByteWriter palette;
    palette.WriteU16LE(biff::kPaletteSize);
    for (Rgb color : palette_.entries()) {
      palette.WriteU8(color.r);
      palette.WriteU8(color.g);
      palette.WriteU8(color.b);
      palette.WriteU8(0);
    }
    WriteRecord(out, biff::kPalette, palette.bytes());
    ByteWriter sheet;
    sheet.WriteU32LE(0);  // offset, patched
    sheet.WriteU8(0);     // visible
    sheet.WriteU8(0);     // worksheet
    constexpr std::string_view kSheetName = "Sheet1";
    sheet.WriteU8(kSheetName.size());
    sheet.WriteU8(0);
    sheet.WriteBytes(kSheetName);
    const std::size_t offset_at = out.size() + 4;
    WriteRecord(out, biff::kBoundSheet, sheet.bytes());
    WriteSharedStrings(out, strings_, string_references_);
    WriteRecord(out, biff::kEof, "");
    return offset_at;
  }

  void WriteSheet(ByteWriter& out) const {
    WriteBof(out, biff::kWorksheet);
    for (int col = 0; col < grid_.ColCount(); ++col) {
      ByteWriter info;
      info.WriteU16LE(static_cast<std::uint16_t>(col));
      info.WriteU16LE(static_cast<std::uint16_t>(col));
      info.WriteU16LE(static_cast<std::uint16_t>(
          biff::ColumnUnitsFromPixels(std::clamp(grid_.ColWidth(col), 0, kMaxColumnPixels))));
      info.WriteU16LE(kStyleXfCount);  // the default cell format
      info.WriteU16LE(0);
      info.WriteU16LE(0);
      WriteRecord(out, biff::kColInfo, info.bytes());
    }
    ByteWriter dimensions;
    dimensions.WriteU32LE(0);
    dimensions.WriteU32LE(static_cast<std::uint32_t>(grid_.RowCount()));
    dimensions.WriteU16LE(0);
    dimensions.WriteU16LE(static_cast<std::uint16_t>(grid_.ColCount()));
    dimensions.WriteU16LE(0);
    WriteRecord(out, biff::kDimensions, dimensions.bytes());
    for (int block = 0; block < grid_.RowCount(); block += kRowsPerBlock) {
      const int end = std::min(block + kRowsPerBlock, grid_.RowCount());
      for (int row = block; row < end; ++row) WriteRow(out, row);
      for (int row = block; row < end; ++row) {
        for (int col = 0; col < grid_.ColCount(); ++col) WriteCell(out, col, row);
      }
    }
    ByteWriter window;
    window.WriteU16LE(0x06B6);  // grid lines, headings, zeros, selected sheet
    window.WriteU16LE(0);
    window.WriteU16LE(0);
    window.WriteU32LE(biff::kDefaultForeground);
    window.WriteU16LE(0);
    window.WriteU16LE(0);
    window.WriteU32LE(0);
    WriteRecord(out, biff::kWindow2, window.bytes());
    WriteMerges(out);
    WriteRecord(out, biff::kEof, "");
  }

  void WriteRow(ByteWriter& out, int row) const {
    ByteWriter body;
    body.WriteU16LE(static_cast<std::uint16_t>(row));
    body.WriteU16LE(0);
    body.WriteU16LE(static_cast<std::uint16_t>(grid_.ColCount()));
    body.WriteU16LE(static_cast<std::uint16_t>(
        biff::TwipsFromPixels(std::clamp(grid_.RowHeight(row), 0, kMaxRowPixels))));
    body.WriteU16LE(0);
    body.WriteU16LE(0);
    body.WriteU16LE(0x0140);  // height set by hand
    body.WriteU16LE(kStyleXfCount);
    WriteRecord(out, biff::kRow, body.bytes());
  }

  void WriteCell(ByteWriter& out, int col, int row) const {
    ByteWriter body;
    body.WriteU16LE(static_cast<std::uint16_t>(row));
    body.WriteU16LE(static_cast<std::uint16_t>(col));
    body.WriteU16LE(static_cast<std::uint16_t>(cell_xf_[row][col]));
    const int string = cell_string_[row][col];
    if (string < 0) {
      WriteRecord(out, biff::kBlank, body.bytes());
    } else {
      body.WriteU32LE(static_cast<std::uint32_t>(string));
      WriteRecord(out, biff::kLabelSst, body.bytes());
    }
  }

  void WriteMerges(ByteWriter& out) const {
    std::vector<std::array<int, 4>> ranges;  // first row, last row, first col, last col
    for (int row = 0; row < grid_.RowCount(); ++row) {
      for (int col = 0; col < grid_.ColCount(); ++col) {
        const int span = std::min(grid_.At(col, row).merge_span, grid_.ColCount() - col);
        if (span > 1) ranges.push_back({row, row, col, col + span - 1});
      }
    }
    for (std::size_t first = 0; first < ranges.size(); first += kMergesPerRecord) {
      const std::size_t count = std::min(kMergesPerRecord, ranges.size() - first);
      ByteWriter body;
      body.WriteU16LE(static_cast<std::uint16_t>(count));
      for (std::size_t i = first; i < first + count; ++i) {
        for (int value : ranges[i]) body.WriteU16LE(static_cast<std::uint16_t>(value));
      }
      WriteRecord(out, biff::kMergedCells, body.bytes());
    }
  }

  const StringGrid& grid_;
  Palette palette_;
  std::vector<FontKey> fonts_;
  std::vector<XfKey> xfs_;
  std::vector<std::string> strings_;
  std::uint32_t string_references_ = 0;
  std::vector<std::vector<int>> cell_xf_;      // [row][col]
  std::vector<std::vector<int>> cell_string_;  // [row][col], -1 for none
};

}  // namespace

Result<std::string> WriteWorkbook(const StringGrid& grid) { return WorkbookWriter(grid).Write(); }

Status ExportWorkbook(FileSystem& fs, std::string_view path, const StringGrid& grid) {
  auto bytes = WriteWorkbook(grid);
  if (!bytes.ok()) return bytes.status().Prefixed("workbook \"" + std::string(path) + "\"");
  return WriteFileAtomically(fs, path, *bytes);
}

}  // namespace dorvesta
