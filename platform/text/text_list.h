// TextList: an ordered list of text lines, as the hidden text controls of the
// original held them (Memo1, Memo5, Memo10, ...). Lines are UTF-8 inside the
// program; the code page is converted at load and save.
#ifndef DORVESTA_PLATFORM_TEXT_TEXT_LIST_H_
#define DORVESTA_PLATFORM_TEXT_TEXT_LIST_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace dorvesta {

class TextList {
 public:
  TextList() = default;
  explicit TextList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // Splits a text at CR LF, LF or CR. A line end at the very end of the text
  // does not start another line: "a\r\nb\r\n" is two lines, "" none.
  static TextList FromText(std::string_view text);
  // Every line followed by CR LF.
  std::string ToText() const;

  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  // The line at `index`; empty past the last line (or before the first).
  const std::string& Line(int index) const;
  // REQUIRES: 0 <= index < Count().
  void Set(int index, std::string line);
  // REQUIRES: 0 <= index <= Count().
  void Insert(int index, std::string line);
  // REQUIRES: 0 <= index < Count().
  void Delete(int index);
  void Add(std::string line) { lines_.push_back(std::move(line)); }

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_TEXT_TEXT_LIST_H_
