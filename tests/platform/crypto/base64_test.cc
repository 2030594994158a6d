/*
 * Pins the Base64 encoder and decoder with known pairs, round trips and irregular input. Text
 * passes through BytesOf because both directions work on bytes. Each decode returns a Result,
 * which is checked before its value or message is read.
 */
#include "platform/crypto/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvesta {
namespace {

std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // RFC 4648, section 10.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(EncodeBase64(BytesOf(plain)), encoded);
    const Result<std::vector<std::uint8_t>> decoded = DecodeBase64(encoded);
    ASSERT_TRUE(decoded.ok()) << encoded << ": " << decoded.status().message();
    EXPECT_EQ(*decoded, BytesOf(plain)) << encoded;
  }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryLengthModuloThree) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(255 - i));
  // The 256 bytes are cut to 254, 255 and 256, which leave remainders 2, 0 and 1 modulo three, so
  // the encodings end in one, no and two padding characters.
  for (std::size_t length : {bytes.size() - 2, bytes.size() - 1, bytes.size()}) {
    const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + length);
    const std::string encoded = EncodeBase64(part);
    EXPECT_EQ(encoded.size() % 4, 0u);
    const Result<std::vector<std::uint8_t>> decoded = DecodeBase64(encoded);
    ASSERT_TRUE(decoded.ok()) << decoded.status().message();
    EXPECT_EQ(*decoded, part) << length;
  }
}

TEST(Base64, KeepsTheTableWritersLeniencyAndNamesABadCharacter) {
  // Bits left over by the padding are not checked; a trailing partial group
  // is dropped.
  const std::pair<std::string, std::string> accepted[] = {
      {"Zh==", "f"}, {"Zm9=", "fo"}, {"Zm9vY", "foo"}, {"Zm9vYm", "foo"}, {"Zm9vYmF", "foo"},
  };
  // In "Zh==" the h adds 100001 where g would add 100000; the extra bit falls outside the one
  // decoded byte, so both give "f".
  for (const auto& [encoded, plain] : accepted) {
    const Result<std::vector<std::uint8_t>> decoded = DecodeBase64(encoded);
    ASSERT_TRUE(decoded.ok()) << encoded;
    EXPECT_EQ(*decoded, BytesOf(plain)) << encoded;
  }
  const Result<std::vector<std::uint8_t>> bad = DecodeBase64("Zm9v_mFy");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.status().code(), StatusCode::kCorrupt);
  // Positions in the message count from one: the underscore is at index 4.
  EXPECT_EQ(bad.status().message(), "character 5 is not a Base64 character");
}

}  // namespace
}  // namespace dorvesta
