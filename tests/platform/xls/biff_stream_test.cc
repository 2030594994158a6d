#include "platform/xls/biff_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/abandon.h"
#include "platform/xls/workbook_format.h"

namespace dorvesta::biff {
namespace {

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

TEST(RecordReader, ReadsFixedFieldsThenTheRestThroughACheckedCursor) {
  const std::string body = U16(0x1234) + U32(70000) + "xyz";
  const Record record{kRow, AsBytes(body), 40};

  const Result<RecordReader> too_short = RecordReader::Open(record, 10);
  EXPECT_EQ(too_short.status().code(), StatusCode::kCorrupt);
  EXPECT_EQ(too_short.status().message(), "record 0x0208 at offset 40 is shorter than 10 bytes");

  Result<RecordReader> reader = RecordReader::Open(record, 6);
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ(reader->U16(), 0x1234);
  EXPECT_EQ(reader->U32(), 70000u);
  // The rest counts offsets from the start of the body, so that a message
  // points at the byte of the record that is missing.
  ByteReader rest = reader->Rest();
  EXPECT_EQ(rest.remaining(), 3u);
  const Result<std::uint32_t> past_end = rest.ReadU32LE();
  ASSERT_FALSE(past_end.ok());
  EXPECT_NE(past_end.status().message().find("at offset 6"), std::string::npos)
      << past_end.status().message();
}

TEST(RecordReader, AFixedFieldPastTheMinimumIsABugOfOursNotAnInputError) {
  // The body is long enough; the field still lies past the minimum the
  // record was checked against, so reading it is a wrong minimum in our
  // table, which must not pass unnoticed on the workbooks that happen to
  // be long enough.
  const std::string body(8, '\x01');
  Result<RecordReader> reader = RecordReader::Open(Record{kRow, AsBytes(body), 0}, 4);
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ(reader->U16(), 0x0101);
  EXPECT_EQ(reader->U16(), 0x0101);
  try {
    (void)reader->U8();
    FAIL() << "a read past the minimum went through";
  } catch (const Abandon& abandon) {
    EXPECT_EQ(abandon.status().code(), StatusCode::kInternal);
  }
}

TEST(RecordStream, CutsRecordsAndJoinsTheirContinues) {
  const std::string stream = U16(kSst) + U16(2) + "ab" + U16(kContinue) + U16(1) + "c" +
                             U16(kContinue) + U16(0) + U16(kEof) + U16(0) + U16(kLabel) + U16(9);
  RecordStream records(AsBytes(stream), 0);
  const Result<Record> sst = records.Next();
  ASSERT_TRUE(sst.ok());
  const Result<std::vector<Bytes>> segments = records.WithContinues(*sst);
  ASSERT_TRUE(segments.ok());
  ASSERT_EQ(segments->size(), 3u);
  EXPECT_EQ((*segments)[1].size(), 1u);
  EXPECT_TRUE((*segments)[2].empty());
  const Result<Record> eof = records.Next();
  ASSERT_TRUE(eof.ok());
  EXPECT_EQ(eof->id, kEof);
  EXPECT_EQ(eof->offset, 15u);
  const Result<Record> cut = records.Next();
  EXPECT_EQ(cut.status().code(), StatusCode::kCorrupt);
  EXPECT_EQ(cut.status().message(),
            "record 0x0204 at offset 19 claims 9 bytes, only 0 are left in the stream");
  EXPECT_FALSE(records.Next().ok());
}

TEST(SharedStrings, FollowTheirCharactersAcrossContinueRecords) {
  const std::string head = U32(9) + U32(1);  // references, unique strings
  struct Case {
    std::string name;
    std::vector<std::string> segments;
    std::string text;   // when read
    std::string error;  // else a part of the message
  };
  const Case cases[] = {
      {"one record", {head + U16(3) + '\0' + "abc"}, "abc", ""},
      // A string that goes on in a new record starts it with a fresh option
      // byte: here the rest of the characters turns to UTF-16.
      {"8-bit then UTF-16",
       {head + U16(4) + '\0' + "ab", std::string("\x01", 1) + "c" + '\0' + "\xA9\x03"},
       "abc\xCE\xA9",
       ""},
      {"rich text runs skipped across records",
       {head + U16(2) + '\x08' + U16(1) + "hi" + "ru", "ns"},
       "hi",
       ""},
      {"character split between records",
       {head + U16(2) + '\x01' + "a", std::string("\x01", 1) + "b" + '\0'},
       "",
       "string 0: string character split between records"},
      {"string past the last record", {head + U16(5) + '\0' + "abc"}, "", "runs past the end"},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> segments;
    for (const std::string& segment : c.segments) segments.push_back(AsBytes(segment));
    const Result<std::vector<std::string>> strings = ReadSharedStrings(segments);
    if (c.error.empty()) {
      ASSERT_TRUE(strings.ok()) << c.name << ": " << strings.status().message();
      ASSERT_FALSE(strings->empty()) << c.name;
      EXPECT_EQ(strings->front(), c.text) << c.name;
    } else {
      ASSERT_FALSE(strings.ok()) << c.name;
      EXPECT_EQ(strings.status().code(), StatusCode::kCorrupt) << c.name;
      EXPECT_NE(strings.status().message().find(c.error), std::string::npos)
          << c.name << ": " << strings.status().message();
    }
  }
}

}  // namespace
}  // namespace dorvesta::biff
