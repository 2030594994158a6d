#include "platform/text/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace dorvesta {
namespace {

// Code points of bytes 0x80 to 0x9F; the rest of Windows-1252 is Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each branch puts the high bits in the lead byte and six bits in each byte after it: 0x20AC
// becomes E2 82 AC. Surrogates are not filtered here; Utf16ToUtf8 replaces unpaired ones before it
// calls.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// How many bytes from `from` are ASCII, which both encodings write alike.
std::size_t AsciiRun(std::string_view text, std::size_t from) {
  std::size_t end = from;
  // Eight bytes at a time while none has its high bit set.
  for (std::uint64_t word = 0; end + sizeof word <= text.size(); end += sizeof word) {
    std::memcpy(&word, text.data() + end, sizeof word);
    // The mask picks the top bit of all eight bytes, so byte order does not matter. The loop below
    // then finds the exact end within this word, or in a tail shorter than eight bytes.
    if ((word & 0x8080808080808080u) != 0) break;
  }
  while (end < text.size() && static_cast<std::uint8_t>(text[end]) < 0x80) ++end;
  return end - from;
}

}  // namespace

// Decodes one UTF-8 sequence at `pos`; returns false for a malformed one
// (then `pos` moves one byte on).
bool NextCodePoint(std::string_view text, std::size_t& pos, char32_t& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // Reads without a bounds check, so callers must ensure pos < text.size().
  const std::uint8_t lead = byte(pos);
  int extra = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    cp = lead;
    ++pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    // `min` is the smallest value that needs this length. It exposes overlong forms: C0 AF decodes
    // to 0x2F, which is below 0x80 and is refused.
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return false;
  }
  if (pos + extra >= text.size()) {  // the sequence is cut short
    ++pos;
    return false;
  }
  for (int i = 1; i <= extra; ++i) {
    const std::uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      // Moving one byte, not the whole length, gives the byte that broke the sequence its own
      // turn: in C3 41 only C3 is malformed, and "A" is read next.
      ++pos;
      return false;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return false;
  }
  pos += extra + 1;
  return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t run = AsciiRun(bytes, pos);
    out.append(bytes.substr(pos, run));
    pos += run;
    if (pos == bytes.size()) break;
    const auto b = static_cast<std::uint8_t>(bytes[pos++]);
    // The ASCII run ended here, so b is at least 0x80 and the table index stays within 0 to 31.
    AppendUtf8(out, b < 0xA0 ? kHighControls[b - 0x80] : b);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t run = AsciiRun(text, pos);
    out.append(text.substr(pos, run));
    pos += run;
    if (pos == text.size()) break;
    char32_t cp = 0;
    if (!NextCodePoint(text, pos, cp)) {
      out += '?';
    } else if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
    } else {
      char mapped = '?';
      for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        // The undefined bytes are in the table as themselves, so U+0081 is found at index 1 and
        // returns to byte 0x81.
        if (kHighControls[i] == cp) mapped = static_cast<char>(0x80 + i);
      }
      out += mapped;
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, Utf16Order order) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto lo = static_cast<std::uint8_t>(bytes[2 * i]);
    const auto hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    return order == Utf16Order::kLittleEndian ? (hi << 8 | lo) : (lo << 8 | hi);
  };
  for (std::size_t i = 0; i < units; ++i) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
        // extra ++i skips the low half.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        // `i` stays put, so the unit after a lone high surrogate is still decoded on its own.
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Utf8ToUtf16Le(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  const auto put = [&](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  while (pos < text.size()) {
    char32_t cp = 0;
    // A failed decode can leave a partial value in `cp`, so it is overwritten here.
    if (!NextCodePoint(text, pos, cp)) cp = 0xFFFD;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

std::string DecodeFileText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE")
    return Utf16ToUtf8(bytes.substr(2), Utf16Order::kLittleEndian);
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), Utf16Order::kBigEndian);
  return Cp1252ToUtf8(bytes);
}

std::string DecodeTextPreferringUtf8(std::string_view bytes, std::string* encoding) {
  const auto chosen = [&](const char* name) {
    if (encoding != nullptr) *encoding = name;
  };
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    chosen("UTF-8");
  } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    chosen("UTF-16");
  } else if (FirstInvalidUtf8(bytes) != std::string_view::npos) {
    chosen("Windows-1252");
  } else {
    chosen(AsciiRun(bytes, 0) == bytes.size() ? "ASCII" : "UTF-8");
    return std::string(bytes);
  }
  return DecodeFileText(bytes);
}

bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::size_t FirstInvalidUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    char32_t cp = 0;
    if (!NextCodePoint(bytes, pos, cp)) return start;
  }
  return std::string_view::npos;
}

std::size_t FirstControlCharacter(std::string_view text) {
  std::size_t pos = 0;
  for (std::size_t character = 0; pos < text.size(); ++character) {
    char32_t cp = 0;
    // A malformed byte counts as one character of the position but is not itself reported as a
    // control.
    if (NextCodePoint(text, pos, cp) && IsControlCharacter(cp)) return character;
  }
  return std::string_view::npos;
}

std::string ShowValue(std::string_view text, std::size_t max_characters) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto escape = [](std::string& out, unsigned value) {
    out += "\\x";
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
  };
  std::string out;
  std::size_t pos = 0;
  for (std::size_t shown = 0; pos < text.size(); ++shown) {
    // Tested only while text remains, so a value of exactly `max_characters` is shown whole,
    // without "...".
    if (shown == max_characters) return out + "...";
    const std::size_t start = pos;
    char32_t cp = 0;
    if (!NextCodePoint(text, pos, cp)) {
      escape(out, static_cast<std::uint8_t>(text[start]));
    } else if (IsControlCharacter(cp)) {
      // Control characters end at 0x9F, so two hex digits hold any of them.
      escape(out, static_cast<unsigned>(cp));
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (const char ch : text) {
    // Counts the bytes that are not continuation bytes: C3 A9 is one character.
    if ((static_cast<std::uint8_t>(ch) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace dorvesta
