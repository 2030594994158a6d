#include "identification/report_warnings.h"

#include <array>

#include "identification/report_evidence.h"
#include "platform/base/abandon.h"

namespace dorvesta::report {
namespace {

struct Kind {
  WarningCode code;
  std::string_view name;
  std::string_view badge;
  bool one_cell;
};

// In the order of WarningCode.
constexpr std::array<Kind, 10> kKinds = {{
    {WarningCode::kEvidenceNotApplied, "evidence_not_applied", "list keeps a candidate", false},
    {WarningCode::kUntestedRowExcludes, "untested_row_excludes", "untested row excludes", false},
    {WarningCode::kTypingDiffers, "typing_differs", "typing differs", true},
    {WarningCode::kRunsDisagree, "runs_disagree", "results disagree", true},
    {WarningCode::kIndeterminateCells, "indeterminate_cells", "\"?\" results", false},
    {WarningCode::kAutocontrolPositive, "autocontrol_positive", "autocontrol", false},
    {WarningCode::kPatientAntigenPositive, "patient_antigen_positive", "patient antigen-positive",
     false},
    {WarningCode::kEarlierAntibodies, "earlier_antibodies", "earlier antibodies", false},
    {WarningCode::kExpiredLot, "expired_lot", "expired lot", false},
    {WarningCode::kPolicy, "policy", "policy", false},
}};

const Kind& KindOf(WarningCode code) {
  const Kind& kind = kKinds.at(static_cast<std::size_t>(code));
  CHECK(kind.code == code);
  return kind;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

std::string Anti(int antigen) {
  return antigen < 0 ? std::string("an antibody") : "anti-" + std::string(AntigenName(antigen));
}

}  // namespace

std::string_view WarningName(WarningCode code) { return KindOf(code).name; }
std::string_view WarningBadge(WarningCode code) { return KindOf(code).badge; }
bool NamesOneCell(WarningCode code) { return KindOf(code).one_cell; }

std::string WarningText(const Warning& w) {
  const std::string cells = Join(w.cells);
  switch (w.code) {
    case WarningCode::kEvidenceNotApplied:
      return "The non-reactive cells " + cells + " would exclude " + Anti(w.antigen) +
             ", but the candidate list keeps it (only the last panel counts when the list is not "
             "kept per sample).";
    case WarningCode::kUntestedRowExcludes:
      return Anti(w.antigen) + " was excluded by cells without any result (" + cells +
             "): the exclusion takes a row without result as non-reactive.";
    case WarningCode::kTypingDiffers:
      return "Cell " + cells + " is typed differently as " + w.other + " in " + w.run + ".";
    case WarningCode::kRunsDisagree:
      return "Cell " + cells + " reacted in one test and not in another.";
    case WarningCode::kIndeterminateCells:
      return "Cells with only \"?\" results, neither reactive nor non-reactive: " + cells + ".";
    case WarningCode::kAutocontrolPositive:
      return "The autocontrol reacted" + (w.detail.empty() ? "" : " (" + w.detail + ")") +
             ": consider an autoantibody or a recent transfusion before reading the panel.";
    case WarningCode::kPatientAntigenPositive:
      return "The patient's red cells are typed " + std::string(AntigenName(w.antigen)) +
             "+: an alloantibody " + Anti(w.antigen) +
             " is unlikely; check the patient's typing and the autocontrol.";
    case WarningCode::kEarlierAntibodies:
      return "Antibodies found in earlier samples of the patient: " + w.detail +
             ". Transfuse antigen-negative blood for them as well.";
    case WarningCode::kExpiredLot:
      return "The lot " + w.lot + " was past its expiry date when it was tested" +
             (w.detail.empty() ? "" : " (" + w.detail + ")") + ".";
    case WarningCode::kPolicy:
      break;
  }
  return "Rule-out policy: " + w.detail + (w.detail.empty() ? "see the audit." : "");
}

}  // namespace dorvesta::report
