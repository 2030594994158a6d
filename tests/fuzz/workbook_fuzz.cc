// Fuzz target for the workbook reader (compound file, records, strings) and
// for the test-program code table read from a workbook. Built and run as
// tests/fuzz/CMakeLists.txt says; crashers become cases of the damaged-file
// test of tests/platform/workbook_test.cc.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/xls/workbook.h"
#include "reference/code_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta;
  const Result<StringGrid> grid = ReadWorkbook(std::span<const std::uint8_t>(data, size));
  if (!grid.ok()) return 0;

  // As the code table: every program named in column 0 is looked up.
  for (int row = 1; row < grid->RowCount() && row < 100; ++row) {
    (void)LookupTestProgram(*grid, grid->Text(0, row), "5512");
  }
  for (int n = 1; n <= 7; ++n) (void)ResultColumnHeading(*grid, n);

  // What we read must be writable again, and read back with the same texts.
  // Large sheets are left out: writing a million cells takes seconds.
  if (static_cast<long long>(grid->ColCount()) * grid->RowCount() > 10000) return 0;
  const Result<std::string> bytes = WriteWorkbook(*grid);
  if (!bytes.ok()) return 0;
  const Result<StringGrid> again = ReadWorkbook(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!again.ok() || again->ColCount() != grid->ColCount() ||
      again->RowCount() != grid->RowCount()) {
    std::abort();
  }
  for (int row = 0; row < grid->RowCount(); ++row) {
    for (int col = 0; col < grid->ColCount(); ++col) {
      if (again->Text(col, row) != grid->Text(col, row)) std::abort();
    }
  }
  return 0;
}
