// An INI file read as Windows reads one: section and key names match
// ignoring case, values keep their case.
#ifndef DORVESTA_PLATFORM_TEXT_INI_FILE_H_
#define DORVESTA_PLATFORM_TEXT_INI_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvesta {

class IniFile {
 public:
  // Parses the text of an INI file (already decoded to UTF-8):
  //  - "[name]" opens a section; blanks around the line are ignored;
  //  - "key=value": the key is the text before the first "=", the value all
  //    after it, both without surrounding blanks; a value wrapped whole in a
  //    pair of double or single quotes loses them, as Windows does;
  //  - there are no inline comments: ";", "#", "=" and "^" belong to a value;
  //  - a line that starts with ";" is a comment, and a line without "=" is
  //    ignored.
  // When a key is given twice, the first one counts, as on Windows.
  static IniFile Parse(std::string_view text);

  // The value of `key` in `section`; `fallback` when either is missing. A
  // key present with an empty value gives the empty string.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

 private:
  struct Entry {
    std::string section, key, value;
  };
  std::vector<Entry> entries_;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_TEXT_INI_FILE_H_
