// The compound file container of Excel 97-2003 workbooks: a small file
// system of sectors, a sector allocation table (FAT), a directory of named
// streams and, for streams under 4096 bytes, a mini stream of 64-byte
// sectors.
//
// The reader trusts nothing in the file: every count is checked before it is
// used, every sector chain is walked with a step cap and a visited set (a
// cycle is an error, not a hang), and every sector must lie inside the file.
#ifndef DORVESTA_PLATFORM_XLS_COMPOUND_FILE_H_
#define DORVESTA_PLATFORM_XLS_COMPOUND_FILE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace dorvesta {

// The content of the stream called `name` (compared ignoring ASCII letter
// case) among the streams at the top of the compound file `file`.
// Fails with kCorrupt when the container is damaged (the message says what
// is wrong) and kNotFound when it holds no such stream.
Result<std::vector<std::uint8_t>> ReadCompoundStream(std::span<const std::uint8_t> file,
                                                     std::string_view name);

// A compound file (512-byte sectors) that holds the one stream `name` with
// `content`. The content is padded with zero bytes to at least 4096 bytes so
// that it lives in regular sectors and no mini stream is needed.
// Fails with kInvalid when `name` is longer than 31 characters or the
// content is too large for a table of 109 FAT sectors (about 6.8 MB).
Result<std::string> WriteCompoundFile(std::string_view name, std::string_view content);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_XLS_COMPOUND_FILE_H_
