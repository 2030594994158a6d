#include "identification/patient_typing.h"

#include <optional>

namespace dorvesta::report {
namespace {

using Calls = std::array<PatientCall, kAntigens>;

int Index(std::string_view name) { return *AntigenIndex(name); }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

PatientCall CallOfPresence(bool present) {
  return present ? PatientCall::kPositive : PatientCall::kNegative;
}

// "CcEe", "CCee", "ccEE", optionally with the D call between the pairs
// ("CcDEe", "ccddee", "ccdee"): a letter written means the antigen is there,
// a letter absent from its pair means it is not.
std::optional<Calls> ReadLetters(std::string_view text) {
  if (text.size() < 4) return std::nullopt;
  const std::string_view c_pair = text.substr(0, 2), e_pair = text.substr(text.size() - 2);
  const std::string_view d = text.substr(2, text.size() - 4);
  const auto pair_ok = [](std::string_view pair, char upper, char lower) {
    return pair == std::string{upper, upper} || pair == std::string{upper, lower} ||
           pair == std::string{lower, lower};
  };
  if (!pair_ok(c_pair, 'C', 'c') || !pair_ok(e_pair, 'E', 'e')) return std::nullopt;
  if (!(d.empty() || d == "D" || d == "d" || d == "dd")) return std::nullopt;
  Calls calls{};
  calls[Index("C")] = CallOfPresence(c_pair.find('C') != std::string_view::npos);
  calls[Index("c")] = CallOfPresence(c_pair.find('c') != std::string_view::npos);
  calls[Index("E")] = CallOfPresence(e_pair.find('E') != std::string_view::npos);
  calls[Index("e")] = CallOfPresence(e_pair.find('e') != std::string_view::npos);
  if (!d.empty()) calls[Index("D")] = CallOfPresence(d == "D");
  return calls;
}

// "C+c+E-e+", "C+ c- E+ e+ K-": antigen names of the full list, each followed
// by "+" or "-", blanks, commas, semicolons or slashes between them.
std::optional<Calls> ReadSigns(std::string_view text) {
  Calls calls{};
  bool any = false;
  std::size_t at = 0;
  while (at < text.size()) {
    if (std::string_view(" ,;/").find(text[at]) != std::string_view::npos) {
      ++at;
      continue;
    }
    int found = -1;
    std::size_t length = 0;
    for (int antigen = 0; antigen < kAntigens; ++antigen) {
      const std::string_view name = AntigenName(antigen);
      if (name.size() > length && text.substr(at, name.size()) == name) {
        found = antigen;
        length = name.size();
      }
    }
    if (found < 0 || at + length >= text.size()) return std::nullopt;
    const char sign = text[at + length];
    if (sign != '+' && sign != '-') return std::nullopt;
    const PatientCall call = CallOfPresence(sign == '+');
    if (calls[found] != PatientCall::kNotTyped && calls[found] != call) return std::nullopt;
    calls[found] = call;
    any = true;
    at += length + 1;
  }
  if (!any) return std::nullopt;
  return calls;
}

// The Rh shorthand of two haplotypes ("R1R2", "R1r", "rr", "r'r"): the
// antigens of either haplotype are there, C, c, E, e and D of neither are not.
std::optional<Calls> ReadShorthand(std::string_view text) {
  struct Haplotype {
    std::string_view name;
    bool C, D, E;  // c and e are there when C and E are not
  };
  // Longer names first: "r''" before "r'" before "r".
  static constexpr Haplotype kHaplotypes[] = {
      {"R0", false, true, false}, {"R1", true, true, false},   {"R2", false, true, true},
      {"Rz", true, true, true},   {"r''", false, false, true}, {"r\"", false, false, true},
      {"r'", true, false, false}, {"ry", true, false, true},   {"r", false, false, false},
  };
  std::vector<Haplotype> found;
  while (!text.empty()) {
    bool matched = false;
    for (const Haplotype& h : kHaplotypes) {
      if (text.substr(0, h.name.size()) == h.name) {
        found.push_back(h);
        text.remove_prefix(h.name.size());
        matched = true;
        break;
      }
    }
    if (!matched) return std::nullopt;
  }
  if (found.size() != 2) return std::nullopt;
  const Haplotype& a = found[0];
  const Haplotype& b = found[1];
  Calls calls{};
  calls[Index("D")] = CallOfPresence(a.D || b.D);
  calls[Index("C")] = CallOfPresence(a.C || b.C);
  calls[Index("c")] = CallOfPresence(!a.C || !b.C);
  calls[Index("E")] = CallOfPresence(a.E || b.E);
  calls[Index("e")] = CallOfPresence(!a.E || !b.E);
  return calls;
}

// POS and NEG, as the analyser writes the Rh and Kell results (the parser
// turns the Rh ones into "+" and "-").
std::optional<PatientCall> ReadPosNeg(std::string_view value) {
  if (value == "POS" || value == "+") return PatientCall::kPositive;
  if (value == "NEG" || value == "-") return PatientCall::kNegative;
  return std::nullopt;
}

// Adds the calls of one result; an antigen two results call differently is
// marked in `conflicts` and dropped once every result is read.
void Add(const Calls& calls, std::string_view source, PatientTyping& typing,
         std::array<bool, kAntigens>& conflicts) {
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    if (calls[antigen] == PatientCall::kNotTyped) continue;
    PatientAntigen& held = typing.antigens[antigen];
    if (held.call == PatientCall::kNotTyped) {
      held.call = calls[antigen];
    } else if (held.call != calls[antigen] && !conflicts[antigen]) {
      typing.notes.push_back(
          "the " + std::string(source) + " result calls " + std::string(AntigenName(antigen)) +
          " otherwise than another result of the file: " + std::string(AntigenName(antigen)) +
          " is taken as not typed");
      conflicts[antigen] = true;
    }
  }
}

}  // namespace

std::string_view PatientCallName(PatientCall call) {
  switch (call) {
    case PatientCall::kPositive:
      return "positive";
    case PatientCall::kNegative:
      return "negative";
    case PatientCall::kNotTyped:
      break;
  }
  return "not_typed";
}

bool PatientTyping::Any() const {
  for (const PatientAntigen& antigen : antigens) {
    if (antigen.call != PatientCall::kNotTyped) return true;
  }
  return false;
}

std::optional<Calls> ReadPhenotype(std::string_view pheno) {
  pheno = Trimmed(pheno);
  if (std::optional<Calls> calls = ReadLetters(pheno)) return calls;
  if (std::optional<Calls> calls = ReadShorthand(pheno)) return calls;
  return ReadSigns(pheno);
}

PatientTyping ReadPatientTyping(std::string_view rh, std::string_view kell,
                                std::string_view pheno) {
  PatientTyping typing;
  std::array<bool, kAntigens> conflicts{};
  const auto one = [&](std::string_view value, std::string_view source, std::string_view antigen) {
    value = Trimmed(value);
    if (value.empty()) return;
    if (const std::optional<PatientCall> call = ReadPosNeg(value)) {
      Calls calls{};
      calls[Index(antigen)] = *call;
      Add(calls, source, typing, conflicts);
    } else {
      typing.notes.push_back("the " + std::string(source) + " result \"" + std::string(value) +
                             "\" is not interpreted: " + std::string(antigen) + " not typed");
    }
  };
  one(rh, "Rh D", "D");
  constexpr std::string_view kKellPrefix = "Kell: ";
  if (kell.substr(0, kKellPrefix.size()) == kKellPrefix) kell.remove_prefix(kKellPrefix.size());
  one(kell, "Kell", "K");
  if (!Trimmed(pheno).empty()) {
    if (const std::optional<Calls> calls = ReadPhenotype(pheno)) {
      Add(*calls, "phenotype", typing, conflicts);
    } else {
      typing.notes.push_back("the phenotype \"" + std::string(Trimmed(pheno)) +
                             "\" is not interpreted: no antigen called from it");
    }
  }
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    if (conflicts[antigen]) typing.antigens[antigen] = PatientAntigen();
  }
  return typing;
}

void UseEarlierCalls(const std::vector<EarlierCall>& earlier, PatientTyping& now) {
  std::array<bool, kAntigens> typed_now{};
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    typed_now[antigen] = now.antigens[antigen].call != PatientCall::kNotTyped;
  }
  for (const EarlierCall& call : earlier) {
    if (call.antigen < 0 || call.antigen >= kAntigens || typed_now[call.antigen]) continue;
    if (call.call == PatientCall::kNotTyped) continue;
    PatientAntigen& held = now.antigens[call.antigen];
    if (held.call != PatientCall::kNotTyped) continue;  // a newer sample called it
    held = {call.call, call.sample, call.date};
  }
}

}  // namespace dorvesta::report
