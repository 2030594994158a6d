// Fuzz target for the result-file sorter and parser, and for the antibody
// listing order of "sequence.txt": any text must end in a value or a Status,
// never hang or read past the end. Built and run as tests/fuzz/CMakeLists.txt
// says; crashing inputs become fixtures of tests/analysis/.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/result_parser.h"
#include "analysis/result_sorter.h"
#include "identification/conclusion.h"
#include "platform/codepage.h"
#include "platform/text_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const dorvesta::TextList lines = dorvesta::TextList::FromText(dorvesta::DecodeFileText(bytes));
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
