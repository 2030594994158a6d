// Text lists as files: the code page is converted at load and save.
#ifndef DORVESTA_PLATFORM_FILES_TEXT_FILE_H_
#define DORVESTA_PLATFORM_FILES_TEXT_FILE_H_

#include <string_view>

#include "platform/base/status.h"
#include "platform/files/file_system.h"
#include "platform/text/text_list.h"

namespace dorvesta {

// Loads a text file: a byte-order mark selects UTF-8 or UTF-16 LE/BE,
// otherwise the bytes are Windows-1252.
Result<TextList> LoadTextList(FileSystem& fs, std::string_view path);

// Saves every line followed by CR LF, in Windows-1252 without byte-order
// mark (a character Windows-1252 cannot hold is written as "?"). The file is
// replaced whole: written under a temporary name, then renamed.
Status SaveTextList(FileSystem& fs, std::string_view path, const TextList& list);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_FILES_TEXT_FILE_H_
