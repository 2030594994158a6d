// A JSON text written front to back: containers are opened and closed in
// order, keys precede values inside objects. Output is UTF-8; strings are
// escaped (quote, backslash, control characters) and a byte that is not part
// of well-formed UTF-8 becomes U+FFFD, so the text is always valid JSON.
//
// Containers are written one element a line, indented by two blanks, or, when
// opened compact, on one line ({"a": 1, "b": 2}).
#ifndef DORVESTA_PLATFORM_TEXT_JSON_WRITER_H_
#define DORVESTA_PLATFORM_TEXT_JSON_WRITER_H_

#include <string>
#include <string_view>
#include <vector>

namespace dorvesta {

class JsonWriter {
 public:
  void BeginObject(bool compact = false) { Open('{', compact); }
  void EndObject() { Close('}'); }
  void BeginArray(bool compact = false) { Open('[', compact); }
  void EndArray() { Close(']'); }
  // REQUIRES: inside an object, before each value.
  void Key(std::string_view key);

  void String(std::string_view value);
  void Int(long long value);
  void Bool(bool value);
  // Shortest text that reads back as the same double; a value that is not
  // finite is written as null.
  void Double(double value);
  void Null();

  // A value this writer wrote before at the same depth, as Since() gave its
  // text: copied rather than written again.
  void Raw(std::string_view json);
  // Where the text stands now, and what was written since.
  std::size_t Offset() const { return size_; }
  std::string_view Since(std::size_t offset) const {
    return std::string_view(out_.data(), size_).substr(offset);
  }

  // The text, with a final line end. REQUIRES: every container closed.
  std::string Take();

 private:
  struct Level {
    bool compact;
    bool empty = true;
  };
  void Open(char bracket, bool compact);
  void Close(char bracket);

  // A report is tens of thousands of pieces of a few bytes each; appending
  // each to the string cost more than the bytes themselves. So the string is
  // grown ahead a step at a time, and each piece is stored into the room
  // past the text after one comparison.
  char* Room(std::size_t bytes) {
    if (out_.size() - size_ < bytes) Grow(bytes);
    return out_.data() + size_;
  }
  void Grow(std::size_t bytes);
  // Stores what goes before the next key, or value not after a key, and
  // gives where that goes, with room for `bytes` of it.
  char* Element(std::size_t bytes);
  // The text ends at `end`, in the room.
  void Written(const char* end) { size_ = end - out_.data(); }
  // Stores a line end and the indentation of the current level.
  char* NewLine(char* out) const;
  // Stores `text` quoted and escaped; six bytes of room a byte of text, and
  // two for the quotes, are enough.
  static char* Quoted(std::string_view text, char* out);
  // The escaping of Quoted(), without the quotes, for a text that is not all
  // plain ASCII; the same room is enough.
  static char* Escaped(std::string_view text, char* out);

  std::string out_;  // the text is its first size_ bytes, the rest is room
  std::size_t size_ = 0;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_TEXT_JSON_WRITER_H_
