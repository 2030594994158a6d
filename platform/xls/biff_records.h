// The records of a ".xls" (BIFF) workbook that the worksheet reader needs,
// decoded into plain values. What the values mean for a sheet is the
// reader's business (workbook_reader.cc); this layer only knows the bytes.
//
// A record we decode is first checked against the minimum length of its
// type (for the workbook's BIFF version); its fixed fields are then read by
// calls that cannot fail (RecordReader), and only what may follow them
// (strings, runs of cells, lists of ranges, palette entries) through checked
// calls. Every failure is a kCorrupt Status that names the record and its
// offset in the stream.
#ifndef DORVESTA_PLATFORM_XLS_BIFF_RECORDS_H_
#define DORVESTA_PLATFORM_XLS_BIFF_RECORDS_H_

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/status.h"
#include "platform/xls/biff_stream.h"

namespace dorvesta::biff {

// --- The records of the globals.

struct Font {
  int height_twips = 200;
  bool italic = false;
  bool bold = false;
  bool underline = false;
  std::uint16_t color = 0x7FFF;
};

// A cell format (XF).
struct Xf {
  std::uint16_t font = 0;
  int alignment = 0;
  int fill_pattern = 0;
  std::uint16_t fill_color = 0;
};

// The colours of palette indexes 8 and on, in order, as many as the record
// holds.
struct Palette {
  std::vector<Rgb> colors;
};

// One sheet of the workbook: where its sub-stream starts, and its type
// (0 for a worksheet).
struct BoundSheet {
  std::uint32_t offset = 0;
  std::uint8_t type = 0;
};

// std::monostate for the records the reader does not need.
using GlobalsRecord = std::variant<std::monostate, Font, Xf, Palette, BoundSheet>;

// Decodes a record of the globals. A FILEPASS record (an encrypted
// workbook) fails, as does a record too short for its type.
Result<GlobalsRecord> DecodeGlobalsRecord(const Record& record, Version version);

// --- The records of a worksheet.

// The used range: one past the last row and the last column that hold
// cells, as the writer saw them.
struct Dimensions {
  std::uint32_t rows = 0;
  std::uint16_t cols = 0;
};

struct RowHeight {
  int row = 0;
  int twips = 0;
};

// Columns `first` to `last` are `units` wide (1/256 of a digit's width).
struct ColumnWidth {
  int first = 0, last = 0, units = 0;
};

// The width of columns without a width of their own, in characters without
// the column's margin (DEFCOLWIDTH).
struct DefaultColumnWidth {
  int chars = 0;
};

// The same in 1/256 of a digit's width (STANDARDWIDTH), which wins over
// DEFCOLWIDTH.
struct StandardWidth {
  int units = 0;
};

struct DefaultRowHeight {
  int twips = 0;
};

// Cell ranges as they are stored: a range may be empty or reversed.
struct MergeRange {
  int first_row = 0, last_row = 0, first_col = 0, last_col = 0;
};
struct MergedCells {
  std::vector<MergeRange> ranges;
};

// A cell and the text the sheet shows for it in the General format.
struct CellValue {
  int col = 0, row = 0;
  std::uint16_t xf = 0;
  std::string text;
  // A formula whose string result is in the STRING record that follows.
  bool text_follows = false;
};

// The cells of a record that holds a run of them (MULRK, MULBLANK), by
// increasing column. A record of one cell decodes to its CellValue.
struct Cells {
  std::vector<CellValue> cells;
};

// A cell whose text is entry `index` of the shared string table.
struct SharedStringCell {
  int col = 0, row = 0;
  std::uint16_t xf = 0;
  std::uint32_t index = 0;
};

using SheetRecord =
    std::variant<std::monostate, Dimensions, RowHeight, ColumnWidth, DefaultColumnWidth,
                 StandardWidth, DefaultRowHeight, MergedCells, CellValue, Cells, SharedStringCell>;

// Decodes a record of a worksheet (STRING records aside: see
// ReadFormulaString()). Fails on a record too short for its type and on a
// cell text that runs past its record.
Result<SheetRecord> DecodeSheetRecord(const Record& record, Version version);

}  // namespace dorvesta::biff

#endif  // DORVESTA_PLATFORM_XLS_BIFF_RECORDS_H_
