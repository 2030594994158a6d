#include "testing/result_file_writer.h"

#include <algorithm>
#include <map>
#include <optional>

#include "panel/antigens.h"
#include "panel/panel_layout.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

constexpr int kWellsPerCard = 6;

std::string_view Trim(std::string_view text) {
  // Lines are cut at '\n' alone, so a description with CR LF line ends leaves a '\r' to strip.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Drops empty parts and trims the others: "0  20 30" gives three values, "K, E" gives two names
// without blanks, and an empty text gives an empty list.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    const std::string_view part = Trim(text.substr(0, end));
    if (!part.empty()) parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

// Sets a field of the file part; false for an unknown key.
bool SetFileKey(ResultFileDescription& file, std::string_view key, std::string value) {
  // Each key maps to the member it sets, so a new file key needs a member and a row here. A
  // repeated key overwrites the earlier value.
  const std::map<std::string_view, std::string*> fields = {{"instrument", &file.instrument},
                                                           {"exported", &file.exported},
                                                           {"patient", &file.pid},
                                                           {"family", &file.family},
                                                           {"first", &file.first},
                                                           {"birth", &file.birth},
                                                           {"sample", &file.sample},
                                                           {"abo", &file.abo},
                                                           {"rh", &file.rh},
                                                           {"kell", &file.kell},
                                                           {"pheno", &file.pheno},
                                                           {"auto", &file.autotest},
                                                           {"grouping", &file.grouping_program}};
  const auto field = fields.find(key);
  if (field == fields.end()) return false;
  *field->second = std::move(value);
  return true;
}

bool SetTestKey(ResultTestDescription& test, std::string_view key, std::string value) {
  if (key == "values") {
    test.values = Split(value, ' ');
  } else if (key == "antibodies") {
    // The flag is needed because an empty list is a valid answer: "antibodies:" with nothing after
    // it means a negative test, and the list alone would look the same as a missing key.
    test.from_antibodies = true;
    test.antibodies = Split(value, ',');
  } else {
    const std::map<std::string_view, std::string*> fields = {{"class", &test.panel_class},
                                                             {"lot", &test.lot},
                                                             {"expiry", &test.expiry},
                                                             {"date", &test.date},
                                                             {"panel", &test.panel}};
    const auto field = fields.find(key);
    if (field == fields.end()) return false;
    *field->second = std::move(value);
  }
  return true;
}

Status CheckTest(const ResultTestDescription& test) {
  const bool has_values = !test.values.empty();
  const bool has_panel = test.from_antibodies && !test.panel.empty();
  // Equal flags mean both forms or neither. Antibodies without a panel, or a panel without an
  // antibodies line, do not count as the second form.
  if (has_values == has_panel) {
    return InvalidError("test \"" + test.program +
                        "\": give either values, or antibodies with panel");
  }
  return Status::Ok();
}

std::optional<int> AntigenIndex(std::string_view name) {
  const auto& names = panel::kAntigenNames;
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return std::nullopt;
  return static_cast<int>(found - names.begin());
}

// The antithetical partner of an antigen, or empty for a single antigen.
std::string_view Partner(std::string_view antigen) {
  const std::optional<int> index = panel::FindAntigen(antigen);
  if (!index || panel::kAntigens[*index].partner < 0) return {};
  return panel::kAntigens[panel::kAntigens[*index].partner].name;
}

// The first antigen item of that name counts; a cell without one gives an empty string, which
// CellStrength() treats like a negative.
std::string AntigenValue(const PanelCell& cell, std::string_view antigen) {
  for (const PanelItem& item : cell.items) {
    if (item.kind == PanelItem::Kind::kAntigen && item.name == antigen) return item.value;
  }
  return "";
}

// The strongest single reaction wins; strengths are not added. For antibodies K and Fya, a cell
// with K+ k+ reacts at 20 through K, and if it is also Fya+ with Fyb not "+", the 30 for Fya
// decides. No match leaves 0.
int CellStrength(const PanelCell& cell, const std::vector<std::string>& antibodies) {
  int strength = 0;
  for (const std::string& antibody : antibodies) {
    if (AntigenValue(cell, antibody) != "+") continue;
    const std::string_view partner = Partner(antibody);
    const bool heterozygous = !partner.empty() && AntigenValue(cell, partner) == "+";
    strength = std::max(strength, heterozygous ? 20 : 30);
  }
  return strength;
}

std::string ClassName(const std::string& panel_class, int cell) {
  // The search is case-sensitive: "0.8% SURGISCREEN" in capitals would get the " cell N" form.
  if (panel_class.find("Surgiscreen") != std::string::npos) {
    std::string compact = panel_class;
    std::erase(compact, ' ');
    return compact + "-" + std::to_string(cell);
  }
  return panel_class + " cell " + std::to_string(cell);
}

void AppendTest(const ResultTestDescription& test, std::vector<std::string>& lines) {
  lines.push_back("   <Test Program=\"" + test.program + "\" PanelClass=\"" + test.panel_class +
                  "\" Status=\"Completed\">");
  lines.push_back("    <Panel PanelLot=\"" + test.lot + "\" PanelExpirationDate=\"" + test.expiry +
                  "\" Date=\"" + test.date + "\"/>");
  for (std::size_t i = 0; i < test.values.size(); ++i) {
    const int cell = static_cast<int>(i) + 1;
    // Holes restart on each card: cell 6 is hole 6, cell 7 gives (7 - 1) % 6 + 1 = 1.
    lines.push_back("    <Result Hole=\"" + std::to_string((cell - 1) % kWellsPerCard + 1) +
                    "\" URClassName=\"" + ClassName(test.panel_class, cell) + "\" URValue=\"" +
                    test.values[i] + "\"/>");
  }
  lines.push_back("   </Test>");
}

}  // namespace

Result<ResultFileDescription> ParseResultFileDescription(std::string_view description) {
  ResultFileDescription file;
  int line_number = 0;
  for (std::string_view rest = description; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, end));
    // A last line without '\n' takes all that is left, which ends the loop. Lines are counted
    // before blank and comment lines are skipped, so errors name the line as it stands in the
    // description.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "description line " + std::to_string(line_number) + ": ";
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return InvalidError(where + "no \"key: value\"");
    const std::string_view key = Trim(line.substr(0, colon));
    std::string value(Trim(line.substr(colon + 1)));
    if (key == "test") {
      file.tests.push_back({});
      file.tests.back().program = std::move(value);
    } else if (file.tests.empty() ? !SetFileKey(file, key, std::move(value))
                                  : !SetTestKey(file.tests.back(), key, std::move(value))) {
      return InvalidError(where + "unknown key \"" + std::string(key) + "\"" +
                          (file.tests.empty() ? " before the first test" : " in a test"));
    }
  }
  // Checked only once all lines are read, because the keys of a test may come in any order.
  for (const ResultTestDescription& test : file.tests) DV_RETURN_IF_ERROR(CheckTest(test));
  return file;
}

Result<std::vector<std::string>> ComputeReactions(const PanelDocument& panel,
                                                  const std::vector<std::string>& antibodies) {
  // An unknown name has to be an error: no cell would carry it, so a mistyped antibody would
  // otherwise look just like a negative test.
  for (const std::string& antibody : antibodies) {
    if (!AntigenIndex(antibody)) {
      return InvalidError("\"" + antibody + "\" is not an antigen of the panel grid");
    }
  }
  std::map<int, int> strengths;  // by cell number
  for (const PanelCell& cell : panel.cells) {
    strengths[panel::CellNumberOfIndex(cell.index)] = CellStrength(cell, antibodies);
  }
  // The map is ordered, so its last key is the highest cell number and sets the length. Cells 1
  // and 3 alone give three values, with the second left at "0". max() keeps a negative number from
  // becoming a vector size, and numbers below 1 are skipped in the loop.
  const int cell_count = strengths.empty() ? 0 : std::max(0, strengths.rbegin()->first);
  std::vector<std::string> values(cell_count, "0");
  for (const auto& [cell, strength] : strengths) {
    if (cell >= 1) values[cell - 1] = std::to_string(strength);
  }
  return values;
}

std::string WriteResultFile(const ResultFileDescription& description) {
  std::string exported = description.exported;
  if (exported.empty() && !description.tests.empty()) exported = description.tests.back().date;

  std::vector<std::string> lines = {
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
      "<VisionExport Version=\"5.12.8.46686\" Instrument=\"" + description.instrument +
          "\" Exported=\"" + exported + "\">",
      " <Patient PID=\"" + description.pid + "\" FamilyName=\"" + description.family +
          "\" FirstName=\"" + description.first + "\" BirthDate=\"" + description.birth + "\">",
      "  <Sample SampleID=\"" + description.sample + "\" Priority=\"R\">"};

  const std::pair<const char*, const std::string*> grouping[] = {{"ABO", &description.abo},
                                                                 {"Rh", &description.rh},
                                                                 {"Kell", &description.kell},
                                                                 {"Pheno", &description.pheno},
                                                                 {"Auto", &description.autotest}};
  std::vector<std::string> analyses;
  for (const auto& [name, value] : grouping) {
    if (value->empty()) continue;
    analyses.push_back(std::string("    <Analysis AnalysisName=\"") + name +
                       "\" AnalysisResult=\"" + *value + "\"/>");
  }
  // With no grouping result given, the whole grouping test is left out instead of being written
  // empty.
  if (!analyses.empty()) {
    lines.push_back("   <Test Program=\"" + description.grouping_program +
                    "\" Status=\"Completed\">");
    lines.insert(lines.end(), analyses.begin(), analyses.end());
    lines.push_back("   </Test>");
  }
  for (const ResultTestDescription& test : description.tests) AppendTest(test, lines);
  lines.insert(lines.end(), {"  </Sample>", " </Patient>", "</VisionExport>"});

  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // Converting once at the end lets all the text above stay UTF-8, as it was parsed.
  return Utf8ToCp1252(text);
}

Result<std::string> MakeResultFile(std::string_view description,
                                   const PanelDocumentLookup& lookup) {
  DV_ASSIGN_OR_RETURN(ResultFileDescription file, ParseResultFileDescription(description));
  for (ResultTestDescription& test : file.tests) {
    // Values given in the description stand. For the other tests CheckTest() has ensured an
    // antibodies line and a panel name, so lookup() gets a non-empty kit.
    if (!test.values.empty()) continue;
    DV_ASSIGN_OR_RETURN(const PanelDocument panel, lookup(test.panel));
    DV_ASSIGN_OR_RETURN(test.values, ComputeReactions(panel, test.antibodies));
    // A panel with no cell numbered 1 or above gives no values; without this check the test would
    // be written with no Result lines.
    if (test.values.empty()) return InvalidError("panel document " + test.panel + " has no cell");
  }
  return WriteResultFile(file);
}

}  // namespace dorvesta
