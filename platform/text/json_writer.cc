/*
 * Builds a JSON text by appending to one string, adding commas, line breaks and indentation as
 * values arrive. A stack of levels records, for each open bracket, whether it is still empty and
 * whether it is written on one line; BeforeValue uses it to place the separator. Key needs an open
 * level and must be followed by a value before another Key or a Close, and Take needs all brackets
 * closed.
 */
#include "platform/text/json_writer.h"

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

}  // namespace

void JsonWriter::Open(char bracket, bool compact) {
  BeforeValue();
  out_ += bracket;
  // Everything inside a compact level is compact too, whatever the caller asks for.
  const bool inside_compact = !levels_.empty() && levels_.back().compact;
  levels_.push_back({compact || inside_compact});
}

void JsonWriter::Close(char bracket) {
  CHECK(!levels_.empty() && !after_key_);
  const Level level = levels_.back();
  // Popped before NewLine, so the closing bracket is indented like the line that opened it.
  levels_.pop_back();
  if (!level.compact && !level.empty) NewLine();
  out_ += bracket;
}

void JsonWriter::BeforeValue() {
  // Key has already placed the comma and line break, so its value follows directly.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += level.compact ? ", " : ",";
  if (!level.compact) NewLine();
  level.empty = false;
}

void JsonWriter::NewLine() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void JsonWriter::Key(std::string_view key) {
  CHECK(!levels_.empty() && !after_key_);
  BeforeValue();
  Quoted(key);
  out_ += ": ";
  after_key_ = true;
}

void JsonWriter::String(std::string_view value) {
  BeforeValue();
  Quoted(value);
}

void JsonWriter::Int(long long value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Double(double value) {
  // JSON has no NaN or infinity. Null calls BeforeValue itself, so this must return before the
  // call below, or the separator would be written twice.
  if (!std::isfinite(value)) return Null();
  BeforeValue();
  char buffer[32];
  // Without a precision, to_chars writes the shortest digits that read back as the same value,
  // which fit in 32 bytes.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

void JsonWriter::Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Plain ASCII, the bulk of any text, is copied in runs.
  const auto plain = [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte >= 0x20 && byte < 0x80 && ch != '"' && ch != '\\';
  };
  out_ += '"';
  while (!text.empty()) {
    std::size_t run = 0;
    while (run < text.size() && plain(text[run])) ++run;
    out_.append(text.substr(0, run));
    text.remove_prefix(run);
    if (text.empty()) break;
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      out_ += "\\ufffd";
      text.remove_prefix(1);
      continue;
    }
    const char ch = text[0];
    if (ch == '"' || ch == '\\') {
      out_ += '\\';
      out_ += ch;
    } else if (ch == '\n') {
      out_ += "\\n";
    } else if (ch == '\t') {
      out_ += "\\t";
    } else if (ch == '\r') {
      out_ += "\\r";
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      out_ += "\\u00";
      out_ += kHex[ch >> 4];
      out_ += kHex[ch & 0xF];
    } else {
      out_.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  out_ += '"';
}

std::string JsonWriter::Take() {
  CHECK(levels_.empty());
  std::string text = std::move(out_) + "\n";
  // A moved-from string has no guaranteed content; clearing it lets the writer start a new text.
  out_.clear();
  return text;
}

}  // namespace dorvesta
