// Paths as the laboratory writes them: "\" and "/" both separate folders.
#ifndef DORVESTA_PLATFORM_FILES_PATHS_H_
#define DORVESTA_PLATFORM_FILES_PATHS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/text/text_cursor.h"

namespace dorvesta {

inline bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

// Whether `path` names its place without the working folder: it begins with
// a separator ("/var", "\\server\share") or a drive ("C:").
inline bool IsAbsolutePath(std::string_view path) {
  return (!path.empty() && IsSeparator(path[0])) ||
         (path.size() >= 2 && path[1] == ':' &&
          ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')));
}

// The path with every "\" turned into "/", the form the operating system
// takes here.
std::string NormalizeSeparators(std::string_view path);

// The path with "\" as "/" and without "./" and doubled separators:
// "a\./b//c" is "a/b/c".
std::string NormalizePath(std::string_view path);

// `name` inside `folder`: the two joined by `separator` ("/", which stands
// for "\" too, unless a message must show the path in the laboratory's own
// form); no separator is added after a folder that ends with one, and the
// result is just `name` when the folder is empty (the working directory).
std::string JoinPath(std::string_view folder, std::string_view name, char separator = '/');

// The last component of a path (after the last "\" or "/").
std::string_view BaseName(std::string_view path);
// Everything before the last separator; "" when there is none.
std::string_view DirName(std::string_view path);

// Windows wildcard match of a whole name: "*" any run of characters, "?" one
// character. Letters match ignoring case, as on the laboratory's file system
// ("*.jpg" finds "PICTURE.JPG").
bool WildcardMatch(std::string_view pattern, std::string_view name);

// EqualsIgnoringCase(), in platform/text/text_cursor.h, compares two names
// as the listings and NameLess() do.

// Case-insensitive name order, as the laboratory's file system lists a folder.
bool NameLess(std::string_view a, std::string_view b);

// The name with A to Z in lower case. NameLess(a, b) is the byte order of
// the keys of a and b, then, between equal keys, of the names themselves.
std::string NameOrderKey(std::string_view name);

// A name (UTF-8) with its letters folded to lower case, as the laboratory's
// file system compares names: "Case.txt" and "case.txt" fold alike, and so
// do "É" and "é" (the Latin-1 letters). Other characters stay as they are.
std::string FoldNameCase(std::string_view name);

// The longest outside value (a sample identifier, a kit identifier) that may
// become part of a file name, in characters.
inline constexpr std::size_t kMaxNamePartCharacters = 100;
// The longest file name Windows accepts in a folder, in characters.
inline constexpr std::size_t kMaxFileNameCharacters = 255;

// Checks that an outside value (a sample identifier, a kit identifier) can be
// used as a part of a file name on every system the laboratory uses: not
// empty, no folder separator, not "." or "..", no drive prefix, none of
// < > : " | ? * and no control character, no trailing blank or dot (Windows
// drops them, so two identifiers would share a file), not a Windows device
// name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, alone
// or before a dot: "con", "LPT1.txt", "Com1.tar.gz"), and at most
// `max_characters` characters (UTF-8 text). `what` names the value in the
// message ("sample identifier"); the value is shown with its control
// characters escaped and cut to a readable length. Fails with kInvalid.
Status CheckFileNamePart(std::string_view value, std::string_view what,
                         std::size_t max_characters = kMaxNamePartCharacters);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_FILES_PATHS_H_
