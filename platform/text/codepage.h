// Text at the file boundary. Inside the program every text is UTF-8; files
// are read and written in the laboratory's 8-bit code page, Windows-1252,
// unless a byte-order mark says otherwise.
#ifndef DORVESTA_PLATFORM_TEXT_CODEPAGE_H_
#define DORVESTA_PLATFORM_TEXT_CODEPAGE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace dorvesta {

// Decodes the UTF-8 sequence at text[pos] into `cp`, and moves `pos` past
// it. A malformed sequence (cut short, overlong, a surrogate, past U+10FFFF)
// returns false, and `pos` moves one byte on. REQUIRES: pos < text.size().
bool NextCodePoint(std::string_view text, std::size_t& pos, char32_t& cp);

// Windows-1252 bytes to UTF-8. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, as Windows itself does, so that every byte survives a round trip.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252 bytes. A character that Windows-1252 cannot hold
// becomes "?", as Windows' own conversion writes its default character; so do
// the bytes of a malformed UTF-8 sequence, one "?" per byte.
std::string Utf8ToCp1252(std::string_view text);

enum class Utf16Order { kLittleEndian, kBigEndian };
// UTF-16 code units to UTF-8; an odd last byte is dropped and an unpaired
// surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, Utf16Order order);
std::string Utf8ToUtf16Le(std::string_view text);

// The bytes of a file as UTF-8 text: a byte-order mark selects UTF-8 or
// UTF-16 LE/BE (and is dropped); otherwise the bytes are Windows-1252.
std::string DecodeFileText(std::string_view bytes);

// The bytes of a file that today's editors may save as UTF-8 without a
// byte-order mark: a byte-order mark selects as above; otherwise bytes that
// form valid UTF-8 are taken as UTF-8 (no Windows-1252 text of accented
// words does), and other bytes as Windows-1252. `encoding`, when given,
// receives the name of what was chosen ("UTF-8", "UTF-16", "Windows-1252";
// "ASCII" for text of plain ASCII, which reads the same either way).
std::string DecodeTextPreferringUtf8(std::string_view bytes, std::string* encoding = nullptr);

// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view text);

// Checking outside text.

// C0 controls (TAB, CR and LF included), DEL and the C1 controls U+0080 to
// U+009F: never part of a name, an identifier or a typing.
bool IsControlCharacter(char32_t c);

// The byte offset of the first malformed UTF-8 sequence of `bytes`; npos
// when every sequence is well formed.
std::size_t FirstInvalidUtf8(std::string_view bytes);

// The 0-based character (code point) position of the first control
// character of a UTF-8 text; npos when there is none.
std::size_t FirstControlCharacter(std::string_view text);

// How an outside value is shown in a message: control characters and the
// bytes of malformed UTF-8 written as \xNN (so "\x00" for NUL), and a value
// longer than `max_characters` cut to that many characters followed by "...".
inline constexpr std::size_t kShownValueCharacters = 40;
std::string ShowValue(std::string_view text, std::size_t max_characters = kShownValueCharacters);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_TEXT_CODEPAGE_H_
