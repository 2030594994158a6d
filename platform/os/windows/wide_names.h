// Names as the Windows system calls take them: the program holds paths as
// UTF-8, Windows' wide-character calls take UTF-16.
#ifndef DORVESTA_PLATFORM_OS_WINDOWS_WIDE_NAMES_H_
#define DORVESTA_PLATFORM_OS_WINDOWS_WIDE_NAMES_H_

#include <string>
#include <string_view>

namespace dorvesta {

// A path for the wide-character calls: "/" becomes "\", "" the working
// folder. A path that is not valid UTF-8 is taken as Windows-1252 (the code
// page of the command line and of files that carry no byte-order mark), so
// that both spellings of "Résultats" name the same folder.
std::wstring WidePath(std::string_view path);

// A text (UTF-8) for the wide-character calls, as it is.
std::wstring WideText(std::string_view text);

// UTF-16 from the system (a listed name, the program's path) as UTF-8.
std::string NarrowName(std::wstring_view name);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_OS_WINDOWS_WIDE_NAMES_H_
