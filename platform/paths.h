// Paths as the laboratory writes them: "\" and "/" both separate folders.
#ifndef DORVESTA_PLATFORM_PATHS_H_
#define DORVESTA_PLATFORM_PATHS_H_

#include <string>
#include <string_view>

#include "platform/status.h"

namespace dorvesta {

inline bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

// The path with every "\" turned into "/", the form the operating system
// takes here.
std::string NormalizeSeparators(std::string_view path);

// `name` inside `folder`: the two joined by "/" (which stands for "\" too);
// just `name` when the folder is empty (the working directory).
std::string JoinPath(std::string_view folder, std::string_view name);

// The last component of a path (after the last "\" or "/").
std::string_view BaseName(std::string_view path);
// Everything before the last separator; "" when there is none.
std::string_view DirName(std::string_view path);

// Windows wildcard match of a whole name: "*" any run of characters, "?" one
// character. Letters match ignoring case, as on the laboratory's file system
// ("*.jpg" finds "PICTURE.JPG").
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Case-insensitive name order, as the laboratory's file system lists a folder.
bool NameLess(std::string_view a, std::string_view b);

// Checks that an outside value (a sample identifier, a kit identifier) can be
// used as a part of a file name: not empty, no folder separator, not "." or
// "..", no drive prefix, none of < > : " | ? * and no control character.
// `what` names the value in the message ("sample identifier").
Status CheckFileNamePart(std::string_view value, std::string_view what);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_PATHS_H_
