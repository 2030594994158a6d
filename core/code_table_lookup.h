// The code table's lookup as the result-file parser takes it.
#ifndef DORVESTA_CORE_CODE_TABLE_LOOKUP_H_
#define DORVESTA_CORE_CODE_TABLE_LOOKUP_H_

#include "analysis/result_parser.h"
#include "reference/code_table.h"

namespace dorvesta {

// Looks programs up in `Grille_colonnes`, which must outlive the function.
inline TestProgramLookup CodeTableLookup(const StringGrid& Grille_colonnes) {
  return [&Grille_colonnes](std::string_view program,
                            std::string_view lot) -> Result<TestProgramEntry> {
    DV_ASSIGN_OR_RETURN(const CodeLookup found, LookupTestProgram(Grille_colonnes, program, lot));
    return TestProgramEntry{found.XML_a_charger, found.ResCol};
  };
}

}  // namespace dorvesta

#endif  // DORVESTA_CORE_CODE_TABLE_LOOKUP_H_
