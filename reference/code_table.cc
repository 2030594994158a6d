#include "reference/code_table.h"

#include <charconv>
#include <limits>

#include "platform/workbook.h"

namespace dorvesta {
namespace {

// A whole number as the table's users type it: an optional sign and digits,
// nothing else.
Result<int> WholeNumber(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return ConversionError("\"" + std::string(text) + "\" is not a whole number");
  }
  // The column is the number plus 32, which must stay a number.
  if (value > std::numeric_limits<int>::max() - 32) {
    return ConversionError("\"" + std::string(text) + "\" is too large");
  }
  return value;
}

}  // namespace

Result<StringGrid> LoadCodeTable(FileSystem& fs, std::string_view path) {
  return ImportWorkbook(fs, path);
}

Result<CodeLookup> LookupTestProgram(const StringGrid& Grille_colonnes, std::string_view program,
                                     std::string_view lot) {
  CodeLookup found;
  for (int row = 1; row < Grille_colonnes.RowCount(); ++row) {
    if (Grille_colonnes.Text(0, row) != program) continue;
    found.XML_a_charger = Grille_colonnes.Text(1, row) + std::string(lot);
    if (found.XML_a_charger.empty()) continue;
    const Result<int> number = WholeNumber(Grille_colonnes.Text(2, row));
    if (!number.ok()) {
      return number.status().Prefixed("test program \"" + std::string(program) +
                                       "\": result column in row " + std::to_string(row + 1) +
                                       " of the code table");
    }
    found.ResCol = *number + 32;
  }
  return found;
}

std::string ResultColumnHeading(const StringGrid& Grille_colonnes, int n) {
  return Grille_colonnes.Text(2 + n, 0);
}

}  // namespace dorvesta
