#include "platform/xls/biff_records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "platform/xls/workbook_format.h"

namespace dorvesta::biff {
namespace {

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

Result<SheetRecord> OneCell(CellValue cell) { return SheetRecord(std::move(cell)); }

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
  ByteReader text = body.Rest();
  DV_ASSIGN_OR_RETURN(cell.text, ReadCellString(text, version));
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
