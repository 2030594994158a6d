// The conclusion of an identification: the table Comment_grid under the panel
// grid, listing the candidate antibodies in the order of "sequence.txt" with
// the reference data of the antigen table table_antigènes, among them the
// compatible-donor percentages of three populations, copied as written.
#ifndef DORVESTA_IDENTIFICATION_CONCLUSION_H_
#define DORVESTA_IDENTIFICATION_CONCLUSION_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/string_grid.h"

namespace dorvesta {

// Comment_grid's size and column widths in pixels.
inline constexpr int kCommentColumns = 10;
inline constexpr int kCommentRows = 12;
inline constexpr std::array<int, kCommentColumns> kCommentWidths = {41, 53, 53, 53, 50,
                                                                    76, 79, 79, 79, 511};

// Comment_grid as the result view shows it: 10 columns by 12 rows (headings
// and 11 candidates), fixed row 0 and column 0, 8-pixel font.
StringGrid MakeCommentGrid();

// Row 0: "Ab", the headings of table columns 8 to 12, the three fixed
// compatibility headings, the heading of table column 16.
// REQUIRES: Comment_grid has at least 10 columns and 1 row.
void WriteConclusionHeadings(const StringGrid& table_antigènes, StringGrid& Comment_grid);

// The names of "sequence.txt" in order: each name ends at a comma and keeps
// its blanks and line breaks. Text after the last comma that holds only
// blanks and line breaks is ignored; any other tail, without its surrounding
// blanks and line breaks, is taken as a last name (a list whose last comma
// was forgotten still lists its last antibody).
std::vector<std::string> SequenceNames(std::string_view sequence);

// Fills rows 1 to 11 of Comment_grid: for each name of the sequence in order,
// each table row 2 to 29 whose column 1 is that name (exact, case-sensitive)
// while ",name," occurs in conso_chain gives one row: column 0 the name,
// columns 1 to 9 the table's columns 8 to 16. A name listed twice gives two
// rows. Candidates beyond the last row of the grid are not shown. Returns
// the number of candidate rows found, shown or not.
int ListCandidates(const StringGrid& table_antigènes, std::string_view sequence,
                   std::string_view conso_chain, StringGrid& Comment_grid);

}  // namespace dorvesta

#endif  // DORVESTA_IDENTIFICATION_CONCLUSION_H_
