/*
 * Checks that little-endian reads consume a byte view in order, that a read past the end fails
 * without moving the cursor, and that written values read back the same.
 */
#include "platform/base/byte_reader.h"

#include <gtest/gtest.h>

namespace dorvesta {
namespace {

TEST(ByteReader, ReadsLittleEndianAndRefusesToReadPastTheEnd) {
  const std::string bytes("\x01\x02\x03\x04\x05\x06\x07", 7);
  ByteReader reader(AsBytes(bytes));
  EXPECT_EQ(reader.ReadU16LE().value_or(0), 0x0201);
  EXPECT_EQ(reader.ReadU32LE().value_or(0), 0x06050403u);
  // The two reads above used 2 + 4 of the 7 bytes, so the single byte left is too short for 16
  // bits.
  const Result<std::uint16_t> past_end = reader.ReadU16LE();
  ASSERT_FALSE(past_end.ok());
  EXPECT_EQ(past_end.status().code(), StatusCode::kCorrupt);
  EXPECT_EQ(reader.remaining(), 1u);  // a failed read does not move
  EXPECT_FALSE(reader.Take(2).ok());
  EXPECT_FALSE(reader.Skip(2).ok());
  EXPECT_EQ(reader.ReadU8().value_or(0), 0x07);
}

TEST(ByteReader, TakeGivesACursorOfExactlyThatLength) {
  const std::string bytes("\xAA\xBB\xCC", 3);
  ByteReader reader(AsBytes(bytes));
  Result<ByteReader> part = reader.Take(2);
  ASSERT_TRUE(part.ok());
  EXPECT_EQ(part->ReadU16LE().value_or(0), 0xBBAA);
  EXPECT_FALSE(part->ReadU8().ok());
  EXPECT_EQ(reader.ReadU8().value_or(0), 0xCC);
}

TEST(ByteWriter, WritesWhatTheReaderReads) {
  ByteWriter writer;
  writer.WriteU16LE(0xBEEF);
  writer.WriteU32LE(0);
  writer.WriteF64LE(-2.5);
  // Offset 2 is where the 32-bit zero starts, right after 0xBEEF, so the patch must leave both
  // neighbours intact.
  writer.PatchU32LE(2, 0xDEADBEEF);
  ByteReader reader(AsBytes(writer.bytes()));
  EXPECT_EQ(reader.ReadU16LE().value_or(0), 0xBEEF);
  EXPECT_EQ(reader.ReadU32LE().value_or(0), 0xDEADBEEFu);
  EXPECT_EQ(reader.ReadF64LE().value_or(0), -2.5);
  EXPECT_TRUE(reader.empty());
}

}  // namespace
}  // namespace dorvesta
