// Fuzz target for the workbook reader (compound file, records, strings).
// Not part of the test programs; build it alone with clang, from the
// repository's top folder:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -D_GLIBCXX_ASSERTIONS \
//     -I. tests/fuzz/workbook_fuzz.cc platform/workbook_reader.cc \
//     platform/workbook_writer.cc platform/compound_file.cc platform/byte_reader.cc \
//     platform/codepage.cc platform/string_grid.cc platform/color.cc \
//     platform/abandon.cc platform/file_system.cc platform/paths.cc \
//     platform/local_time.cc -o workbook_fuzz
//   ./workbook_fuzz corpus/
//
// A good seed corpus is a few workbooks written by WriteWorkbook() and by
// other programs. Crashers become cases of the damaged-file test.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto grid = dorvesta::ReadWorkbook(std::span<const std::uint8_t>(data, size));
  if (grid.ok()) {
    // What we read must be writable again.
    (void)dorvesta::WriteWorkbook(*grid);
  }
  return 0;
}
