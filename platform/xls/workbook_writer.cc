// Writing a grid as a BIFF8 workbook with one worksheet.
//
// Every cell is written with its effective look, so that a reader sees the
// grid as it is drawn. Each distinct look becomes one cell format (XF) over
// one font; each distinct colour gets a palette entry of its own, so colours
// come back exact.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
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

// A record whose body is `fields`, 16 bits each, written straight into
// `out`: the records of cells and rows, of which a sheet has hundreds.
void WriteFixedRecord(ByteWriter& out, std::uint16_t id,
                      std::initializer_list<std::uint16_t> fields) {
  out.WriteU16LE(id);
  out.WriteU16LE(static_cast<std::uint16_t>(2 * fields.size()));
  for (const std::uint16_t field : fields) out.WriteU16LE(field);
}

std::uint32_t Pack(Rgb color) { return color.r << 16 | color.g << 8 | color.b; }

// Colour indexes for the colours of a grid: the eight fixed colours where
// they match, else palette entries in the order the colours first appear.
// Past 56 palette colours a colour takes the nearest entry; the palette is
// full and stays as it is by then, so that entry is final too.
class Palette {
 public:
  Palette() {
    std::copy(biff::kDefaultPalette.begin(), biff::kDefaultPalette.end(), entries_.begin());
  }

  // The index of `color`, which takes the next palette entry if it is new.
  // REQUIRES: called for the colours in the order they appear in the grid.
  std::uint16_t Index(Rgb color) {
    const auto [it, added] = indexes_.try_emplace(Pack(color), 0);
    if (added) it->second = NewIndex(color);
    return it->second;
  }
  const std::array<Rgb, biff::kPaletteSize>& entries() const { return entries_; }

 private:
  std::uint16_t NewIndex(Rgb color) {
    for (std::size_t i = 0; i < biff::kFixedColors.size(); ++i) {
      if (biff::kFixedColors[i] == color) return static_cast<std::uint16_t>(i);
    }
    if (used_ == biff::kPaletteSize) return Nearest(color);
    entries_[used_] = color;
    return static_cast<std::uint16_t>(biff::kFirstPaletteIndex + used_++);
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

// A look in two words, for comparing and hashing the looks of every cell.
struct LookKey {
  explicit LookKey(const CellLook& look)
      : colors(std::uint64_t{Pack(look.background)} << 24 | Pack(look.font_color)),
        rest(std::uint64_t{static_cast<std::uint32_t>(look.font_size)} << 8 |
             static_cast<unsigned>(look.alignment) << 3 | look.font_style.bold << 2 |
             look.font_style.italic << 1 | look.font_style.underline) {}
  friend bool operator==(const LookKey&, const LookKey&) = default;

  std::uint64_t colors, rest;
};

struct LookKeyHash {
  std::size_t operator()(const LookKey& key) const {
    return std::hash<std::uint64_t>()((key.colors ^ key.rest << 48 ^ key.rest >> 16) *
                                      0x9E3779B97F4A7C15u);
  }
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

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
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
void WriteSharedStrings(ByteWriter& out, const std::vector<std::string_view>& strings,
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
  std::string utf16, narrow;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    // The characters as the record holds them. An ASCII text, as most
    // cells hold, is its own 8-bit form.
    std::string_view chars = strings[i];
    bool eight_bits = true;
    if (!IsAscii(chars)) {
      utf16 = Utf8ToUtf16Le(chars);
      eight_bits = FitsEightBits(utf16);
      chars = utf16;
      if (eight_bits) {
        narrow.clear();
        for (std::size_t k = 0; k < utf16.size(); k += 2) narrow += utf16[k];
        chars = narrow;
      }
    }
    const std::size_t unit_size = eight_bits ? 1 : 2, units = chars.size() / unit_size;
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
      body.WriteBytes(chars.substr(done * unit_size, n * unit_size));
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
  explicit WorkbookWriter(const StringGrid& grid) : grid_(grid) {}

  Result<std::string> Write() {
    DV_RETURN_IF_ERROR(Collect());
    ByteWriter stream;
    const std::size_t sheet_offset_at = WriteGlobals(stream);
    stream.PatchU32LE(sheet_offset_at, static_cast<std::uint32_t>(stream.size()));
    WriteSheet(stream);
    return WriteCompoundFile("Workbook", stream.bytes());
  }

 private:
  // What the sheet writes for one cell: its format, and its entry in the
  // shared strings (-1 for none).
  struct CellEntry {
    std::uint16_t xf;
    std::int32_t string;
  };

  // The format and shared string of every cell, and the merges, in one pass
  // over the cells, which also checks them against the format's limits.
  Status Collect() {
    if (grid_.ColCount() > biff::kMaxCols || grid_.RowCount() > biff::kMaxRows) {
      return InvalidError("grid of " + std::to_string(grid_.ColCount()) + " columns and " +
                          std::to_string(grid_.RowCount()) + " rows exceeds a worksheet");
    }
    // Most cells look like their neighbours: a look is turned into a cell
    // format once, and the last one is tried first.
    std::unordered_map<LookKey, std::uint16_t, LookKeyHash> look_xfs;
    std::optional<LookKey> last_look;
    std::uint16_t last_xf = 0;
    std::unordered_map<std::string_view, std::int32_t> string_index;
    const int cols = grid_.ColCount(), rows = grid_.RowCount();
    cells_.reserve(std::size_t(rows) * std::size_t(cols));
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < cols; ++col) {
        const Cell& cell = grid_.At(col, row);
        const std::string& text = cell.text;
        // A UTF-8 text has at least as many bytes as UTF-16 units.
        if (text.size() > biff::kMaxChars && Utf16Units(text) > biff::kMaxChars) {
          return InvalidError("cell (" + std::to_string(col) + ", " + std::to_string(row) +
                              ") holds more than " + std::to_string(biff::kMaxChars) +
                              " characters");
        }
        // The look as the grid draws the cell decides its cell format.
        const CellLook look = grid_.EffectiveLook(col, row);
        const LookKey key(look);
        if (!last_look || key != *last_look) {
          const auto [it, added] = look_xfs.try_emplace(key, 0);
          if (added) it->second = InternXf(look);
          last_look = key;
          last_xf = it->second;
        }
        CellEntry& entry = cells_.emplace_back(CellEntry{last_xf, -1});
        const int span = std::min(cell.merge_span, cols - col);
        if (span > 1) merges_.push_back({row, row, col, col + span - 1});
        if (text.empty()) continue;
        const auto [it, added] =
            string_index.try_emplace(text, static_cast<std::int32_t>(strings_.size()));
        if (added) strings_.push_back(text);
        entry.string = it->second;
        ++string_references_;
      }
    }
    return Status::Ok();
  }

  static std::size_t Utf16Units(std::string_view text) { return Utf8ToUtf16Le(text).size() / 2; }

  // The cell format of a look met for the first time, with its font and
  // colours. Fonts and formats are numbered in the order they first appear.
  std::uint16_t InternXf(const CellLook& look) {
    // The fill colour takes its palette entry before the font colour, as
    // the colours of a cell are counted.
    const std::uint16_t fill = palette_.Index(look.background);
    const int size = std::clamp(look.font_size, 1, kMaxFontPixels);
    const FontKey font{biff::TwipsFromPixels(size), palette_.Index(look.font_color),
                       look.font_style.bold, look.font_style.italic, look.font_style.underline};
    const int font_position = Intern(font, font_index_, fonts_);
    const XfKey xf{font_position + 5, AlignmentCode(look.alignment), fill};
    return static_cast<std::uint16_t>(kFirstCellXf + Intern(xf, xf_index_, xfs_));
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
    const int cols = grid_.ColCount();
    WriteBof(out, biff::kWorksheet);
    for (int col = 0; col < cols; ++col) {
      const auto width = static_cast<std::uint16_t>(
          biff::ColumnUnitsFromPixels(std::clamp(grid_.ColWidth(col), 0, kMaxColumnPixels)));
      // The default cell format (15) for the column's cells.
      WriteFixedRecord(out, biff::kColInfo,
                       {static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(col), width,
                        kStyleXfCount, 0, 0});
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
        const CellEntry* entries = cells_.data() + std::size_t(row) * std::size_t(cols);
        for (int col = 0; col < cols; ++col) WriteCell(out, col, row, entries[col]);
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
    const auto height = static_cast<std::uint16_t>(
        biff::TwipsFromPixels(std::clamp(grid_.RowHeight(row), 0, kMaxRowPixels)));
    // Height set by hand (0x0140), cells in the default format.
    WriteFixedRecord(
        out, biff::kRow,
        {static_cast<std::uint16_t>(row), 0, static_cast<std::uint16_t>(grid_.ColCount()), height,
         0, 0, 0x0140, kStyleXfCount});
  }

  static void WriteCell(ByteWriter& out, int col, int row, const CellEntry& entry) {
    const auto r = static_cast<std::uint16_t>(row), c = static_cast<std::uint16_t>(col);
    if (entry.string < 0) {
      WriteFixedRecord(out, biff::kBlank, {r, c, entry.xf});
    } else {
      const auto string = static_cast<std::uint32_t>(entry.string);
      WriteFixedRecord(out, biff::kLabelSst,
                       {r, c, entry.xf, static_cast<std::uint16_t>(string & 0xFFFF),
                        static_cast<std::uint16_t>(string >> 16)});
    }
  }

  void WriteMerges(ByteWriter& out) const {
    for (std::size_t first = 0; first < merges_.size(); first += kMergesPerRecord) {
      const std::size_t count = std::min(kMergesPerRecord, merges_.size() - first);
      ByteWriter body;
      body.WriteU16LE(static_cast<std::uint16_t>(count));
      for (std::size_t i = first; i < first + count; ++i) {
        for (int value : merges_[i]) body.WriteU16LE(static_cast<std::uint16_t>(value));
      }
      WriteRecord(out, biff::kMergedCells, body.bytes());
    }
  }

  const StringGrid& grid_;
  Palette palette_;
  std::map<FontKey, int> font_index_;
  std::vector<FontKey> fonts_;
  std::map<XfKey, int> xf_index_;
  std::vector<XfKey> xfs_;
  // Views of the grid's texts, which outlive the writer.
  std::vector<std::string_view> strings_;
  std::uint32_t string_references_ = 0;
  std::vector<CellEntry> cells_;            // by row, then column
  std::vector<std::array<int, 4>> merges_;  // first row, last row, first col, last col
};

}  // namespace

Result<std::string> WriteWorkbook(const StringGrid& grid) { return WorkbookWriter(grid).Write(); }

Status ExportWorkbook(FileSystem& fs, std::string_view path, const StringGrid& grid) {
  auto bytes = WriteWorkbook(grid);
  if (!bytes.ok()) return bytes.status().Prefixed("workbook \"" + std::string(path) + "\"");
  return WriteFileAtomically(fs, path, *bytes);
}

}  // namespace dorvesta
