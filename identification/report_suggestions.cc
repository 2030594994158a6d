#include "identification/report_suggestions.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "identification/rule_out.h"
#include "panel/panel_layout.h"

namespace dorvesta::report {
namespace {

// True for empty text as well, so callers check the length themselves.
bool IsDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool Contains(const AntibodySet& set, int antigen) {
  return std::find(set.begin(), set.end(), antigen) != set.end();
}

// Points into the lots instead of copying them: many cells may be eligible, but only those shown
// are copied into the result.
struct Candidate {
  const LibraryLot* lot;
  const LibraryCell* cell;
  Zygosity zygosity;
  std::vector<int> confounders;
  std::size_t order;  // library order: lot, then the cell's place in its document
};

}  // namespace

LibraryCell LibraryCellOf(int cell, std::string donor, const Typings& typing) {
  LibraryCell out{cell, std::move(donor), {}, {}};
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    out.typing[antigen] = TypingOf(typing, antigen);
    out.zygosity[antigen] = ZygosityOf(typing, antigen);
  }
  return out;
}

LibraryLot LibraryLotOf(const PanelDocument& document) {
  LibraryLot lot{document.header.name, document.header.expiry, {}};
  for (const PanelCell& record : document.cells) {
    Typings typing;
    // Documents list the antigens in the panel's order: the one after the
    // last found is tried first (a panel folder may hold a thousand lots).
    int next = 0;
    for (const PanelItem& item : record.items) {
      if (item.kind != PanelItem::Kind::kAntigen) continue;
      // After a hit on index 4 the name at index 5 is compared first; only a mismatch costs a
      // search by AntigenIndex, and the guess then resumes behind whatever that search found.
      const std::optional<int> antigen = next < kAntigens && panel::kAntigenNames[next] == item.name
                                             ? std::optional<int>(next)
                                             : AntigenIndex(item.name);
      // Names outside the full list are skipped and leave the guess where it was.
      if (!antigen) continue;
      typing[*antigen] = item.value;
      next = *antigen + 1;
    }
    lot.cells.push_back(
        LibraryCellOf(panel::CellNumberOfIndex(record.index), record.donor, typing));
  }
  return lot;
}

namespace {

// Whether `documents` are one per lot in lot order already.
bool IsOnePerLot(const Library& documents) {
  // Equal neighbours count as a break too, so true means strictly rising names: sorted and free of
  // duplicates. An empty list passes.
  return std::adjacent_find(documents.begin(), documents.end(), [](const auto& a, const auto& b) {
           return a->lot >= b->lot;
         }) == documents.end();
}

}  // namespace

Library OnePerLot(const Library& documents) {
  Library lots;
  std::set<std::string_view> seen;
  for (const auto& document : documents) {
    // Duplicates are dropped before the sort, while the incoming order still tells which document
    // came first. The views in `seen` point into lots that `documents` keeps alive.
    if (seen.insert(document->lot).second) lots.push_back(document);
  }
  std::stable_sort(lots.begin(), lots.end(),
                   [](const auto& a, const auto& b) { return a->lot < b->lot; });
  return lots;
}

Suggestions SuggestCells(const Library& documents, const std::vector<EvidencePanel>& panels,
                         const AntibodySet& set, const std::vector<int>& remaining,
                         std::string_view analysis_date, int cells_per_candidate,
                         const std::function<bool(int antigen)>& counts_heterozygous) {
  std::set<std::string> used_lots;
  std::set<std::string> tested_donors;
  for (const EvidencePanel& panel : panels) {
    used_lots.insert(panel.lot);
    for (const Occurrence& occurrence : panel.cells) {
      if (!occurrence.donor.empty()) tested_donors.insert(occurrence.donor);
    }
  }
  const std::string today = analysis_date.size() >= 8 && IsDigits(analysis_date.substr(0, 8))
                                ? std::string(analysis_date.substr(0, 8))
                                : "";

  Library sorted;
  const Library& by_lot = IsOnePerLot(documents) ? documents : (sorted = OnePerLot(documents));
  Suggestions suggestions;
  suggestions.library.reserve(by_lot.size());
  std::vector<const LibraryLot*> usable;
  for (const auto& document : by_lot) {
    const LibraryLot* lot = document.get();
    LibraryStatus status{lot->lot, lot->expiry, used_lots.contains(lot->lot), false};
    status.expired = ExpiredOn(lot->expiry, today);
    if (!status.used && !status.expired) usable.push_back(lot);
    suggestions.library.push_back(std::move(status));
  }

  for (const int antigen : remaining) {
    Suggestion suggestion;
    suggestion.antigen = antigen;
    suggestion.confirm = Contains(set, antigen);
    for (const int member : set) {
      if (member != antigen) suggestion.avoid.push_back(member);
    }
    std::vector<Candidate> eligible;
    for (const LibraryLot* lot : usable) {
      for (const LibraryCell& cell : lot->cells) {
        if (cell.typing[antigen] != Typing::kPresent) continue;
        if (!cell.donor.empty() && tested_donors.contains(cell.donor)) continue;
        if (!std::all_of(suggestion.avoid.begin(), suggestion.avoid.end(),
                         [&](int other) { return cell.typing[other] == Typing::kAbsent; })) {
          continue;
        }
        Candidate candidate{lot, &cell, cell.zygosity[antigen], {}, eligible.size()};
        for (const int other : remaining) {
          if (other != antigen && !Contains(suggestion.avoid, other) &&
              cell.typing[other] == Typing::kPresent) {
            candidate.confounders.push_back(other);
          }
        }
        eligible.push_back(std::move(candidate));
      }
    }
    // Confirming cells go by fewest confounders first, ruling-out cells by
    // zygosity first; library order breaks the last ties.
    const auto key = [confirm = suggestion.confirm](const Candidate& c) {
      const std::size_t confounders = c.confounders.size();
      const std::size_t rank = static_cast<std::size_t>(ZygosityRank(c.zygosity));
      return std::make_tuple(confirm ? confounders : rank, confirm ? rank : confounders,
                             std::cref(c.lot->lot), c.cell->cell, c.order);
    };
    // Only the first few are shown: they alone are sorted.
    const auto shown = eligible.begin() +
                       std::min<std::ptrdiff_t>(eligible.size(), std::max(cells_per_candidate, 0));
    std::partial_sort(eligible.begin(), shown, eligible.end(),
                      [&](const Candidate& x, const Candidate& y) { return key(x) < key(y); });
    suggestion.eligible = static_cast<int>(eligible.size());
    const bool heterozygous_counts = counts_heterozygous && counts_heterozygous(antigen);
    for (int i = 0; i < std::min(suggestion.eligible, cells_per_candidate); ++i) {
      const Candidate& c = eligible[i];
      const CellRole role =
          CanExclude(c.zygosity) ? CellRole::kHomozygous : CellRole::kHeterozygous;
      suggestion.cells.push_back({c.lot->lot, c.cell->cell, c.cell->donor, c.zygosity,
                                  c.confounders, Accepted(role, heterozygous_counts)});
    }
    suggestions.candidates.push_back(std::move(suggestion));
  }
  return suggestions;
}

}  // namespace dorvesta::report
