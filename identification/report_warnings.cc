#include "identification/report_warnings.h"

#include <array>

#include "identification/report_evidence.h"
#include "identification/report_patient.h"
#include "platform/base/abandon.h"
#include "platform/text/text_cursor.h"

namespace dorvesta::report {
namespace {

struct Kind {
  WarningCode code;
  std::string_view name;
  std::string_view badge;
  bool one_cell;
  std::string_view detail_key;
};

// In the order of WarningCode.
constexpr std::array<Kind, 13> kKinds = {{
    {WarningCode::kAutocontrolPositive, "autocontrol_positive", "autocontrol positive", false,
     "detail"},
    {WarningCode::kAutocontrolNotInterpreted, "autocontrol_not_interpreted", "autocontrol unread",
     false, "text"},
    {WarningCode::kNoPatientId, "no_patient_id", "no patient id", false, "detail"},
    {WarningCode::kPatientTypingNotInterpreted, "patient_typing_not_interpreted",
     "patient typing unread", false, "text"},
    {WarningCode::kEarlierAntibodyNotDetected, "earlier_antibody_not_detected", "earlier antibody",
     false, "sample"},
    {WarningCode::kEvidenceNotApplied, "evidence_not_applied", "list keeps a candidate", false,
     "detail"},
    {WarningCode::kTypingDiffers, "typing_differs", "typing differs", true, "detail"},
    {WarningCode::kRunsDisagree, "runs_disagree", "results disagree", true, "detail"},
    {WarningCode::kIndeterminateCells, "indeterminate_cells", "\"?\" results", false, "detail"},
    {WarningCode::kExpiredLot, "expired_lot", "expired lot", false, "expiry"},
    {WarningCode::kPatientAntigenPositive, "patient_antigen_positive", "patient antigen-positive",
     false, "detail"},
    {WarningCode::kEarlierAntibodies, "earlier_antibodies", "earlier antibodies", false, "detail"},
    {WarningCode::kPolicy, "policy", "policy", false, "detail"},
}};

const Kind& KindOf(WarningCode code) {
  const Kind& kind = kKinds.at(static_cast<std::size_t>(code));
  CHECK(kind.code == code);
  return kind;
}

std::string Anti(int antigen) {
  return antigen < 0 ? std::string("an antibody") : AntibodyName(antigen);
}

}  // namespace

std::string_view WarningName(WarningCode code) { return KindOf(code).name; }
std::string_view WarningBadge(WarningCode code) { return KindOf(code).badge; }
bool NamesOneCell(WarningCode code) { return KindOf(code).one_cell; }
std::string_view DetailKey(WarningCode code) { return KindOf(code).detail_key; }

std::string WarningText(const Warning& w) {
  const std::string cells = JoinFields(w.cells, ", ");
  switch (w.code) {
    case WarningCode::kAutocontrolPositive:
      return Capitalized(kAutoControlWarning) + ".";
    case WarningCode::kAutocontrolNotInterpreted:
      return "The automatic control reads \"" + w.detail + "\", which is not interpreted.";
    case WarningCode::kNoPatientId:
      return "The result file gives no patient identifier: no earlier sample of the patient is "
             "used.";
    case WarningCode::kPatientTypingNotInterpreted:
      return Capitalized(w.detail) + ".";
    case WarningCode::kEarlierAntibodyNotDetected:
      return Anti(w.antigen) + " was found in the earlier sample " + w.detail +
             ": earlier antibody, not detected now (see Patient).";
    case WarningCode::kEvidenceNotApplied:
      return "The non-reactive cells " + cells + " would exclude " + Anti(w.antigen) +
             ", but the candidate list keeps it (only the last panel counts when the list is not "
             "kept per sample).";
    case WarningCode::kTypingDiffers:
      return "Cell " + cells + " is typed differently as " + w.other + " in " + w.run + ".";
    case WarningCode::kRunsDisagree:
      return "Cell " + cells + " reacted in one test and not in another.";
    case WarningCode::kIndeterminateCells:
      return "Cells with only \"?\" results, neither reactive nor non-reactive: " + cells + ".";
    case WarningCode::kPatientAntigenPositive:
      return "The patient's red cells are typed " + std::string(AntigenName(w.antigen)) +
             "+: an alloantibody " + Anti(w.antigen) +
             " is unlikely; check the patient's typing and the autocontrol.";
    case WarningCode::kEarlierAntibodies:
      return "Antibodies found in earlier samples of the patient: " + w.detail +
             ". Transfuse antigen-negative blood for them as well.";
    case WarningCode::kExpiredLot:
      return "The panel lot " + w.lot + " expired on " + w.detail +
             ", before the result date: its antigram was used as it is.";
    case WarningCode::kPolicy:
      break;
  }
  return "Rule-out policy: " + w.detail + (w.detail.empty() ? "see the audit." : "");
}

}  // namespace dorvesta::report
