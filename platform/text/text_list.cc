/*
 * Holds lines of text without their ends, splitting a text through TextCursor and joining it again
 * with CR LF. Reading outside the list gives an empty line, whereas changes require a valid index.
 */
#include "platform/text/text_list.h"

#include "platform/base/abandon.h"
#include "platform/text/text_cursor.h"

namespace dorvesta {

TextList TextList::FromText(std::string_view text) {
  TextList list;
  TextCursor cursor(text);
  while (const std::optional<std::string_view> line = cursor.NextLine()) {
    // Copies the line, since the view points into the caller's text.
    list.lines_.emplace_back(*line);
  }
  return list;
}

// Line ends are made uniform: "a\nb" read by FromText() comes back as "a\r\nb\r\n".
std::string TextList::ToText() const {
  std::string text;
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

const std::string& TextList::Line(int index) const {
  static const std::string kEmpty;
  return index >= 0 && index < Count() ? lines_[index] : kEmpty;
}

void TextList::Set(int index, std::string line) {
  CHECK(index >= 0 && index < Count());
  lines_[index] = std::move(line);
}

void TextList::Insert(int index, std::string line) {
  CHECK(index >= 0 && index <= Count());
  lines_.insert(lines_.begin() + index, std::move(line));
}

void TextList::Delete(int index) {
  CHECK(index >= 0 && index < Count());
  lines_.erase(lines_.begin() + index);
}

}  // namespace dorvesta
