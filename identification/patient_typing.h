// The patient's own antigens, as the analyser's grouping results give them:
// the Rh D result, the Kell result and the Rh phenotype. An alloantibody is
// made only against an antigen the patient lacks, so the report says for each
// remaining candidate whether the patient carries its antigen; it never
// removes a candidate for it (an autoantibody, a recent transfusion or a
// variant antigen can give exactly that picture).
//
// Only what a notation states is called (doc/formats/result-file.md lists
// them); a value read no other way gives no call and a note, never a guess.
#ifndef DORVESTA_IDENTIFICATION_PATIENT_TYPING_H_
#define DORVESTA_IDENTIFICATION_PATIENT_TYPING_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identification/report_evidence.h"

namespace dorvesta::report {

enum class PatientCall { kNotTyped, kPositive, kNegative };
std::string_view PatientCallName(PatientCall call);  // "not_typed", "positive", "negative"

// One antigen of the patient: the call and, when it comes from an earlier
// sample of the patient, that sample and its result date.
struct PatientAntigen {
  PatientCall call = PatientCall::kNotTyped;
  std::string earlier_sample;  // empty: this result file
  std::string earlier_date;    // YYYYMMDDHHNNSS
  friend bool operator==(const PatientAntigen&, const PatientAntigen&) = default;
};

struct PatientTyping {
  std::array<PatientAntigen, kAntigens> antigens{};  // full-list order
  // What was read and not interpreted, one sentence each.
  std::vector<std::string> notes;
  bool Any() const;
  PatientCall CallOf(int antigen) const { return antigens[antigen].call; }
};

// The calls of one result file's grouping values, as the parser leaves them:
// `rh` "+" or "-" (or the value as written), `kell` "Kell: <value>" (or
// empty), `pheno` as written. An empty value is no result and no note. When
// two results call one antigen differently, it stays not typed, with a note.
PatientTyping ReadPatientTyping(std::string_view rh, std::string_view kell, std::string_view pheno);

// The Rh phenotype alone: the calls it makes, or nothing when the notation
// is none of those read.
std::optional<std::array<PatientCall, kAntigens>> ReadPhenotype(std::string_view pheno);

// Fills the antigens `now` does not type from `earlier` (the patient's calls
// of an earlier sample, newest first: the first call found wins).
struct EarlierCall {
  int antigen = 0;
  PatientCall call = PatientCall::kNotTyped;
  std::string sample;
  std::string date;
};
void UseEarlierCalls(const std::vector<EarlierCall>& earlier, PatientTyping& now);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_PATIENT_TYPING_H_
