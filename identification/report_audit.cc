/*
 * Goes through every tested cell once per antigen and sets the evidence against the list the
 * system kept. Each cell is counted in one category by reaction and typing, and those able to
 * exclude the antibody are collected on the way. The list alone decides whether the antigen is
 * excluded; the collected cells then either back that decision or are reported as evidence not
 * applied. For a kept antigen the counts are turned into one reason.
 */
#include "identification/report_audit.h"

#include <algorithm>

namespace dorvesta::report {
namespace {

Excluder ExcluderOf(const EvidencePanel& panel, const Occurrence& occurrence) {
  // Follows the field order of Excluder. `untested` starts true and the first reaction clears it,
  // whatever its grade; only "0" grades add a heading.
  Excluder excluder{panel.run, panel.lot, occurrence.cell, occurrence.donor, {}, true};
  for (const Reaction& reaction : occurrence.reactions) {
    excluder.untested = false;
    if (reaction.grade == "0") excluder.columns.push_back(reaction.heading);
  }
  std::sort(excluder.columns.begin(), excluder.columns.end());
  return excluder;
}

// Adds to exactly one counter, so the eight counts sum to the number of occurrences.
void Count(const Occurrence& occurrence, bool reactive, int antigen, AuditCounts& counts) {
  const Typing typing = TypingOf(occurrence.typing, antigen);
  if (reactive) {
    (typing == Typing::kPresent  ? counts.reactive_positive
     : typing == Typing::kAbsent ? counts.reactive_negative
                                 : counts.reactive_untyped)++;
    return;
  }
  if (typing == Typing::kAbsent) {
    ++counts.nonreactive_negative;
  } else if (typing == Typing::kUntyped) {
    ++counts.nonreactive_untyped;
  } else {
    // Only a present antigen gets here. An antigen without partner counts like a homozygous one.
    switch (ZygosityOf(occurrence.typing, antigen)) {
      case Zygosity::kSingle:
      case Zygosity::kHomozygous:
        ++counts.nonreactive_excluding;
        break;
      case Zygosity::kHeterozygous:
        ++counts.nonreactive_heterozygous;
        break;
      case Zygosity::kPartnerUntyped:
        ++counts.nonreactive_partner_untyped;
        break;
    }
  }
}

// The order of the tests matters, as several can hold at once: one heterozygous non-reactive cell
// and three reactive positive ones give kNoHomozygousNonreactiveCell. Without evidence all counts
// are 0 and the answer is kNoNonreactiveCell.
Reason ReasonOf(const AuditCounts& n) {
  const int nonreactive = n.nonreactive_excluding + n.nonreactive_heterozygous +
                          n.nonreactive_partner_untyped + n.nonreactive_negative +
                          n.nonreactive_untyped;
  if (n.nonreactive_excluding > 0) return Reason::kEvidenceNotApplied;
  if (nonreactive == 0) return Reason::kNoNonreactiveCell;
  if (n.nonreactive_heterozygous + n.nonreactive_partner_untyped > 0) {
    return Reason::kNoHomozygousNonreactiveCell;
  }
  // No non-reactive cell typed positive is left at this point, so one reactive positive cell is
  // enough to say that all of them reacted.
  if (n.reactive_positive > 0) return Reason::kAntigenPositiveCellsAllReactive;
  if (n.nonreactive_negative + n.reactive_negative > 0) return Reason::kNoAntigenPositiveCell;
  return Reason::kAntigenUntyped;
}

}  // namespace

std::string_view ReasonName(Reason reason) {
  switch (reason) {
    case Reason::kEvidenceNotApplied:
      return "evidence_not_applied";
    case Reason::kNoNonreactiveCell:
      return "no_nonreactive_cell";
    case Reason::kNoHomozygousNonreactiveCell:
      return "no_homozygous_nonreactive_cell";
    case Reason::kAntigenPositiveCellsAllReactive:
      return "antigen_positive_cells_all_reactive";
    case Reason::kNoAntigenPositiveCell:
      return "no_antigen_positive_cell";
    case Reason::kAntigenUntyped:
      // Leaves the switch for the return below, which also gives the function a result on every
      // path.
      break;
  }
  return "antigen_untyped";
}

std::string_view ReasonText(Reason reason) {
  switch (reason) {
    case Reason::kEvidenceNotApplied:
      return "non-reactive cells would exclude it, but the candidate list keeps it";
    case Reason::kNoNonreactiveCell:
      return "no non-reactive cell";
    case Reason::kNoHomozygousNonreactiveCell:
      return "met only on heterozygous (or partner-untyped) non-reactive cells";
    case Reason::kAntigenPositiveCellsAllReactive:
      return "every antigen-positive cell reacted";
    case Reason::kNoAntigenPositiveCell:
      return "no tested cell carries the antigen";
    case Reason::kAntigenUntyped:
      break;
  }
  return "antigen not typed on the tested cells";
}

std::vector<AuditEntry> AuditRuleOuts(const std::vector<EvidencePanel>& panels,
                                      std::string_view conso_chain) {
  std::vector<AuditEntry> audit;
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    AuditEntry entry;
    entry.antigen = antigen;
    entry.single = !PartnerOf(antigen).has_value();
    // The commas make the match whole: ",C," is not found in ",Cw,".
    const std::string needle = "," + std::string(AntigenName(antigen)) + ",";
    // An empty list therefore makes every antigen count as excluded.
    entry.excluded = conso_chain.find(needle) == std::string_view::npos;
    std::vector<Excluder> excluders;
    for (const EvidencePanel& panel : panels) {
      for (const Occurrence& occurrence : panel.cells) {
        const bool reactive = SystemReactive(StatusOf(occurrence.reactions));
        Count(occurrence, reactive, antigen, entry.counts);
        if (!reactive && TypingOf(occurrence.typing, antigen) == Typing::kPresent &&
            CanExclude(ZygosityOf(occurrence.typing, antigen))) {
          excluders.push_back(ExcluderOf(panel, occurrence));
        }
      }
    }
    if (entry.excluded) {
      // Excluders found here never change `excluded`; having none only means the exclusion came
      // from elsewhere.
      entry.carried = excluders.empty();
      entry.by = std::move(excluders);
    } else {
      entry.reason = ReasonOf(entry.counts);
      entry.would_exclude = std::move(excluders);
    }
    audit.push_back(std::move(entry));
  }
  return audit;
}

}  // namespace dorvesta::report
