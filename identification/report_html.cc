#include "identification/report_html.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <set>

#include "identification/report_json.h"
#include "panel/panel_layout.h"
#include "platform/base/calendar.h"
#include "platform/base/color.h"

namespace dorvesta::report {
namespace {

std::string Style() {
  const std::string red = ToHex(kRed), white = ToHex(kWhite);
  return "body{font-family:Tahoma,Verdana,sans-serif;font-size:13px;color:#000;"
         "background:#fff;margin:16px}"
         "h1{font-size:19px;margin:0 0 6px}"
         "h2{font-size:15px;margin:18px 0 6px;border-bottom:2px solid " +
         red +
         "}"
         "table{border-collapse:collapse;margin:4px 0}"
         "th,td{border:1px solid #a0a0a0;padding:2px 5px;vertical-align:top}"
         "th{background:" +
         ToHex(kButtonFace) +
         ";text-align:left}"
         "table.grid td,table.grid th{text-align:center;padding:2px 3px;min-width:16px}"
         "table.head td,table.head th{border:none;padding:1px 12px 1px 0}"
         ".notice{border:2px solid " +
         ToHex(kWebDarkOrange) +
         ";padding:6px 10px;margin:10px 0;font-weight:bold}"
         ".red{background:" +
         red + ";color:" + white +
         "}"
         ".orange{background:" +
         ToHex(kWebDarkOrange) +
         "}"
         ".reactive{background:" +
         ToHex(k3DLight) +
         "}"
         ".shaded{background:" +
         ToHex(kSalmon) +
         "}"
         ".good{color:#007a00;font-weight:bold}"
         ".bad{color:" +
         red +
         ";font-weight:bold}"
         ".small{color:" +
         ToHex(kGrayText) +
         ";font-size:11px}"
         "@media print{body{margin:0;font-size:11px}h2{break-after:avoid}"
         "table{break-inside:avoid}}";
}

std::string Anti(int antigen) { return "anti-" + std::string(AntigenName(antigen)); }

std::string Capitalized(std::string_view text) {
  std::string capitalized(text);
  if (!capitalized.empty() && capitalized[0] >= 'a' && capitalized[0] <= 'z') {
    capitalized[0] = static_cast<char>(capitalized[0] - 'a' + 'A');
  }
  return capitalized;
}

bool NotDetectedNow(const Report& report, int antigen) {
  const std::vector<int>& now = report.patient.not_detected_now;
  return std::find(now.begin(), now.end(), antigen) != now.end();
}

const PatientAntigen* PatientOf(const Report& report, int antigen) {
  for (const CandidatePatient& candidate : report.patient.candidates) {
    if (candidate.antigen == antigen) return &candidate.patient;
  }
  return nullptr;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::string AntiList(const std::vector<int>& antigens, std::string_view separator = ", ") {
  std::vector<std::string> names;
  for (const int antigen : antigens) names.push_back(Anti(antigen));
  return Join(names, separator);
}

// The page is written in pieces of a few bytes: a cell of the cells table
// is a tag, a class and a character or two. Appending each piece to the page
// cost more than its bytes, so a tag is stored into room made at the end of
// the page for the longest it can be, and the page is then cut to what was
// stored.
char* Room(std::size_t bytes, std::string& html) {
  const std::size_t size = html.size();
  html.resize(size + bytes);
  return html.data() + size;
}

void Written(const char* end, std::string& html) { html.resize(end - html.data()); }

// Stores `text` at `out` and gives the end: a loop, as the pieces are short.
char* Store(std::string_view text, char* out) {
  for (const char ch : text) *out++ = ch;
  return out;
}

// Stores `text` with the five characters HTML gives a meaning escaped; six
// bytes of room a character are enough.
char* StoreEscaped(std::string_view text, char* out) {
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> special{};
    for (const unsigned char ch : {'&', '<', '>', '"', '\''}) special[ch] = true;
    return special;
  }();
  for (const char ch : text) {
    if (!kSpecial[static_cast<unsigned char>(ch)]) {
      *out++ = ch;
      continue;
    }
    switch (ch) {
      case '&':
        out = Store("&amp;", out);
        break;
      case '<':
        out = Store("&lt;", out);
        break;
      case '>':
        out = Store("&gt;", out);
        break;
      case '"':
        out = Store("&quot;", out);
        break;
      case '\'':
        out = Store("&#39;", out);
        break;
      default:
        *out++ = ch;
    }
  }
  return out;
}

// Appends text with the five characters HTML gives a meaning escaped.
void AddEscaped(std::string_view text, std::string& html) {
  Written(StoreEscaped(text, Room(6 * text.size(), html)), html);
}

// Appends <tag class="css_class" colspan="colspan">text</tag>, written
// straight into the page: the cells table has a tag per antigen and cell.
void AddTag(std::string_view tag, std::string_view text, std::string_view css_class, int colspan,
            std::string& html) {
  // The markup around the tag's own strings, the longest colspan included.
  constexpr std::size_t kMarkup = sizeof "< class=\"\" colspan=\"-2147483648\"></>";
  char* out = Room(kMarkup + 2 * tag.size() + css_class.size() + 6 * text.size(), html);
  *out++ = '<';
  out = Store(tag, out);
  if (!css_class.empty()) {
    out = Store(" class=\"", out);
    out = Store(css_class, out);
    *out++ = '"';
  }
  if (colspan > 1) {
    out = Store(" colspan=\"", out);
    out = std::to_chars(out, out + 11, colspan).ptr;
    *out++ = '"';
  }
  *out++ = '>';
  out = StoreEscaped(text, out);
  out = Store("</", out);
  out = Store(tag, out);
  *out++ = '>';
  Written(out, html);
}

std::string Tag(std::string_view tag, std::string_view text, std::string_view css_class = "",
                int colspan = 1) {
  std::string html;
  AddTag(tag, text, css_class, colspan, html);
  return html;
}

// "YYYYMMDD" as DD/MM/YYYY, as the result view shows a birth date.
std::string ShownDate(std::string_view date) {
  if (date.size() < 8) return std::string(date);
  return FormatBirthDate(date);
}

// "YYYYMMDDHHNNSS" as DD/MM/YYYY HH:NN:SS.
std::string ShownTime(std::string_view time) {
  if (time.size() < 14) return ShownDate(time);
  return FormatResultDate(time);
}

std::string Percent(const std::optional<double>& value) {
  if (!value) return "?";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", *value);
  return buffer;
}

const AuditEntry& AuditOf(const Report& report, int antigen) { return report.audit[antigen]; }

const CandidateStatistics* StatisticsOf(const Report& report, int antigen) {
  for (const CandidateStatistics& s : report.statistics) {
    if (s.antigen == antigen) return &s;
  }
  return nullptr;
}

// The colour of an antigen's heading, as on the grid: red when excluded,
// dark orange when a remaining candidate was met on non-reactive cells that
// did not exclude it.
std::string_view HeadingClass(const AuditEntry& entry) {
  if (entry.excluded) return "red";
  return entry.unaccepted ? "orange" : "";
}

bool Excludes(const AuditEntry& entry, const EvidencePanel& panel, const Occurrence& cell) {
  return std::any_of(entry.by.begin(), entry.by.end(), [&](const Excluder& excluder) {
    return excluder.run == panel.run && excluder.lot == panel.lot && excluder.cell == cell.cell;
  });
}

std::string WarningText(const Warning& w) {
  const std::string cells = Join(w.cells, ", ");
  if (w.code == "autocontrol_positive") return Capitalized(kAutoControlWarning) + ".";
  if (w.code == "autocontrol_not_interpreted") {
    return "The automatic control reads \"" + w.other + "\", which is not interpreted.";
  }
  if (w.code == "no_patient_id") {
    return "The result file gives no patient identifier: no earlier sample of the patient is "
           "used.";
  }
  if (w.code == "patient_typing_not_interpreted") return Capitalized(w.other) + ".";
  if (w.code == "earlier_antibody_not_detected") {
    return Anti(w.antigen) + " was found in the earlier sample " + w.other +
           ": earlier antibody, not detected now (see Patient).";
  }
  if (w.code == "evidence_not_applied") {
    return "The non-reactive cells " + cells + " would exclude " + Anti(w.antigen) +
           ", but the candidate list keeps it (only the last panel counts when the list is not "
           "kept per sample).";
  }
  if (w.code == "expired_lot") {
    return "The panel lot " + cells + " expired on " + w.other +
           ", before the result date: its antigram was used as it is.";
  }
  if (w.code == "typing_differs") {
    return "Cell " + cells + " is typed differently as " + w.other + " in " + w.run + ".";
  }
  if (w.code == "runs_disagree") return "Cell " + cells + " reacted in one run and not in another.";
  return "Cells with only \"?\" results, neither reactive nor non-reactive: " + cells + ".";
}

void HeaderSection(const ReportHeader& header, const Report& report, std::string& html) {
  html += "<h1>" + EscapeHtml("Identification report \u2014 sample " + header.sample) + "</h1>";
  std::vector<std::string> lots, runs;
  for (const EvidencePanel& panel : report.panels) {
    const std::string lot = panel.lot + " (" + panel.type + ")";
    if (std::find(lots.begin(), lots.end(), lot) == lots.end()) lots.push_back(lot);
    if (std::find(runs.begin(), runs.end(), panel.run) == runs.end()) runs.push_back(panel.run);
  }
  std::sort(runs.begin(), runs.end());
  const std::pair<std::string, std::string> rows[] = {
      {"Patient", header.pid + "  " + header.family_name + " " + header.first_name +
                      (header.birth_date.empty() ? "" : ", born " + ShownDate(header.birth_date))},
      {"Sample", header.sample},
      {"Result date", ShownTime(header.result_date)},
      {"Lots", Join(lots, ", ")},
      {"Result files", Join(runs, ", ")},
      {"Rule-out policy", PolicyTitle(report.policy)},
      {"Written", ShownTime(header.generated)},
  };
  html += "<table class=\"head\">";
  for (const auto& [name, value] : rows) {
    html += "<tr>";
    AddTag("th", name, "", 1, html);
    AddTag("td", value, "", 1, html);
    html += "</tr>";
  }
  html += "</table>";
  if (report.patient.context.autocontrol == AutoControl::kPositive) {
    html += Tag("p", Capitalized(kAutoControlWarning) + ".", "notice bad");
  }
  html += Tag("p", kReportNotice, "notice");
}

// "D+ C+ e− (this result file); K− (sample 25B0012401, 17/03/2025)": the
// calls grouped by where they come from, this file first.
std::string TypingText(const PatientTyping& typing) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sources;  // in order met
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    const PatientAntigen& patient = typing.antigens[antigen];
    if (patient.call == PatientCall::kNotTyped) continue;
    const std::string source = patient.earlier_sample.empty()
                                   ? "this result file"
                                   : "sample " + patient.earlier_sample + ", " +
                                         ShownDate(patient.earlier_date.substr(0, 8));
    auto found = std::find_if(sources.begin(), sources.end(),
                              [&](const auto& entry) { return entry.first == source; });
    if (found == sources.end()) found = sources.insert(sources.end(), {source, {}});
    found->second.push_back(std::string(AntigenName(antigen)) +
                            (patient.call == PatientCall::kPositive ? "+" : "\u2212"));
  }
  std::stable_partition(sources.begin(), sources.end(),
                        [](const auto& entry) { return entry.first == "this result file"; });
  std::vector<std::string> parts;
  for (const auto& [source, calls] : sources)
    parts.push_back(Join(calls, " ") + " (" + source + ")");
  return parts.empty() ? "not typed" : Join(parts, "; ");
}

// The patient's antigens against the candidates, and the earlier antibodies.
void PatientSection(const Report& report, std::string& html) {
  const PatientFacts& patient = report.patient;
  html += "<h2>Patient</h2><table>";
  html += "<tr>" + Tag("th", "Antigens") + Tag("td", TypingText(patient.context.typing)) + "</tr>";
  for (const CandidatePatient& candidate : patient.candidates) {
    html += "<tr>" + Tag("th", Anti(candidate.antigen)) +
            Tag("td", PatientSentence(candidate.antigen, candidate.patient),
                candidate.patient.call == PatientCall::kPositive ? "bad" : "") +
            "</tr>";
  }
  std::vector<std::string> earlier;
  for (const EarlierFinding& finding : patient.earlier) {
    const EarlierAntibody& a = finding.antibody;
    earlier.push_back(Anti(a.antigen) + ": sample " + a.sample + ", " +
                      ShownDate(a.date.substr(0, 8)) + (a.level.empty() ? "" : ", " + a.level) +
                      (finding.not_detected_now ? "; earlier antibody, not detected now" : "") +
                      (finding.confirmed ? "; antigen-negative blood stays required"
                                         : "; not confirmed then: whether antigen-negative blood "
                                           "is required is to be reviewed"));
  }
  html += "<tr>" + Tag("th", "Earlier antibodies");
  if (!patient.context.history_unavailable.empty()) {
    html += Tag("td", "not looked up: " + patient.context.history_unavailable);
  } else if (earlier.empty()) {
    html += Tag("td", "none recorded");
  } else {
    html += "<td class=\"bad\">";
    for (std::size_t i = 0; i < earlier.size(); ++i) {
      html += (i ? "<br>" : "") + EscapeHtml(earlier[i]);
    }
    html += "</td>";
  }
  html += "</tr></table>";
}

std::string SetWithLevels(const Report& report) {
  std::vector<std::string> members;
  for (const int antigen : report.explanation.set) {
    const CandidateStatistics* s = StatisticsOf(report, antigen);
    members.push_back(Anti(antigen) +
                      (s ? " (" + LevelText(s->level, report.policy.confirmation) + ")" : ""));
  }
  return Join(members, " + ");
}

void SummarySection(const Report& report, std::string& html) {
  const Explanation& e = report.explanation;
  html += "<h2>Summary</h2><ul>";
  html += Tag("li", "Remaining candidates: " +
                        (report.remaining.empty() ? "none" : AntiList(report.remaining)));
  if (!report.any_reactive) {
    html += Tag("li", "No reactive cell.");
  } else if (e.set.empty()) {
    html += Tag("li", "No remaining candidate explains a reactive cell.");
  } else {
    html +=
        Tag("li", "Explanation: " + SetWithLevels(report) + (e.complete ? "" : " (incomplete)"));
    if (e.alternatives_total > 0) {
      html += Tag("li",
                  std::to_string(e.alternatives_total) +
                      (e.alternatives_total == 1 ? " other set explains" : " other sets explain") +
                      " as much.");
    }
  }
  if (e.hint != Hint::kNone) html += Tag("li", HintText(e.hint), "bad");
  for (const Warning& warning : report.warnings) html += Tag("li", WarningText(warning), "bad");
  html += "</ul>";
}

void CellsSection(const Report& report, std::string& html) {
  using namespace panel;
  std::vector<std::string> headings;  // in the order met
  for (const EvidencePanel& panel : report.panels) {
    for (const Occurrence& cell : panel.cells) {
      for (const Reaction& reaction : cell.reactions) {
        if (std::find(headings.begin(), headings.end(), reaction.heading) == headings.end()) {
          headings.push_back(reaction.heading);
        }
      }
    }
  }
  html += "<h2>Cells tested</h2><table class=\"grid\"><tr>" + Tag("th", "", "", 4);
  for (const Span& group : kGroupHeadings) AddTag("th", group.text, "red", group.span, html);
  html += Tag("th", kSpecialHeading.text) +
          Tag("th", kResultsHeading.text, "", std::max<int>(1, headings.size())) + "</tr><tr>" +
          Tag("th", "Lot", "red") + Tag("th", "Cell", "red") + Tag("th", "Rh-hr") +
          Tag("th", "Donor");
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    AddTag("th", AntigenName(antigen), HeadingClass(AuditOf(report, antigen)), 1, html);
  }
  AddTag("th", "", "", 1, html);
  for (const std::string& heading : headings) AddTag("th", heading, "", 1, html);
  if (headings.empty()) html += Tag("th", "");
  html += "</tr>";
  const std::set<int> shaded(kShadedColumns.begin(), kShadedColumns.end());
  for (const EvidencePanel& panel : report.panels) {
    for (const Occurrence& cell : panel.cells) {
      const bool reactive = SystemReactive(StatusOf(cell.reactions));
      const std::string_view row_class = reactive ? "reactive" : "";
      html += "<tr>";
      AddTag("td", panel.lot, "red", 1, html);
      AddTag("td", std::to_string(cell.cell), "red", 1, html);
      AddTag("td", cell.rh, row_class, 1, html);
      AddTag("td", cell.donor, row_class, 1, html);
      for (int antigen = 0; antigen < kAntigens; ++antigen) {
        const bool excluding = Excludes(AuditOf(report, antigen), panel, cell);
        const std::string_view css = excluding                                 ? "red"
                                     : reactive                                ? "reactive"
                                     : shaded.contains(AntigenColumn(antigen)) ? "shaded"
                                                                               : "";
        AddTag("td", cell.typing[antigen], css, 1, html);
      }
      AddTag("td", cell.special, row_class, 1, html);
      for (const std::string& heading : headings) {
        std::string_view grade;
        for (const Reaction& reaction : cell.reactions) {
          if (reaction.heading == heading) grade = reaction.grade;
        }
        AddTag("td", grade, grade == "?" ? "red" : row_class, 1, html);
      }
      if (headings.empty()) html += Tag("td", "", row_class);
      html += "</tr>";
    }
  }
  html += "</table>";
}

std::string ExcluderText(const Excluder& excluder) {
  return Label(excluder.lot, excluder.cell) + " " + excluder.donor + " [" +
         (excluder.untested ? "no result" : Join(excluder.columns, ", ")) + "]";
}

std::string SetAsideText(const std::vector<Excluder>& cells) {
  std::vector<std::string> texts;
  for (const Excluder& cell : cells) {
    texts.push_back(
        Label(cell.lot, cell.cell) +
        (cell.untested ? " (untested)" : " (treated: " + Join(cell.columns, ", ") + ")"));
  }
  return "set aside: " + Join(texts, ", ");
}

std::string RuleText(const AuditEntry& entry) {
  switch (entry.rule) {
    case RuleUsed::kNone:
      break;
    case RuleUsed::kSingle:
    case RuleUsed::kHomozygous:
      return std::string(RuleUsedName(entry.rule));
    case RuleUsed::kHeterozygous:
      return "heterozygous cells";
    case RuleUsed::kAntiD:
      return "heterozygous D\u2212 cells beside anti-D";
  }
  return entry.single ? "single" : "homozygous";
}

void AuditSection(const Report& report, std::string& html) {
  html += "<h2>Rule-out audit</h2><table><tr>" + Tag("th", "Antibody") + Tag("th", "Status") +
          Tag("th", "Rule") + Tag("th", "Excluded by, or why it remains") +
          Tag("th", "% compatible Caucasian / Black / Asian") + "</tr>";
  for (const AuditEntry& entry : report.audit) {
    std::string status =
        entry.excluded ? (entry.carried ? "excluded earlier" : "excluded") : "remaining";
    if (NotDetectedNow(report, entry.antigen)) status = "earlier antibody, not detected now";
    std::string why;
    if (entry.excluded && entry.carried) {
      why = "an earlier result file of this sample (consolidation list)";
    } else if (entry.excluded) {
      std::vector<std::string> by;
      for (const Excluder& excluder : entry.by) by.push_back(ExcluderText(excluder));
      why = Join(by, "; ");
    } else {
      why = std::string(ReasonText(*entry.reason));
      std::vector<std::string> would;
      for (const Excluder& excluder : entry.would_exclude) would.push_back(ExcluderText(excluder));
      if (!would.empty()) why += ": " + Join(would, "; ");
      const std::string needs = NeedsText(entry);
      if (!needs.empty()) why += "; " + needs;
    }
    if (!entry.set_aside.empty()) why += "; " + SetAsideText(entry.set_aside);
    const std::optional<AntigenReference>& reference = report.reference[entry.antigen];
    const std::string compatible =
        reference ? Join({reference->compatible.begin(), reference->compatible.end()}, " / ") : "";
    html += "<tr>";
    AddTag("td", Anti(entry.antigen), "", 1, html);
    AddTag("td", status, HeadingClass(entry), 1, html);
    AddTag("td", RuleText(entry), "", 1, html);
    AddTag("td", why, "", 1, html);
    AddTag("td", compatible, "", 1, html);
    html += "</tr>";
  }
  html += "</table>";
}

std::string ProbabilityText(const std::optional<Fraction>& p) {
  if (!p) return "not computed (more than " + std::to_string(kMaxFisherCells) + " cells)";
  if (p->num == p->den) return "1";
  char decimal[32];
  std::snprintf(decimal, sizeof decimal, "%.3g", FractionValue(*p));
  return FractionText(*p) + " \u2248 " + decimal;
}

void ProbabilitySection(const Report& report, std::string& html) {
  html += "<h2>Probability</h2><table><tr>" + Tag("th", "Antibody") + Tag("th", "Counted with") +
          Tag("th", "a: reactive Ag+") + Tag("th", "b: non-reactive Ag+") +
          Tag("th", "c: reactive Ag\u2212") + Tag("th", "d: non-reactive Ag\u2212") +
          Tag("th", "p (one-sided)") + Tag("th", "Level") + Tag("th", "Still needed") +
          Tag("th", "By column") + "</tr>";
  for (const CandidateStatistics& s : report.statistics) {
    std::string p = ProbabilityText(s.p);
    if (s.b_dosage > 0) {
      p += "; counting the " + std::to_string(s.b_dosage) + " heterozygous cell" +
           (s.b_dosage == 1 ? "" : "s") + ": " + ProbabilityText(s.p_all);
    }
    std::vector<std::string> columns;
    for (const ColumnTable& table : s.by_column) {
      columns.push_back(table.heading + ": " +
                        (table.p ? FractionText(*table.p) : std::string("\u2013")) + " (a " +
                        std::to_string(table.a) + ", b " + std::to_string(table.b) + ", c " +
                        std::to_string(table.c) + ", d " + std::to_string(table.d) + ")");
    }
    // Only the confirmation rule's counts confirm; a small p alone does not.
    const bool good = s.level == Level::kRuleOfThree;
    html += "<tr>";
    AddTag("td", Anti(s.antigen), "", 1, html);
    AddTag("td", s.others.empty() ? "\u2013" : "cells negative for " + AntiList(s.others), "", 1,
           html);
    for (const int count : {s.a, s.b, s.c, s.d}) AddTag("td", std::to_string(count), "", 1, html);
    AddTag("td", p, "", 1, html);
    const PatientAntigen* patient = PatientOf(report, s.antigen);
    const bool not_typed = patient && patient->call == PatientCall::kNotTyped;
    AddTag("td",
           LevelText(s.level, report.policy.confirmation) +
               (not_typed ? "; patient not typed for " + std::string(AntigenName(s.antigen)) : ""),
           good ? "good" : "bad", 1, html);
    AddTag("td",
           std::to_string(s.needed_positive) + " Ag+ / " + std::to_string(s.needed_negative) +
               " Ag\u2212",
           "", 1, html);
    AddTag("td", Join(columns, "; "), "small", 1, html);
    html += "</tr>";
  }
  html += "</table>";
}

void ExplanationSection(const Report& report, std::string& html) {
  const Explanation& e = report.explanation;
  html += "<h2>Explanation</h2>";
  if (!report.any_reactive) {
    html += Tag("p", "No reactive cell.");
    return;
  }
  html += "<table>";
  const auto row = [&](std::string_view name, const std::string& value) {
    html += "<tr>" + Tag("th", name) + Tag("td", value) + "</tr>";
  };
  row("Set", e.set.empty() ? "none" : AntiList(e.set, " + ") + (e.complete ? "" : " (incomplete)"));
  row("Covered cells", e.covered.empty() ? "none" : Join(e.covered, ", "));
  std::vector<std::string> alternatives;
  for (const AntibodySet& set : e.alternatives) alternatives.push_back(AntiList(set, " + "));
  if (e.alternatives_total > static_cast<int>(e.alternatives.size()))
    alternatives.push_back("\u2026");
  row("Sets that explain as much", alternatives.empty() ? "none" : Join(alternatives, "; "));
  row("Non-reactive cells carrying the set",
      e.contradictions.empty() ? "none" : Join(e.contradictions, ", "));
  std::vector<std::string> unexplained;
  for (const UnexplainedCell& cell : e.unexplained) {
    unexplained.push_back(cell.cell + " " + cell.donor +
                          (cell.special.empty() ? "" : " (special typing: " + cell.special + ")"));
  }
  row("Reactive cells not explained", unexplained.empty() ? "none" : Join(unexplained, "; "));
  if (e.compatible_percent) {
    std::string text = "not combined: antibodies of one blood-group system";
    if (e.compatible_percent->combined) {
      std::vector<std::string> parts;
      for (int population = 0; population < 3; ++population) {
        parts.push_back(Percent(e.compatible_percent->percent[population]) + " % " +
                        std::string(kPopulations[population]));
      }
      text = Join(parts, ", ");
    }
    row("Donors negative for the set", text);
  }
  html += "</table>";
}

void SuggestionsSection(const Report& report, std::string& html) {
  html += "<h2>Cells of other lots to test next</h2><table><tr>" + Tag("th", "Antibody") +
          Tag("th", "Purpose") + Tag("th", "Must be negative for") + Tag("th", "Cells") + "</tr>";
  for (const Suggestion& suggestion : report.suggestions.candidates) {
    std::vector<std::string> cells;
    for (const SuggestedCell& cell : suggestion.cells) {
      std::string text = Label(cell.lot, cell.cell) + " " + cell.donor + " " +
                         std::string(ZygosityName(cell.zygosity));
      if (!suggestion.confirm && !cell.can_exclude) text += " (cannot exclude)";
      if (!cell.confounders.empty()) text += " \u00b7 also " + AntiList(cell.confounders);
      cells.push_back(text);
    }
    if (cells.empty()) cells.push_back("none in the panel folder");
    if (suggestion.eligible > static_cast<int>(suggestion.cells.size()) &&
        !suggestion.cells.empty()) {
      cells.push_back(std::to_string(suggestion.eligible) + " eligible in all");
    }
    html += "<tr>" + Tag("td", Anti(suggestion.antigen)) +
            Tag("td", suggestion.confirm ? "confirm" : "rule out") +
            Tag("td", suggestion.avoid.empty() ? "\u2013" : AntiList(suggestion.avoid)) + "<td>";
    for (std::size_t i = 0; i < cells.size(); ++i) html += (i ? "<br>" : "") + EscapeHtml(cells[i]);
    html += "</td></tr>";
  }
  html += "</table><p>Panel folder: ";
  // A line of every lot, a thousand in some laboratories: written in place.
  if (report.suggestions.library.empty()) html += "no panel document";
  for (const LibraryStatus& lot : report.suggestions.library) {
    char* out = Room(sizeof ",  (used) (expired)" + 6 * lot.lot.size(), html);
    if (&lot != &report.suggestions.library.front()) out = Store(", ", out);
    out = StoreEscaped(lot.lot, out);
    if (lot.used) out = Store(" (used)", out);
    if (lot.expired) out = Store(" (expired)", out);
    Written(out, html);
  }
  html += "</p>";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  AddEscaped(text, escaped);
  return escaped;
}

std::string WriteReportPage(const ReportHeader& header, const Report& report) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     EscapeHtml("Identification report " + header.sample) + "</title><style>" +
                     Style() + "</style></head><body>\n";
  html.reserve(1 << 16);  // a page of a few panels, without growing
  HeaderSection(header, report, html);
  SummarySection(report, html);
  PatientSection(report, html);
  CellsSection(report, html);
  AuditSection(report, html);
  if (report.any_reactive) ProbabilitySection(report, html);
  ExplanationSection(report, html);
  if (report.any_reactive) SuggestionsSection(report, html);
  html += Tag("p",
              "Report format " + std::string(kReportFormat) +
                  ". Rule of three: at least 3 reactive antigen-positive and 3 non-reactive "
                  "antigen-negative cells. p \u2264 0.05: one-sided Fisher exact test. At most " +
                  std::to_string(kMaxSet) + " antibodies per explanation.",
              "small");
  html += "\n</body></html>\n";
  return html;
}

}  // namespace dorvesta::report
