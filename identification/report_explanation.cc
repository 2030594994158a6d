#include "identification/report_explanation.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "identification/rule_out.h"
#include "platform/base/abandon.h"

namespace dorvesta::report {
namespace {

// An empty set covers no cell; Explain relies on this to report every reactive cell as unexplained
// when no set was chosen.
bool Covers(const MergedCell& cell, const AntibodySet& set) {
  return std::any_of(set.begin(), set.end(), [&](int antigen) {
    return TypingOf(cell.typing, antigen) == Typing::kPresent;
  });
}

// Every combination of 1 to kMaxSet of `remaining`, in lexicographic order.
std::vector<AntibodySet> Combinations(const std::vector<int>& remaining) {
  // The nesting depth is what limits a set to three members, so a change of kMaxSet needs a change
  // here too. All 28 antigens would give 28 + 378 + 3276 = 3682 sets.
  std::vector<AntibodySet> sets;
  const int n = static_cast<int>(remaining.size());
  for (int i = 0; i < n; ++i) {
    sets.push_back({remaining[i]});
    for (int j = i + 1; j < n; ++j) {
      sets.push_back({remaining[i], remaining[j]});
      for (int k = j + 1; k < n; ++k) sets.push_back({remaining[i], remaining[j], remaining[k]});
    }
  }
  return sets;
}

// One missing or unreadable figure leaves the whole product without a value. 34 and 23 percent
// give 0.0782, which is scaled to 78.2, rounded to 78 and returned as 7.8.
std::optional<double> CombinedPercent(const AntibodySet& set, const ReferenceTable& reference,
                                      int population) {
  double fraction = 1;
  for (const int antigen : set) {
    if (!reference[antigen]) return std::nullopt;
    const std::optional<double> percent = ReadPercent(reference[antigen]->compatible[population]);
    if (!percent) return std::nullopt;
    fraction *= *percent / 100;
  }
  return std::round(fraction * 1000) / 10;
}

}  // namespace

bool VeryHighIncidence(const ReferenceTable& reference, int antigen) {
  if (!reference[antigen]) return false;
  bool any = false;
  for (const std::string& text : reference[antigen]->compatible) {
    const std::optional<double> percent = ReadPercent(text);
    if (!percent) continue;
    if (*percent > 2) return false;
    any = true;
  }
  return any;
}

SetRanking::SetRanking(const MergedEvidence& evidence, const std::vector<int>& remaining,
                       const std::vector<int>& carried, const RuleOutPolicy& policy,
                       const ReferenceTable& reference) {
  // Accepted contradictions, per candidate and cell, decided once.
  std::vector<Occurrence> cells;
  for (const MergedCell& cell : evidence.cells) cells.push_back(AsOccurrence(cell));
  std::map<int, std::vector<bool>> accepted;
  for (const int antigen : remaining) {
    const bool counts_heterozygous = CountsHeterozygous(antigen, cells, policy);
    std::vector<bool>& of = accepted[antigen];
    for (std::size_t i = 0; i < cells.size(); ++i) {
      of.push_back(evidence.cells[i].status == CellStatus::kNonreactive &&
                   Accepted(RoleOf(antigen, cells[i], policy), counts_heterozygous));
    }
  }
  const bool all_reacted =
      std::none_of(evidence.cells.begin(), evidence.cells.end(),
                   [](const MergedCell& cell) { return cell.status == CellStatus::kNonreactive; });
  for (AntibodySet& members : Combinations(remaining)) {
    Scored scored;
    scored.members = std::move(members);
    for (const int antigen : scored.members) {
      if (std::find(carried.begin(), carried.end(), antigen) != carried.end()) {
        scored.holds_patient_antigen = true;
      }
    }
    for (std::size_t i = 0; i < evidence.cells.size(); ++i) {
      const MergedCell& cell = evidence.cells[i];
      if (!Covers(cell, scored.members)) continue;
      if (cell.status == CellStatus::kReactive) ++scored.covered;
      if (cell.status == CellStatus::kNonreactive) ++scored.contradictions;
      for (const int member : scored.members) {
        scored.contradicted = scored.contradicted || accepted[member][i];
      }
    }
    if (!all_reacted) {
      for (const int member : scored.members) {
        scored.very_high_incidence += VeryHighIncidence(reference, member);
      }
    }
    sets_.push_back(std::move(scored));
  }
  const auto key = [](const Scored& s) {
    const int patient = s.covered == 0 ? 2 : s.holds_patient_antigen ? 1 : 0;
    return std::make_tuple(patient, -s.covered, s.contradicted, s.very_high_incidence,
                           s.members.size(), s.contradictions, std::cref(s.members));
  };
  std::sort(sets_.begin(), sets_.end(),
            [&](const Scored& x, const Scored& y) { return key(x) < key(y); });
}

const AntibodySet& SetRanking::BestWith(int antigen) const {
  // The sets are sorted, so the first one holding the antigen is its best.
  for (const Scored& scored : sets_) {
    if (std::find(scored.members.begin(), scored.members.end(), antigen) != scored.members.end()) {
      return scored.members;
    }
  }
  CHECK(false && "not a remaining candidate");
  return sets_.front().members;
}

std::string_view HintName(Hint hint) {
  switch (hint) {
    case Hint::kNone:
      return "";
    case Hint::kPanReactive:
      return "pan_reactive";
    case Hint::kUnexplainedReactivity:
      break;
  }
  return "unexplained_reactivity";
}

std::string_view HintText(Hint hint) {
  switch (hint) {
    case Hint::kNone:
      return "";
    case Hint::kPanReactive:
      return "Every tested cell reacted: consider an antibody to a high-frequency antigen or an "
             "autoantibody.";
    case Hint::kUnexplainedReactivity:
      break;
  }
  return "Some reactive cells are explained by no remaining candidate: consider an antibody to an "
         "antigen not on the antigram, or a typing error.";
}

Explanation Explain(const MergedEvidence& evidence, const SetRanking& ranking,
                    const ReferenceTable& reference) {
  Explanation explanation;
  bool any_reactive = false;
  bool any_nonreactive = false;
  for (const MergedCell& cell : evidence.cells) {
    any_reactive = any_reactive || cell.status == CellStatus::kReactive;
    any_nonreactive = any_nonreactive || cell.status == CellStatus::kNonreactive;
    if (cell.status == CellStatus::kIndeterminate) explanation.indeterminate.push_back(cell.label);
  }
  if (!any_reactive) return explanation;

  const std::vector<SetRanking::Scored>& sets = ranking.sets();
  if (!sets.empty() && sets.front().covered > 0) {
    const SetRanking::Scored& best = sets.front();
    explanation.set = best.members;
    // Sets of another size may come between them: the ranking puts a set a
    // cell contradicts, or one of very high incidence, after larger sets.
    for (std::size_t i = 1; i < sets.size() && sets[i].covered == best.covered &&
                            sets[i].holds_patient_antigen == best.holds_patient_antigen;
         ++i) {
      if (sets[i].members.size() != best.members.size()) continue;
      ++explanation.alternatives_total;
      if (explanation.alternatives.size() < kMaxAlternativesListed) {
        explanation.alternatives.push_back(sets[i].members);
      }
    }
  }
  for (const MergedCell& cell : evidence.cells) {
    const bool covered = Covers(cell, explanation.set);
    if (cell.status == CellStatus::kReactive) {
      if (covered) {
        explanation.covered.push_back(cell.label);
      } else {
        explanation.unexplained.push_back({cell.label, cell.donor, cell.special, cell.grades});
      }
    }
    if (cell.status == CellStatus::kNonreactive && covered) {
      explanation.contradictions.push_back(cell.label);
    }
  }
  explanation.complete = explanation.unexplained.empty();
  explanation.hint = !any_nonreactive        ? Hint::kPanReactive
                     : !explanation.complete ? Hint::kUnexplainedReactivity
                                             : Hint::kNone;
  if (!explanation.set.empty()) {
    CompatiblePercent compatible;
    std::set<std::string_view> systems;
    for (const int antigen : explanation.set) systems.insert(SystemOf(antigen));
    compatible.combined = systems.size() == explanation.set.size();
    if (compatible.combined) {
      for (int population = 0; population < 3; ++population) {
        compatible.percent[population] = CombinedPercent(explanation.set, reference, population);
      }
    }
    explanation.compatible_percent = compatible;
  }
  return explanation;
}

}  // namespace dorvesta::report
