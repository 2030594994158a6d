/*
 * Loads the code table as a grid and finds in it the panel document and result column for a test
 * program and reagent lot. Loading and lookup are separate, so one grid can serve many lookups. A
 * program that matches no row gives an empty name and column 0, not an error.
 */
#include "reference/code_table.h"

#include <limits>

#include "platform/base/numbers.h"
#include "platform/xls/workbook.h"

namespace dorvesta {
namespace {

// The result column number; the column is the number plus 32, which must
// stay a number.
Result<int> ColumnNumber(std::string_view text) {
  DV_ASSIGN_OR_RETURN(const int value, StrToInt(text));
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
    const Result<int> number = ColumnNumber(Grille_colonnes.Text(2, row));
    if (!number.ok()) {
      // Grid rows count from 0, so grid row 4 is reported as row 5.
      return number.status().Prefixed("test program \"" + std::string(program) +
                                      "\": result column in row " + std::to_string(row + 1) +
                                      " of the code table");
    }
    // A number of 1 gives column 33; ColumnNumber() has already ruled out overflow of the sum.
    found.ResCol = *number + 32;
  }
  return found;
}

std::string ResultColumnHeading(const StringGrid& Grille_colonnes, int n) {
  return Grille_colonnes.Text(2 + n, 0);
}

}  // namespace dorvesta
