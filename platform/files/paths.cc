#include "platform/files/paths.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

// ASCII letters folded to lower case, as the C locale's tolower() does, but
// without its call: names are folded millions of times on a full folder.
char Fold(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Windows opens a device instead of a file for these names, whatever the
// extension and with blanks before the dot ("nul .txt"). The superscript
// digits are devices too on current Windows.
bool IsDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (EqualsIgnoringCase(base, device)) return true;
  }
  for (const std::string_view port : {"COM", "LPT"}) {
    if (base.size() < port.size() || !EqualsIgnoringCase(base.substr(0, port.size()), port)) {
      continue;
    }
    const std::string_view number = base.substr(port.size());
    if (number.size() == 1 && number[0] >= '1' && number[0] <= '9') return true;
    for (const std::string_view superscript : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
      if (number == superscript) return true;
    }
  }
  return false;
}

}  // namespace

std::string NormalizeSeparators(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string NormalizePath(std::string_view path) {
  const std::string normal = NormalizeSeparators(path);
  std::string out = !normal.empty() && normal[0] == '/' ? "/" : "";
  std::size_t pos = 0;
  while (pos <= normal.size()) {
    std::size_t next = normal.find('/', pos);
    if (next == std::string::npos) next = normal.size();
    const std::string_view part = std::string_view(normal).substr(pos, next - pos);
    if (!part.empty() && part != ".") {
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
    pos = next + 1;
  }
  return out;
}

std::string JoinPath(std::string_view folder, std::string_view name, char separator) {
  std::string path(folder);
  if (!path.empty() && !IsSeparator(path.back())) path += separator;
  return path + std::string(name);
}

std::string_view BaseName(std::string_view path) {
  const auto pos = path.find_last_of("/\\");
  return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string_view DirName(std::string_view path) {
  const auto pos = path.find_last_of("/\\");
  return pos == std::string_view::npos ? std::string_view() : path.substr(0, pos);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Iterative match with one backtrack point for the last "*": linear in
  // practice and never recursive, whatever the pattern.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p, ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool NameLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;  // names in one folder share long beginnings
    const char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // names differing only in case: a stable, repeatable order
}

std::string NameOrderKey(std::string_view name) {
  std::string key(name);
  for (char& ch : key) ch = Fold(ch);
  return key;
}

std::string FoldNameCase(std::string_view name) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    folded[i] = Fold(folded[i]);
    // U+00C0 to U+00DE but U+00D7 (the multiplication sign) are the upper
    // case of U+00E0 to U+00FE: in UTF-8, C3 80..9E against C3 A0..BE.
    const auto next = i + 1 < folded.size() ? static_cast<std::uint8_t>(folded[i + 1]) : 0;
    if (static_cast<std::uint8_t>(folded[i]) == 0xC3 && next >= 0x80 && next <= 0x9E &&
        next != 0x97) {
      folded[++i] = static_cast<char>(next + 0x20);
    }
  }
  return folded;
}

Status CheckFileNamePart(std::string_view value, std::string_view what,
                         std::size_t max_characters) {
  const auto refuse = [&](std::string_view why) {
    return InvalidError(std::string(what) + " \"" + ShowValue(value) +
                        "\" cannot be used in a file name: " + std::string(why));
  };
  if (value.empty()) return refuse("it is empty");
  if (value == "." || value == "..") return refuse("it names a folder");
  if (value.find("..") != std::string_view::npos) return refuse("it holds \"..\"");
  for (const char ch : value) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x20 || byte == 0x7F) return refuse("it holds a control character");
    if (IsSeparator(ch)) return refuse("it holds a folder separator");
    if (std::string_view("<>:\"|?*").find(ch) != std::string_view::npos) {
      return refuse(std::string("it holds the character ") + ch);
    }
  }
  if (FirstControlCharacter(value) != std::string_view::npos) {
    return refuse("it holds a control character");
  }
  if (value.back() == ' ' || value.back() == '.') {
    return refuse("it ends with a blank or a dot, which Windows drops from a file name");
  }
  if (IsDeviceName(value)) return refuse("it is a device name on Windows");
  if (Utf8Length(value) > max_characters) {
    return refuse("it is longer than " + std::to_string(max_characters) + " characters");
  }
  return Status::Ok();
}

}  // namespace dorvesta
