// Fuzz target for the result-file decoding, check, sorter and parser, and for the antibody
// listing order of "sequence.txt": any text must end in a value or a Status,
// never hang or read past the end.
//
// Build (outside the test programs), from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -D_GLIBCXX_ASSERTIONS \
//     -I. -Ibuild/generated $(pkg-config --cflags freetype2) \
//     tests/fuzz/result_file_fuzz.cc analysis/result_sorter.cc analysis/result_parser.cc \
//     analysis/result_file_text.cc analysis/result_file_check.cc \
//     identification/conclusion.cc reference/code_table.cc platform/*.cc -lcrypto -ljpeg \
//     $(pkg-config --libs freetype2 fontconfig sdl2) -o result_file_fuzz
//   ./result_file_fuzz -max_total_time=60 tests/fixtures
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis/result_file_check.h"
#include "analysis/result_file_text.h"
#include "analysis/result_parser.h"
#include "analysis/result_sorter.h"
#include "identification/conclusion.h"
#include "platform/codepage.h"
#include "platform/text_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const dorvesta::Result<dorvesta::ResultFileText> text = dorvesta::DecodeResultFile(bytes);
  const dorvesta::TextList lines =
      text.ok() ? text->lines : dorvesta::TextList::FromText(dorvesta::DecodeFileText(bytes));
  if (text.ok()) {
    // The sorter's rewrite must read back as the same lines.
    const auto again =
        dorvesta::DecodeResultFile(dorvesta::EncodeResultFile(lines, text->encoding));
    if (again.ok() && again->lines.lines() != lines.lines()) std::abort();
  }
  (void)dorvesta::CheckResultFile(lines);
  (void)dorvesta::SortScreenTestFirst(lines);

  dorvesta::StringGrid code_table(3, 3);
  code_table.SetText(0, 1, "08 AbScr 3 cells");
  code_table.SetText(1, 1, "8SS");
  code_table.SetText(2, 1, "1");
  dorvesta::ResultFileData values;
  dorvesta::StringGrid temp(dorvesta::kTempGridColumns, 2);
  (void)dorvesta::ParseResultFile(lines, code_table, values, temp);

  dorvesta::StringGrid table(17, 30);
  dorvesta::StringGrid comments = dorvesta::MakeCommentGrid();
  (void)dorvesta::ListCandidates(table, bytes, ",D,K,", comments);
  return 0;
}
