// What the report says of the patient behind the sample: the patient's own
// antigens against each remaining candidate, the automatic control (the
// patient's cells against the patient's serum), and the antibodies earlier
// samples of the patient showed.
//
// None of it changes the candidate list: a patient's antigen, a positive
// control or an earlier antibody is for the person in charge to weigh.
#ifndef DORVESTA_IDENTIFICATION_REPORT_PATIENT_H_
#define DORVESTA_IDENTIFICATION_REPORT_PATIENT_H_

#include <string>
#include <string_view>
#include <vector>

#include "identification/patient_typing.h"
#include "identification/report_audit.h"

namespace dorvesta::report {

enum class AutoControl { kNotDone, kNegative, kPositive, kNotInterpreted };
// The control-test value as written: "POS" positive, "NEG" negative, empty
// not done, anything else not interpreted.
AutoControl ReadAutoControl(std::string_view value);

// An antibody an earlier identification of the patient proposed.
struct EarlierAntibody {
  int antigen = 0;
  std::string sample;
  std::string date;   // result date-time YYYYMMDDHHNNSS
  std::string level;  // the level's name then ("rule_of_three", ...), or empty
  friend bool operator==(const EarlierAntibody&, const EarlierAntibody&) = default;
};

struct PatientContext {
  PatientTyping typing;
  AutoControl autocontrol = AutoControl::kNotDone;
  std::string autocontrol_value;  // as written
  bool no_patient_id = false;     // the file gives none: no history used
  // Why no earlier sample was looked at ("no antibody register is kept",
  // ...); empty when the register was read.
  std::string history_unavailable;
  std::vector<EarlierAntibody> earlier;  // oldest first
};

struct CandidatePatient {
  int antigen = 0;
  PatientAntigen patient;
};

struct EarlierFinding {
  EarlierAntibody antibody;
  // Confirmed then (3+3 met or p <= 0.05): antigen-negative blood stays
  // required. A proposal that was not confirmed is listed for review only.
  bool confirmed = false;
  // This sample's cells exclude it: "earlier antibody, not detected now".
  bool not_detected_now = false;
};

struct PatientFacts {
  PatientContext context;
  std::vector<CandidatePatient> candidates;  // one per remaining candidate
  std::vector<EarlierFinding> earlier;       // one per earlier antibody, first finding
  // The antigens the patient carries, full-list order.
  std::vector<int> carried;
  // The earlier antibodies this sample would exclude, full-list order.
  std::vector<int> not_detected_now;
};

// REQUIRES: `audit` has one entry per antigen.
PatientFacts ReadPatientFacts(PatientContext context, const std::vector<int>& remaining,
                              const std::vector<AuditEntry>& audit);

// The sentence of the report for a remaining candidate.
std::string PatientSentence(int antigen, const PatientAntigen& patient);

inline constexpr std::string_view kAutoControlWarning =
    "the patient's own cells reacted: possible autoantibody or recent transfusion; the "
    "exclusions of this sample need review";

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_PATIENT_H_
