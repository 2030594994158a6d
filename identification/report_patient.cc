#include "identification/report_patient.h"

#include <algorithm>

#include "identification/report_statistics.h"

namespace dorvesta::report {

AutoControl ReadAutoControl(std::string_view value) {
  if (value.empty()) return AutoControl::kNotDone;
  if (value == "POS") return AutoControl::kPositive;
  if (value == "NEG") return AutoControl::kNegative;
  return AutoControl::kNotInterpreted;
}

PatientFacts ReadPatientFacts(PatientContext context, const std::vector<int>& remaining,
                              const std::vector<AuditEntry>& audit) {
  PatientFacts facts;
  for (const int antigen : remaining) {
    facts.candidates.push_back({antigen, context.typing.antigens[antigen]});
  }
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    if (context.typing.CallOf(antigen) == PatientCall::kPositive) facts.carried.push_back(antigen);
  }
  for (const EarlierAntibody& antibody : context.earlier) {
    const bool listed =
        std::any_of(facts.earlier.begin(), facts.earlier.end(), [&](const EarlierFinding& finding) {
          return finding.antibody.antigen == antibody.antigen;
        });
    if (listed) continue;
    const bool excluded = audit[antibody.antigen].excluded;
    const bool confirmed = antibody.level == LevelName(Level::kRuleOfThree) ||
                           antibody.level == LevelName(Level::kPAtMost005);
    facts.earlier.push_back({antibody, confirmed, excluded});
    if (excluded) facts.not_detected_now.push_back(antibody.antigen);
  }
  std::sort(facts.not_detected_now.begin(), facts.not_detected_now.end());
  facts.context = std::move(context);
  return facts;
}

std::string PatientSentence(int antigen, const PatientAntigen& patient) {
  const std::string name(AntigenName(antigen));
  std::string sentence;
  switch (patient.call) {
    case PatientCall::kPositive:
      sentence = "the patient carries " + name + ": an anti-" + name +
                 " would be an autoantibody, or follow a recent transfusion or a variant antigen";
      break;
    case PatientCall::kNegative:
      sentence = "the patient lacks " + name + ": an anti-" + name + " is possible";
      break;
    case PatientCall::kNotTyped:
      return "the patient is not typed for " + name;
  }
  if (!patient.earlier_sample.empty()) {
    sentence += " (typed in the earlier sample " + patient.earlier_sample + ")";
  }
  return sentence;
}

}  // namespace dorvesta::report
