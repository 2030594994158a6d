// Fuzz target for the antigen-table cipher and the table reader: any bytes
// as one Base64 line under every variant, and as a whole "ag.aes" file.
// Built and run as tests/fuzz/CMakeLists.txt says; crashing inputs become
// fixtures of tests/platform/ag_cipher_test.cc or
// tests/reference/antigen_table_test.cc.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/crypto/ag_cipher.h"
#include "platform/text/string_grid.h"
#include "platform/text/text_list.h"
#include "reference/antigen_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  StringGrid table(kAntigenTableCols, kAntigenTableRows);
  for (const CipherVariant variant : kCipherVariants) {
    const Result<std::string> text = DecryptLine(input, "fuzz", variant);
    if (text.ok()) {
      (void)IsAntigenRecord(*text);
      SplitRecord(*text, 0, table);
    }
  }
  SplitRecord(input, 1, table);
  (void)IsAntigenRecord(input);
  (void)DecryptAntigenTable(TextList::FromText(input), "fuzz");
  return 0;
}
