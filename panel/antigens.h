// The antigen catalogue: the 28 red-cell antigens of the panel grid and the
// facts about each that the exclusion, the identification report, the panel
// layout and the antigen table read. One table; nothing else restates an
// antigen's partner, system or what destroys it.
#ifndef DORVESTA_PANEL_ANTIGENS_H_
#define DORVESTA_PANEL_ANTIGENS_H_

#include <array>
#include <optional>
#include <string_view>

namespace dorvesta::panel {

inline constexpr int kAntigenCount = 28;

// Treatments of the cells that destroy an antigen, as bits: a cell so treated
// cannot react with the antibody, so its non-reaction excludes nothing.
inline constexpr unsigned kNoTreatment = 0;
inline constexpr unsigned kDestroyedByEnzyme = 1;  // papain, ficin, bromelain
inline constexpr unsigned kDestroyedByDtt = 2;     // dithiothreitol

struct AntigenFacts {
  std::string_view name;    // as the panel documents head it; case matters
  int partner;              // index of the antithetical antigen, -1 for none
  std::string_view system;  // "RH", "KEL", ...
  unsigned destroyed_by;    // kDestroyedBy* bits
  // The antibody often reacts more strongly with cells of a double dose
  // (homozygous cells): C, c, E, e and the Duffy, Kidd and MNS antigens.
  bool dosage;
};

// In the order of the grid's antigen columns 3 to 30.
inline constexpr std::array<AntigenFacts, kAntigenCount> kAntigens = {{
    {"D", -1, "RH", kNoTreatment, false},        {"C", 3, "RH", kNoTreatment, true},
    {"E", 4, "RH", kNoTreatment, true},          {"c", 1, "RH", kNoTreatment, true},
    {"e", 2, "RH", kNoTreatment, true},          {"f", -1, "RH", kNoTreatment, false},
    {"Cw", -1, "RH", kNoTreatment, false},       {"V", -1, "RH", kNoTreatment, false},
    {"K", 9, "KEL", kDestroyedByDtt, false},     {"k", 8, "KEL", kDestroyedByDtt, false},
    {"Kpa", 11, "KEL", kDestroyedByDtt, false},  {"Kpb", 10, "KEL", kDestroyedByDtt, false},
    {"Jsa", 13, "KEL", kDestroyedByDtt, false},  {"Jsb", 12, "KEL", kDestroyedByDtt, false},
    {"Fya", 15, "FY", kDestroyedByEnzyme, true}, {"Fyb", 14, "FY", kDestroyedByEnzyme, true},
    {"Jka", 17, "JK", kNoTreatment, true},       {"Jkb", 16, "JK", kNoTreatment, true},
    {"Yga", -1, "YT", kDestroyedByDtt, false},   {"Lea", 20, "LE", kNoTreatment, false},
    {"Leb", 19, "LE", kNoTreatment, false},      {"S", 22, "MNS", kDestroyedByEnzyme, true},
    {"s", 21, "MNS", kDestroyedByEnzyme, true},  {"M", 24, "MNS", kDestroyedByEnzyme, true},
    {"N", 23, "MNS", kDestroyedByEnzyme, true},  {"P1", -1, "P1PK", kNoTreatment, false},
    {"Lua", 27, "LU", kDestroyedByDtt, false},   {"Lub", 26, "LU", kDestroyedByDtt, false},
}};

// The names alone, in the same order.
inline constexpr std::array<std::string_view, kAntigenCount> kAntigenNames = [] {
  std::array<std::string_view, kAntigenCount> names{};
  for (int i = 0; i < kAntigenCount; ++i) names[i] = kAntigens[i].name;
  return names;
}();

// The index of the antigen named exactly `name` (case-sensitive), nothing
// for a name the catalogue does not hold ("Lu(a)", "Kp(a)").
constexpr std::optional<int> FindAntigen(std::string_view name) {
  for (int i = 0; i < kAntigenCount; ++i) {
    if (kAntigens[i].name == name) return i;
  }
  return std::nullopt;
}

}  // namespace dorvesta::panel

#endif  // DORVESTA_PANEL_ANTIGENS_H_
