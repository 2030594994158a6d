// Cells of the laboratory's other reagent lots to test next: for each
// remaining candidate, the cells of the panel documents of the panel folder
// that would confirm it (a member of the explanation) or rule it out (any
// other candidate).
//
// A lot is used when the evidence holds a panel of it, expired when its
// expiry is before the analysis date; the others are usable. A cell of a
// usable lot is eligible for X when it is typed X "+" and "0" for every
// antibody it must avoid (the other members of the explanation, or all of
// them), and its donor was not tested already. Cells to confirm are ranked
// by fewest confounders (other remaining candidates typed "+"), then
// zygosity, lot and cell number; cells to rule out by zygosity first (only a
// single or homozygous one can exclude), then confounders, lot and cell.
#ifndef DORVESTA_IDENTIFICATION_REPORT_SUGGESTIONS_H_
#define DORVESTA_IDENTIFICATION_REPORT_SUGGESTIONS_H_

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "identification/report_evidence.h"
#include "identification/report_explanation.h"
#include "panel/panel_document.h"

namespace dorvesta::report {

// A cell of another lot, as the suggestions need it: each antigen's typing
// and zygosity, read once. (A panel folder may hold a thousand lots: their
// typing texts would take ten times the memory.)
struct LibraryCell {
  int cell = 0;
  std::string donor;
  std::array<Typing, kAntigens> typing{};
  std::array<Zygosity, kAntigens> zygosity{};
};

LibraryCell LibraryCellOf(int cell, std::string donor, const Typings& typing);

// The panel document of one lot.
struct LibraryLot {
  std::string lot;     // the header's name
  std::string expiry;  // as written ("2025-11-30")
  std::vector<LibraryCell> cells;
};

// Cell numbers by CellNumberOfIndex, typings by item name.
LibraryLot LibraryLotOf(const PanelDocument& document);

// The panel folder's documents, each read once and shared by every report
// that suggests cells from it while the document stays unchanged.
using Library = std::vector<std::shared_ptr<const LibraryLot>>;

struct LibraryStatus {
  std::string lot;
  std::string expiry;
  bool used = false;
  bool expired = false;
  friend bool operator==(const LibraryStatus&, const LibraryStatus&) = default;
};

struct SuggestedCell {
  std::string lot;
  int cell = 0;
  std::string donor;
  Zygosity zygosity = Zygosity::kSingle;
  std::vector<int> confounders;  // full-list order
  // A non-reaction of this cell is one the policy counts towards excluding
  // the antibody (single or homozygous by default).
  bool can_exclude = false;
};

struct Suggestion {
  int antigen = 0;
  bool confirm = false;  // purpose "confirm", else "rule_out"
  AntibodySet avoid;
  std::vector<SuggestedCell> cells;  // the first `cells_per_candidate`
  int eligible = 0;
};

struct Suggestions {
  std::vector<LibraryStatus> library;  // one per lot, lot order
  std::vector<Suggestion> candidates;  // one per remaining candidate, full-list order
};

// One document per lot, in the byte order of the lot names; of two documents
// of one lot, the first in `documents` (file-name order) counts.
Library OnePerLot(const Library& documents);

// `documents` in file-name order (the first of two documents of one lot
// counts), or as OnePerLot() gives them, which spares each report the
// sorting. `analysis_date`: RDT; its first 8 digits are the date the expiry
// is compared with (no lot is expired when it has fewer).
// `counts_heterozygous` tells of an antigen whether the policy counts a
// heterozygous cell's non-reaction towards excluding its antibody (empty:
// never, the default policy).
Suggestions SuggestCells(const Library& documents, const std::vector<EvidencePanel>& panels,
                         const AntibodySet& set, const std::vector<int>& remaining,
                         std::string_view analysis_date, int cells_per_candidate,
                         const std::function<bool(int antigen)>& counts_heterozygous = {});

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_SUGGESTIONS_H_
