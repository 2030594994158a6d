#include "platform/text/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/base/abandon.h"

namespace dorvesta {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `text`, 0 when
// the first byte does not start one.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t first = byte(0);
  std::size_t length = 0;
  std::uint32_t min = 0;
  if (first < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, and bytes above F4 only values past U+10FFFF, so
  // neither counts as a lead byte.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, min = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, min = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // The shift leaves just the lead byte's data bits: 0x7F >> 3 is 0x0F for a sequence of three.
  std::uint32_t code = first & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Bytes written as they stand: printable ASCII other than quote and
// backslash. Every other byte is written by Escaped().
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x80; ++byte) plain[byte] = byte != '"' && byte != '\\';
  return plain;
}();

}  // namespace

void JsonWriter::Open(char bracket, bool compact) {
  char* out = Element(1);
  *out++ = bracket;
  Written(out);
  const bool inside_compact = !levels_.empty() && levels_.back().compact;
  levels_.push_back({compact || inside_compact});
}

void JsonWriter::Close(char bracket) {
  CHECK(!levels_.empty() && !after_key_);
  const Level level = levels_.back();
  levels_.pop_back();
  char* out = Room(2 + 2 * levels_.size());
  if (!level.compact && !level.empty) out = NewLine(out);
  *out++ = bracket;
  Written(out);
}

void JsonWriter::Grow(std::size_t bytes) {
  // The room is cleared as it is added, so it is added in small steps; the
  // string's own capacity still grows by doubling.
  constexpr std::size_t kRoomStep = 1024;
  out_.resize(size_ + std::max(bytes, kRoomStep));
}

char* JsonWriter::Element(std::size_t bytes) {
  // A comma, a line end and the indentation at most.
  char* out = Room(2 + 2 * levels_.size() + bytes);
  if (after_key_) {
    after_key_ = false;
    return out;
  }
  if (levels_.empty()) return out;
  Level& level = levels_.back();
  if (!level.empty) {
    *out++ = ',';
    if (level.compact) *out++ = ' ';
  }
  if (!level.compact) out = NewLine(out);
  level.empty = false;
  return out;
}

char* JsonWriter::NewLine(char* out) const {
  *out++ = '\n';
  return std::fill_n(out, 2 * levels_.size(), ' ');
}

void JsonWriter::Key(std::string_view key) {
  CHECK(!levels_.empty() && !after_key_);
  char* out = Quoted(key, Element(6 * key.size() + 4));
  *out++ = ':';
  *out++ = ' ';
  Written(out);
  after_key_ = true;
}

void JsonWriter::String(std::string_view value) {
  Written(Quoted(value, Element(6 * value.size() + 2)));
}

void JsonWriter::Int(long long value) {
  constexpr std::size_t kMaxDigits = 20;  // and the sign
  char* out = Element(kMaxDigits);
  Written(std::to_chars(out, out + kMaxDigits, value).ptr);
}

void JsonWriter::Bool(bool value) {
  char* out = Element(5);
  Written(value ? std::copy_n("true", 4, out) : std::copy_n("false", 5, out));
}

void JsonWriter::Double(double value) {
  if (!std::isfinite(value)) return Null();
  constexpr std::size_t kMaxLength = 32;  // 24 for the longest shortest form
  char* out = Element(kMaxLength);
  Written(std::to_chars(out, out + kMaxLength, value).ptr);
}

void JsonWriter::Null() { Written(std::copy_n("null", 4, Element(4))); }

void JsonWriter::Raw(std::string_view json) {
  Written(Element(0));
  // Appended to the text itself: a long piece is not worth clearing room for.
  out_.resize(size_);
  out_ += json;
  size_ = out_.size();
}

char* JsonWriter::Quoted(std::string_view text, char* out) {
  *out++ = '"';
  // Most keys and values are a few characters of plain ASCII, copied here;
  // a text with anything else goes on from there in Escaped().
  std::size_t plain = 0;
  while (plain < text.size() && kPlain[static_cast<unsigned char>(text[plain])]) {
    out[plain] = text[plain];
    ++plain;
  }
  out += plain;
  if (plain < text.size()) out = Escaped(text.substr(plain), out);
  *out++ = '"';
  return out;
}

char* JsonWriter::Escaped(std::string_view text, char* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char* in = text.data();
  const char* const end = in + text.size();
  while (in != end) {
    while (in != end && kPlain[static_cast<unsigned char>(*in)]) *out++ = *in++;
    if (in == end) break;
    const std::size_t length = Utf8SequenceLength(std::string_view(in, end - in));
    const char ch = *in;
    if (length == 0) {
      out = std::copy_n("\\ufffd", 6, out);
      ++in;
      continue;
    }
    if (ch == '"' || ch == '\\') {
      *out++ = '\\';
      *out++ = ch;
    } else if (ch == '\n') {
      out = std::copy_n("\\n", 2, out);
    } else if (ch == '\t') {
      out = std::copy_n("\\t", 2, out);
    } else if (ch == '\r') {
      out = std::copy_n("\\r", 2, out);
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      out = std::copy_n("\\u00", 4, out);
      *out++ = kHex[ch >> 4];
      *out++ = kHex[ch & 0xF];
    } else {
      out = std::copy_n(in, length, out);
    }
    in += length;
  }
  return out;
}

std::string JsonWriter::Take() {
  CHECK(levels_.empty());
  out_.resize(size_);
  out_ += '\n';
  std::string text = std::move(out_);
  out_.clear();
  size_ = 0;
  return text;
}

}  // namespace dorvesta
