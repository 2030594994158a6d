// The test-program code table, "Code programme.xls": for each test program
// an analyser reports, the name prefix of its panel document and the result
// column of the panel grid that takes its reactions. Its heading row also
// names the seven result columns.
//
// Layout of `Grille_colonnes` (columns and rows from 0): row 0 holds
// headings, cells (3, 0) to (9, 0) those of result columns 1 to 7; each
// later row holds a test program name in column 0, the panel document
// prefix in column 1 and the result column number in column 2.
#ifndef DORVESTA_REFERENCE_CODE_TABLE_H_
#define DORVESTA_REFERENCE_CODE_TABLE_H_

#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/files/file_system.h"
#include "platform/text/string_grid.h"

namespace dorvesta {

// The first worksheet of the workbook at `path`, cell for cell. Errors name
// the file.
Result<StringGrid> LoadCodeTable(FileSystem& fs, std::string_view path);

struct CodeLookup {
  std::string XML_a_charger;  // panel document name, empty when none
  int ResCol = 0;             // panel grid column, 0 when none
};

// Looks up test program `program` used with reagent lot `lot`. Every row from
// 1 whose column 0 equals `program` exactly (letter case counts) sets the
// document name to its prefix followed by `lot`, and, when that name is not
// empty, the column to its number plus 32: the last such row decides.
// Fails with kConversion, naming the program, when a matching row whose
// name is not empty has a column number that is not a whole number.
Result<CodeLookup> LookupTestProgram(const StringGrid& Grille_colonnes, std::string_view program,
                                     std::string_view lot);

// The heading of result column `n` (1 to 7): cell (2 + n, 0).
std::string ResultColumnHeading(const StringGrid& Grille_colonnes, int n);

}  // namespace dorvesta

#endif  // DORVESTA_REFERENCE_CODE_TABLE_H_
