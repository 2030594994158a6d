#include "identification/report_index.h"

#include <algorithm>
#include <map>
#include <optional>

#include "identification/report_html.h"
#include "platform/base/calendar.h"
#include "platform/base/numbers.h"
#include "platform/text/json_writer.h"
#include "platform/text/text_cursor.h"

namespace dorvesta::report {
namespace {

constexpr std::size_t kRowFields = 10;  // generated .. warnings; pictures follow
constexpr int kLastWarningCode = static_cast<int>(WarningCode::kPolicy);

std::optional<Outcome> OutcomeNamed(std::string_view name) {
  for (const Outcome outcome : {Outcome::kNoReaction, Outcome::kPanReactive, Outcome::kExplained,
                                Outcome::kPartlyExplained, Outcome::kUnexplained}) {
    if (OutcomeName(outcome) == name) return outcome;
  }
  return std::nullopt;
}

std::optional<Level> LevelNamed(std::string_view name) {
  for (const Level level :
       {Level::kRuleOfThree, Level::kPAtMost005, Level::kModified23, Level::kNotConfirmed}) {
    if (LevelName(level) == name) return level;
  }
  return std::nullopt;
}

std::optional<WarningCode> WarningNamed(std::string_view name) {
  for (int code = 0; code <= kLastWarningCode; ++code) {
    if (WarningName(static_cast<WarningCode>(code)) == name) return static_cast<WarningCode>(code);
  }
  return std::nullopt;
}

std::string Field(std::string_view value) {
  std::string field(value);
  for (char& ch : field) {
    if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
  }
  return field;
}

// The seconds of a "yyyymmddhhnnss" time; nothing for other text.
std::optional<std::int64_t> SecondsOf(std::string_view time) {
  if (time.size() != 14 ||
      !std::all_of(time.begin(), time.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (const char ch : time.substr(at, length)) value = value * 10 + (ch - '0');
    return value;
  };
  return FromCivil(
             {number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2)})
      .seconds;
}

// What the row proposes, in words.
std::string ProposalText(const IndexRow& row) {
  switch (row.outcome) {
    case Outcome::kNoReaction:
      return "No cell reacted";
    case Outcome::kPanReactive:
      return "Pan-reactive: every cell reacted";
    case Outcome::kUnexplained:
      return "Reactions no candidate explains";
    case Outcome::kExplained:
    case Outcome::kPartlyExplained:
      break;
  }
  std::string text;
  for (const auto& [antigen, level] : row.members) {
    if (!text.empty()) text += " + ";
    text += AntibodyName(antigen) + " (" + std::string(LevelText(level)) + ")";
  }
  if (row.outcome == Outcome::kPartlyExplained) text += "; some reactions unexplained";
  return text;
}

// A percent-encoded piece of a URL: only the unreserved characters and "/"
// stay as they are.
std::string UrlEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
        ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/') {
      url += ch;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 15];
    }
  }
  return url;
}

bool IsAbsolute(std::string_view path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
         (path.size() >= 2 && path[1] == ':');
}

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start && path.substr(start, i - start) != ".") {
        parts.push_back(path.substr(start, i - start));
      }
      start = i + 1;
    }
  }
  return parts;
}

void Badges(const std::vector<WarningCode>& warnings, std::string& html) {
  for (const WarningCode code : warnings) {
    html += "<span class=\"badge\">" + EscapeHtml(WarningBadge(code)) + "</span> ";
  }
}

// The search box's script, the page's only one: it keeps the rows whose
// text holds every word typed, and the days that keep a row.
constexpr std::string_view kSearchScript =
    "(function(){"
    "var box=document.getElementById('search'),count=document.getElementById('shown');"
    "function filter(){"
    "var words=box.value.toLowerCase().split(/\\s+/).filter(function(w){return w;});"
    "var shown=0,all=0;"
    "document.querySelectorAll('tbody.day').forEach(function(day){"
    "var kept=0;"
    "day.querySelectorAll('tr.sample').forEach(function(row){"
    "var text=row.textContent.toLowerCase();"
    "var keep=words.every(function(w){return text.indexOf(w)>=0;});"
    "row.hidden=!keep;all++;if(keep){kept++;shown++;}});"
    "day.hidden=kept===0;});"
    "count.textContent=shown+' of '+all+(all===1?' sample':' samples');}"
    "box.addEventListener('input',filter);filter();})();";

constexpr std::string_view kIndexStyle =
    "body{font-family:Tahoma,Verdana,sans-serif;font-size:13px;color:#000;background:#fff;"
    "margin:16px}"
    "h1{font-size:19px;margin:0 0 6px}"
    "table{border-collapse:collapse;margin:8px 0;width:100%}"
    "th,td{border:1px solid #a0a0a0;padding:3px 6px;text-align:left;vertical-align:top;"
    "overflow-wrap:break-word}"
    "thead th{background:#F0F0F0}"
    "tr.dayhead th{background:#1f4e9c;color:#fff}"
    "tr.attention td{background:#fff3c4}"
    ".badge{display:inline-block;background:#FF0000;color:#fff;border-radius:8px;"
    "padding:0 7px;margin:1px 2px 1px 0;font-size:11px;font-weight:bold}"
    "#search{font-size:14px;padding:4px 8px;width:28em}"
    ".small{color:#6D6D6D;font-size:11px}"
    "@media print{#search{display:none}}";

std::string DayText(std::string_view generated) {
  if (generated.size() < 8) return std::string(generated);
  return FormatBirthDate(generated.substr(0, 8));
}

std::string TimeText(std::string_view generated) {
  if (generated.size() < 14) return "";
  return std::string(generated.substr(8, 2)) + ":" + std::string(generated.substr(10, 2));
}

}  // namespace

IndexRow IndexRowOf(const ReportHeader& header, const Report& report,
                    std::vector<std::string> pictures) {
  IndexRow row;
  row.generated = header.generated;
  row.sample = header.sample;
  row.pid = header.pid;
  row.family_name = header.family_name;
  row.first_name = header.first_name;
  row.birth_date = header.birth_date;
  row.result_date = header.result_date;
  row.outcome = report.decision.outcome;
  for (const int antigen : report.decision.proposed) {
    const auto s = std::find_if(report.statistics.begin(), report.statistics.end(),
                                [&](const CandidateStatistics& c) { return c.antigen == antigen; });
    row.members.emplace_back(antigen,
                             s == report.statistics.end() ? Level::kNotConfirmed : s->level);
  }
  for (const Warning& warning : report.warnings) {
    if (std::find(row.warnings.begin(), row.warnings.end(), warning.code) == row.warnings.end()) {
      row.warnings.push_back(warning.code);
    }
  }
  row.pictures = std::move(pictures);
  return row;
}

std::vector<IndexRow> UpdateIndex(std::vector<IndexRow> rows, std::vector<IndexRow> added,
                                  std::string_view now, int days) {
  // Rows written within the same second are ordered by when they were
  // written, newest first, so that the order never depends on where the
  // seconds fell. The rows kept come in the index's order (newest first
  // within their place), the added ones in the order they were written: the
  // rows are put oldest first, each added one at the end, and turned round
  // again before the stable sort.
  std::reverse(rows.begin(), rows.end());
  for (IndexRow& row : added) {
    const auto kept = std::find_if(rows.begin(), rows.end(),
                                   [&](const IndexRow& old) { return old.sample == row.sample; });
    if (kept != rows.end()) {
      if (kept->generated > row.generated) continue;
      rows.erase(kept);
    }
    rows.push_back(std::move(row));
  }
  std::reverse(rows.begin(), rows.end());
  const std::optional<std::int64_t> now_seconds = SecondsOf(now);
  if (now_seconds) {
    const std::int64_t oldest = *now_seconds - std::int64_t{days} * 24 * 3600;
    std::erase_if(rows, [&](const IndexRow& row) {
      const std::optional<std::int64_t> seconds = SecondsOf(row.generated);
      return !seconds || *seconds < oldest;
    });
  }
  std::stable_sort(rows.begin(), rows.end(), [](const IndexRow& a, const IndexRow& b) {
    const std::string_view day_a = std::string_view(a.generated).substr(0, 8);
    const std::string_view day_b = std::string_view(b.generated).substr(0, 8);
    if (day_a != day_b) return day_a > day_b;
    if (a.warnings.empty() != b.warnings.empty()) return !a.warnings.empty();
    return a.generated > b.generated;
  });
  return rows;
}

std::string WriteIndexRows(const std::vector<IndexRow>& rows) {
  std::string text = std::string(kIndexRowsFormat) + "\r\n";
  for (const IndexRow& row : rows) {
    std::string members, warnings;
    for (const auto& [antigen, level] : row.members) {
      members += (members.empty() ? "" : " ") + std::string(AntigenName(antigen)) + "=" +
                 std::string(LevelName(level));
    }
    for (const WarningCode code : row.warnings) {
      warnings += (warnings.empty() ? "" : " ") + std::string(WarningName(code));
    }
    for (const std::string_view field :
         {std::string_view(row.generated), std::string_view(row.sample), std::string_view(row.pid),
          std::string_view(row.family_name), std::string_view(row.first_name),
          std::string_view(row.birth_date), std::string_view(row.result_date)}) {
      text += Field(field) + "\t";
    }
    text += std::string(OutcomeName(row.outcome)) + "\t" + members + "\t" + warnings;
    for (const std::string& picture : row.pictures) text += "\t" + Field(picture);
    text += "\r\n";
  }
  return text;
}

std::vector<IndexRow> ReadIndexRows(std::string_view text) {
  std::vector<IndexRow> rows;
  TextCursor lines(text);
  const std::optional<std::string_view> format = lines.NextLine();
  if (!format || *format != kIndexRowsFormat) return rows;
  while (const std::optional<std::string_view> line = lines.NextLine()) {
    const std::vector<std::string_view> fields = SplitFields(*line, '\t');
    if (fields.size() < kRowFields) continue;
    const std::optional<Outcome> outcome = OutcomeNamed(fields[7]);
    if (!outcome) continue;
    IndexRow row{std::string(fields[0]),
                 std::string(fields[1]),
                 std::string(fields[2]),
                 std::string(fields[3]),
                 std::string(fields[4]),
                 std::string(fields[5]),
                 std::string(fields[6]),
                 *outcome,
                 {},
                 {},
                 {}};
    for (const std::string_view member : SplitFields(fields[8], ' ')) {
      const std::size_t equals = member.find('=');
      if (equals == std::string_view::npos) continue;
      const std::optional<int> antigen = AntigenIndex(member.substr(0, equals));
      const std::optional<Level> level = LevelNamed(member.substr(equals + 1));
      if (antigen && level) row.members.emplace_back(*antigen, *level);
    }
    for (const std::string_view name : SplitFields(fields[9], ' ')) {
      if (const std::optional<WarningCode> code = WarningNamed(name)) row.warnings.push_back(*code);
    }
    for (std::size_t i = kRowFields; i < fields.size(); ++i) {
      if (!fields[i].empty()) row.pictures.emplace_back(fields[i]);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string WriteIndexPage(const std::vector<IndexRow>& rows, std::string_view now, int days) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>Identification reports</title><style>" +
      std::string(kIndexStyle) +
      "</style></head><body>\n<h1>Identification reports</h1>"
      "<p class=\"small\">" +
      EscapeHtml("The samples whose report was written in the last " + std::to_string(days) +
                 (days == 1 ? " day" : " days") +
                 ", newest first; within each day those with "
                 "warnings first. Written " +
                 FormatResultDate(now) + ".") +
      "</p><p><input id=\"search\" type=\"search\" placeholder=\"Search: patient, sample, "
      "antibody, warning\" aria-label=\"Search\"> <span id=\"shown\" class=\"small\"></span></p>"
      "<table id=\"index\"><thead><tr><th>Time</th><th>Patient</th><th>Sample</th>"
      "<th>Result date</th><th>Proposal</th><th>Warnings</th><th>Links</th></tr></thead>";
  std::string_view day;
  for (const IndexRow& row : rows) {
    const std::string_view row_day = std::string_view(row.generated).substr(0, 8);
    if (&row == &rows.front() || row_day != day) {
      if (&row != &rows.front()) html += "</tbody>";
      html += "<tbody class=\"day\"><tr class=\"dayhead\"><th colspan=\"7\">" +
              EscapeHtml(DayText(row.generated)) + "</th></tr>";
      day = row_day;
    }
    html += row.warnings.empty() ? "<tr class=\"sample\">" : "<tr class=\"sample attention\">";
    html += "<td>" + EscapeHtml(TimeText(row.generated)) + "</td><td>" +
            EscapeHtml(row.pid + " " + row.family_name + " " + row.first_name) +
            (row.birth_date.empty() ? std::string()
                                    : "<br><span class=\"small\">born " +
                                          EscapeHtml(FormatBirthDate(row.birth_date)) + "</span>") +
            "</td><td>" + EscapeHtml(row.sample) + "</td><td>" +
            EscapeHtml(FormatResultDate(row.result_date)) + "</td><td>" +
            EscapeHtml(ProposalText(row)) + "</td><td>";
    Badges(row.warnings, html);
    const std::string sample = UrlEncoded(row.sample);
    html += "</td><td><a class=\"report\" href=\"" + EscapeHtml(sample) + ".html\">report</a> " +
            "<a class=\"data\" href=\"" + EscapeHtml(sample) + ".json\">data</a>";
    for (std::size_t i = 0; i < row.pictures.size(); ++i) {
      html += " <a class=\"picture\" href=\"" + EscapeHtml(row.pictures[i]) + "\">picture " +
              std::to_string(i + 1) + "</a>";
    }
    html += "</td></tr>";
  }
  if (!rows.empty()) html += "</tbody>";
  html += "</table>";
  if (rows.empty()) html += "<p>No report in these days.</p>";
  html += "<script>" + std::string(kSearchScript) + "</script>\n</body></html>\n";
  return html;
}

std::string WriteIndexJson(const std::vector<IndexRow>& rows, std::string_view now, int days) {
  JsonWriter json;
  json.BeginObject();
  json.Key("format");
  json.String(kIndexFormat);
  json.Key("generated");
  json.String(now);
  json.Key("days");
  json.Int(days);
  json.Key("samples");
  json.BeginArray();
  for (const IndexRow& row : rows) {
    json.BeginObject(/*compact=*/true);
    json.Key("generated");
    json.String(row.generated);
    json.Key("sample");
    json.String(row.sample);
    json.Key("patient");
    json.BeginObject(/*compact=*/true);
    for (const auto& [key, value] : {std::pair{"pid", &row.pid},
                                     {"family_name", &row.family_name},
                                     {"first_name", &row.first_name},
                                     {"birth_date", &row.birth_date}}) {
      json.Key(key);
      json.String(*value);
    }
    json.EndObject();
    json.Key("result_date");
    json.String(row.result_date);
    json.Key("outcome");
    json.String(OutcomeName(row.outcome));
    json.Key("proposed");
    json.BeginArray(/*compact=*/true);
    for (const auto& [antigen, level] : row.members) {
      json.BeginObject(/*compact=*/true);
      json.Key("antigen");
      json.String(AntigenName(antigen));
      json.Key("level");
      json.String(LevelName(level));
      json.EndObject();
    }
    json.EndArray();
    json.Key("warnings");
    json.BeginArray(/*compact=*/true);
    for (const WarningCode code : row.warnings) json.String(WarningName(code));
    json.EndArray();
    json.Key("report");
    json.String(UrlEncoded(row.sample) + ".html");
    json.Key("data");
    json.String(UrlEncoded(row.sample) + ".json");
    json.Key("pictures");
    json.BeginArray(/*compact=*/true);
    for (const std::string& picture : row.pictures) json.String(picture);
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  return json.Take();
}

std::optional<std::string> LinkFrom(std::string_view report_folder, std::string_view path) {
  if (IsAbsolute(path)) {
    std::string url = "file://";
    std::string_view rest = path;
    if (rest.size() >= 2 && (rest[0] == '\\' || rest[0] == '/') &&
        (rest[1] == '\\' || rest[1] == '/')) {
      rest.remove_prefix(2);  // \\server\share\...: file://server/share/...
    } else if (rest.size() >= 2 && rest[1] == ':') {
      url += "/" + std::string(rest.substr(0, 2)) + "/";  // C:\...: file:///C:/...
      rest.remove_prefix(2);
    } else {
      url += "/";
    }
    return url + UrlEncoded(JoinFields(Components(rest), "/"));
  }
  if (IsAbsolute(report_folder)) return std::nullopt;
  std::string up;
  for (const std::string_view part : Components(report_folder)) {
    if (part == "..") return std::nullopt;
    up += "../";
  }
  return up + UrlEncoded(JoinFields(Components(path), "/"));
}

std::optional<int> ReadIndexDays(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  if (value < 1 || value > kMaxIndexDays) return std::nullopt;
  return value;
}

}  // namespace dorvesta::report
