/*
 * Converts text lists from and to file bytes, writing them back as code page 1252.
 */
#include "platform/files/text_file.h"

#include "platform/text/codepage.h"

namespace dorvesta {

Result<TextList> LoadTextList(FileSystem& fs, std::string_view path) {
  // A failed read returns its error before any decoding.
  DV_ASSIGN_OR_RETURN(const std::string bytes, fs.ReadFile(path));
  return TextList::FromText(DecodeFileText(bytes));
}

Status SaveTextList(FileSystem& fs, std::string_view path, const TextList& list) {
  return WriteFileAtomically(fs, path, Utf8ToCp1252(list.ToText()));
}

}  // namespace dorvesta
