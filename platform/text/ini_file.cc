/*
 * Reads an INI text once into a flat list of entries, each with its section name, and answers
 * lookups by searching from the front. The list keeps file order and repeated keys, so the first
 * match wins and a section opened twice acts as one.
 */
#include "platform/text/ini_file.h"

#include <algorithm>
#include <cctype>

#include "platform/text/text_cursor.h"

namespace dorvesta {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  // Keys before the first "[...]" line are stored under the empty section name.
  std::string section;
  TextCursor lines(text);
  while (const std::optional<std::string_view> raw = lines.NextLine()) {
    TextCursor line(TrimBlanks(*raw));
    if (line.AtEnd() || line.LooksAt(";")) continue;
    if (line.Expect("[")) {
      const std::optional<std::string_view> name = line.TakeUntil("]");
      // When "]" is missing, the name comes from what is left of the line.
      section = std::string(TrimBlanks(name ? *name : line.rest()));
      continue;
    }
    const std::optional<std::string_view> key = line.TakeField('=');
    if (!key) continue;
    std::string_view value = TrimBlanks(line.TakeRest());
    // The size test keeps a lone quote from pairing with itself; a value of just two quotes
    // becomes empty.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    ini.entries_.push_back({section, std::string(TrimBlanks(*key)), std::string(value)});
  }
  return ini;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  for (const Entry& entry : entries_) {
    if (SameIgnoringCase(entry.section, section) && SameIgnoringCase(entry.key, key)) {
      return entry.value;
    }
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  return Find(section, key).value_or(std::string(fallback));
}

}  // namespace dorvesta
