// TextCursor: a read position in a text that moves forward only and never
// past the end. The text readers (result files, antigram data, panel
// documents, INI files, text lists, antigen table records) walk their text
// with it instead of with offsets of their own: find a marker, skip it, take
// up to a delimiter, take a line.
//
// The cursor does not own the text: the text must outlive it and every view
// it hands out. The small moves are defined here, to be inlined: a panel
// document is a few hundred of them per cell. Bytes are bytes: a NUL or any other byte is an
// ordinary character, and only the line moves know CR and LF.
#ifndef DORVESTA_PLATFORM_TEXT_TEXT_CURSOR_H_
#define DORVESTA_PLATFORM_TEXT_TEXT_CURSOR_H_

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace dorvesta {

// Where a place of a text stands, for messages: both 1-based, the character
// counted in UTF-8 characters from the start of its line.
struct TextPosition {
  int line = 1;
  std::size_t character = 1;
  // "line 3, character 7".
  std::string Describe() const;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// The text without the blanks (spaces and tabs) at either end.
std::string_view TrimBlanks(std::string_view text);

// The 1-based position of the first `marker` in `text`, 0 when the text does
// not hold it (as the readers of the analyser's files count).
std::size_t PositionOf(std::string_view marker, std::string_view text);

class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}

  // The one place where a 1-based position becomes an offset: a cursor at
  // character `position` of a single-byte text. Position 0 counts as 1; a
  // position past the end gives a cursor at the end.
  static TextCursor AtPosition(std::string_view text, std::size_t position);

  bool AtEnd() const { return offset_ == text_.size(); }
  // What is left to read.
  std::string_view rest() const { return text_.substr(offset_); }
  // Bytes read so far.
  std::size_t offset() const { return offset_; }
  // The line and character of the cursor. A line ends at CR LF, LF or a
  // lone CR, as NextLine() reads them.
  TextPosition Position() const;

  // Looking without moving.
  bool LooksAt(std::string_view literal) const { return rest().starts_with(literal); }
  // Up to `bytes` bytes from the cursor.
  std::string_view Peek(std::size_t bytes) const { return rest().substr(0, bytes); }
  // The text from the cursor up to, not including, the first `delimiter`;
  // nullopt when none follows.
  std::optional<std::string_view> UpTo(std::string_view delimiter) const {
    const std::string_view text = rest();
    const std::size_t at = delimiter.size() == 1 ? text.find(delimiter[0]) : text.find(delimiter);
    if (at == std::string_view::npos) return std::nullopt;
    return text.substr(0, at);
  }

  // Moving. Each move that can fail leaves the cursor where it was.
  // Moves `bytes` bytes ahead, or to the end.
  void Skip(std::size_t bytes) { offset_ += std::min(bytes, text_.size() - offset_); }
  // Moves past `characters` UTF-8 characters, each a byte and the
  // continuation bytes after it, or to the end.
  void SkipCharacters(std::size_t characters);
  // Moves past spaces and tabs.
  void SkipBlanks();
  // Moves past `literal` when the text goes on with it.
  bool Expect(std::string_view literal) {
    if (!LooksAt(literal)) return false;
    offset_ += literal.size();
    return true;
  }
  bool Expect(char ch) { return Expect(std::string_view(&ch, 1)); }
  // Moves to the first `marker`, or past it.
  bool SkipTo(std::string_view marker) {
    const std::optional<std::string_view> before = UpTo(marker);
    if (before) offset_ += before->size();
    return before.has_value();
  }
  bool SkipPast(std::string_view marker) {
    if (!SkipTo(marker)) return false;
    offset_ += marker.size();
    return true;
  }

  // Taking: each returns the text it moved over.
  // The text up to the first `delimiter`, which stays to be read.
  std::optional<std::string_view> TakeUntil(std::string_view delimiter) {
    const std::optional<std::string_view> taken = UpTo(delimiter);
    if (taken) offset_ += taken->size();
    return taken;
  }
  // The text up to the first `separator`, moving past both.
  std::optional<std::string_view> TakeField(char separator);
  // The bytes for which `accept` holds.
  std::string_view TakeWhile(bool (*accept)(char));
  std::string_view TakeRest();
  // A value between quotes: the cursor must be at one of `quotes`, and the
  // same quote must close the value. Moves past the closing quote. Fails
  // (kCorrupt, naming the place) when no quote opens the value or none
  // closes it; the cursor stays where it was.
  Result<std::string_view> TakeQuoted(std::string_view quotes = "\"'");

  // Lines. A line ends at CR LF, LF or a lone CR; a line end at the very end
  // of the text starts no further line: "a\r\nb\r\n" is two lines, "" none,
  // "\n" one empty line.
  // The next line without its end, moving past the end; nullopt at the end
  // of the text.
  std::optional<std::string_view> NextLine();
  // The text up to the end of the line, which stays to be read.
  std::string_view TakeLineText();
  // Moves past one line end; false when the cursor is at none.
  bool SkipLineEnd();

 private:
  std::string_view text_;
  std::size_t offset_ = 0;
};

// The fields of `text` between each `separator`: one more than there are
// separators (an empty text is one empty field).
std::vector<std::string_view> SplitFields(std::string_view text, char separator);

// Whether two names are the same but for the case of the letters A to Z, as
// the laboratory's file system, its settings and its workbooks compare them.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The text with its first letter, when it is one of a to z, in capitals.
std::string Capitalized(std::string_view text);

// The parts with `separator` between each two: "a", "b" give "a, b" with
// ", ". What SplitFields() splits, this joins back.
template <typename Part>
std::string JoinFields(const std::vector<Part>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t n = 0; n < parts.size(); ++n) {
    if (n > 0) text += separator;
    text += parts[n];
  }
  return text;
}

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_TEXT_TEXT_CURSOR_H_
