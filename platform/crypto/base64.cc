/*
 * Converts bytes to Base64 and back with one alphabet and the reverse table built from it at
 * compile time. Encoding takes the input three bytes at a time. Decoding checks the whole text
 * first and converts only then, so a bad line fails before any output is built.
 */
#include "platform/crypto/base64.h"

#include <algorithm>
#include <array>
#include <string>

namespace dorvesta {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kMaxLineLength = 1 << 24;  // a record is a few hundred characters
constexpr std::uint8_t kNotALetter = 0xFF;

// The 6-bit value of each character of the alphabet; kNotALetter otherwise.
constexpr std::array<std::uint8_t, 256> kValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotALetter);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}();

// The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
std::uint8_t ValueOf(char c) { return kValues[static_cast<unsigned char>(c)]; }

}  // namespace

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  while (!bytes.empty()) {
    const std::size_t count = std::min<std::size_t>(bytes.size(), 3);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) group = group << 8 | (i < count ? bytes[i] : 0);
    for (std::size_t i = 0; i < 4; ++i) {
      // A group of n bytes gives n + 1 letters and is filled up with "=": the single byte 0x4D
      // makes the group 0x4D0000 and so "TQ==".
      out += i <= count ? kAlphabet[group >> (18 - 6 * i) & 0x3F] : '=';
    }
    bytes = bytes.subspan(count);
  }
  return out;
}

Result<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  if (text.size() > kMaxLineLength) return CorruptError("the line is too long");
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      ++padding;
    } else if (ValueOf(text[i]) == kNotALetter) {
      return CorruptError("character " + std::to_string(i + 1) + " is not a Base64 character");
    } else if (padding > 0) {
      return CorruptError("Base64 padding before the end of the line");
    }
  }
  if (padding > 2 || (padding > 0 && text.size() % 4 != 0)) {
    return CorruptError("misplaced Base64 padding at the end of the line");
  }
  // Ten characters give whole = 8 and so six bytes. When there is padding, the check above has
  // made sure the length is a multiple of four, so no "=" is cut off here.
  const std::size_t whole = text.size() - text.size() % 4;
  std::vector<std::uint8_t> out;
  out.reserve(whole / 4 * 3);
  for (std::size_t start = 0; start < whole; start += 4) {
    std::uint32_t group = 0;
    for (std::size_t i = start; i < start + 4; ++i) {
      group = group << 6 | (text[i] == '=' ? 0 : ValueOf(text[i]));
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    out.push_back(static_cast<std::uint8_t>(group >> 8));
    out.push_back(static_cast<std::uint8_t>(group));
  }
  // Each "=" went in as six zero bits: "TQ==" yields 4D 00 00 and loses its last two bytes here.
  out.resize(out.size() - padding);
  return out;
}

}  // namespace dorvesta
