// The record stream of a ".xls" (BIFF) workbook: records cut from the
// stream, CONTINUE records joined to the record they go on, the strings of
// cells and of the shared string table, and RecordReader, through which each
// record's fields are read.
//
// Every record body is read through a cursor of exactly its length; nothing
// reads past a body or past the stream, and every failure is a kCorrupt
// Status that says where.
#ifndef DORVESTA_PLATFORM_XLS_BIFF_STREAM_H_
#define DORVESTA_PLATFORM_XLS_BIFF_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/byte_reader.h"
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
  std::uint16_t U16() {
    const Bytes field = Fixed(2);
    return static_cast<std::uint16_t>(field[0] | field[1] << 8);
  }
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
  // Inline, as every field of every record is read through it; the check
  // that fails goes out of line.
  Bytes Fixed(std::size_t n) {
    if (pos_ > min_length_ || n > min_length_ - pos_) CheckFixed(n);
    const Bytes field = body_.subspan(pos_, n);
    pos_ += n;
    return field;
  }
  // Fails a CHECK: called only for a field that ends past the minimum.
  void CheckFixed(std::size_t n) const;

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
// The text of a LABEL cell record, from `in` placed at its string (whose
// BIFF8 form may not go on in CONTINUE records).
Result<std::string> ReadCellString(ByteReader& in, Version version);

}  // namespace dorvesta::biff

#endif  // DORVESTA_PLATFORM_XLS_BIFF_STREAM_H_
