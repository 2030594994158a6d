// An INI file read as Windows' own profile reader reads one: section and key
// names match ignoring case, values keep their case, and what the reader
// would skip or never find is kept in view so that the settings can refuse it.
#ifndef DORVESTA_PLATFORM_TEXT_INI_FILE_H_
#define DORVESTA_PLATFORM_TEXT_INI_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvesta {

class IniFile {
 public:
  // A line that is neither blank nor a comment nor a section line.
  struct Line {
    int number = 0;       // counted from 1
    std::string section;  // the section it stands in; empty before the first
    // The line stands in a later section of a name given before: Windows
    // reads only the first section of a name, and nothing of this line.
    bool in_repeated_section = false;
    std::string key;
    std::optional<std::string> value;  // nothing when the line holds no "="
  };
  // A section line: "[" and the last "]" on it.
  struct Section {
    int number = 0;
    std::string name;
    bool repeated = false;  // a section of this name came before
  };

  // Parses the text of an INI file (already decoded to UTF-8):
  //  - lines end at CR LF, LF or CR; blanks (space, tab, vertical tab, form
  //    feed, and the Ctrl+Z an old editor leaves) around a line are ignored;
  //  - "[name]" opens a section: the name is what stands between "[" and the
  //    last "]", without blanks around it, and what follows the "]" is
  //    ignored. A line that starts with "[" but holds no "]" opens nothing:
  //    it is a key line of the section it stands in;
  //  - "key=value": the key is the text before the first "=", the value all
  //    after it, both without surrounding blanks; a value wrapped whole in a
  //    pair of double or single quotes loses them;
  //  - there are no inline comments: ";", "#", "=" and "^" belong to a value;
  //  - a line that starts with ";" or "#" is a comment (Windows keeps it as a
  //    key whose name no setting has).
  static IniFile Parse(std::string_view text);

  // The value of `key` in `section` as Windows gives it: from the first
  // section of that name only, the first line of that key only (a line
  // without "=" gives `fallback`), cut at a NUL. `fallback` when the section
  // or the key is missing; a key present with an empty value gives the empty
  // string.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  const std::vector<Line>& lines() const { return lines_; }
  const std::vector<Section>& sections() const { return sections_; }

 private:
  std::vector<Line> lines_;
  std::vector<Section> sections_;
};

// Section and key names compare as EqualsIgnoringCase() does
// (platform/text/text_cursor.h).

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_TEXT_INI_FILE_H_
