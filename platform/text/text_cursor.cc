#include "platform/text/text_cursor.h"

#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }
bool IsLineEnd(char ch) { return ch == '\r' || ch == '\n'; }
bool IsContinuationByte(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

}  // namespace

std::string TextPosition::Describe() const {
  return "line " + std::to_string(line) + ", character " + std::to_string(character);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Finding "b" in "abc" gives 2, which AtPosition() turns back into offset 1.
std::size_t PositionOf(std::string_view marker, std::string_view text) {
  const std::size_t offset = text.find(marker);
  return offset == std::string_view::npos ? 0 : offset + 1;
}

TextCursor TextCursor::AtPosition(std::string_view text, std::size_t position) {
  TextCursor cursor(text);
  cursor.Skip(position == 0 ? 0 : position - 1);
  return cursor;
}

TextPosition TextCursor::Position() const {
  TextPosition position;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset_; ++i) {
    if (!IsLineEnd(text_[i])) continue;
    // CR LF is one line end, unless the cursor stands between the two.
    if (text_[i] == '\r' && i + 1 < offset_ && text_[i + 1] == '\n') ++i;
    ++position.line;
    line_start = i + 1;
  }
  // Counts only the part of the line before the cursor, hence the 1 added: at a line's start the
  // character is 1.
  position.character = Utf8Length(text_.substr(line_start, offset_ - line_start)) + 1;
  return position;
}

void TextCursor::SkipCharacters(std::size_t characters) {
  for (std::size_t i = 0; i < characters && !AtEnd(); ++i) {
    // The first byte is passed whatever it is, so even a stray continuation byte counts as a
    // character and the loop advances.
    ++offset_;
    while (!AtEnd() && IsContinuationByte(text_[offset_])) ++offset_;
  }
}

void TextCursor::SkipBlanks() { TakeWhile(IsBlank); }

// A last field with no separator after it gives nullopt and stays unread, so the caller can still
// fetch it with TakeRest().
std::optional<std::string_view> TextCursor::TakeField(char separator) {
  const std::optional<std::string_view> field = TakeUntil(std::string_view(&separator, 1));
  if (field) ++offset_;
  return field;
}

std::string_view TextCursor::TakeWhile(bool (*accept)(char)) {
  const std::size_t start = offset_;
  while (!AtEnd() && accept(text_[offset_])) ++offset_;
  return text_.substr(start, offset_ - start);
}

std::string_view TextCursor::TakeRest() {
  const std::string_view text = rest();
  offset_ = text_.size();
  return text;
}

Result<std::string_view> TextCursor::TakeQuoted(std::string_view quotes) {
  if (AtEnd() || quotes.find(text_[offset_]) == std::string_view::npos) {
    return CorruptError(Position().Describe() + ": a quoted value was expected");
  }
  // A second cursor searches for the closing quote, so this one stays put on failure. For 'a' at
  // offset 0, it starts at 1 and stops at 2, and this cursor ends at 3. There is no escape: the
  // first matching quote closes the value.
  TextCursor inside(text_);
  inside.offset_ = offset_ + 1;
  const std::optional<std::string_view> value = inside.TakeUntil(text_.substr(offset_, 1));
  if (!value) return CorruptError(Position().Describe() + ": the quote is not closed");
  offset_ = inside.offset_ + 1;
  return *value;
}

std::optional<std::string_view> TextCursor::NextLine() {
  // Tested first because an empty line also yields an empty text; only nullopt means that no line
  // is left.
  if (AtEnd()) return std::nullopt;
  const std::string_view line = TakeLineText();
  SkipLineEnd();
  return line;
}

std::string_view TextCursor::TakeLineText() {
  // Inline, not through TakeWhile's call per character: every text file is
  // read line by line.
  const std::size_t start = offset_;
  while (offset_ < text_.size() && !IsLineEnd(text_[offset_])) ++offset_;
  return text_.substr(start, offset_ - start);
}

// CR LF must be tried first: taking the CR alone would leave the LF to be read as an extra empty
// line.
bool TextCursor::SkipLineEnd() { return Expect("\r\n") || Expect("\r") || Expect("\n"); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto fold = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return fold(x) == fold(y); });
}

std::string Capitalized(std::string_view text) {
  std::string capitalized(text);
  if (!capitalized.empty() && capitalized[0] >= 'a' && capitalized[0] <= 'z') {
    capitalized[0] = static_cast<char>(capitalized[0] - 'a' + 'A');
  }
  return capitalized;
}

std::vector<std::string_view> SplitFields(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  TextCursor cursor(text);
  while (const std::optional<std::string_view> field = cursor.TakeField(separator)) {
    fields.push_back(*field);
  }
  fields.push_back(cursor.TakeRest());
  return fields;
}

}  // namespace dorvesta
