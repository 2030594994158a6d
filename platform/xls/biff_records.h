// The record layer of an Excel 97-2003 workbook stream: records cut from the
// stream, CONTINUE records joined to the record they go on, strings and the
// shared string table, and the records the worksheet reader needs, decoded
// into plain values. What the values mean for a sheet is the reader's
// business (workbook_reader.cc); this layer only knows the bytes.
//
// Every record body is read through a cursor of exactly its length. A record
// we decode is first checked against the minimum length of its type (for
// the workbook's BIFF version); its fixed fields are then read by calls that
// cannot fail, and only what may follow them (strings, runs of cells, lists
// of ranges, palette entries) through checked calls. Every failure is a
// kCorrupt Status that names the record and its offset in the stream.
#ifndef DORVESTA_PLATFORM_XLS_BIFF_RECORDS_H_
#define DORVESTA_PLATFORM_XLS_BIFF_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/byte_reader.h"
#include "platform/base/color.h"
#include "platform/base/status.h"

namespace dorvesta::biff {

using Bytes = std::span<const std::uint8_t>;

// BIFF8 holds UTF-16 strings and a shared string table; BIFF5/7 holds
// 8-bit strings in the cells.
enum class Version { kBiff5, kBiff8 };

struct Record {
  std::uint16_t id = 0;
  Bytes body;
  std::size_t offset = 0;  // of the record header in the stream
};

// "record 0x0203 at offset 1234": how messages name a record.
std::string Describe(const Record& record);

// Cuts a workbook stream into records, from a given offset on.
class RecordStream {
 public:
  RecordStream(Bytes stream, std::size_t start) : stream_(stream), pos_(start) {}

  // The next record. Fails when the stream ends before a record header, or
  // when a header claims more bytes than the stream has left.
  Result<Record> Next();

  // The body of `first` and those of the CONTINUE records right after it,
  // which the stream moves past.
  Result<std::vector<Bytes>> WithContinues(const Record& first);

 private:
  // The identifier of the next record, or nothing at the end of the stream.
  std::optional<std::uint16_t> PeekId() const;

  Bytes stream_;
  std::size_t pos_;
};

// The fields of one record body. A RecordReader is only made by Open(),
// once the body is known to hold the minimum length of its type, so the
// fixed fields within that minimum are read by calls that cannot fail: they
// move through the body in order. Reading a fixed field that ends past the
// minimum is a bug of the caller (its minimum is wrong) and fails a CHECK.
// What may follow the minimum is read through Rest(), a checked cursor.
class RecordReader {
 public:
  // A reader of `record`'s body; kCorrupt when the body is shorter than
  // `min_length` bytes.
  static Result<RecordReader> Open(const Record& record, std::size_t min_length);

  // REQUIRES (each): the field ends within the minimum length.
  std::uint8_t U8() { return Fixed(1)[0]; }
  std::uint16_t U16();
  std::uint32_t U32();
  double F64();
  // The next `n` bytes as they are.
  Bytes FixedBytes(std::size_t n) { return Fixed(n); }
  void Skip(std::size_t n) { Fixed(n); }

  // A checked cursor over the whole body, placed after the fields read so
  // far (so that its messages count offsets from the start of the body);
  // this reader moves to the end.
  ByteReader Rest();

 private:
  RecordReader(Bytes body, std::size_t min_length) : body_(body), min_length_(min_length) {}
  Bytes Fixed(std::size_t n);

  Bytes body_;
  std::size_t min_length_;
  std::size_t pos_ = 0;
};

// The version of a workbook from the BOF record that opens its stream.
// Fails when `record` is no BOF or names a version other than BIFF5 or BIFF8.
Result<Version> ReadWorkbookBof(const Record& record);
// Whether `record` is the BOF that opens a worksheet.
bool OpensWorksheet(const Record& record);

// The texts of the shared string table (SST), from the body of the SST
// record and of its CONTINUE records, in their order.
Result<std::vector<std::string>> ReadSharedStrings(std::vector<Bytes> segments);
// The text of a STRING record, which holds the string result of the formula
// before it, from its body and those of its CONTINUE records.
Result<std::string> ReadFormulaString(std::vector<Bytes> segments, Version version);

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

// The cells of one record, by increasing column (MULRK, MULBLANK hold runs).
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
                 StandardWidth, DefaultRowHeight, MergedCells, Cells, SharedStringCell>;

// Decodes a record of a worksheet (STRING records aside: see
// ReadFormulaString()). Fails on a record too short for its type and on a
// cell text that runs past its record.
Result<SheetRecord> DecodeSheetRecord(const Record& record, Version version);

}  // namespace dorvesta::biff

#endif  // DORVESTA_PLATFORM_XLS_BIFF_RECORDS_H_
