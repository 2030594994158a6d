// The tested cell: one donor red cell of one panel lot as a result file
// tested it, with its typings (read once, by antigen name) and the grades of
// every test program that tested it. The exclusion, its marks and every part
// of the identification report read cells through this one model.
#ifndef DORVESTA_IDENTIFICATION_TESTED_CELL_H_
#define DORVESTA_IDENTIFICATION_TESTED_CELL_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/antigens.h"
#include "panel/panel_layout.h"
#include "platform/text/string_grid.h"

namespace dorvesta::report {

inline constexpr int kAntigens = panel::kAntigenCount;

// The 28 typings of a cell as written ("+", "0", "nt", ...), in the order of
// panel::kAntigenNames.
using Typings = std::array<std::string, kAntigens>;

// A non-empty grade of one test column, under the column's heading ("PnC").
struct Reaction {
  std::string heading;
  std::string grade;
  friend bool operator==(const Reaction&, const Reaction&) = default;
};

// One donor row of one panel of one result file.
struct Occurrence {
  int cell = 0;
  std::string donor;
  std::string rh;
  std::string special;
  Typings typing;
  std::vector<Reaction> reactions;  // in column order
  friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

struct EvidencePanel {
  std::string run;   // the result file
  std::string lot;   // the kit identifier
  std::string type;  // "SURGISCREEN", "PANEL C"
  std::vector<Occurrence> cells;
  friend bool operator==(const EvidencePanel&, const EvidencePanel&) = default;
};

// The donor rows of the panel grid: rows 2 to RowCount - 2 (the last row is
// the legend), cell number = row - 1; typings by the antigen names of row 1,
// the first column naming an antigen giving its typing (an antigen the grid
// does not name reads as untyped, and a column whose heading names no
// antigen of the catalogue is never read as another one), the special
// typing of column 31, the grades of columns 33 to 39 under their row-1
// headings (a heading that is empty or an earlier result column's reads
// "column N", N the grid column, so that no two grades of a row share a
// heading). A row without cell number, donor, typing and grade is a gap of
// the panel document and is left out.
EvidencePanel SnapshotPanel(const StringGrid& grid, std::string run, std::string lot,
                            std::string type);

// Antigens by their index in panel::kAntigenNames.
std::optional<int> AntigenIndex(std::string_view name);
std::string_view AntigenName(int antigen);
// The antibody against it: "anti-Fya".
std::string AntibodyName(int antigen);
// The antithetical partner of the catalogue (C/c, E/e, K/k, Kpa/Kpb,
// Jsa/Jsb, Fya/Fyb, Jka/Jkb, Lea/Leb, S/s, M/N, Lua/Lub); none for D, f, Cw,
// V, Yga and P1.
std::optional<int> PartnerOf(int antigen);
// "RH", "KEL", "FY", "JK", "YT", "LE", "MNS", "P1PK", "LU".
std::string_view SystemOf(int antigen);

// "+" present, "0" absent, any other text untyped.
enum class Typing { kUntyped, kAbsent, kPresent };
Typing ReadTyping(std::string_view text);
inline Typing TypingOf(const Typings& typing, int antigen) { return ReadTyping(typing[antigen]); }

enum class Zygosity { kSingle, kHomozygous, kHeterozygous, kPartnerUntyped };
// REQUIRES: the cell is typed `antigen` "+".
Zygosity ZygosityOf(const Typings& typing, int antigen);
// single and homozygous 0, heterozygous 1, partner untyped 2.
int ZygosityRank(Zygosity zygosity);
std::string_view ZygosityName(Zygosity zygosity);  // "single", "partner_untyped", ...
// A single or homozygous cell: the kind of cell every policy accepts.
inline bool CanExclude(Zygosity z) { return z == Zygosity::kSingle || z == Zygosity::kHomozygous; }

// The status of a cell from its grades, the first that holds: reactive (a
// grade "0.5" or "1+" to "5+"), indeterminate (another grade than "0", in
// practice "?"), nonreactive (only "0"), untested (no grade).
enum class CellStatus { kReactive, kIndeterminate, kNonreactive, kUntested };
CellStatus StatusOfGrades(const std::vector<std::string>& grades);
CellStatus StatusOf(const std::vector<Reaction>& reactions);
std::string_view StatusName(CellStatus status);
// Reactive or indeterminate: a grade that is not "0".
inline bool SystemReactive(CellStatus s) {
  return s == CellStatus::kReactive || s == CellStatus::kIndeterminate;
}

// The grid column of each antigen: the first of columns 3 to 30 whose row-1
// heading names it exactly; -1 when none does.
std::array<int, kAntigens> AntigenColumns(const StringGrid& grid);

// The headings of the antigen columns 3 to 30 of row 1 that are not empty
// and name no antigen of the catalogue ("Lu(a)"), each once, in column
// order: their typings are read by no one.
std::vector<std::string> UnknownAntigenHeadings(const StringGrid& grid);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_TESTED_CELL_H_
