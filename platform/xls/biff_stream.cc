#include "platform/xls/biff_stream.h"

#include <algorithm>
#include <bit>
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

  // The current segment may be used up, so EnsureData() runs before each byte. Wider numbers are
  // built from single bytes and so may straddle two segments, with no option byte in between.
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
      // Tested at the top of each round, so characters that begin exactly at a segment's end also
      // find the option byte first. With 10 8-bit characters wanted and 4 bytes left, 4 are read;
      // if the next segment's option byte is 1, the other 6 take 12 bytes.
      if (current_.empty()) {
        DV_RETURN_IF_ERROR(EnsureData());
        DV_ASSIGN_OR_RETURN(const std::uint8_t options, current_.ReadU8());
        utf16 = options & 1;
      }
      const std::size_t unit = utf16 ? 2 : 1;
      // The division rounds down, so half a UTF-16 character is not taken. With three wanted and 5
      // bytes left, two are read; the odd byte then makes n 0, which fails instead of looping
      // forever.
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
  // Leaves current_ with at least one byte, or fails. It loops because a segment can be empty.
  Status EnsureData() {
    while (current_.empty()) {
      if (next_ >= segments_.size()) return CorruptError("string runs past the end of its record");
      current_ = ByteReader(segments_[next_++]);
    }
    return Status::Ok();
  }

  std::vector<Bytes> segments_;
  // The segment to open next; the constructor has already opened segment 0.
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
  // The run count comes before the phonetic size, and each is present only when its option bit is
  // set.
  if (options & 0x08) {
    DV_ASSIGN_OR_RETURN(runs, in.ReadU16LE());
  }
  if (options & 0x04) {
    DV_ASSIGN_OR_RETURN(phonetic, in.ReadU32LE());
  }
  DV_ASSIGN_OR_RETURN(std::string text, in.ReadChars(count, options & 0x01));
  // A run takes 4 bytes, so 3 runs skip 12. Both skips are needed to leave the reader at the next
  // string of the shared table.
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

}  // namespace

std::string Describe(const Record& record) {
  return "record " + Hex4(record.id) + " at offset " + std::to_string(record.offset);
}

// pos_ moves only once the whole record has been read, so a failed call leaves the stream where it
// was. A record at offset 100 with a 10-byte body puts the next one at 114.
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

// `first` must be the record Next() returned last, as the search begins at the current position.
// At the end of the stream PeekId() gives nothing, which differs from kContinue, so the loop ends.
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

void RecordReader::CheckFixed(std::size_t n) const {
  CHECK(pos_ <= min_length_ && n <= min_length_ - pos_);
}

std::uint32_t RecordReader::U32() {
  const Bytes field = Fixed(4);
  std::uint32_t value = 0;
  // Goes from the last byte to the first: 78 56 34 12 gives 0x12345678, whatever the byte order of
  // the machine.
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
  // A body too short for both fields gives false, not an error.
  if (record.id != kBof || !body.Skip(2).ok()) return false;  // the version
  const Result<std::uint16_t> type = body.ReadU16LE();
  return type.ok() && *type == kWorksheet;
}

Result<std::vector<std::string>> ReadSharedStrings(std::vector<Bytes> segments) {
  ContinuedReader in(std::move(segments));
  DV_RETURN_IF_ERROR(in.Skip(4));  // total references
  DV_ASSIGN_OR_RETURN(const std::uint32_t unique, in.ReadU32LE());
  // `unique` comes from the file and is not used to reserve memory. A count that is too large
  // fails once the segments run out, as a string takes at least three bytes.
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

Result<std::string> ReadCellString(ByteReader& in, Version version) {
  if (version == Version::kBiff8) {
    // The rest of the record is the only segment, so the BIFF8 parser fails at its end instead of
    // going on in another record.
    ContinuedReader chars({in.Rest()});
    return ReadBiff8String(chars);
  }
  return ReadBiff5String(in);
}

}  // namespace dorvesta::biff
