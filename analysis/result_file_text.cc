#include "analysis/result_file_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>

#include "platform/text/codepage.h"
#include "platform/text/text_cursor.h"

namespace dorvesta {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kDeclarationStart = "<?xml";
constexpr std::string_view kDeclarationEnd = "?>";

// The encodings the declaration may name, matched ignoring case.
struct DeclaredEncoding {
  std::string_view name;
  ResultFileEncoding encoding;
};
// ISO-8859-1 is read as Windows-1252, which differs from it only in bytes 0x80 to 0x9F, where
// ISO-8859-1 has control characters. US-ASCII is a subset of both.
constexpr std::array<DeclaredEncoding, 9> kDeclaredEncodings = {{
    {"ISO-8859-1", ResultFileEncoding::kWindows1252},
    {"ISO8859-1", ResultFileEncoding::kWindows1252},
    {"ISO_8859-1", ResultFileEncoding::kWindows1252},
    {"Latin1", ResultFileEncoding::kWindows1252},
    {"Windows-1252", ResultFileEncoding::kWindows1252},
    {"CP1252", ResultFileEncoding::kWindows1252},
    {"US-ASCII", ResultFileEncoding::kWindows1252},
    {"UTF-8", ResultFileEncoding::kUtf8},
    {"UTF8", ResultFileEncoding::kUtf8},
}};

// The sizes are compared first because `std::equal` reads as many characters of `b` as `a` has.
// The casts are needed because `std::tolower` is undefined for negative values, which a plain char
// above 0x7F may have.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string LinePlace(int line) { return "line " + std::to_string(line); }

// The encoding the first line declares; nullopt when the file has no
// declaration with an encoding (or, being written, no whole one yet).
Result<std::optional<ResultFileEncoding>> DeclaredEncodingOf(std::string_view bytes) {
  if (!bytes.starts_with(kDeclarationStart)) return std::optional<ResultFileEncoding>();
  // The declaration may run over several lines. Without its end the file
  // is still being written (or never ends it): the XML reader tells.
  const std::optional<std::string_view> declaration_text = TextCursor(bytes).UpTo(kDeclarationEnd);
  if (!declaration_text) return std::optional<ResultFileEncoding>();
  TextCursor declaration(*declaration_text);
  if (!declaration.SkipPast("encoding")) return std::optional<ResultFileEncoding>();
  declaration.SkipBlanks();
  if (!declaration.Expect("=")) {
    return CorruptError(LinePlace(1) + ": the encoding of the XML declaration has no value");
  }
  declaration.SkipBlanks();
  const Result<std::string_view> value = declaration.TakeQuoted();
  if (!value.ok()) {
    return CorruptError(LinePlace(1) + ": the encoding of the XML declaration is not quoted");
  }
  for (const DeclaredEncoding& known : kDeclaredEncodings) {
    if (EqualsIgnoringCase(*value, known.name)) {
      return std::optional<ResultFileEncoding>(known.encoding);
    }
  }
  return CorruptError(LinePlace(1) + ": the XML declaration names the encoding \"" +
                      ShowValue(Cp1252ToUtf8(*value)) +
                      "\"; result files are read in ISO-8859-1, Windows-1252 or UTF-8");
}

// A UTF-8 sequence that the end of the data cuts short: a lead byte and
// fewer continuation bytes than it announces. A file being written may end
// so.
bool IsCutSequence(std::string_view tail) {
  // A tail of E2 82 is cut: E2 announces three bytes and two are there. E2 41 is not, since 41 is
  // no continuation byte. A stray 82 gets length 0 and fails the size test below, as do leads that
  // UTF-8 does not allow.
  if (tail.empty() || tail.size() > 3) return false;
  const auto lead = static_cast<std::uint8_t>(tail[0]);
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                                                            : 0;
  if (tail.size() >= length) return false;
  return std::all_of(tail.begin() + 1, tail.end(),
                     [](char ch) { return (static_cast<std::uint8_t>(ch) & 0xC0) == 0x80; });
}

Result<std::string> CheckedUtf8(std::string_view bytes) {
  const std::size_t invalid = FirstInvalidUtf8(bytes);
  if (invalid == std::string_view::npos) return std::string(bytes);
  // The unfinished character is dropped and the text before it returned, so a file caught in the
  // middle of a write is not reported as damaged.
  if (IsCutSequence(bytes.substr(invalid))) return std::string(bytes.substr(0, invalid));
  TextCursor cursor(bytes);
  // Moving the cursor to the bad byte makes the message give its position. That position counts
  // from the start of `bytes`, which for a file with a byte order mark lies after the mark.
  cursor.Skip(invalid);
  return CorruptError(cursor.Position().Describe() + ": the byte \"" +
                      ShowValue(bytes.substr(invalid, 1)) +
                      "\" is not UTF-8, the encoding of the file");
}

}  // namespace

Result<ResultFileText> DecodeResultFile(std::string_view bytes) {
  ResultFileText text;
  std::string utf8;
  // A mark settles the encoding alone: a declaration behind it is left in the text but not
  // consulted, even if it names another encoding.
  if (bytes.starts_with(kUtf8Bom)) {
    text.encoding = ResultFileEncoding::kUtf8WithBom;
    DV_ASSIGN_OR_RETURN(utf8, CheckedUtf8(bytes.substr(kUtf8Bom.size())));
  } else if (bytes.starts_with(kUtf16LeBom)) {
    text.encoding = ResultFileEncoding::kUtf16LeWithBom;
    utf8 = Utf16ToUtf8(bytes.substr(kUtf16LeBom.size()), Utf16Order::kLittleEndian);
  } else if (bytes.starts_with(kUtf16BeBom)) {
    text.encoding = ResultFileEncoding::kUtf16BeWithBom;
    utf8 = Utf16ToUtf8(bytes.substr(kUtf16BeBom.size()), Utf16Order::kBigEndian);
  } else {
    DV_ASSIGN_OR_RETURN(const std::optional<ResultFileEncoding> declared,
                        DeclaredEncodingOf(bytes));
    text.encoding = declared.value_or(ResultFileEncoding::kWindows1252);
    if (text.encoding == ResultFileEncoding::kUtf8) {
      DV_ASSIGN_OR_RETURN(utf8, CheckedUtf8(bytes));
    } else {
      utf8 = Cp1252ToUtf8(bytes);
    }
  }
  text.lines = TextList::FromText(utf8);
  return text;
}

}  // namespace dorvesta
