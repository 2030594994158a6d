#include "identification/report_decisions.h"

#include <algorithm>

#include "panel/panel_layout.h"

namespace dorvesta::report {

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kNoReaction:
      return "no_reaction";
    case Outcome::kPanReactive:
      return "pan_reactive";
    case Outcome::kExplained:
      return "explained";
    case Outcome::kPartlyExplained:
      return "partly_explained";
    case Outcome::kUnexplained:
      break;
  }
  return "unexplained";
}

bool Confirms(Level level) { return level == Level::kRuleOfThree; }

Decision Decide(const Explanation& explanation, const std::vector<CandidateStatistics>& statistics,
                const std::vector<int>& remaining, bool any_reactive) {
  Decision decision;
  decision.outcome = !any_reactive                            ? Outcome::kNoReaction
                     : explanation.hint == Hint::kPanReactive ? Outcome::kPanReactive
                     : explanation.set.empty()                ? Outcome::kUnexplained
                     : explanation.complete                   ? Outcome::kExplained
                                                              : Outcome::kPartlyExplained;
  if (decision.outcome == Outcome::kPanReactive) return decision;
  decision.proposed = explanation.set;
  for (const int antigen : explanation.set) {
    const auto s = std::find_if(statistics.begin(), statistics.end(),
                                [&](const CandidateStatistics& c) { return c.antigen == antigen; });
    const bool confirmed = s != statistics.end() && Confirms(s->level);
    (confirmed ? decision.confirmed : decision.to_confirm).push_back(antigen);
  }
  for (const int antigen : remaining) {
    if (std::find(explanation.set.begin(), explanation.set.end(), antigen) ==
        explanation.set.end()) {
      decision.to_rule_out.push_back(antigen);
    }
  }
  return decision;
}

CellGrid LayOutGrid(const std::vector<EvidencePanel>& panels, const std::vector<AuditEntry>& audit,
                    const AntibodySet& explanation) {
  CellGrid grid;
  for (const EvidencePanel& panel : panels) {
    for (const Occurrence& cell : panel.cells) {
      for (const Reaction& reaction : cell.reactions) {
        if (std::find(grid.headings.begin(), grid.headings.end(), reaction.heading) ==
            grid.headings.end()) {
          grid.headings.push_back(reaction.heading);
        }
      }
    }
  }
  for (const AuditEntry& entry : audit) {
    grid.marks[entry.antigen] = entry.excluded     ? HeadingMark::kExcluded
                                : entry.unaccepted ? HeadingMark::kMetOnHeterozygous
                                                   : HeadingMark::kNone;
  }
  for (const int antigen : explanation) grid.in_explanation[antigen] = true;
  for (const int column : panel::kShadedColumns) {
    grid.shaded[column - panel::kFirstAntigenColumn] = true;
  }
  for (std::size_t p = 0; p < panels.size(); ++p) {
    const EvidencePanel& panel = panels[p];
    for (std::size_t o = 0; o < panel.cells.size(); ++o) {
      const Occurrence& cell = panel.cells[o];
      GridRow row;
      row.panel = p;
      row.occurrence = o;
      row.reactive = SystemReactive(StatusOf(cell.reactions));
      for (const std::string& heading : grid.headings) {
        const auto reaction = std::find_if(cell.reactions.begin(), cell.reactions.end(),
                                           [&](const Reaction& r) { return r.heading == heading; });
        row.grades.push_back(reaction == cell.reactions.end() ? "" : reaction->grade);
        row.statuses.push_back(reaction == cell.reactions.end()
                                   ? CellStatus::kUntested
                                   : StatusOfGrades({reaction->grade}));
      }
      grid.rows.push_back(std::move(row));
    }
  }
  // The audit lists every excluding cell in evidence order; the grid marks
  // the first of each panel, as the panel's picture does, so that the
  // pattern of the reactive rows stays readable.
  for (const AuditEntry& entry : audit) {
    for (std::size_t p = 0; p < panels.size(); ++p) {
      const auto first = std::find_if(entry.by.begin(), entry.by.end(), [&](const Excluder& e) {
        return e.run == panels[p].run && e.lot == panels[p].lot;
      });
      if (first == entry.by.end()) continue;
      for (GridRow& row : grid.rows) {
        if (row.panel == p && panels[p].cells[row.occurrence].cell == first->cell) {
          row.first_excluding.push_back(entry.antigen);
          break;
        }
      }
    }
  }
  return grid;
}

}  // namespace dorvesta::report
