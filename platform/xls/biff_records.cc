#include "platform/xls/biff_records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/base/abandon.h"
#include "platform/text/codepage.h"
#include "platform/xls/workbook_format.h"

namespace dorvesta::biff {
namespace {

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string_view AsChars(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Reads data that a record continues in CONTINUE records. Bytes flow from one
// segment into the next, except the characters of a string: a string that
// goes on in a new segment starts it with a fresh option byte that says
// whether the rest is 8-bit or UTF-16.
class ContinuedReader {
 public:
  // REQUIRES: !segments.empty().
  explicit ContinuedReader(std::vector<Bytes> segments) : segments_(std::move(segments)) {
    CHECK(!segments_.empty());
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
      text +=
          utf16 ? Utf16ToUtf8(AsChars(raw), Utf16Order::kLittleEndian) : Cp1252ToUtf8(AsChars(raw));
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

// A BIFF8 string: 16-bit length, options, optional rich-text run count and
// phonetic size, the characters, then the runs and phonetic data, which are
// skipped.
Result<std::string> ReadBiff8String(ContinuedReader& in) {
  DV_ASSIGN_OR_RETURN(const std::uint16_t count, in.ReadU16LE());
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
  return Cp1252ToUtf8(AsChars(raw));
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

// An RK value: a 30-bit integer or the high 30 bits of a double, either
// possibly in hundredths.
double RkValue(std::uint32_t rk) {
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

// One record type we decode: its shortest body in BIFF5 and in BIFF8, and
// the decoder, which reads its fixed fields within that length.
template <typename Decoded>
struct RecordType {
  std::uint16_t id;
  std::size_t min_biff5;
  std::size_t min_biff8;
  Result<Decoded> (*decode)(RecordReader& body, Version version);
};

// Decodes `record` through the entry of `table` for its identifier;
// std::monostate for a record that has none.
template <typename Decoded, std::size_t kSize>
Result<Decoded> DecodeByTable(const Record& record, Version version,
                              const RecordType<Decoded> (&table)[kSize]) {
  const auto type = std::find_if(std::begin(table), std::end(table),
                                 [&](const RecordType<Decoded>& t) { return t.id == record.id; });
  if (type == std::end(table)) return Decoded();  // a record we do not need
  DV_ASSIGN_OR_RETURN(
      RecordReader body,
      RecordReader::Open(record, version == Version::kBiff8 ? type->min_biff8 : type->min_biff5));
  Result<Decoded> decoded = type->decode(body, version);
  if (!decoded.ok()) return decoded.status().Prefixed(Describe(record));
  return decoded;
}

// --- Globals.

Result<GlobalsRecord> DecodeFont(RecordReader& body, Version) {
  Font font;
  font.height_twips = body.U16();
  font.italic = body.U16() & 0x02;
  font.color = body.U16();
  font.bold = body.U16() >= kBoldWeight;
  body.Skip(2);  // super- or subscript
  font.underline = body.U8() != 0;
  return GlobalsRecord(std::move(font));
}

Result<GlobalsRecord> DecodeXf(RecordReader& body, Version version) {
  Xf xf;
  xf.font = body.U16();
  body.Skip(4);  // number format, protection and parent
  xf.alignment = body.U8() & 0x07;
  if (version == Version::kBiff8) {
    body.Skip(3 + 4);  // rotation, indent, used attributes, borders
    xf.fill_pattern = (body.U32() >> 26) & 0x3F;
    xf.fill_color = body.U16() & 0x7F;
  } else {
    body.Skip(1);
    const std::uint32_t fill = body.U32();
    xf.fill_color = fill & 0x7F;
    xf.fill_pattern = (fill >> 16) & 0x3F;
  }
  return GlobalsRecord(std::move(xf));
}

Result<GlobalsRecord> DecodePalette(RecordReader& body, Version) {
  Palette palette;
  const std::uint16_t count = body.U16();
  ByteReader entries = body.Rest();
  for (std::size_t i = 0; i < count; ++i) {
    DV_ASSIGN_OR_RETURN(const Bytes rgb, entries.ReadBytes(4));
    palette.colors.push_back(Rgb{rgb[0], rgb[1], rgb[2]});
  }
  return GlobalsRecord(std::move(palette));
}

Result<GlobalsRecord> DecodeBoundSheet(RecordReader& body, Version) {
  BoundSheet sheet;
  sheet.offset = body.U32();
  body.Skip(1);  // visibility
  sheet.type = body.U8();
  return GlobalsRecord(std::move(sheet));
}

Result<GlobalsRecord> DecodeFilePass(RecordReader&, Version) {
  return CorruptError("workbook is protected by a password");
}

// --- Worksheet.

Result<SheetRecord> DecodeDimensions(RecordReader& body, Version version) {
  Dimensions dimensions;
  if (version == Version::kBiff8) {
    body.Skip(4);  // first row
    dimensions.rows = body.U32();
    body.Skip(2);  // first column
    dimensions.cols = body.U16();
  } else {
    body.Skip(2);
    dimensions.rows = body.U16();
    body.Skip(2);
    dimensions.cols = body.U16();
  }
  return SheetRecord(std::move(dimensions));
}

Result<SheetRecord> DecodeRow(RecordReader& body, Version) {
  RowHeight height;
  height.row = body.U16();
  body.Skip(4);                        // first and last column
  height.twips = body.U16() & 0x7FFF;  // the high bit marks the default height
  return SheetRecord(std::move(height));
}

Result<SheetRecord> DecodeColInfo(RecordReader& body, Version) {
  ColumnWidth width;
  width.first = body.U16();
  width.last = body.U16();
  width.units = body.U16();
  return SheetRecord(std::move(width));
}

Result<SheetRecord> DecodeDefColWidth(RecordReader& body, Version) {
  return SheetRecord(DefaultColumnWidth{body.U16()});
}

Result<SheetRecord> DecodeStandardWidth(RecordReader& body, Version) {
  return SheetRecord(StandardWidth{body.U16()});
}

Result<SheetRecord> DecodeDefaultRowHeight(RecordReader& body, Version) {
  body.Skip(2);  // options
  return SheetRecord(DefaultRowHeight{body.U16() & 0x7FFF});
}

Result<SheetRecord> DecodeMergedCells(RecordReader& body, Version) {
  MergedCells merged;
  const std::uint16_t count = body.U16();
  ByteReader ranges = body.Rest();
  for (std::uint16_t i = 0; i < count; ++i) {
    MergeRange range;
    DV_ASSIGN_OR_RETURN(range.first_row, ranges.ReadU16LE());
    DV_ASSIGN_OR_RETURN(range.last_row, ranges.ReadU16LE());
    DV_ASSIGN_OR_RETURN(range.first_col, ranges.ReadU16LE());
    DV_ASSIGN_OR_RETURN(range.last_col, ranges.ReadU16LE());
    merged.ranges.push_back(range);
  }
  return SheetRecord(std::move(merged));
}

// The row, column and cell format that open every cell record.
CellValue ReadCellHead(RecordReader& body) {
  CellValue cell;
  cell.row = body.U16();
  cell.col = body.U16();
  cell.xf = body.U16();
  return cell;
}

Result<SheetRecord> OneCell(CellValue cell) {
  Cells cells;
  cells.cells.push_back(std::move(cell));
  return SheetRecord(std::move(cells));
}

Result<SheetRecord> DecodeBlank(RecordReader& body, Version) { return OneCell(ReadCellHead(body)); }

Result<SheetRecord> DecodeMulBlank(RecordReader& body, Version) {
  Cells cells;
  const int row = body.U16();
  const int first = body.U16();
  // Formats follow, one per cell, then the last column.
  ByteReader run = body.Rest();
  for (int col = first; run.remaining() >= 4; ++col) {
    DV_ASSIGN_OR_RETURN(const std::uint16_t xf, run.ReadU16LE());
    cells.cells.push_back({col, row, xf, "", false});
  }
  return SheetRecord(std::move(cells));
}

Result<SheetRecord> DecodeNumber(RecordReader& body, Version) {
  CellValue cell = ReadCellHead(body);
  cell.text = FormatGeneral(body.F64());
  return OneCell(std::move(cell));
}

Result<SheetRecord> DecodeRk(RecordReader& body, Version) {
  CellValue cell = ReadCellHead(body);
  cell.text = FormatGeneral(RkValue(body.U32()));
  return OneCell(std::move(cell));
}

Result<SheetRecord> DecodeMulRk(RecordReader& body, Version) {
  Cells cells;
  const int row = body.U16();
  const int first = body.U16();
  // Pairs of a format and a value follow, then the last column.
  ByteReader run = body.Rest();
  for (int col = first; run.remaining() >= 8; ++col) {
    DV_ASSIGN_OR_RETURN(const std::uint16_t xf, run.ReadU16LE());
    DV_ASSIGN_OR_RETURN(const std::uint32_t rk, run.ReadU32LE());
    cells.cells.push_back({col, row, xf, FormatGeneral(RkValue(rk)), false});
  }
  return SheetRecord(std::move(cells));
}

Result<SheetRecord> DecodeLabel(RecordReader& body, Version version) {
  CellValue cell = ReadCellHead(body);
  ByteReader rest = body.Rest();
  if (version == Version::kBiff8) {
    ContinuedReader in({rest.Rest()});
    DV_ASSIGN_OR_RETURN(cell.text, ReadBiff8String(in));
  } else {
    DV_ASSIGN_OR_RETURN(cell.text, ReadBiff5String(rest));
  }
  return OneCell(std::move(cell));
}

Result<SheetRecord> DecodeLabelSst(RecordReader& body, Version) {
  const CellValue head = ReadCellHead(body);
  return SheetRecord(SharedStringCell{head.col, head.row, head.xf, body.U32()});
}

Result<SheetRecord> DecodeBoolErr(RecordReader& body, Version) {
  CellValue cell = ReadCellHead(body);
  const std::uint8_t value = body.U8();
  const bool is_error = body.U8() != 0;
  cell.text = is_error ? ErrorText(value) : value ? "TRUE" : "FALSE";
  return OneCell(std::move(cell));
}

Result<SheetRecord> DecodeFormula(RecordReader& body, Version) {
  CellValue cell = ReadCellHead(body);
  const Bytes result = body.FixedBytes(8);
  // A cached result that is not a number is marked by 0xFFFF in its last
  // two bytes; its first byte says what it is.
  if (result[6] != 0xFF || result[7] != 0xFF) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | result[i];
    cell.text = FormatGeneral(std::bit_cast<double>(bits));
    return OneCell(std::move(cell));
  }
  switch (result[0]) {
    case 0:  // a string, in the STRING record that follows
      cell.text_follows = true;
      break;
    case 1:
      cell.text = result[2] ? "TRUE" : "FALSE";
      break;
    case 2:
      cell.text = ErrorText(result[2]);
      break;
    default:
      break;
  }
  return OneCell(std::move(cell));
}

}  // namespace

std::string Describe(const Record& record) {
  return "record " + Hex4(record.id) + " at offset " + std::to_string(record.offset);
}

Result<Record> RecordStream::Next() {
  ByteReader header(stream_.subspan(pos_));
  if (header.remaining() < 4) {
    return CorruptError("workbook stream ends at offset " + std::to_string(pos_) +
                        " before its end-of-file record");
  }
  Record record;
  record.offset = pos_;
  DV_ASSIGN_OR_RETURN(record.id, header.ReadU16LE());
  DV_ASSIGN_OR_RETURN(const std::uint16_t length, header.ReadU16LE());
  auto body = header.ReadBytes(length);
  if (!body.ok()) {
    return CorruptError("record " + Hex4(record.id) + " at offset " + std::to_string(pos_) +
                        " claims " + std::to_string(length) + " bytes, only " +
                        std::to_string(header.remaining()) + " are left in the stream");
  }
  record.body = *body;
  pos_ += 4 + length;
  return record;
}

std::optional<std::uint16_t> RecordStream::PeekId() const {
  ByteReader header(stream_.subspan(pos_));
  if (header.remaining() < 4) return std::nullopt;
  Result<std::uint16_t> id = header.ReadU16LE();
  if (!id.ok()) return std::nullopt;
  return *id;
}

Result<std::vector<Bytes>> RecordStream::WithContinues(const Record& first) {
  std::vector<Bytes> segments = {first.body};
  while (PeekId() == kContinue) {
    DV_ASSIGN_OR_RETURN(const Record next, Next());
    segments.push_back(next.body);
  }
  return segments;
}

Result<RecordReader> RecordReader::Open(const Record& record, std::size_t min_length) {
  if (record.body.size() < min_length) {
    return CorruptError(Describe(record) + " is shorter than " + std::to_string(min_length) +
                        " bytes");
  }
  return RecordReader(record.body, min_length);
}

Bytes RecordReader::Fixed(std::size_t n) {
  CHECK(pos_ <= min_length_ && n <= min_length_ - pos_);
  const Bytes field = body_.subspan(pos_, n);
  pos_ += n;
  return field;
}

std::uint16_t RecordReader::U16() {
  const Bytes field = Fixed(2);
  return static_cast<std::uint16_t>(field[0] | field[1] << 8);
}

std::uint32_t RecordReader::U32() {
  const Bytes field = Fixed(4);
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | field[i];
  return value;
}

double RecordReader::F64() {
  const Bytes field = Fixed(8);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | field[i];
  return std::bit_cast<double>(bits);
}

ByteReader RecordReader::Rest() {
  ByteReader rest(body_);
  // pos_ never passes the end of the body: Fixed() keeps it within the
  // minimum length, which Open() found the body to hold.
  CHECK(rest.Skip(pos_).ok());
  pos_ = body_.size();
  return rest;
}

Result<Version> ReadWorkbookBof(const Record& record) {
  ByteReader body(record.body);
  const Result<std::uint16_t> version = body.ReadU16LE();
  if (record.id != kBof || !version.ok()) {
    return CorruptError("workbook stream does not start with a BIFF5 or BIFF8 header");
  }
  if (*version == kBiff8) return Version::kBiff8;
  if (*version == kBiff5) return Version::kBiff5;
  return CorruptError("BIFF version " + Hex4(*version) + " is not supported");
}

bool OpensWorksheet(const Record& record) {
  ByteReader body(record.body);
  if (record.id != kBof || !body.Skip(2).ok()) return false;  // the version
  const Result<std::uint16_t> type = body.ReadU16LE();
  return type.ok() && *type == kWorksheet;
}

Result<std::vector<std::string>> ReadSharedStrings(std::vector<Bytes> segments) {
  ContinuedReader in(std::move(segments));
  DV_RETURN_IF_ERROR(in.Skip(4));  // total references
  DV_ASSIGN_OR_RETURN(const std::uint32_t unique, in.ReadU32LE());
  std::vector<std::string> strings;
  for (std::uint32_t i = 0; i < unique; ++i) {
    Result<std::string> text = ReadBiff8String(in);
    if (!text.ok()) return text.status().Prefixed("string " + std::to_string(i));
    strings.push_back(std::move(*text));
  }
  return strings;
}

Result<std::string> ReadFormulaString(std::vector<Bytes> segments, Version version) {
  if (version == Version::kBiff8) {
    ContinuedReader in(std::move(segments));
    return ReadBiff8String(in);
  }
  CHECK(!segments.empty());
  ByteReader in(segments[0]);
  return ReadBiff5String(in);
}

Result<GlobalsRecord> DecodeGlobalsRecord(const Record& record, Version version) {
  static constexpr RecordType<GlobalsRecord> kTypes[] = {
      {kFont, 14, 14, &DecodeFont},       {kXf, 16, 20, &DecodeXf},
      {kPalette, 2, 2, &DecodePalette},   {kBoundSheet, 6, 6, &DecodeBoundSheet},
      {kFilePass, 0, 0, &DecodeFilePass},
  };
  return DecodeByTable(record, version, kTypes);
}

Result<SheetRecord> DecodeSheetRecord(const Record& record, Version version) {
  static constexpr RecordType<SheetRecord> kTypes[] = {
      {kDimensions, 8, 12, &DecodeDimensions},
      {kRow, 8, 8, &DecodeRow},
      {kColInfo, 10, 10, &DecodeColInfo},
      {kDefColWidth, 2, 2, &DecodeDefColWidth},
      {kStandardWidth, 2, 2, &DecodeStandardWidth},
      {kDefaultRowHeight, 4, 4, &DecodeDefaultRowHeight},
      {kMergedCells, 2, 2, &DecodeMergedCells},
      {kBlank, 6, 6, &DecodeBlank},
      {kMulBlank, 6, 6, &DecodeMulBlank},
      {kNumber, 14, 14, &DecodeNumber},
      {kRk, 10, 10, &DecodeRk},
      {kMulRk, 6, 6, &DecodeMulRk},
      {kLabel, 8, 8, &DecodeLabel},
      {kRString, 8, 8, &DecodeLabel},
      {kLabelSst, 10, 10, &DecodeLabelSst},
      {kBoolErr, 8, 8, &DecodeBoolErr},
      {kFormula, 20, 20, &DecodeFormula},
  };
  return DecodeByTable(record, version, kTypes);
}

}  // namespace dorvesta::biff
