// The rule-out audit of the identification report: for each of the 28
// antigens, which tested cells excluded the antibody (as the exclusion does
// it: a cell that did not react and carries the antigen, homozygously for an
// antigen with an antithetical partner), how that agrees with the candidate
// list the system kept, and why an antibody could not be excluded.
#ifndef DORVESTA_IDENTIFICATION_REPORT_AUDIT_H_
#define DORVESTA_IDENTIFICATION_REPORT_AUDIT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identification/report_evidence.h"

namespace dorvesta::report {

// A non-reacting occurrence that excludes the antibody.
struct Excluder {
  std::string run;
  std::string lot;
  int cell = 0;
  std::string donor;
  std::vector<std::string> columns;  // headings holding "0", sorted
  bool untested = false;             // no grade at all: a row the panel run left out
};

// Why an antibody the list keeps was not excluded, the first that holds.
enum class Reason {
  // Non-reacting cells would exclude it, but the candidate list keeps it
  // (when the list is not consolidated per sample only the last grid counts).
  kEvidenceNotApplied,
  kNoNonreactiveCell,
  kNoHomozygousNonreactiveCell,  // met only on heterozygous or partner-untyped cells
  kAntigenPositiveCellsAllReactive,
  kNoAntigenPositiveCell,
  kAntigenUntyped,
};
std::string_view ReasonName(Reason reason);  // "no_nonreactive_cell", ...
std::string_view ReasonText(Reason reason);  // the sentence of the page

// Occurrences counted per antigen; "nonreactive" = not reactive for the
// exclusion (rows without any grade included).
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
};

// One entry per antigen, in full-list order. The system excluded X when
// ",X," is not in `conso_chain`.
std::vector<AuditEntry> AuditRuleOuts(const std::vector<EvidencePanel>& panels,
                                      std::string_view conso_chain);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_AUDIT_H_
