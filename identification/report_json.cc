#include "identification/report_json.h"

#include <algorithm>
#include <set>

#include "platform/text/json_writer.h"

namespace dorvesta::report {
namespace {

// Writes a value only, so a key must come first. An empty vector gives an empty array, not null.
void Strings(JsonWriter& json, const std::vector<std::string>& values) {
  json.BeginArray(/*compact=*/true);
  for (const std::string& value : values) json.String(value);
  json.EndArray();
}

void Antigens(JsonWriter& json, const std::vector<int>& antigens) {
  json.BeginArray(/*compact=*/true);
  for (const int antigen : antigens) json.String(AntigenName(antigen));
  json.EndArray();
}

// Writes one probability under two keys: the prefix "p_all" gives "p_all_fraction" as exact text
// and "p_all_value" as a number. Without a probability both keys are still written, with null, so
// the set of keys does not depend on the data.
void Probability(JsonWriter& json, std::string_view prefix, const std::optional<Fraction>& p) {
  json.Key(std::string(prefix) + "_fraction");
  p ? json.String(FractionText(*p)) : json.Null();
  json.Key(std::string(prefix) + "_value");
  p ? json.Double(FractionValue(*p)) : json.Null();
}

// Each heading becomes a key, so the headings within one cell have to differ. The order of the
// vector is kept.
void Reactions(JsonWriter& json, const std::vector<Reaction>& reactions) {
  json.BeginObject(/*compact=*/true);
  for (const Reaction& reaction : reactions) {
    json.Key(reaction.heading);
    json.String(reaction.grade);
  }
  json.EndObject();
}

void Header(JsonWriter& json, const ReportHeader& header, const Report& report) {
  json.Key("format");
  json.String(kReportFormat);
  json.Key("generated");
  json.String(header.generated);
  json.Key("sample");
  json.String(header.sample);
  json.Key("patient");
  json.BeginObject(/*compact=*/true);
  for (const auto& [key, value] : {std::pair{"pid", &header.pid},
                                   {"family_name", &header.family_name},
                                   {"first_name", &header.first_name},
                                   {"birth_date", &header.birth_date}}) {
    json.Key(key);
    json.String(*value);
  }
  json.EndObject();
  json.Key("result_date");
  json.String(header.result_date);
  json.Key("conso_chain");
  json.String(report.conso_chain);
  json.Key("settings");
  json.BeginObject(/*compact=*/true);
  json.Key("cells_per_candidate");
  json.Int(report.cells_per_candidate);
  json.Key("max_set");
  json.Int(kMaxSet);
  json.Key("p_threshold");
  json.String("1/20");
  json.Key("rule_out_policy");
  json.String(PolicyTitle(report.policy));
  json.Key("confirmation");
  json.String(std::to_string(report.policy.confirmation.positive) + "+" +
              std::to_string(report.policy.confirmation.negative));
  json.Key("program_kinds");
  json.BeginObject(/*compact=*/true);
  for (const auto& [heading, kind] : report.policy.program_kinds) {
    json.Key(heading);
    json.String(ProgramKindName(kind));
  }
  json.EndObject();
  json.EndObject();
}

// Writes the cells twice: nested under their panel with the full typing, then as one flat list
// with the status but no typing. Between the two come the distinct runs and lots.
void Panels(JsonWriter& json, const Report& report) {
  json.Key("panels");
  json.BeginArray();
  for (const EvidencePanel& panel : report.panels) {
    json.BeginObject();
    json.Key("run");
    json.String(panel.run);
    json.Key("lot");
    json.String(panel.lot);
    json.Key("type");
    json.String(panel.type);
    json.Key("cells");
    json.BeginArray();
    for (const Occurrence& cell : panel.cells) {
      json.BeginObject(/*compact=*/true);
      json.Key("cell");
      json.Int(cell.cell);
      json.Key("donor");
      json.String(cell.donor);
      json.Key("rh");
      json.String(cell.rh);
      json.Key("special");
      json.String(cell.special);
      json.Key("typing");
      json.BeginObject();
      // Goes through all antigen numbers, not just the typed ones, so every cell has the same
      // typing keys in the same order.
      for (int antigen = 0; antigen < kAntigens; ++antigen) {
        json.Key(AntigenName(antigen));
        json.String(cell.typing[antigen]);
      }
      json.EndObject();
      json.Key("reactions");
      Reactions(json, cell.reactions);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();

  // The set sorts the runs and drops repeats, while the lots keep the order of first appearance.
  // Panels (run 2, lot B), (run 1, lot A), (run 2, lot A) give runs 1, 2 and lots B, A.
  std::set<std::string> runs;
  std::vector<std::string> lots;
  for (const EvidencePanel& panel : report.panels) {
    runs.insert(panel.run);
    if (std::find(lots.begin(), lots.end(), panel.lot) == lots.end()) lots.push_back(panel.lot);
  }
  json.Key("runs");
  Strings(json, {runs.begin(), runs.end()});
  json.Key("lots");
  Strings(json, lots);

  json.Key("cells");
  json.BeginArray();
  for (const EvidencePanel& panel : report.panels) {
    for (const Occurrence& cell : panel.cells) {
      json.BeginObject(/*compact=*/true);
      json.Key("cell");
      // Here "cell" is a text label made from lot and number, because the flat list has no
      // enclosing panel to name the lot. Under "panels" the same key holds the bare number.
      json.String(Label(panel.lot, cell.cell));
      json.Key("run");
      json.String(panel.run);
      json.Key("donor");
      json.String(cell.donor);
      json.Key("rh");
      json.String(cell.rh);
      json.Key("special");
      json.String(cell.special);
      json.Key("reactions");
      Reactions(json, cell.reactions);
      json.Key("status");
      // Derived from the reactions at this point; the cell itself supplies no status.
      json.String(StatusName(StatusOf(cell.reactions)));
      json.EndObject();
    }
  }
  json.EndArray();
}

// Writes a value only. It serves both "by" and "would_exclude" in the audit, so a change to its
// fields shows in both places.
void Excluders(JsonWriter& json, const std::vector<Excluder>& excluders) {
  json.BeginArray();
  for (const Excluder& excluder : excluders) {
    json.BeginObject(/*compact=*/true);
    json.Key("run");
    json.String(excluder.run);
    json.Key("lot");
    json.String(excluder.lot);
    json.Key("cell");
    json.Int(excluder.cell);
    json.Key("donor");
    json.String(excluder.donor);
    json.Key("columns");
    Strings(json, excluder.columns);
    json.Key("untested");
    json.Bool(excluder.untested);
    json.EndObject();
  }
  json.EndArray();
}

void Audit(JsonWriter& json, const Report& report) {
  json.Key("audit");
  json.BeginArray();
  for (const AuditEntry& entry : report.audit) {
    json.BeginObject();
    json.Key("antigen");
    json.String(AntigenName(entry.antigen));
    const std::vector<int>& not_detected = report.patient.not_detected_now;
    const bool earlier =
        std::find(not_detected.begin(), not_detected.end(), entry.antigen) != not_detected.end();
    json.Key("status");
    json.String(earlier          ? "earlier_not_detected_now"
                : entry.excluded ? "excluded"
                                 : "not_excluded");
    json.Key("source");
    json.String(entry.carried ? "carried" : "evidence");
    json.Key("rule");
    json.String(entry.rule != RuleUsed::kNone ? RuleUsedName(entry.rule)
                : entry.single                ? "single"
                                              : "homozygous");
    json.Key("by");
    Excluders(json, entry.by);
    json.Key("reason");
    entry.reason ? json.String(ReasonName(*entry.reason)) : json.Null();
    const AuditCounts& n = entry.counts;
    json.Key("counts");
    json.BeginObject(/*compact=*/true);
    for (const auto& [key, value] : {std::pair{"nonreactive_excluding", n.nonreactive_excluding},
                                     {"nonreactive_heterozygous", n.nonreactive_heterozygous},
                                     {"nonreactive_partner_untyped", n.nonreactive_partner_untyped},
                                     {"nonreactive_negative", n.nonreactive_negative},
                                     {"nonreactive_untyped", n.nonreactive_untyped},
                                     {"reactive_positive", n.reactive_positive},
                                     {"reactive_negative", n.reactive_negative},
                                     {"reactive_untyped", n.reactive_untyped}}) {
      json.Key(key);
      json.Int(value);
    }
    json.EndObject();
    json.Key("reference");
    const std::optional<AntigenReference>& reference = report.reference[entry.antigen];
    if (reference) {
      json.BeginObject(/*compact=*/true);
      for (const auto& [heading, text] : reference->texts) {
        json.Key(heading);
        json.String(text);
      }
      json.Key("%compat");
      Strings(json, {reference->compatible.begin(), reference->compatible.end()});
      json.EndObject();
    } else {
      json.Null();
    }
    if (!entry.would_exclude.empty()) {
      json.Key("would_exclude");
      Excluders(json, entry.would_exclude);
    }
    if (!entry.set_aside.empty()) {
      json.Key("set_aside");
      Excluders(json, entry.set_aside);
    }
    if (!entry.short_of.empty()) {
      json.Key("short_of");
      Excluders(json, entry.short_of);
      json.Key("needs");
      json.BeginObject(/*compact=*/true);
      json.Key("homozygous");
      json.Int(entry.homozygous_needed);
      json.Key("heterozygous");
      json.Int(entry.heterozygous_needed);
      json.EndObject();
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key("remaining");
  Antigens(json, report.remaining);
}

void Statistics(JsonWriter& json, const Report& report) {
  json.Key("statistics");
  json.BeginArray();
  for (const CandidateStatistics& s : report.statistics) {
    json.BeginObject();
    json.Key("antigen");
    json.String(AntigenName(s.antigen));
    json.Key("with");
    Antigens(json, s.with);
    json.Key("others");
    Antigens(json, s.others);
    for (const auto& [key, value] : {std::pair{"a", s.a},
                                     {"b", s.b},
                                     {"c", s.c},
                                     {"d", s.d},
                                     {"b_dosage", s.b_dosage},
                                     {"a_homozygous", s.a_homozygous}}) {
      json.Key(key);
      json.Int(value);
    }
    Probability(json, "p", s.p);
    Probability(json, "p_all", s.p_all);
    for (const auto& [key, value] : {std::pair{"p_le_0_05", s.p_le_0_05},
                                     {"p_le_0_01", s.p_le_0_01},
                                     {"three_three", s.three_three},
                                     {"two_three", s.two_three},
                                     {"consistent", s.consistent}}) {
      json.Key(key);
      json.Bool(value);
    }
    json.Key("level");
    json.String(LevelName(s.level));
    json.Key("patient");
    json.String(PatientCallName(report.patient.context.typing.CallOf(s.antigen)));
    json.Key("needed");
    json.BeginObject(/*compact=*/true);
    json.Key("positive");
    json.Int(s.needed_positive);
    json.Key("negative");
    json.Int(s.needed_negative);
    json.EndObject();
    json.Key("cells");
    json.BeginObject();
    for (const auto& [key, labels] : {std::pair{"a", &s.cells.a},
                                      {"b", &s.cells.b},
                                      {"b_dosage", &s.cells.b_dosage},
                                      {"c", &s.cells.c},
                                      {"d", &s.cells.d}}) {
      json.Key(key);
      Strings(json, *labels);
    }
    json.EndObject();
    json.Key("not_counted");
    json.BeginObject();
    json.Key("untyped");
    Strings(json, s.not_counted_untyped);
    json.Key("other_not_negative");
    Strings(json, s.not_counted_other);
    json.Key("not_counted_status");
    Strings(json, s.not_counted_status);
    json.EndObject();
    json.Key("by_column");
    json.BeginObject();
    for (const ColumnTable& table : s.by_column) {
      json.Key(table.heading);
      json.BeginObject(/*compact=*/true);
      for (const auto& [key, value] :
           {std::pair{"a", table.a}, {"b", table.b}, {"c", table.c}, {"d", table.d}}) {
        json.Key(key);
        json.Int(value);
      }
      Probability(json, "p", table.p);
      json.EndObject();
    }
    json.EndObject();
    json.EndObject();
  }
  json.EndArray();
}

// Has three outcomes: null when there is no result at all, "combined" false with a reason, or
// "combined" true with one number per population. In the last case a single population can still
// be null.
void CompatiblePercentField(JsonWriter& json, const std::optional<CompatiblePercent>& compatible) {
  json.Key("compatible_percent");
  // The key is already written and no object is open yet, so this null completes the field.
  if (!compatible) return json.Null();
  json.BeginObject(/*compact=*/true);
  json.Key("combined");
  json.Bool(compatible->combined);
  if (compatible->combined) {
    for (int population = 0; population < 3; ++population) {
      json.Key(kPopulations[population]);
      const std::optional<double>& percent = compatible->percent[population];
      percent ? json.Double(*percent) : json.Null();
    }
  } else {
    json.Key("reason");
    json.String("same_system");
  }
  json.EndObject();
}

void ExplanationField(JsonWriter& json, const Explanation& e) {
  json.Key("explanation");
  json.BeginObject();
  json.Key("set");
  Antigens(json, e.set);
  json.Key("complete");
  json.Bool(e.complete);
  json.Key("covered");
  Strings(json, e.covered);
  json.Key("unexplained");
  json.BeginArray();
  for (const UnexplainedCell& cell : e.unexplained) {
    json.BeginObject(/*compact=*/true);
    json.Key("cell");
    json.String(cell.cell);
    json.Key("donor");
    json.String(cell.donor);
    json.Key("special");
    json.String(cell.special);
    json.Key("grades");
    json.BeginObject();
    // A heading maps to a list of grades here, whereas Reactions gives each heading a single
    // grade.
    for (const auto& [heading, grades] : cell.grades) {
      json.Key(heading);
      Strings(json, grades);
    }
    json.EndObject();
    json.EndObject();
  }
  json.EndArray();
  json.Key("contradictions");
  Strings(json, e.contradictions);
  json.Key("alternatives");
  json.BeginArray(/*compact=*/true);
  for (const AntibodySet& set : e.alternatives) Antigens(json, set);
  json.EndArray();
  json.Key("alternatives_total");
  // Taken from its own field, not from the length of the array above, so the two need not agree.
  json.Int(e.alternatives_total);
  json.Key("hint");
  // The absence of a hint is written as null, so the name of kNone never reaches the output.
  e.hint == Hint::kNone ? json.Null() : json.String(HintName(e.hint));
  json.Key("indeterminate");
  Strings(json, e.indeterminate);
  CompatiblePercentField(json, e.compatible_percent);
  json.EndObject();
}

// Writes the library array, or replays its text from the memo. The memo holds one library at a
// time: reports alternating between libraries A and B write the array anew each time.
void LibraryField(JsonWriter& json, const std::vector<LibraryStatus>& library,
                  LibraryJsonMemo* memo) {
  json.Key("library");
  // Empty text marks a memo not yet filled; without that test an empty library would match a fresh
  // memo and Raw would add no value after the key. The lists are compared by value, so any changed
  // lot status forces a rewrite.
  if (memo != nullptr && !memo->json.empty() && memo->library == library) {
    return json.Raw(memo->json);
  }
  // Taken after the key, so that the stored text is the array alone. The key is written on both
  // paths, and storing it too would repeat it on a replay.
  const std::size_t start = json.Offset();
  json.BeginArray();
  for (const LibraryStatus& lot : library) {
    json.BeginObject(/*compact=*/true);
    json.Key("lot");
    json.String(lot.lot);
    json.Key("expiry");
    json.String(lot.expiry);
    json.Key("used");
    json.Bool(lot.used);
    json.Key("expired");
    json.Bool(lot.expired);
    json.EndObject();
  }
  json.EndArray();
  // Library and text are replaced together, since the text is valid only for the library it was
  // written from. The string is a copy that does not depend on this writer.
  if (memo != nullptr) *memo = {library, std::string(json.Since(start))};
}

void SuggestionsField(JsonWriter& json, const Suggestions& suggestions, LibraryJsonMemo* memo) {
  LibraryField(json, suggestions.library, memo);
  json.Key("suggestions");
  json.BeginArray();
  for (const Suggestion& suggestion : suggestions.candidates) {
    json.BeginObject();
    json.Key("antigen");
    json.String(AntigenName(suggestion.antigen));
    json.Key("purpose");
    json.String(suggestion.confirm ? "confirm" : "rule_out");
    json.Key("avoid");
    Antigens(json, suggestion.avoid);
    json.Key("eligible");
    json.Int(suggestion.eligible);
    json.Key("cells");
    json.BeginArray();
    for (const SuggestedCell& cell : suggestion.cells) {
      json.BeginObject(/*compact=*/true);
      json.Key("lot");
      json.String(cell.lot);
      json.Key("cell");
      json.Int(cell.cell);
      json.Key("donor");
      json.String(cell.donor);
      json.Key("zygosity");
      json.String(ZygosityName(cell.zygosity));
      json.Key("can_exclude");
      json.Bool(cell.can_exclude);
      json.Key("confounders");
      Antigens(json, cell.confounders);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

void PatientAntigenField(JsonWriter& json, const PatientAntigen& patient) {
  json.BeginObject(/*compact=*/true);
  json.Key("call");
  json.String(PatientCallName(patient.call));
  json.Key("earlier_sample");
  patient.earlier_sample.empty() ? json.Null() : json.String(patient.earlier_sample);
  json.EndObject();
}

void PatientField(JsonWriter& json, const PatientFacts& patient) {
  json.Key("patient_context");
  json.BeginObject();
  json.Key("antigens");
  json.BeginObject();
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    const PatientAntigen& call = patient.context.typing.antigens[antigen];
    if (call.call == PatientCall::kNotTyped) continue;
    json.Key(AntigenName(antigen));
    PatientAntigenField(json, call);
  }
  json.EndObject();
  json.Key("not_interpreted");
  Strings(json, patient.context.typing.notes);
  json.Key("autocontrol");
  static constexpr std::string_view kAutoControlNames[] = {"not_done", "negative", "positive",
                                                           "not_interpreted"};
  json.String(kAutoControlNames[static_cast<int>(patient.context.autocontrol)]);
  json.Key("candidates");
  json.BeginArray();
  for (const CandidatePatient& candidate : patient.candidates) {
    json.BeginObject(/*compact=*/true);
    json.Key("antigen");
    json.String(AntigenName(candidate.antigen));
    json.Key("patient");
    json.String(PatientCallName(candidate.patient.call));
    json.Key("text");
    json.String(PatientSentence(candidate.antigen, candidate.patient));
    json.EndObject();
  }
  json.EndArray();
  json.Key("history_unavailable");
  patient.context.history_unavailable.empty() ? json.Null()
                                              : json.String(patient.context.history_unavailable);
  json.Key("earlier_antibodies");
  json.BeginArray();
  for (const EarlierFinding& finding : patient.earlier) {
    json.BeginObject(/*compact=*/true);
    json.Key("antigen");
    json.String(AntigenName(finding.antibody.antigen));
    json.Key("sample");
    json.String(finding.antibody.sample);
    json.Key("date");
    json.String(finding.antibody.date);
    json.Key("level");
    json.String(finding.antibody.level);
    json.Key("not_detected_now");
    json.Bool(finding.not_detected_now);
    json.Key("antigen_negative_blood_required");
    json.Bool(finding.confirmed);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

void Warnings(JsonWriter& json, const std::vector<Warning>& warnings) {
  json.Key("warnings");
  json.BeginArray();
  for (const Warning& warning : warnings) {
    json.BeginObject(/*compact=*/true);
    json.Key("code");
    json.String(WarningName(warning.code));
    if (warning.antigen >= 0) {
      json.Key("antigen");
      json.String(AntigenName(warning.antigen));
    }
    if (NamesOneCell(warning.code)) {
      json.Key("cell");
      json.String(warning.cells.front());
    } else if (!warning.cells.empty()) {
      json.Key("cells");
      Strings(json, warning.cells);
    }
    for (const auto& [key, value] : {std::pair{std::string_view("other"), &warning.other},
                                     {std::string_view("run"), &warning.run},
                                     {std::string_view("lot"), &warning.lot},
                                     {DetailKey(warning.code), &warning.detail}}) {
      if (value->empty()) continue;
      json.Key(key);
      json.String(*value);
    }
    json.EndObject();
  }
  json.EndArray();
}

void DecisionField(JsonWriter& json, const Decision& decision) {
  json.Key("decision");
  json.BeginObject(/*compact=*/true);
  json.Key("outcome");
  json.String(OutcomeName(decision.outcome));
  json.Key("proposed");
  Antigens(json, decision.proposed);
  json.Key("confirmed");
  Antigens(json, decision.confirmed);
  json.Key("to_confirm");
  Antigens(json, decision.to_confirm);
  json.Key("to_rule_out");
  Antigens(json, decision.to_rule_out);
  json.EndObject();
}

}  // namespace

std::string WriteReportJson(const ReportHeader& header, const Report& report,
                            LibraryJsonMemo* memo) {
  JsonWriter json;
  json.BeginObject();
  Header(json, header, report);
  Panels(json, report);
  Audit(json, report);
  Statistics(json, report);
  ExplanationField(json, report.explanation);
  SuggestionsField(json, report.suggestions, memo);
  PatientField(json, report.patient);
  Warnings(json, report.warnings);
  DecisionField(json, report.decision);
  json.EndObject();
  return json.Take();
}

}  // namespace dorvesta::report
