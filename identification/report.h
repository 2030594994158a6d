// The per-sample identification report: an aid to the person in charge of
// the identification of irregular antibodies. It explains every exclusion,
// grades each remaining candidate by the rule of three and the exact
// probability, gives the smallest set of antibodies that explains the
// reactions (and what stays unexplained), and proposes cells of other lots to
// test next. It decides nothing: the candidate list conso_chain stays the
// authority.
//
// Pure: the caller gathers the evidence, the list, the antigen table and the
// panel documents, and writes the result (identification/report_json.h,
// identification/report_html.h).
#ifndef DORVESTA_IDENTIFICATION_REPORT_H_
#define DORVESTA_IDENTIFICATION_REPORT_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identification/report_audit.h"
#include "identification/report_decisions.h"
#include "identification/report_evidence.h"
#include "identification/report_explanation.h"
#include "identification/report_patient.h"
#include "identification/report_reference.h"
#include "identification/report_statistics.h"
#include "identification/report_suggestions.h"
#include "identification/report_warnings.h"
#include "identification/rule_out_policy.h"

namespace dorvesta::report {

inline constexpr int kDefaultCellsPerCandidate = 3;
inline constexpr int kMaxCellsPerCandidate = 20;

struct ReportInput {
  // Evidence order: panels carried from earlier result files of the sample,
  // then this analysis's panels in closing order.
  std::vector<EvidencePanel> panels;
  std::string conso_chain;  // the system's final list
  ReferenceTable reference;
  // The panel folder's documents, file-name order; shared with the next
  // reports of the same scan (none when null).
  std::shared_ptr<const Library> library;
  std::string analysis_date;  // RDT
  int cells_per_candidate = kDefaultCellsPerCandidate;
  RuleOutPolicy policy;  // the exclusion's
  // Lots of this analysis used after their expiry: (lot, expiry).
  std::vector<std::pair<std::string, std::string>> expired_lots;
  // The patient's antigens, automatic control and earlier antibodies.
  PatientContext patient;
};

struct Report {
  std::vector<EvidencePanel> panels;
  std::string conso_chain;
  ReferenceTable reference;
  MergedEvidence merged;
  std::vector<AuditEntry> audit;
  std::vector<int> remaining;  // not excluded, full-list order
  bool any_reactive = false;   // statistics, library and suggestions only then
  std::vector<CandidateStatistics> statistics;
  Explanation explanation;
  Suggestions suggestions;
  std::vector<Warning> warnings;
  PatientFacts patient;
  int cells_per_candidate = kDefaultCellsPerCandidate;
  RuleOutPolicy policy;
  // What its writers show, decided from the above.
  Decision decision;
  CellGrid grid;
};

Report BuildReport(ReportInput input);

// What the report says of the sample besides its evidence.
struct ReportHeader {
  std::string generated;  // time written, "yyyymmddhhnnss"
  std::string sample;     // OID
  std::string pid;        // PID
  std::string family_name;
  std::string first_name;
  std::string birth_date;   // BD, "YYYYMMDD"
  std::string result_date;  // RDT, "YYYYMMDDHHNNSS"
};

// ReportCells as a number of cells per candidate: a whole number 0 to
// kMaxCellsPerCandidate, blanks around it allowed; nothing for other text.
std::optional<int> ReadCellsPerCandidate(std::string_view text);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_H_
