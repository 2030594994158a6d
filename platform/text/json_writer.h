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
  void Raw(std::string_view json) {
    BeforeValue();
    out_ += json;
  }
  // Where the text stands now, and what was written since.
  std::size_t Offset() const { return out_.size(); }
  std::string_view Since(std::size_t offset) const { return std::string_view(out_).substr(offset); }

  // The text, with a final line end. REQUIRES: every container closed.
  std::string Take();

 private:
  struct Level {
    bool compact;
    bool empty = true;
  };
  void Open(char bracket, bool compact);
  void Close(char bracket);
  void BeforeValue();
  void NewLine();  // and the indentation of the current level
  void Quoted(std::string_view text);

  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_TEXT_JSON_WRITER_H_
