// The warnings of the identification report: what the person in charge
// must look at before accepting the proposal. Each kind is a code of one
// table that gives its name in the JSON, its badge in the day's index and
// its sentence on the page, so that every output says the same of it.
#ifndef DORVESTA_IDENTIFICATION_REPORT_WARNINGS_H_
#define DORVESTA_IDENTIFICATION_REPORT_WARNINGS_H_

#include <string>
#include <string_view>
#include <vector>

namespace dorvesta::report {

enum class WarningCode {
  // The patient's, first: a positive automatic control puts every exclusion
  // of the sample in doubt.
  kAutocontrolPositive,          // the autocontrol reacted
  kAutocontrolNotInterpreted,    // its value, `detail`, is not one the program reads
  kNoPatientId,                  // no earlier sample of the patient can be found
  kPatientTypingNotInterpreted,  // `detail`: what of the typing was not read
  kEarlierAntibodyNotDetected,   // `antigen` found in the earlier sample `detail`
  // The audit's, per antigen.
  kEvidenceNotApplied,  // non-reactive cells would exclude a candidate the list keeps
  // The evidence's.
  kTypingDiffers,       // one donor cell typed differently in two panels
  kRunsDisagree,        // one donor cell reacted in one test and not in another
  kIndeterminateCells,  // cells graded only "?"
  // The panel's.
  kExpiredLot,  // the lot `lot` expired on `detail`, before the result date
  // Kept for facts the report's input may carry.
  kPatientAntigenPositive,  // the patient's red cells carry `antigen`
  kEarlierAntibodies,       // antibodies found in earlier samples: `detail` names them
  kPolicy,                  // the laboratory's rule-out policy: `detail` says what
};

// A warning; which fields are set depends on its code.
struct Warning {
  WarningCode code = WarningCode::kIndeterminateCells;
  int antigen = -1;  // for the audit's warnings
  std::vector<std::string> cells;
  std::string other;  // typing_differs: the later occurrence
  std::string run;    // typing_differs: its result file
  std::string lot;
  std::string detail;
};

// "evidence_not_applied", "untested_row_excludes", ...
std::string_view WarningName(WarningCode code);
// The index's short word for it: "typing differs", "autocontrol", ...
std::string_view WarningBadge(WarningCode code);
// Whether the JSON names its one cell as "cell" rather than a list "cells".
bool NamesOneCell(WarningCode code);
// The JSON's key of `detail`: "sample", "text", "expiry", "detail".
std::string_view DetailKey(WarningCode code);
// The sentence of the page.
std::string WarningText(const Warning& warning);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_WARNINGS_H_
