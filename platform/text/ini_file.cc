#include "platform/text/ini_file.h"

#include <algorithm>
#include <cctype>

#include "platform/text/text_cursor.h"

namespace dorvesta {
namespace {

// What Windows' profile reader takes for white space at either end of a
// line, a name or a value.
bool IsIniBlank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f' || ch == '\x1a';
}

std::string_view TrimIniBlanks(std::string_view text) {
  while (!text.empty() && IsIniBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsIniBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  std::string section;
  bool repeated = false;
  TextCursor lines(text);
  int number = 0;
  while (const std::optional<std::string_view> raw = lines.NextLine()) {
    ++number;
    const std::string_view line = TrimIniBlanks(*raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const std::size_t close = line.rfind(']');
    if (line.front() == '[' && close != std::string_view::npos) {
      section = std::string(TrimIniBlanks(line.substr(1, close - 1)));
      repeated = std::any_of(ini.sections_.begin(), ini.sections_.end(),
                             [&](const Section& s) { return EqualsIgnoringCase(s.name, section); });
      ini.sections_.push_back({number, section, repeated});
      continue;
    }
    Line entry{number, section, repeated, {}, std::nullopt};
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      entry.key = std::string(line);
    } else {
      entry.key = std::string(TrimIniBlanks(line.substr(0, equals)));
      entry.value = std::string(Unquoted(TrimIniBlanks(line.substr(equals + 1))));
    }
    ini.lines_.push_back(std::move(entry));
  }
  return ini;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  for (const Line& line : lines_) {
    if (line.in_repeated_section || !EqualsIgnoringCase(line.section, section) ||
        !EqualsIgnoringCase(line.key, key)) {
      continue;
    }
    if (!line.value) return std::nullopt;
    return line.value->substr(0, line.value->find('\0'));
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  return Find(section, key).value_or(std::string(fallback));
}

}  // namespace dorvesta
