/*
 * Works on paths and file names as plain byte strings, without asking the file system: it joins
 * and splits at either separator, matches wildcards, orders names and refuses values unfit for a
 * file name. Matching and ordering share one case fold, applied byte by byte.
 */
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace dorvesta {
namespace {

char Fold(char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); }

}  // namespace

std::string NormalizeSeparators(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !IsSeparator(path.back())) path += '/';
  return path + std::string(name);
}

std::string_view BaseName(std::string_view path) {
  const auto pos = path.find_last_of("/\\");
  return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

// The separator itself is dropped, so "/a" gives "", just as a bare "a" does.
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
      // On a mismatch the last star takes one more character and matching resumes right behind it.
      // With "*.jpg" and "a.b.jpg" the star first takes "a", fails at "b" against "j", and in the
      // end holds "a.b".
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
    const char x = Fold(a[i]), y = Fold(b[i]);
    // Compared as unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // names differing only in case: a stable, repeatable order
}

Status CheckFileNamePart(std::string_view value, std::string_view what) {
  const auto refuse = [&](std::string_view why) {
    return InvalidError(std::string(what) + " \"" + std::string(value) +
                        "\" cannot be used in a file name: " + std::string(why));
  };
  if (value.empty()) return refuse("it is empty");
  if (value == "." || value == "..") return refuse("it names a folder");
  // This refuses two dots anywhere, so "a..b" fails as well, while "a.b" passes.
  if (value.find("..") != std::string_view::npos) return refuse("it holds \"..\"");
  for (const char ch : value) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x20 || byte == 0x7F) return refuse("it holds a control character");
    if (IsSeparator(ch)) return refuse("it holds a folder separator");
    if (std::string_view("<>:\"|?*").find(ch) != std::string_view::npos) {
      return refuse(std::string("it holds the character ") + ch);
    }
  }
  return Status::Ok();
}

}  // namespace dorvesta
