// The rule-out audit of the identification report: for each of the 28
// antigens, which tested cells excluded the antibody and by which rule (the
// exclusion's own decision, DecideRuleOut, panel by panel as the exclusion
// takes them), how that agrees with the candidate list the system kept, and
// why an antibody could not be excluded or what the policy still needs.
#ifndef DORVESTA_IDENTIFICATION_REPORT_AUDIT_H_
#define DORVESTA_IDENTIFICATION_REPORT_AUDIT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identification/report_evidence.h"
#include "identification/rule_out.h"

namespace dorvesta::report {

// A non-reacting occurrence that excludes the antibody.
struct Excluder {
  std::string run;
  std::string lot;
  int cell = 0;
  std::string donor;
  std::vector<std::string> columns;  // headings holding "0", sorted
  bool untested = false;             // no grade at all: a row the panel run left out
  CellRole role = CellRole::kHomozygous;
};

// Why an antibody the list keeps was not excluded, the first that holds.
enum class Reason {
  // Non-reacting cells would exclude it, but the candidate list keeps it
  // (when the list is not consolidated per sample only the last grid counts).
  kEvidenceNotApplied,
  // The policy marks the antigen of low incidence: it need not be excluded.
  kLowIncidence,
  // Non-reactive cells the policy accepts, but fewer than it needs.
  kPolicyNeedsMore,
  kNoNonreactiveCell,
  // Antigen-positive non-reactive cells only in programs that cannot detect it.
  kSetAsideByTreatment,
  kNoHomozygousNonreactiveCell,  // met only on heterozygous or partner-untyped cells
  kAntigenPositiveCellsAllReactive,
  kNoAntigenPositiveCell,
  kAntigenUntyped,
};
std::string_view ReasonName(Reason reason);  // "no_nonreactive_cell", ...
std::string_view ReasonText(Reason reason);  // the sentence of the page

// Occurrences counted per antigen; "nonreactive" = every grade "0" (rows
// without any grade are untested and counted nowhere).
struct AuditCounts {
  int nonreactive_excluding = 0;
  int nonreactive_heterozygous = 0;
  int nonreactive_partner_untyped = 0;
  int nonreactive_negative = 0;
  int nonreactive_untyped = 0;
  int reactive_positive = 0;
  int reactive_negative = 0;
  int reactive_untyped = 0;
};

struct AuditEntry {
  int antigen = 0;
  bool excluded = false;  // the system's list no longer holds it
  // Excluded with no excluding cell in the evidence: by an earlier result
  // file whose cells the report does not hold.
  bool carried = false;
  bool single = false;  // rule "single", else "homozygous"
  std::vector<Excluder> by;
  std::vector<Excluder> would_exclude;  // set only with Reason::kEvidenceNotApplied
  std::optional<Reason> reason;         // nothing when excluded
  AuditCounts counts;
  // The rule that excluded it (of the first panel that did), kNone when not.
  RuleUsed rule = RuleUsed::kNone;
  // Antigen-positive cells that did not count: untested rows, and
  // non-reactive cells tested only in programs that cannot detect it.
  std::vector<Excluder> set_aside;
  // Not excluded: the accepted non-reactive cells met (heterozygous ones
  // only where the policy counts them) and what the policy needs, from the
  // panel that came closest.
  std::vector<Excluder> short_of;
  // Not excluded, but met on non-reactive antigen-positive cells that did not
  // exclude it (heterozygous, treated, or too few): the orange mark.
  bool unaccepted = false;
  int homozygous_needed = 1;
  int heterozygous_needed = 0;
  int anti_d_needed = 0;  // C, E: cells beside an anti-D, heterozygous D- ones counted
};

// One entry per antigen, in full-list order. The system excluded X when
// ",X," is not in `conso_chain`.
std::vector<AuditEntry> AuditRuleOuts(const std::vector<EvidencePanel>& panels,
                                      std::string_view conso_chain,
                                      const RuleOutPolicy& policy = {});

// What the policy still needs, for the page: "1 heterozygous non-reactive
// cell (8SS5512/2); this policy needs 2"; empty when nothing is short.
std::string NeedsText(const AuditEntry& entry);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_AUDIT_H_
