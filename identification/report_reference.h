// What the identification report takes from the antigen table
// table_antigènes: per antigen the reference texts the conclusion prints and
// the percentages of antigen-negative (compatible) donors of three
// populations.
#ifndef DORVESTA_IDENTIFICATION_REPORT_REFERENCE_H_
#define DORVESTA_IDENTIFICATION_REPORT_REFERENCE_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "identification/report_evidence.h"
#include "platform/text/string_grid.h"

namespace dorvesta::report {

inline constexpr std::array<std::string_view, 3> kPopulations = {"Caucasian", "Black", "Asian"};

struct AntigenReference {
  // The texts of table columns 8 to 12 and 16, each under its row-0
  // heading ("column N" when the heading is empty or already taken).
  std::vector<std::pair<std::string, std::string>> texts;
  std::array<std::string, 3> compatible;  // columns 13, 14, 15 as written
};

// Per antigen, in full-list order: the first table row 2 to 29 whose column
// 1 is exactly the antigen's name; nothing when no row names it.
using ReferenceTable = std::array<std::optional<AntigenReference>, kAntigens>;
ReferenceTable ReadReference(const StringGrid& table_antigènes);

// A percentage as the table writes it: blanks around it, "," or "." as the
// decimal mark, a trailing "%" ignored. Nothing for any other text.
std::optional<double> ReadPercent(std::string_view text);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_REFERENCE_H_
