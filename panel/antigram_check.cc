#include "panel/antigram_check.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPadding = '=';
constexpr std::size_t kGroup = 4;

// Where a data line stands in the file: its 1-based line, and the 1-based
// character of the file's line for offset `offset` of the data line (the
// first data line lost its head at the intake).
std::string Place(int index, std::size_t offset) {
  const std::size_t head = index == 0 ? kSecondLineHead : 0;
  return "antigram data: line " + std::to_string(index + 1 + kLinesBeforeData) + ", character " +
         std::to_string(head + offset + 1);
}

// The standard Base64 bytes of a line whose form CheckBase64 accepted.
std::string DecodeGroups(std::string_view line) {
  std::string bytes;
  for (std::size_t at = 0; at < line.size(); at += kGroup) {
    std::uint32_t bits = 0;
    std::size_t data = 0;
    for (std::size_t i = 0; i < kGroup; ++i) {
      const std::size_t value = kAlphabet.find(line[at + i]);
      if (value != std::string_view::npos) ++data;
      bits =
          (bits << 6) | (value == std::string_view::npos ? 0u : static_cast<std::uint32_t>(value));
    }
    // Four characters give three bytes, three give two, two give one.
    for (std::size_t i = 0; i + 1 < data; ++i)
      bytes += static_cast<char>((bits >> (16 - 8 * i)) & 0xFF);
  }
  return bytes;
}

Status CheckBase64(std::string_view line, int index) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (kAlphabet.find(line[i]) != std::string_view::npos || line[i] == kPadding) continue;
    // The line is UTF-8 here: show the whole character.
    std::size_t end = i + 1;
    while (end < line.size() && (static_cast<std::uint8_t>(line[end]) & 0xC0) == 0x80) ++end;
    return CorruptError(Place(index, i) + ": \"" + ShowValue(line.substr(i, end - i)) +
                        "\" is not a Base64 character");
  }
  if (line.size() % kGroup != 0) {
    return CorruptError(Place(index, line.size() - line.size() % kGroup) +
                        ": the line ends in a group of " + std::to_string(line.size() % kGroup) +
                        " characters; Base64 comes in whole groups of four");
  }
  const std::size_t first_padding = line.find(kPadding);
  if (first_padding == std::string_view::npos) return Status::Ok();
  const std::size_t padding = line.size() - first_padding;
  if (padding > 2 || line.find_first_not_of(kPadding, first_padding) != std::string_view::npos) {
    return CorruptError(Place(index, first_padding) +
                        ": \"=\" pads only the last group of a line, once or twice");
  }
  // The padded group's last data character carries bits beyond the data
  // (4 of them before "==", 2 before "="): they are zero in sound data.
  const std::size_t last_data = first_padding - 1;
  const std::size_t value = kAlphabet.find(line[last_data]);
  const std::size_t spare_mask = padding == 2 ? 0x0F : 0x03;
  if ((value & spare_mask) != 0) {
    return CorruptError(Place(index, last_data) + ": \"" + std::string(1, line[last_data]) +
                        "\" carries bits beyond the data before the padding");
  }
  return Status::Ok();
}

// Windows-1252 bytes that are control characters once decoded.
bool IsControlByte(std::uint8_t b) {
  return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

}  // namespace

bool IsAntigenTyping(std::string_view value) {
  return std::find(kAntigenTypings.begin(), kAntigenTypings.end(), value) != kAntigenTypings.end();
}

Status CheckAntigramLines(const TextList& Memo5) {
  for (int index = 0; index < Memo5.Count(); ++index) {
    const std::string& line = Memo5.Line(index);
    DV_RETURN_IF_ERROR(CheckBase64(line, index));
    const std::string bytes = DecodeGroups(line);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes[i]);
      if (!IsControlByte(byte)) continue;
      return CorruptError(Place(index, i / 3 * kGroup) +
                          ": the data holds the control character \"" +
                          ShowValue(Cp1252ToUtf8(bytes.substr(i, 1))) + "\"");
    }
  }
  return Status::Ok();
}

}  // namespace dorvesta
