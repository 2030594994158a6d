// Fuzz target for the rows file of the report folder's index and the index
// written from it: any text must give rows, and any rows the index's page,
// JSON and rows text, never a hang, a crash or a read past the end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "identification/report_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta::report;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<IndexRow> rows =
      UpdateIndex(ReadIndexRows(text), {}, "20270102214140", kDefaultIndexDays);
  (void)WriteIndexRows(rows);
  (void)WriteIndexJson(rows, "20270102214140", kDefaultIndexDays);
  (void)WriteIndexPage(rows, "20270102214140", kDefaultIndexDays);
  (void)LinkFrom(text.substr(0, size / 2), text.substr(size / 2));
  return 0;
}
