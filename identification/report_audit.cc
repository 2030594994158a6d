#include "identification/report_audit.h"

#include <algorithm>

namespace dorvesta::report {
namespace {

Excluder ExcluderOf(const EvidencePanel& panel, const Occurrence& occurrence, CellRole role) {
  Excluder excluder{panel.run, panel.lot, occurrence.cell, occurrence.donor, {}, true, role};
  for (const Reaction& reaction : occurrence.reactions) {
    excluder.untested = false;
    if (reaction.grade == "0") excluder.columns.push_back(reaction.heading);
  }
  std::sort(excluder.columns.begin(), excluder.columns.end());
  return excluder;
}

void Count(const Occurrence& occurrence, CellRole role, int antigen, AuditCounts& counts) {
  switch (role) {
    case CellRole::kReactive: {
      const Typing typing = TypingOf(occurrence.typing, antigen);
      (typing == Typing::kPresent  ? counts.reactive_positive
       : typing == Typing::kAbsent ? counts.reactive_negative
                                   : counts.reactive_untyped)++;
      return;
    }
    case CellRole::kNegative:
      ++counts.nonreactive_negative;
      return;
    case CellRole::kUntyped:
      ++counts.nonreactive_untyped;
      return;
    case CellRole::kHomozygous:
      ++counts.nonreactive_excluding;
      return;
    case CellRole::kHeterozygous:
      (ZygosityOf(occurrence.typing, antigen) == Zygosity::kHeterozygous
           ? counts.nonreactive_heterozygous
           : counts.nonreactive_partner_untyped)++;
      return;
    case CellRole::kUntested:
    case CellRole::kTreated:
      return;  // listed among the cells set aside
  }
}

Reason ReasonOf(const AuditEntry& entry, bool decided, const AntigenRule& rule, bool counted) {
  const AuditCounts& n = entry.counts;
  const int nonreactive = n.nonreactive_excluding + n.nonreactive_heterozygous +
                          n.nonreactive_partner_untyped + n.nonreactive_negative +
                          n.nonreactive_untyped;
  const bool treated = std::any_of(entry.set_aside.begin(), entry.set_aside.end(),
                                   [](const Excluder& cell) { return !cell.untested; });
  if (decided) return Reason::kEvidenceNotApplied;
  if (rule.low_incidence) return Reason::kLowIncidence;
  if (counted) return Reason::kPolicyNeedsMore;
  if (nonreactive == 0 && !treated) return Reason::kNoNonreactiveCell;
  if (n.nonreactive_heterozygous + n.nonreactive_partner_untyped > 0) {
    return Reason::kNoHomozygousNonreactiveCell;
  }
  if (treated) return Reason::kSetAsideByTreatment;
  if (n.reactive_positive > 0) return Reason::kAntigenPositiveCellsAllReactive;
  if (n.nonreactive_negative + n.reactive_negative > 0) return Reason::kNoAntigenPositiveCell;
  return Reason::kAntigenUntyped;
}

std::string Labels(const std::vector<Excluder>& cells) {
  std::string text;
  for (const Excluder& cell : cells) {
    if (!text.empty()) text += ", ";
    text += Label(cell.lot, cell.cell);
  }
  return text;
}

std::string CellsText(int count, std::string_view kind) {
  return std::to_string(count) + " " + std::string(kind) + " non-reactive cell" +
         (count == 1 ? "" : "s");
}

}  // namespace

std::string_view ReasonName(Reason reason) {
  switch (reason) {
    case Reason::kEvidenceNotApplied:
      return "evidence_not_applied";
    case Reason::kLowIncidence:
      return "low_incidence";
    case Reason::kPolicyNeedsMore:
      return "policy_needs_more";
    case Reason::kSetAsideByTreatment:
      return "set_aside_by_treatment";
    case Reason::kNoNonreactiveCell:
      return "no_nonreactive_cell";
    case Reason::kNoHomozygousNonreactiveCell:
      return "no_homozygous_nonreactive_cell";
    case Reason::kAntigenPositiveCellsAllReactive:
      return "antigen_positive_cells_all_reactive";
    case Reason::kNoAntigenPositiveCell:
      return "no_antigen_positive_cell";
    case Reason::kAntigenUntyped:
      break;
  }
  return "antigen_untyped";
}

std::string_view ReasonText(Reason reason) {
  switch (reason) {
    case Reason::kEvidenceNotApplied:
      return "non-reactive cells would exclude it, but the candidate list keeps it";
    case Reason::kLowIncidence:
      return "not excluded: low incidence";
    case Reason::kPolicyNeedsMore:
      return "fewer non-reactive cells than the rule-out policy needs";
    case Reason::kSetAsideByTreatment:
      return "non-reactive only in tests whose treatment destroys the antigen or that cannot "
             "detect the antibody";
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
                                      std::string_view conso_chain, const RuleOutPolicy& policy) {
  std::vector<AuditEntry> audit;
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    AuditEntry entry;
    entry.antigen = antigen;
    entry.single = !PartnerOf(antigen).has_value();
    entry.homozygous_needed = policy.rules[antigen].homozygous;
    entry.heterozygous_needed = policy.rules[antigen].heterozygous;
    entry.anti_d_needed = policy.rules[antigen].anti_d;
    const std::string needle = "," + std::string(AntigenName(antigen)) + ",";
    entry.excluded = conso_chain.find(needle) == std::string_view::npos;
    std::vector<Excluder> excluders;
    bool counted = false;  // accepted cells met, but too few
    std::size_t closest = 0;
    for (const EvidencePanel& panel : panels) {
      const RuleOutDecision decision = DecideRuleOut(antigen, panel.cells, policy);
      std::vector<Excluder> met;
      for (std::size_t i = 0; i < panel.cells.size(); ++i) {
        const Occurrence& occurrence = panel.cells[i];
        const CellRole role = decision.roles[i];
        Count(occurrence, role, antigen, entry.counts);
        const bool positive = TypingOf(occurrence.typing, antigen) == Typing::kPresent;
        if (positive && (role == CellRole::kUntested || role == CellRole::kTreated)) {
          entry.set_aside.push_back(ExcluderOf(panel, occurrence, role));
        }
        if (role == CellRole::kHomozygous || role == CellRole::kHeterozygous) {
          met.push_back(ExcluderOf(panel, occurrence, role));
        }
      }
      entry.unaccepted = entry.unaccepted || decision.unaccepted;
      if (decision.excluded) {
        if (entry.rule == RuleUsed::kNone) entry.rule = decision.rule;
        for (const int i : decision.by) {
          excluders.push_back(ExcluderOf(panel, panel.cells[i], decision.roles[i]));
        }
      } else {
        const bool heterozygous_count =
            decision.heterozygous_needed > 0 && !decision.heterozygous_barred;
        counted = counted || decision.homozygous > 0 || (heterozygous_count && !met.empty());
        if (met.size() > closest) {
          closest = met.size();
          entry.short_of = std::move(met);
        }
      }
    }
    const bool decided = !excluders.empty();
    if (decided) {
      entry.short_of.clear();
      entry.unaccepted = false;
    }
    if (entry.excluded) {
      entry.carried = excluders.empty();
      entry.by = std::move(excluders);
    } else {
      entry.reason = ReasonOf(entry, decided, policy.rules[antigen], counted);
      entry.would_exclude = std::move(excluders);
      if (!decided) entry.rule = RuleUsed::kNone;
    }
    audit.push_back(std::move(entry));
  }
  return audit;
}

std::string NeedsText(const AuditEntry& entry) {
  if (entry.excluded || entry.short_of.empty()) return "";
  int homozygous = 0;
  for (const Excluder& cell : entry.short_of) homozygous += cell.role == CellRole::kHomozygous;
  const int heterozygous = static_cast<int>(entry.short_of.size()) - homozygous;
  std::string text;
  if (homozygous > 0) text += CellsText(homozygous, entry.single ? "single" : "homozygous");
  if (heterozygous > 0) {
    if (!text.empty()) text += " and ";
    text += CellsText(heterozygous, "heterozygous");
  }
  text += " (" + Labels(entry.short_of) + "); this policy needs " +
          std::to_string(entry.homozygous_needed) + (entry.single ? "" : " homozygous");
  if (entry.heterozygous_needed > 0) {
    text += " or " + std::to_string(entry.heterozygous_needed) + " of any zygosity";
  }
  if (entry.anti_d_needed > 0) {
    text += " or, beside an anti-D, " + std::to_string(entry.anti_d_needed) +
            " counting heterozygous D\u2212 ones";
  }
  return text;
}

}  // namespace dorvesta::report
