#include "identification/report_html.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "identification/report_json.h"
#include "panel/panel_layout.h"
#include "platform/base/calendar.h"
#include "platform/base/color.h"
#include "platform/text/text_cursor.h"

namespace dorvesta::report {
namespace {

// The page's look on screen and on paper. On paper (A4) every page carries
// the sample and the patient at its top and its number at its foot, and the
// grid of cells tested takes a landscape page of its own.
std::string Style() {
  const std::string red = ToHex(kRed), white = ToHex(kWhite);
  return "body{font-family:Tahoma,Verdana,sans-serif;font-size:13px;color:#000;"
         "background:#fff;margin:16px}"
         "h1{font-size:19px;margin:0 0 6px}"
         "h2{font-size:15px;margin:18px 0 6px;border-bottom:2px solid " +
         red +
         "}"
         "table{border-collapse:collapse;margin:4px 0}"
         "th,td{border:1px solid #a0a0a0;padding:2px 5px;vertical-align:top;"
         "overflow-wrap:break-word}"
         "th{background:" +
         ToHex(kButtonFace) +
         ";text-align:left}"
         "table.grid td,table.grid th{text-align:center;padding:2px 3px;min-width:16px}"
         "table.grid td.special{max-width:14em;overflow:hidden;text-overflow:ellipsis;"
         "white-space:nowrap}"
         "table.head td,table.head th{border:none;padding:1px 12px 1px 0}"
         ".notice{border:2px solid " +
         ToHex(kWebDarkOrange) +
         ";padding:6px 10px;margin:10px 0;font-weight:bold}"
         ".proposal{font-size:15px;font-weight:bold;margin:6px 0}"
         ".outcome{border-left:6px solid #1f4e9c;padding:4px 10px;margin:8px 0;font-size:14px}"
         ".alert{border-left-color:" +
         red +
         "}"
         ".note{color:" +
         ToHex(kGrayText) +
         ";font-size:11px}"
         "ul.warnings li{color:" +
         red +
         ";font-weight:bold}"
         ".ex{background:" +
         red + ";color:" + white +
         "}"
         ".het{background:" +
         ToHex(kWebDarkOrange) +
         "}"
         ".sh{background:" +
         ToHex(kSalmon) +
         "}"
         // Within the grid the later rule of equal weight wins: a reactive
         // row's fill, then the marks of single cells.
         "table.grid tr.r td{background:#fff3c4}"
         "table.grid tr td.pos{background:#ffc000;font-weight:bold;color:#000}"
         "table.grid tr td.ind{background:" +
         red + ";color:" + white +
         ";font-weight:bold}"
         "table.grid tr td.first{color:" +
         red + ";font-weight:bold;box-shadow:inset 0 0 0 2px " + red +
         "}"
         "table.grid tr td.ex{background:" +
         red + ";color:" + white +
         "}"
         "table.grid .set{border-left:3px solid #1f4e9c;border-right:3px solid #1f4e9c}"
         "table.grid thead tr:last-child th.set{border-top:3px solid #1f4e9c}"
         "table.grid tbody tr:last-child td.set{border-bottom:3px solid #1f4e9c}"
         ".good{color:#007a00;font-weight:bold}"
         ".bad{color:" +
         red +
         ";font-weight:bold}"
         ".small{color:" +
         ToHex(kGrayText) +
         ";font-size:11px}"
         "table.sign td{border:none;padding:14px 8px 2px 0;min-width:14em;"
         "border-bottom:1px solid #000}"
         "table.sign th{border:none;background:none;padding:14px 8px 2px 0}"
         "@page{size:A4 portrait;margin:16mm 12mm 16mm 12mm;"
         "@bottom-right{content:\"Page \" counter(page) \" of \" counter(pages);"
         "font-size:9pt;font-family:Tahoma,Verdana,sans-serif}}"
         "@page cells{size:A4 landscape;margin:14mm 10mm 14mm 10mm}"
         "@media print{body{margin:0;font-size:10px}h2{break-after:avoid}"
         "table{break-inside:auto}tr{break-inside:avoid}"
         ".cells{page:cells;break-before:page;break-after:page}"
         "table.grid{font-size:9px;width:100%}"
         "table.grid td,table.grid th{padding:1px 2px;min-width:0}"
         "table.grid td.special{white-space:normal;max-width:9em;overflow-wrap:anywhere}"
         ".sign{break-inside:avoid}}";
}

// A CSS string literal of `text`: every character that could end the string
// or the style element is written as a hexadecimal escape.
std::string CssString(std::string_view text) {
  std::string css = "\"";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || ch == '"' || ch == '\\' || ch == '<' || ch == '>' || ch == '&' ||
        ch == '\'' || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%X ", byte);
      css += escape;
    } else {
      css += ch;
    }
  }
  return css + "\"";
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

std::string AntiList(const std::vector<int>& antigens, std::string_view separator = ", ") {
  std::vector<std::string> names;
  for (const int antigen : antigens) names.push_back(AntibodyName(antigen));
  return JoinFields(names, separator);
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

// For use inside an expression; AddTag saves the temporary string where many cells are written.
// Markup passed as text would show up literally, so nested elements have to be put together by
// hand.
std::string Tag(std::string_view tag, std::string_view text, std::string_view css_class = "",
                int colspan = 1) {
  std::string html;
  AddTag(tag, text, css_class, colspan, html);
  return html;
}

// "YYYYMMDD" as DD/MM/YYYY, as the result view shows a birth date.
std::string ShownDate(std::string_view date) {
  // Only the length is checked. A shorter text, an empty one included, is shown unchanged.
  if (date.size() < 8) return std::string(date);
  return FormatBirthDate(date);
}

// "YYYYMMDDHHNNSS" as DD/MM/YYYY HH:NN:SS.
std::string ShownTime(std::string_view time) {
  // A time with at least the eight digits of a date but not all fourteen is shown as the date
  // alone.
  if (time.size() < 14) return ShownDate(time);
  return FormatResultDate(time);
}

// A question mark stands for a population for which some member of the set has no figure.
std::string Percent(const std::optional<double>& value) {
  if (!value) return "?";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", *value);
  return buffer;
}

std::string AutocontrolText(const PatientContext& patient) {
  switch (patient.autocontrol) {
    case AutoControl::kNotDone:
      return "not in the result file";
    case AutoControl::kNegative:
      return "negative";
    case AutoControl::kPositive:
      return "POSITIVE";
    case AutoControl::kNotInterpreted:
      break;
  }
  return "\"" + patient.autocontrol_value + "\", not interpreted";
}

std::string PatientText(const ReportHeader& header) {
  return header.pid + "  " + header.family_name + " " + header.first_name +
         (header.birth_date.empty() ? "" : ", born " + ShownDate(header.birth_date));
}

// The page's words for a zygosity.
std::string_view ZygosityWords(Zygosity zygosity) {
  switch (zygosity) {
    case Zygosity::kSingle:
      return "single dose";
    case Zygosity::kHomozygous:
      return "homozygous";
    case Zygosity::kHeterozygous:
      return "heterozygous";
    case Zygosity::kPartnerUntyped:
      break;
  }
  return "partner not typed";
}

std::string_view HeadingClass(HeadingMark mark) {
  switch (mark) {
    case HeadingMark::kExcluded:
      return "ex";
    case HeadingMark::kMetOnHeterozygous:
      return "het";
    case HeadingMark::kNone:
      break;
  }
  return "";
}

std::string Cells(int count) { return std::to_string(count) + (count == 1 ? " cell" : " cells"); }

// Searches by antigen because the statistics are not indexed by it. The result is null for an
// antigen without statistics, and otherwise points into the report, so it is valid only as long as
// the report is.
const CandidateStatistics* StatisticsOf(const Report& report, int antigen) {
  for (const CandidateStatistics& s : report.statistics) {
    if (s.antigen == antigen) return &s;
  }
  return nullptr;
}

// No value means the table was too large to compute. Otherwise the exact fraction is followed by
// three significant digits: 1/3432 is shown with 0.000291. A fraction equal to one is written
// plainly as 1.
std::string ProbabilityText(const std::optional<Fraction>& p) {
  if (!p) return "not computed (more than " + std::to_string(kMaxFisherCells) + " cells)";
  if (p->num == p->den) return "1";
  char decimal[32];
  std::snprintf(decimal, sizeof decimal, "%.3g", FractionValue(*p));
  return FractionText(*p) + " \u2248 " + decimal;
}

// "anti-K: rule of three met — 5 reactive K+ and 9 non-reactive K− cells, p = 1/2002 ≈ ..."
std::string MemberText(const CandidateStatistics& s, const Confirmation& confirmation) {
  const std::string name(AntigenName(s.antigen));
  std::string text = AntibodyName(s.antigen) + ": " + LevelText(s.level, confirmation) +
                     " \u2014 " + std::to_string(s.a) + " reactive " + name + "+ and " +
                     std::to_string(s.d) + " non-reactive " + name + "\u2212 " +
                     (s.d == 1 ? "cell" : "cells");
  if (!s.others.empty()) text += " counted on cells negative for " + AntiList(s.others);
  text += ", p = " + ProbabilityText(s.p);
  if (!Confirms(s.level)) {
    std::vector<std::string> needed;
    if (s.needed_positive > 0) {
      needed.push_back(std::to_string(s.needed_positive) + " more reactive " + name + "+");
    }
    if (s.needed_negative > 0) {
      needed.push_back(std::to_string(s.needed_negative) + " more non-reactive " + name + "\u2212");
    }
    if (!needed.empty()) text += "; " + JoinFields(needed, " and ") + " needed";
  }
  return text;
}

// The note under a probability with the heterozygous non-reactive cells
// counted too: not a second verdict, as such a cell cannot exclude either.
std::string DosageNote(const CandidateStatistics& s) {
  return "Note: with the " + std::to_string(s.b_dosage) + " heterozygous non-reactive cell" +
         std::string(s.b_dosage == 1 ? "" : "s") +
         " also counted (they cannot exclude), p = " + ProbabilityText(s.p_all) + ".";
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
      {"Patient", PatientText(header)},
      {"Sample", header.sample},
      {"Result date", ShownTime(header.result_date)},
      {"Autocontrol", AutocontrolText(report.patient.context)},
      {"Rule-out policy", PolicyTitle(report.policy)},
      {"Lots", JoinFields(lots, ", ")},
      {"Result files", JoinFields(runs, ", ")},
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
    parts.push_back(JoinFields(calls, " ") + " (" + source + ")");
  return parts.empty() ? "not typed" : JoinFields(parts, "; ");
}

// The patient's antigens against the candidates, and the earlier antibodies.
void PatientSection(const Report& report, std::string& html) {
  const PatientFacts& patient = report.patient;
  html += "<section id=\"patient\"><h2>Patient</h2><table>";
  html += "<tr>" + Tag("th", "Antigens") + Tag("td", TypingText(patient.context.typing)) + "</tr>";
  for (const CandidatePatient& candidate : patient.candidates) {
    html += "<tr>" + Tag("th", AntibodyName(candidate.antigen)) +
            Tag("td", PatientSentence(candidate.antigen, candidate.patient),
                candidate.patient.call == PatientCall::kPositive ? "bad" : "") +
            "</tr>";
  }
  std::vector<std::string> earlier;
  for (const EarlierFinding& finding : patient.earlier) {
    const EarlierAntibody& a = finding.antibody;
    earlier.push_back(AntibodyName(a.antigen) + ": sample " + a.sample + ", " +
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
  html += "</tr></table></section>";
}

void NextSteps(const Report& report, std::string& html) {
  const Decision& d = report.decision;
  std::vector<std::string> steps;
  switch (d.outcome) {
    case Outcome::kPanReactive:
      steps.push_back(report.patient.context.autocontrol == AutoControl::kPositive
                          ? "The autocontrol reacted: do a direct antiglobulin test (DAT)."
                          : "Check the autocontrol (the patient's own cells) and do a direct "
                            "antiglobulin test (DAT).");
      steps.push_back(
          "Then, as the laboratory's procedure says: selected cells (cells lacking a "
          "high-prevalence antigen, enzyme- or DTT-treated cells), adsorption, or a referral.");
      break;
    case Outcome::kUnexplained:
    case Outcome::kPartlyExplained:
      steps.push_back(
          "Look at the reactive cells no candidate explains (listed under Explanation): an "
          "antibody to an antigen not on the antigram, or a typing error.");
      break;
    case Outcome::kNoReaction:
    case Outcome::kExplained:
      break;
  }
  if (d.outcome != Outcome::kPanReactive) {
    if (!d.to_confirm.empty()) {
      steps.push_back("Confirm " + AntiList(d.to_confirm, " and ") +
                      ": test more antigen-positive and antigen-negative cells (cells of other "
                      "lots are proposed below).");
    }
    if (!d.to_rule_out.empty()) {
      steps.push_back("Rule out " + AntiList(d.to_rule_out) +
                      ": a non-reactive cell carrying the antigen (homozygous where the antigen "
                      "has a partner) is needed for each.");
    }
    if (!report.decision.proposed.empty()) {
      std::vector<std::string> antigens;
      for (const int antigen : report.decision.proposed) {
        antigens.emplace_back(AntigenName(antigen));
      }
      steps.push_back("Type the patient's red cells for " + JoinFields(antigens, ", ") +
                      " (expected negative).");
    }
  }
  steps.push_back("Review this report, then sign it below.");
  html += "<h3>Next step</h3><ol class=\"next\">";
  for (const std::string& step : steps) AddTag("li", step, "", 1, html);
  html += "</ol>";
}

// What the person in charge reads first: what is proposed, the warnings and
// the next step.
void ProposalSection(const Report& report, std::string& html) {
  const Explanation& e = report.explanation;
  const Decision& d = report.decision;
  html += "<section id=\"decision\"><h2>Proposal</h2>";
  switch (d.outcome) {
    case Outcome::kNoReaction:
      html += Tag("p", "No cell reacted: no antibody is identified with these cells.", "outcome");
      break;
    case Outcome::kPanReactive:
      html += Tag("p",
                  "Pan-reactive: every tested cell reacted. No antibody of the antigram is "
                  "proposed; the candidates are not ranked.",
                  "outcome alert");
      html += Tag("p", std::string(HintText(e.hint)));
      html += Tag("p", "Autocontrol: " + AutocontrolText(report.patient.context) + ".");
      break;
    case Outcome::kUnexplained:
      html += Tag("p", "No remaining candidate explains the reactive cells.", "outcome alert");
      html += Tag("p", std::string(HintText(e.hint)));
      break;
    case Outcome::kExplained:
    case Outcome::kPartlyExplained: {
      html += "<div class=\"outcome";
      html += d.outcome == Outcome::kExplained ? "\">" : " alert\">";
      AddTag("p", "Proposed: " + AntiList(d.proposed, " + "), "proposal", 1, html);
      html += "<ul class=\"members\">";
      for (const int antigen : d.proposed) {
        const CandidateStatistics* s = StatisticsOf(report, antigen);
        if (s == nullptr) continue;
        html += "<li>";
        AddTag("span", MemberText(*s, report.policy.confirmation),
               Confirms(s->level) ? "good" : "bad", 1, html);
        if (s->b_dosage > 0) AddTag("div", DosageNote(*s), "note", 1, html);
        html += "</li>";
      }
      html += "</ul>";
      if (d.outcome == Outcome::kPartlyExplained) html += Tag("p", std::string(HintText(e.hint)));
      if (e.alternatives_total > 0) {
        std::vector<std::string> sets;
        for (const AntibodySet& set : e.alternatives) sets.push_back(AntiList(set, " + "));
        if (e.alternatives_total > static_cast<int>(e.alternatives.size()))
          sets.push_back("\u2026");
        html += Tag(
            "p", std::to_string(e.alternatives_total) +
                     (e.alternatives_total == 1 ? " other set explains" : " other sets explain") +
                     " as much: " + JoinFields(sets, "; ") + ".");
      }
      html += "</div>";
      break;
    }
  }
  html += "<h3>Warnings</h3>";
  if (report.warnings.empty()) {
    html += Tag("p", "None.");
  } else {
    html += "<ul class=\"warnings\">";
    for (const Warning& warning : report.warnings) AddTag("li", WarningText(warning), "", 1, html);
    html += "</ul>";
  }
  NextSteps(report, html);
  html += "</section>";
}

std::string SetAsideText(const std::vector<Excluder>& cells) {
  std::vector<std::string> texts;
  for (const Excluder& cell : cells) {
    texts.push_back(
        Label(cell.lot, cell.cell) +
        (cell.untested ? " (untested)" : " (treated: " + JoinFields(cell.columns, ", ") + ")"));
  }
  return "set aside: " + JoinFields(texts, ", ");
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

// What a candidate outside the explanation still needs to be ruled out,
// under the rule the audit applies to it.
std::string RuleOutNeed(const AuditEntry& entry) {
  const std::string name(AntigenName(entry.antigen));
  const std::optional<int> partner = PartnerOf(entry.antigen);
  if (entry.single || !partner) return "a non-reactive " + name + "+ cell";
  return "a non-reactive " + name + "+ " + std::string(AntigenName(*partner)) +
         "\u2212 cell (homozygous)";
}

void CandidatesSection(const Report& report, std::string& html) {
  html += "<section id=\"candidates\"><h2>Remaining candidates</h2>";
  if (report.remaining.empty()) {
    html += Tag("p", "None: every antibody of the antigram is excluded.") + "</section>";
    return;
  }
  html += "<table><tr>" + Tag("th", "Antibody") + Tag("th", "In the proposal") +
          Tag("th", "Why it remains, or its level") + Tag("th", "Still needed") +
          Tag("th", "% compatible Caucasian / Black / Asian") + "</tr>";
  for (const int antigen : report.remaining) {
    const AuditEntry& entry = report.audit[antigen];
    const CandidateStatistics* s = StatisticsOf(report, antigen);
    const bool member = std::find(report.decision.proposed.begin(), report.decision.proposed.end(),
                                  antigen) != report.decision.proposed.end();
    std::string why, needed;
    if (member && s != nullptr) {
      why = std::string(LevelText(s->level, report.policy.confirmation)) +
            ", p = " + ProbabilityText(s->p);
      needed = Confirms(s->level)
                   ? "\u2013"
                   : std::to_string(s->needed_positive) + " reactive Ag+ / " +
                         std::to_string(s->needed_negative) + " non-reactive Ag\u2212";
    } else {
      why = std::string(ReasonText(*entry.reason));
      std::vector<std::string> would;
      for (const Excluder& excluder : entry.would_exclude) {
        would.push_back(Label(excluder.lot, excluder.cell));
      }
      if (!would.empty()) why += ": " + JoinFields(would, ", ");
      if (!entry.set_aside.empty()) why += "; " + SetAsideText(entry.set_aside);
      const std::string needs = NeedsText(entry);
      needed = needs.empty() ? RuleOutNeed(entry) : needs;
    }
    const std::optional<AntigenReference>& reference = report.reference[antigen];
    html += "<tr>";
    AddTag("td", AntibodyName(antigen), HeadingClass(report.grid.marks[antigen]), 1, html);
    AddTag("td", member ? "yes" : "no", "", 1, html);
    AddTag("td", why, member && s != nullptr ? (Confirms(s->level) ? "good" : "bad") : "", 1, html);
    AddTag("td", needed, "", 1, html);
    AddTag("td",
           reference ? JoinFields(std::vector<std::string>(reference->compatible.begin(),
                                                           reference->compatible.end()),
                                  " / ")
                     : "",
           "", 1, html);
    html += "</tr>";
  }
  html += "</table></section>";
}

// The class attribute's words, at most a few short ones.
std::string Classes(std::initializer_list<std::string_view> words) {
  std::string classes;
  for (const std::string_view word : words) {
    if (word.empty()) continue;
    if (!classes.empty()) classes += ' ';
    classes += word;
  }
  return classes;
}

void CellsSection(const Report& report, std::string& html) {
  using namespace panel;
  const CellGrid& grid = report.grid;
  html += "<section class=\"cells\" id=\"cells\"><h2>Cells tested</h2>";
  html += Tag("p",
              "Reactive grades in bold on yellow, their rows light yellow; the proposal's "
              "antibodies outlined; an excluded antibody's heading red, with the first cell of "
              "each panel that excludes it; an orange heading: a remaining candidate met on a "
              "heterozygous non-reactive cell.",
              "note");
  html += "<table class=\"grid\"><thead><tr>" + Tag("th", "", "", 4);
  for (const Span& group : kGroupHeadings) AddTag("th", group.text, "ex", group.span, html);
  html += Tag("th", kSpecialHeading.text) +
          Tag("th", kResultsHeading.text, "", std::max<int>(1, grid.headings.size())) +
          "</tr><tr>" + Tag("th", "Lot", "ex") + Tag("th", "Cell", "ex") + Tag("th", "Rh-hr") +
          Tag("th", "Donor");
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    AddTag("th", AntigenName(antigen),
           Classes({HeadingClass(grid.marks[antigen]), grid.in_explanation[antigen] ? "set" : ""}),
           1, html);
  }
  AddTag("th", "", "", 1, html);
  for (const std::string& heading : grid.headings) AddTag("th", heading, "", 1, html);
  if (grid.headings.empty()) html += Tag("th", "");
  html += "</tr></thead><tbody>";
  for (const GridRow& row : grid.rows) {
    const EvidencePanel& panel = report.panels[row.panel];
    const Occurrence& cell = panel.cells[row.occurrence];
    html += row.reactive ? "<tr class=\"r\">" : "<tr>";
    AddTag("td", panel.lot, "ex", 1, html);
    AddTag("td", std::to_string(cell.cell), "ex", 1, html);
    AddTag("td", cell.rh, "", 1, html);
    AddTag("td", cell.donor, "", 1, html);
    for (int antigen = 0; antigen < kAntigens; ++antigen) {
      const bool first = std::find(row.first_excluding.begin(), row.first_excluding.end(),
                                   antigen) != row.first_excluding.end();
      const std::string_view fill = first                                   ? "first"
                                    : !row.reactive && grid.shaded[antigen] ? "sh"
                                                                            : "";
      AddTag("td", cell.typing[antigen], Classes({fill, grid.in_explanation[antigen] ? "set" : ""}),
             1, html);
    }
    html += cell.special.empty() ? "<td class=\"special\"></td>"
                                 : "<td class=\"special\" title=\"" + EscapeHtml(cell.special) +
                                       "\">" + EscapeHtml(cell.special) + "</td>";
    for (std::size_t i = 0; i < row.grades.size(); ++i) {
      const CellStatus status = row.statuses[i];
      AddTag("td", row.grades[i],
             status == CellStatus::kReactive        ? "pos"
             : status == CellStatus::kIndeterminate ? "ind"
                                                    : "",
             1, html);
    }
    if (grid.headings.empty()) html += "<td></td>";
    html += "</tr>";
  }
  html += "</tbody></table></section>";
}

void ProbabilitySection(const Report& report, std::string& html) {
  html += "<section id=\"probability\"><h2>Probability</h2><table><tr>" + Tag("th", "Antibody") +
          Tag("th", "Counted with") + Tag("th", "a: reactive Ag+") +
          Tag("th", "b: non-reactive Ag+") + Tag("th", "c: reactive Ag\u2212") +
          Tag("th", "d: non-reactive Ag\u2212") + Tag("th", "p (one-sided)") + Tag("th", "Level") +
          Tag("th", "Each test column alone") + "</tr>";
  for (const CandidateStatistics& s : report.statistics) {
    std::vector<std::string> columns;
    for (const ColumnTable& table : s.by_column) {
      columns.push_back(table.heading +
                        ": p = " + (table.p ? FractionText(*table.p) : std::string("\u2013")) +
                        " (a " + std::to_string(table.a) + ", b " + std::to_string(table.b) +
                        ", c " + std::to_string(table.c) + ", d " + std::to_string(table.d) + ")");
    }
    html += "<tr>";
    AddTag("td", AntibodyName(s.antigen), "", 1, html);
    AddTag("td", s.others.empty() ? "\u2013" : "cells negative for " + AntiList(s.others), "", 1,
           html);
    for (const int count : {s.a, s.b, s.c, s.d}) AddTag("td", std::to_string(count), "", 1, html);
    html += "<td>";
    AddEscaped(ProbabilityText(s.p), html);
    if (s.b_dosage > 0) AddTag("div", DosageNote(s), "note", 1, html);
    html += "</td>";
    const PatientAntigen* patient = PatientOf(report, s.antigen);
    const bool not_typed = patient && patient->call == PatientCall::kNotTyped;
    AddTag("td",
           std::string(LevelText(s.level, report.policy.confirmation)) +
               (not_typed ? "; patient not typed for " + std::string(AntigenName(s.antigen)) : ""),
           Confirms(s.level) ? "good" : "bad", 1, html);
    AddTag("td", JoinFields(columns, "; "), "", 1, html);
    html += "</tr>";
  }
  html += "</table></section>";
}

void ExplanationSection(const Report& report, std::string& html) {
  const Explanation& e = report.explanation;
  html += "<section id=\"explanation\"><h2>Explanation</h2><table>";
  const auto row = [&](std::string_view name, const std::string& value) {
    html += "<tr>" + Tag("th", name) + Tag("td", value) + "</tr>";
  };
  row("Set", e.set.empty() ? "none" : AntiList(e.set, " + ") + (e.complete ? "" : " (incomplete)"));
  row("Covered cells", e.covered.empty() ? "none" : JoinFields(e.covered, ", "));
  std::vector<std::string> alternatives;
  for (const AntibodySet& set : e.alternatives) alternatives.push_back(AntiList(set, " + "));
  if (e.alternatives_total > static_cast<int>(e.alternatives.size()))
    alternatives.push_back("\u2026");
  row("Sets that explain as much", alternatives.empty() ? "none" : JoinFields(alternatives, "; "));
  row("Non-reactive cells carrying the set",
      e.contradictions.empty() ? "none" : JoinFields(e.contradictions, ", "));
  std::vector<std::string> unexplained;
  for (const UnexplainedCell& cell : e.unexplained) {
    unexplained.push_back(cell.cell + " " + cell.donor +
                          (cell.special.empty() ? "" : " (special typing: " + cell.special + ")"));
  }
  row("Reactive cells not explained", unexplained.empty() ? "none" : JoinFields(unexplained, "; "));
  if (e.compatible_percent) {
    std::string text = "not combined: antibodies of one blood-group system";
    if (e.compatible_percent->combined) {
      std::vector<std::string> parts;
      for (int population = 0; population < 3; ++population) {
        parts.push_back(Percent(e.compatible_percent->percent[population]) + " % " +
                        std::string(kPopulations[population]));
      }
      text = JoinFields(parts, ", ");
    }
    row("Donors negative for the set", text);
  }
  html += "</table></section>";
}

void SuggestionsSection(const Report& report, std::string& html) {
  html += "<section id=\"suggestions\"><h2>Cells of other lots to test next</h2><table><tr>" +
          Tag("th", "Antibody") + Tag("th", "Purpose") + Tag("th", "Must be negative for") +
          Tag("th", "Cells") + "</tr>";
  for (const Suggestion& suggestion : report.suggestions.candidates) {
    std::vector<std::string> cells;
    for (const SuggestedCell& cell : suggestion.cells) {
      std::string text = Label(cell.lot, cell.cell) + " " + cell.donor + " " +
                         std::string(ZygosityWords(cell.zygosity));
      if (!suggestion.confirm && !cell.can_exclude) text += " (cannot exclude)";
      if (!cell.confounders.empty()) text += " \u00b7 also " + AntiList(cell.confounders);
      cells.push_back(text);
    }
    if (cells.empty()) cells.push_back("none in the panel folder");
    if (suggestion.eligible > static_cast<int>(suggestion.cells.size()) &&
        !suggestion.cells.empty()) {
      cells.push_back(std::to_string(suggestion.eligible) + " eligible in all");
    }
    html += "<tr>" + Tag("td", AntibodyName(suggestion.antigen)) +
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
  html += "</p></section>";
}

// The first excluding cells named on an excluded antibody's line; every
// cell is in the JSON.
constexpr std::size_t kExcludersShown = 3;

void ExcludedSection(const Report& report, std::string& html) {
  html += "<section id=\"excluded\"><h2>Excluded antibodies</h2>";
  std::vector<const AuditEntry*> excluded;
  for (const AuditEntry& entry : report.audit) {
    if (entry.excluded) excluded.push_back(&entry);
  }
  if (excluded.empty()) {
    html += Tag("p", "None.") + "</section>";
    return;
  }
  html += "<table><tr>" + Tag("th", "Antibody") + Tag("th", "Status") + Tag("th", "Rule") +
          Tag("th", "Excluded by") + "</tr>";
  for (const AuditEntry* entry : excluded) {
    std::string by;
    if (entry->carried) {
      by = "an earlier result file of this sample (consolidation list)";
    } else {
      std::vector<std::string> first;
      for (std::size_t i = 0; i < entry->by.size() && i < kExcludersShown; ++i) {
        const Excluder& excluder = entry->by[i];
        first.push_back(Label(excluder.lot, excluder.cell) +
                        (excluder.untested ? " (no result)" : ""));
      }
      by = Cells(entry->by.size()) + ": " + JoinFields(first, ", ") +
           (entry->by.size() > kExcludersShown ? ", \u2026" : "");
    }
    if (!entry->set_aside.empty()) by += "; " + SetAsideText(entry->set_aside);
    const std::string_view status = NotDetectedNow(report, entry->antigen)
                                        ? "earlier antibody, not detected now"
                                    : entry->carried ? "excluded earlier"
                                                     : "excluded";
    html += "<tr>";
    AddTag("td", AntibodyName(entry->antigen), "", 1, html);
    AddTag("td", status, "", 1, html);
    AddTag("td", RuleText(*entry), "", 1, html);
    AddTag("td", by, "", 1, html);
    html += "</tr>";
  }
  html += "</table></section>";
}

void SignSection(std::string& html) {
  html += "<section id=\"sign\" class=\"sign\"><h2>Sign-off</h2><table class=\"sign\">";
  for (const std::string_view line : {"Performed by", "Reviewed by"}) {
    html += "<tr>";
    AddTag("th", line, "", 1, html);
    html += "<td></td>";
    AddTag("th", "Date", "", 1, html);
    html += "<td></td></tr>";
  }
  html += "</table></section>";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  // Enough when nothing needs escaping; each escape makes the text longer, and the string then
  // grows by itself.
  escaped.reserve(text.size());
  AddEscaped(text, escaped);
  return escaped;
}

std::string WriteReportPage(const ReportHeader& header, const Report& report) {
  // Every printed page names the sample and the patient at its top.
  const std::string running =
      "@page{@top-left{content:" +
      CssString("Sample " + header.sample + " \u00b7 " + PatientText(header)) +
      ";font-size:9pt;font-family:Tahoma,Verdana,sans-serif}}";
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     EscapeHtml("Identification report " + header.sample) + "</title><style>" +
                     Style() + running + "</style></head><body>\n";
  html.reserve(1 << 16);  // a page of a few panels, without growing
  const bool pan_reactive = report.decision.outcome == Outcome::kPanReactive;
  HeaderSection(header, report, html);
  ProposalSection(report, html);
  PatientSection(report, html);
  if (pan_reactive) {
    html += "<section id=\"candidates\"><h2>Remaining candidates</h2>";
    AddTag("p",
           "Not ranked, as every cell reacted: " +
               (report.remaining.empty() ? std::string("none") : AntiList(report.remaining)) + ".",
           "", 1, html);
    html += "</section>";
  } else {
    CandidatesSection(report, html);
  }
  CellsSection(report, html);
  if (report.any_reactive && !pan_reactive) {
    ProbabilitySection(report, html);
    ExplanationSection(report, html);
    SuggestionsSection(report, html);
  }
  ExcludedSection(report, html);
  SignSection(html);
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
