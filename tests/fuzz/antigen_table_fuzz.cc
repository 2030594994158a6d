// Fuzz target for the antigen table past its cipher: the input is the plain
// table (one record a line, Windows-1252), encrypted line by line as the
// table's writer does, then decrypted and read as at start-up, and listed by
// the conclusion. Random bytes rarely decrypt to a record, so this is how
// the record checks, the splitting and the conclusion see varied tables.
//
// A table that loads must hold, row by row, the fields of its lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "identification/conclusion.h"
#include "platform/crypto/ag_cipher.h"
#include "platform/text/codepage.h"
#include "platform/text/string_grid.h"
#include "platform/text/text_list.h"
#include "reference/antigen_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta;
  constexpr std::string_view kPassword = "fuzz";
  constexpr CipherNonce kNonce = {1, 2, 3, 4, 5, 6, 7, 8};
  const TextList plain = TextList::FromText(
      DecodeFileText(std::string_view(reinterpret_cast<const char*>(data), size)));

  TextList cipher;
  for (const std::string& line : plain.lines()) {
    // An empty line stays empty, as in the delivered files.
    cipher.Add(line.empty() ? std::string()
                            : EncryptLine(line, kPassword, CipherVariant::kWideText, kNonce));
  }
  const Result<StringGrid> table = DecryptAntigenTable(cipher, kPassword);
  if (!table.ok()) return 0;

  // Each line's own decryption: text that is not well formed UTF-8 (a file
  // with a UTF-8 byte-order mark) does not come back byte for byte.
  StringGrid expected(kAntigenTableCols, kAntigenTableRows);
  bool variant_known = false;
  for (int row = 0; row < cipher.Count(); ++row) {
    const Result<std::string> text =
        DecryptLine(cipher.Line(row), kPassword, CipherVariant::kWideText);
    if (!text.ok()) std::abort();
    // The writer's variant is tried first, so a first line that is a record
    // decides it. When it is not, a short line may by chance give a record
    // under another variant (there is no MAC), and the rows are garbage.
    if (!variant_known && !text->empty()) {
      variant_known = true;
      if (!IsAntigenRecord(*text)) return 0;
    }
    if (row < kAntigenTableRows) SplitRecord(*text, row, expected);
  }
  std::string sequence, conso_chain = ",";
  for (int row = 0; row < kAntigenTableRows; ++row) {
    for (int col = 0; col < kAntigenTableCols; ++col) {
      if (table->Text(col, row) != expected.Text(col, row)) std::abort();
    }
    if (row >= kFirstAntigenRow) {
      sequence += table->Text(kAntigenNameCol, row) + ",";
      conso_chain += table->Text(kAntigenNameCol, row) + ",";
    }
  }

  StringGrid comments = MakeCommentGrid();
  WriteConclusionHeadings(*table, comments);
  (void)ListCandidates(*table, sequence, conso_chain, comments);
  return 0;
}
