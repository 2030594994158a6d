// Reading the first worksheet of an Excel 97-2003 workbook into a grid.
//
// The workbook stream is a sequence of records (identifier, length, body).
// Each record body gets a cursor of exactly its length and is dispatched
// from a table that gives its minimum length; nothing reads past a body.
// The globals (fonts, cell formats, palette, shared strings, sheet list)
// come first, then one sub-stream per sheet.
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/base/byte_reader.h"
#include "platform/text/codepage.h"
#include "platform/xls/compound_file.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_format.h"

namespace dorvesta {
namespace {

// A larger worksheet is refused: the grid would need too much memory, and no
// table of the laboratory comes near it.
constexpr std::size_t kMaxGridCells = std::size_t{1} << 20;

using Bytes = std::span<const std::uint8_t>;

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

struct Record {
  std::uint16_t id = 0;
  Bytes body;
  std::size_t offset = 0;  // of the record header in the stream
};

class RecordStream {
 public:
  RecordStream(Bytes stream, std::size_t start) : stream_(stream), pos_(start) {}

  Result<Record> Next() {
    if (stream_.size() - pos_ < 4) {
      return CorruptError("workbook stream ends at offset " + std::to_string(pos_) +
                          " before its end-of-file record");
    }
    ByteReader header(stream_.subspan(pos_, 4));
    Record record;
    record.id = header.ReadU16LE().value();
    const std::uint16_t length = header.ReadU16LE().value();
    record.offset = pos_;
    if (length > stream_.size() - pos_ - 4) {
      return CorruptError("record " + Hex4(record.id) + " at offset " + std::to_string(pos_) +
                          " claims " + std::to_string(length) + " bytes, only " +
                          std::to_string(stream_.size() - pos_ - 4) + " are left in the stream");
    }
    record.body = stream_.subspan(pos_ + 4, length);
    pos_ += 4 + length;
    return record;
  }

  // The identifier of the next record, or nothing at the end of the stream.
  std::optional<std::uint16_t> PeekId() const {
    if (stream_.size() - pos_ < 4) return std::nullopt;
    return ByteReader(stream_.subspan(pos_, 2)).ReadU16LE().value();
  }

  // Record `first` and the bodies of the CONTINUE records that follow it.
  Result<std::vector<Bytes>> WithContinues(const Record& first) {
    std::vector<Bytes> segments = {first.body};
    while (PeekId() == biff::kContinue) {
      DV_ASSIGN_OR_RETURN(const Record next, Next());
      segments.push_back(next.body);
    }
    return segments;
  }

 private:
  Bytes stream_;
  std::size_t pos_;
};

// Reads data that a record continues in CONTINUE records. Bytes flow from one
// segment into the next, except the characters of a string: a string that
// goes on in a new segment starts it with a fresh option byte that says
// whether the rest is 8-bit or UTF-16.
class ContinuedReader {
 public:
  explicit ContinuedReader(std::vector<Bytes> segments) : segments_(std::move(segments)) {
    current_ = ByteReader(segments_[0]);
  }

  Result<std::uint8_t> ReadU8() {
    DV_RETURN_IF_ERROR(EnsureData());
    return current_.ReadU8();
  }
  Result<std::uint16_t> ReadU16LE() {
    DV_ASSIGN_OR_RETURN(const std::uint8_t low, ReadU8());
    DV_ASSIGN_OR_RETURN(const std::uint8_t high, ReadU8());
    return static_cast<std::uint16_t>(low | high << 8);
  }
  Result<std::uint32_t> ReadU32LE() {
    DV_ASSIGN_OR_RETURN(const std::uint16_t low, ReadU16LE());
    DV_ASSIGN_OR_RETURN(const std::uint16_t high, ReadU16LE());
    return static_cast<std::uint32_t>(low | high << 16);
  }
  Status Skip(std::size_t n) {
    while (n > 0) {
      DV_RETURN_IF_ERROR(EnsureData());
      const std::size_t step = std::min(n, current_.remaining());
      DV_RETURN_IF_ERROR(current_.Skip(step));
      n -= step;
    }
    return Status::Ok();
  }

  // `count` characters, 8-bit (Windows-1252) or UTF-16, as UTF-8.
  Result<std::string> ReadChars(std::size_t count, bool utf16) {
    std::string text;
    while (count > 0) {
      if (current_.empty()) {
        DV_RETURN_IF_ERROR(EnsureData());
        DV_ASSIGN_OR_RETURN(const std::uint8_t options, current_.ReadU8());
        utf16 = options & 1;
      }
      const std::size_t unit = utf16 ? 2 : 1;
      const std::size_t n = std::min(count, current_.remaining() / unit);
      if (n == 0) return CorruptError("string character split between records");
      DV_ASSIGN_OR_RETURN(const Bytes raw, current_.ReadBytes(n * unit));
      const std::string_view chars(reinterpret_cast<const char*>(raw.data()), raw.size());
      text += utf16 ? Utf16ToUtf8(chars, Utf16Order::kLittleEndian) : Cp1252ToUtf8(chars);
      count -= n;
    }
    return text;
  }

 private:
  Status EnsureData() {
    while (current_.empty()) {
      if (next_ >= segments_.size()) return CorruptError("string runs past the end of its record");
      current_ = ByteReader(segments_[next_++]);
    }
    return Status::Ok();
  }

  std::vector<Bytes> segments_;
  std::size_t next_ = 1;
  ByteReader current_;
};

// A BIFF8 string: length (8 or 16 bits), options, optional rich-text run
// count and phonetic size, the characters, then the runs and phonetic data,
// which are skipped.
Result<std::string> ReadBiff8String(ContinuedReader& in, bool short_length) {
  std::size_t count = 0;
  if (short_length) {
    DV_ASSIGN_OR_RETURN(count, in.ReadU8());
  } else {
    DV_ASSIGN_OR_RETURN(count, in.ReadU16LE());
  }
  DV_ASSIGN_OR_RETURN(const std::uint8_t options, in.ReadU8());
  std::size_t runs = 0, phonetic = 0;
  if (options & 0x08) {
    DV_ASSIGN_OR_RETURN(runs, in.ReadU16LE());
  }
  if (options & 0x04) {
    DV_ASSIGN_OR_RETURN(phonetic, in.ReadU32LE());
  }
  DV_ASSIGN_OR_RETURN(std::string text, in.ReadChars(count, options & 0x01));
  DV_RETURN_IF_ERROR(in.Skip(4 * runs));
  DV_RETURN_IF_ERROR(in.Skip(phonetic));
  return text;
}

// A BIFF5 string: 16-bit length and Windows-1252 bytes.
Result<std::string> ReadBiff5String(ByteReader& in) {
  DV_ASSIGN_OR_RETURN(const std::uint16_t count, in.ReadU16LE());
  DV_ASSIGN_OR_RETURN(const Bytes raw, in.ReadBytes(count));
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

// The text Excel shows for a number in the General format: whole numbers in
// full up to 11 digits, others with 10 significant digits, exponent form for
// very large and very small values.
std::string FormatGeneral(double value) {
  if (!std::isfinite(value)) return "#NUM!";
  char text[32];
  if (value == std::floor(value) && std::fabs(value) < 1e11) {
    std::snprintf(text, sizeof text, "%.0f", value == 0 ? 0.0 : value);
  } else {
    std::snprintf(text, sizeof text, "%.10G", value);
  }
  return text;
}

double DecodeRk(std::uint32_t rk) {
  double value = 0;
  if (rk & 0x02) {
    value = static_cast<std::int32_t>(rk) >> 2;
  } else {
    value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32);
  }
  return (rk & 0x01) ? value / 100 : value;
}

std::string ErrorText(std::uint8_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2A:
      return "#N/A";
    default:
      return "#N/A";
  }
}

struct Font {
  int height_twips = 200;
  bool italic = false;
  bool bold = false;
  bool underline = false;
  std::uint16_t color = 0x7FFF;
};

struct Xf {
  std::uint16_t font = 0;
  int alignment = biff::kAlignGeneral;
  int fill_pattern = 0;
  std::uint16_t fill_color = biff::kDefaultForeground;
};

struct SheetCell {
  int col = 0, row = 0;
  std::uint16_t xf = 0;
  std::string text;
};

struct MergeRange {
  int first_row, last_row, first_col, last_col;
};

class WorkbookReader {
 public:
  explicit WorkbookReader(Bytes stream) : stream_(stream) {
    std::copy(biff::kDefaultPalette.begin(), biff::kDefaultPalette.end(), palette_.begin());
  }

  Result<StringGrid> Read();

 private:
  using Handler = Status (WorkbookReader::*)(ByteReader&);
  struct RecordHandler {
    std::uint16_t id;
    std::size_t min_length;
    Handler handler;
  };

  Status ReadGlobals();
  Status ReadSheet(std::size_t offset);
  Status DispatchRecord(const Record& record, const RecordHandler* table, std::size_t size);
  Result<StringGrid> BuildGrid() const;
  void ApplyFormat(std::uint16_t xf_index, Cell& cell) const;
  std::optional<Rgb> Color(std::uint16_t index) const;
  Status AddCell(int col, int row, std::uint16_t xf, std::string text);

  // Globals.
  Status OnFont(ByteReader& body);
  Status OnXf(ByteReader& body);
  Status OnPalette(ByteReader& body);
  Status OnBoundSheet(ByteReader& body);
  Status OnFilePass(ByteReader& body);
  Status ReadSst(std::vector<Bytes> segments);
  // Worksheet.
  Status OnDimensions(ByteReader& body);
  Status OnRow(ByteReader& body);
  Status OnColInfo(ByteReader& body);
  Status OnDefColWidth(ByteReader& body);
  Status OnStandardWidth(ByteReader& body);
  Status OnDefaultRowHeight(ByteReader& body);
  Status OnMergedCells(ByteReader& body);
  Status OnBlank(ByteReader& body);
  Status OnMulBlank(ByteReader& body);
  Status OnNumber(ByteReader& body);
  Status OnRk(ByteReader& body);
  Status OnMulRk(ByteReader& body);
  Status OnLabel(ByteReader& body);
  Status OnLabelSst(ByteReader& body);
  Status OnBoolErr(ByteReader& body);
  Status OnFormula(ByteReader& body);
  Status ReadString(std::vector<Bytes> segments);

  Bytes stream_;
  bool biff8_ = true;
  std::vector<Font> fonts_;
  std::vector<Xf> xfs_;
  std::array<Rgb, biff::kPaletteSize> palette_;
  std::vector<std::string> sst_;
  std::optional<std::uint32_t> sheet_offset_;

  std::vector<SheetCell> cells_;
  std::optional<std::size_t> pending_string_;  // a formula cell waiting for its STRING
  std::vector<MergeRange> merges_;
  struct ColumnWidth {
    int first, last, units;
  };
  std::vector<ColumnWidth> widths_;
  std::vector<std::pair<int, int>> row_heights_;  // row, twips
  int dim_rows_ = 0, dim_cols_ = 0;
  std::optional<int> default_col_width_;   // pixels
  std::optional<int> default_row_height_;  // pixels
};

Status WorkbookReader::DispatchRecord(const Record& record, const RecordHandler* table,
                                      std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (table[i].id != record.id) continue;
    if (record.body.size() < table[i].min_length) {
      return CorruptError("record " + Hex4(record.id) + " at offset " +
                          std::to_string(record.offset) + " is shorter than " +
                          std::to_string(table[i].min_length) + " bytes");
    }
    ByteReader body(record.body);
    const Status status = (this->*table[i].handler)(body);
    if (!status.ok()) {
      return status.Prefixed("record " + Hex4(record.id) + " at offset " +
                             std::to_string(record.offset));
    }
    return Status::Ok();
  }
  return Status::Ok();  // a record we do not need
}

Result<StringGrid> WorkbookReader::Read() {
  DV_RETURN_IF_ERROR(ReadGlobals());
  if (!sheet_offset_) return CorruptError("workbook has no worksheet");
  DV_RETURN_IF_ERROR(ReadSheet(*sheet_offset_));
  return BuildGrid();
}

Status WorkbookReader::ReadGlobals() {
  RecordStream records(stream_, 0);
  DV_ASSIGN_OR_RETURN(const Record bof, records.Next());
  ByteReader bof_body(bof.body);
  auto version = bof_body.ReadU16LE();
  if (bof.id != biff::kBof || !version.ok()) {
    return CorruptError("workbook stream does not start with a BIFF5 or BIFF8 header");
  }
  if (*version != biff::kBiff8 && *version != biff::kBiff5) {
    return CorruptError("BIFF version " + Hex4(*version) + " is not supported");
  }
  biff8_ = *version == biff::kBiff8;
  static constexpr RecordHandler kGlobals[] = {
      {biff::kFont, 14, &WorkbookReader::OnFont},
      {biff::kXf, 16, &WorkbookReader::OnXf},
      {biff::kPalette, 2, &WorkbookReader::OnPalette},
      {biff::kBoundSheet, 6, &WorkbookReader::OnBoundSheet},
      {biff::kFilePass, 0, &WorkbookReader::OnFilePass},
  };
  while (true) {
    DV_ASSIGN_OR_RETURN(const Record record, records.Next());
    if (record.id == biff::kEof) return Status::Ok();
    if (record.id == biff::kSst) {
      DV_ASSIGN_OR_RETURN(std::vector<Bytes> segments, records.WithContinues(record));
      const Status status = ReadSst(std::move(segments));
      if (!status.ok()) return status.Prefixed("shared strings");
      continue;
    }
    DV_RETURN_IF_ERROR(DispatchRecord(record, kGlobals, std::size(kGlobals)));
  }
}

Status WorkbookReader::OnFont(ByteReader& body) {
  Font font;
  font.height_twips = body.ReadU16LE().value();
  font.italic = body.ReadU16LE().value() & 0x02;
  font.color = body.ReadU16LE().value();
  font.bold = body.ReadU16LE().value() >= biff::kBoldWeight;
  DV_RETURN_IF_ERROR(body.Skip(2));  // super- or subscript
  font.underline = body.ReadU8().value() != 0;
  fonts_.push_back(font);
  // Index 4 is never used in a cell format, so that formats count fonts
  // 0, 1, 2, 3, 5, 6...: a placeholder keeps the indexes aligned.
  if (fonts_.size() == 4) fonts_.push_back(font);
  return Status::Ok();
}

Status WorkbookReader::OnXf(ByteReader& body) {
  Xf xf;
  xf.font = body.ReadU16LE().value();
  DV_RETURN_IF_ERROR(body.Skip(4));  // number format, protection and parent
  xf.alignment = body.ReadU8().value() & 0x07;
  if (biff8_) {
    if (body.remaining() < 13) return CorruptError("cell format is shorter than 20 bytes");
    DV_RETURN_IF_ERROR(body.Skip(3 + 4));  // rotation, indent, used attributes, borders
    xf.fill_pattern = (body.ReadU32LE().value() >> 26) & 0x3F;
    xf.fill_color = body.ReadU16LE().value() & 0x7F;
  } else {
    DV_RETURN_IF_ERROR(body.Skip(1));
    const std::uint32_t fill = body.ReadU32LE().value();
    xf.fill_color = fill & 0x7F;
    xf.fill_pattern = (fill >> 16) & 0x3F;
  }
  xfs_.push_back(xf);
  return Status::Ok();
}

Status WorkbookReader::OnPalette(ByteReader& body) {
  const std::uint16_t count = body.ReadU16LE().value();
  for (std::size_t i = 0; i < count; ++i) {
    DV_ASSIGN_OR_RETURN(const Bytes rgb, body.ReadBytes(4));
    if (i < palette_.size()) palette_[i] = Rgb{rgb[0], rgb[1], rgb[2]};
  }
  return Status::Ok();
}

Status WorkbookReader::OnBoundSheet(ByteReader& body) {
  const std::uint32_t offset = body.ReadU32LE().value();
  DV_RETURN_IF_ERROR(body.Skip(1));  // visibility
  const std::uint8_t type = body.ReadU8().value();
  if (type == 0 && !sheet_offset_) {
    if (offset >= stream_.size()) {
      return CorruptError("first worksheet starts at offset " + std::to_string(offset) +
                          ", past the end of the stream");
    }
    sheet_offset_ = offset;
  }
  return Status::Ok();
}

Status WorkbookReader::OnFilePass(ByteReader&) {
  return CorruptError("workbook is protected by a password");
}

Status WorkbookReader::ReadSst(std::vector<Bytes> segments) {
  ContinuedReader in(std::move(segments));
  DV_RETURN_IF_ERROR(in.Skip(4));  // total references
  DV_ASSIGN_OR_RETURN(const std::uint32_t unique, in.ReadU32LE());
  for (std::uint32_t i = 0; i < unique; ++i) {
    auto text = ReadBiff8String(in, false);
    if (!text.ok()) return text.status().Prefixed("string " + std::to_string(i));
    sst_.push_back(std::move(*text));
  }
  return Status::Ok();
}

Status WorkbookReader::ReadSheet(std::size_t offset) {
  RecordStream records(stream_, offset);
  DV_ASSIGN_OR_RETURN(const Record bof, records.Next());
  ByteReader bof_body(bof.body);
  if (bof.id != biff::kBof || bof_body.Skip(2).ok() == false ||
      bof_body.ReadU16LE().value_or(0) != biff::kWorksheet) {
    return CorruptError("first worksheet does not start with a worksheet header at offset " +
                        std::to_string(offset));
  }
  static constexpr RecordHandler kSheet[] = {
      {biff::kDimensions, 8, &WorkbookReader::OnDimensions},
      {biff::kRow, 8, &WorkbookReader::OnRow},
      {biff::kColInfo, 10, &WorkbookReader::OnColInfo},
      {biff::kDefColWidth, 2, &WorkbookReader::OnDefColWidth},
      {biff::kStandardWidth, 2, &WorkbookReader::OnStandardWidth},
      {biff::kDefaultRowHeight, 4, &WorkbookReader::OnDefaultRowHeight},
      {biff::kMergedCells, 2, &WorkbookReader::OnMergedCells},
      {biff::kBlank, 6, &WorkbookReader::OnBlank},
      {biff::kMulBlank, 6, &WorkbookReader::OnMulBlank},
      {biff::kNumber, 14, &WorkbookReader::OnNumber},
      {biff::kRk, 10, &WorkbookReader::OnRk},
      {biff::kMulRk, 6, &WorkbookReader::OnMulRk},
      {biff::kLabel, 8, &WorkbookReader::OnLabel},
      {biff::kRString, 8, &WorkbookReader::OnLabel},
      {biff::kLabelSst, 10, &WorkbookReader::OnLabelSst},
      {biff::kBoolErr, 8, &WorkbookReader::OnBoolErr},
      {biff::kFormula, 20, &WorkbookReader::OnFormula},
  };
  // Charts embedded in the sheet are sub-streams of their own, from a BOF to
  // an EOF; their records are skipped.
  int depth = 1;
  while (depth > 0) {
    DV_ASSIGN_OR_RETURN(const Record record, records.Next());
    if (record.id == biff::kBof) {
      ++depth;
    } else if (record.id == biff::kEof) {
      --depth;
    } else if (depth == 1 && record.id == biff::kString) {
      DV_ASSIGN_OR_RETURN(std::vector<Bytes> segments, records.WithContinues(record));
      const Status status = ReadString(std::move(segments));
      if (!status.ok())
        return status.Prefixed("formula string at offset " + std::to_string(record.offset));
    } else if (depth == 1) {
      DV_RETURN_IF_ERROR(DispatchRecord(record, kSheet, std::size(kSheet)));
    }
  }
  return Status::Ok();
}

Status WorkbookReader::AddCell(int col, int row, std::uint16_t xf, std::string text) {
  if (col >= biff::kMaxCols) return CorruptError("cell in column " + std::to_string(col + 1));
  cells_.push_back({col, row, xf, std::move(text)});
  return Status::Ok();
}

Status WorkbookReader::OnDimensions(ByteReader& body) {
  if (biff8_) {
    if (body.remaining() < 12) return CorruptError("too short");
    DV_RETURN_IF_ERROR(body.Skip(4));
    const std::uint32_t rows = body.ReadU32LE().value();
    DV_RETURN_IF_ERROR(body.Skip(2));
    const std::uint16_t cols = body.ReadU16LE().value();
    dim_rows_ = static_cast<int>(std::min<std::uint32_t>(rows, biff::kMaxRows));
    dim_cols_ = std::min<int>(cols, biff::kMaxCols);
  } else {
    DV_RETURN_IF_ERROR(body.Skip(2));
    dim_rows_ = body.ReadU16LE().value();
    DV_RETURN_IF_ERROR(body.Skip(2));
    dim_cols_ = std::min<int>(body.ReadU16LE().value(), biff::kMaxCols);
  }
  return Status::Ok();
}

Status WorkbookReader::OnRow(ByteReader& body) {
  const int row = body.ReadU16LE().value();
  DV_RETURN_IF_ERROR(body.Skip(4));  // first and last column
  row_heights_.emplace_back(row, body.ReadU16LE().value() & 0x7FFF);
  return Status::Ok();
}

Status WorkbookReader::OnColInfo(ByteReader& body) {
  const int first = body.ReadU16LE().value();
  const int last = body.ReadU16LE().value();
  const int units = body.ReadU16LE().value();
  if (first <= last) widths_.push_back({first, last, units});
  return Status::Ok();
}

Status WorkbookReader::OnDefColWidth(ByteReader& body) {
  // In characters, without the 5 pixels of margin of a column.
  if (!default_col_width_)
    default_col_width_ = body.ReadU16LE().value() * biff::kDigitWidthPixels + 5;
  return Status::Ok();
}

Status WorkbookReader::OnStandardWidth(ByteReader& body) {
  default_col_width_ = biff::PixelsFromColumnUnits(body.ReadU16LE().value());
  return Status::Ok();
}

Status WorkbookReader::OnDefaultRowHeight(ByteReader& body) {
  DV_RETURN_IF_ERROR(body.Skip(2));
  default_row_height_ = biff::PixelsFromTwips(body.ReadU16LE().value() & 0x7FFF);
  return Status::Ok();
}

Status WorkbookReader::OnMergedCells(ByteReader& body) {
  const std::uint16_t count = body.ReadU16LE().value();
  for (std::uint16_t i = 0; i < count; ++i) {
    MergeRange range;
    DV_ASSIGN_OR_RETURN(range.first_row, body.ReadU16LE());
    DV_ASSIGN_OR_RETURN(range.last_row, body.ReadU16LE());
    DV_ASSIGN_OR_RETURN(range.first_col, body.ReadU16LE());
    DV_ASSIGN_OR_RETURN(range.last_col, body.ReadU16LE());
    if (range.first_row <= range.last_row && range.first_col <= range.last_col) {
      merges_.push_back(range);
    }
  }
  return Status::Ok();
}

Status WorkbookReader::OnBlank(ByteReader& body) {
  const int row = body.ReadU16LE().value();
  const int col = body.ReadU16LE().value();
  return AddCell(col, row, body.ReadU16LE().value(), "");
}

Status WorkbookReader::OnMulBlank(ByteReader& body) {
  const int row = body.ReadU16LE().value();
  const int first = body.ReadU16LE().value();
  // Formats follow, one per cell, then the last column.
  for (int col = first; body.remaining() >= 4; ++col) {
    DV_RETURN_IF_ERROR(AddCell(col, row, body.ReadU16LE().value(), ""));
  }
  return Status::Ok();
}

Status WorkbookReader::OnNumber(ByteReader& body) {
  const int row = body.ReadU16LE().value();
  const int col = body.ReadU16LE().value();
  const std::uint16_t xf = body.ReadU16LE().value();
  return AddCell(col, row, xf, FormatGeneral(body.ReadF64LE().value()));
}

Status WorkbookReader::OnRk(ByteReader& body) {
  const int row = body.ReadU16LE().value();
  const int col = body.ReadU16LE().value();
  const std::uint16_t xf = body.ReadU16LE().value();
  return AddCell(col, row, xf, FormatGeneral(DecodeRk(body.ReadU32LE().value())));
}

Status WorkbookReader::OnMulRk(ByteReader& body) {
  const int row = body.ReadU16LE().value();
  const int first = body.ReadU16LE().value();
  // Pairs of a format and a value follow, then the last column.
  for (int col = first; body.remaining() >= 8; ++col) {
    const std::uint16_t xf = body.ReadU16LE().value();
    DV_RETURN_IF_ERROR(AddCell(col, row, xf, FormatGeneral(DecodeRk(body.ReadU32LE().value()))));
  }
  return Status::Ok();
}

Status WorkbookReader::OnLabel(ByteReader& body) {
  const int row = body.ReadU16LE().value();
  const int col = body.ReadU16LE().value();
  const std::uint16_t xf = body.ReadU16LE().value();
  if (biff8_) {
    ContinuedReader in({body.Rest()});
    DV_ASSIGN_OR_RETURN(std::string text, ReadBiff8String(in, false));
    return AddCell(col, row, xf, std::move(text));
  }
  DV_ASSIGN_OR_RETURN(std::string text, ReadBiff5String(body));
  return AddCell(col, row, xf, std::move(text));
}

Status WorkbookReader::OnLabelSst(ByteReader& body) {
  const int row = body.ReadU16LE().value();
  const int col = body.ReadU16LE().value();
  const std::uint16_t xf = body.ReadU16LE().value();
  const std::uint32_t index = body.ReadU32LE().value();
  if (index >= sst_.size()) {
    return CorruptError("shared string " + std::to_string(index) + " of " +
                        std::to_string(sst_.size()) + " does not exist");
  }
  return AddCell(col, row, xf, sst_[index]);
}

Status WorkbookReader::OnBoolErr(ByteReader& body) {
  const int row = body.ReadU16LE().value();
  const int col = body.ReadU16LE().value();
  const std::uint16_t xf = body.ReadU16LE().value();
  const std::uint8_t value = body.ReadU8().value();
  const bool is_error = body.ReadU8().value() != 0;
  return AddCell(col, row, xf, is_error ? ErrorText(value) : value ? "TRUE" : "FALSE");
}

Status WorkbookReader::OnFormula(ByteReader& body) {
  const int row = body.ReadU16LE().value();
  const int col = body.ReadU16LE().value();
  const std::uint16_t xf = body.ReadU16LE().value();
  const Bytes result = body.ReadBytes(8).value();
  // A cached result that is not a number is marked by 0xFFFF in its last
  // two bytes; its first byte says what it is.
  if (result[6] != 0xFF || result[7] != 0xFF) {
    return AddCell(col, row, xf, FormatGeneral(ByteReader(result).ReadF64LE().value()));
  }
  switch (result[0]) {
    case 0:  // a string, in the STRING record that follows
      pending_string_ = cells_.size();
      return AddCell(col, row, xf, "");
    case 1:
      return AddCell(col, row, xf, result[2] ? "TRUE" : "FALSE");
    case 2:
      return AddCell(col, row, xf, ErrorText(result[2]));
    default:
      return AddCell(col, row, xf, "");
  }
}

Status WorkbookReader::ReadString(std::vector<Bytes> segments) {
  std::string text;
  if (biff8_) {
    ContinuedReader in(std::move(segments));
    DV_ASSIGN_OR_RETURN(text, ReadBiff8String(in, false));
  } else {
    ByteReader in(segments[0]);
    DV_ASSIGN_OR_RETURN(text, ReadBiff5String(in));
  }
  if (pending_string_) cells_[*pending_string_].text = std::move(text);
  pending_string_.reset();
  return Status::Ok();
}

std::optional<Rgb> WorkbookReader::Color(std::uint16_t index) const {
  if (index < biff::kFirstPaletteIndex) return biff::kFixedColors[index];
  if (index < biff::kFirstPaletteIndex + biff::kPaletteSize) {
    return palette_[index - biff::kFirstPaletteIndex];
  }
  return std::nullopt;  // a system colour: the default
}

void WorkbookReader::ApplyFormat(std::uint16_t xf_index, Cell& cell) const {
  // A cell whose format or font does not exist keeps the default look: a
  // quirk of some writers that costs nothing to tolerate.
  if (xf_index >= xfs_.size()) return;
  const Xf& xf = xfs_[xf_index];
  if (xf.fill_pattern == biff::kSolidFill) cell.background = Color(xf.fill_color);
  switch (xf.alignment) {
    case biff::kAlignLeft:
      cell.alignment = Align::kLeft;
      break;
    case biff::kAlignCenter:
    case biff::kAlignCenterAcross:
      cell.alignment = Align::kCenter;
      break;
    case biff::kAlignRight:
      cell.alignment = Align::kRight;
      break;
    default:
      break;
  }
  if (xf.font >= fonts_.size()) return;
  const Font& font = fonts_[xf.font];
  cell.font_color = Color(font.color);
  cell.font_style = FontStyle{font.bold, font.italic, font.underline};
  cell.font_size = biff::PixelsFromTwips(font.height_twips);
}

Result<StringGrid> WorkbookReader::BuildGrid() const {
  int cols = 0, rows = 0;
  for (const SheetCell& cell : cells_) {
    cols = std::max(cols, cell.col + 1);
    rows = std::max(rows, cell.row + 1);
  }
  if (std::size_t(cols) * std::size_t(rows) > kMaxGridCells) {
    return CorruptError("worksheet of " + std::to_string(cols) + " columns and " +
                        std::to_string(rows) + " rows is too large");
  }
  // The used range also counts formatted cells that some writers leave out;
  // it is believed as long as it stays within reason.
  if (std::size_t(std::max(cols, dim_cols_)) * std::size_t(std::max(rows, dim_rows_)) <=
      kMaxGridCells) {
    cols = std::max(cols, dim_cols_);
    rows = std::max(rows, dim_rows_);
  }
  GridLook look;
  if (default_col_width_) look.default_col_width = *default_col_width_;
  if (default_row_height_) look.default_row_height = *default_row_height_;
  if (!fonts_.empty()) look.font_size = biff::PixelsFromTwips(fonts_[0].height_twips);
  StringGrid grid(cols, rows, look);
  for (const ColumnWidth& width : widths_) {
    for (int col = width.first; col <= std::min(width.last, cols - 1); ++col) {
      grid.SetColWidth(col, biff::PixelsFromColumnUnits(width.units));
    }
  }
  for (const auto& [row, twips] : row_heights_) {
    if (row < rows) grid.SetRowHeight(row, biff::PixelsFromTwips(twips));
  }
  for (const SheetCell& sheet_cell : cells_) {
    Cell cell;
    cell.text = sheet_cell.text;
    ApplyFormat(sheet_cell.xf, cell);
    grid.SetCell(sheet_cell.col, sheet_cell.row, std::move(cell));
  }
  // The grid merges within a row; a merge over several rows merges each.
  for (const MergeRange& range : merges_) {
    if (range.first_col >= cols) continue;
    for (int row = range.first_row; row <= std::min(range.last_row, rows - 1); ++row) {
      grid.Merge(range.first_col, row, range.last_col - range.first_col + 1);
    }
  }
  return grid;
}

Result<std::vector<std::uint8_t>> WorkbookStream(Bytes file) {
  auto stream = ReadCompoundStream(file, "Workbook");
  if (stream.ok() || stream.status().code() != StatusCode::kNotFound) return stream;
  stream = ReadCompoundStream(file, "Book");
  if (stream.ok() || stream.status().code() != StatusCode::kNotFound) return stream;
  return CorruptError("file holds neither a \"Workbook\" nor a \"Book\" stream");
}

}  // namespace

Result<StringGrid> ReadWorkbook(std::span<const std::uint8_t> bytes) {
  DV_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> stream, WorkbookStream(bytes));
  return WorkbookReader(stream).Read();
}

Result<StringGrid> ImportWorkbook(FileSystem& fs, std::string_view path) {
  auto bytes = fs.ReadFile(path);
  if (!bytes.ok()) return bytes.status();
  auto grid = ReadWorkbook(AsBytes(*bytes));
  if (!grid.ok()) return grid.status().Prefixed("workbook \"" + std::string(path) + "\"");
  return grid;
}

}  // namespace dorvesta
