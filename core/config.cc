#include "core/config.h"

#include <algorithm>
#include <limits>
#include <map>

#include "identification/report.h"
#include "identification/report_index.h"
#include "platform/base/numbers.h"
#include "platform/files/paths.h"
#include "platform/text/codepage.h"
#include "platform/text/text_cursor.h"

namespace dorvesta {

namespace {

AllowedValues AnyText() { return {}; }
AllowedValues Words(std::vector<std::string_view> words) {
  return {AllowedValues::Kind::kWords, std::move(words)};
}
AllowedValues WholeNumber(long long low, long long high, bool empty_allowed = false) {
  return {AllowedValues::Kind::kWholeNumber, {}, low, high, empty_allowed};
}

constexpr long long kAnyInt = std::numeric_limits<int>::max();
// traVision1 to traVision10: more analysers than that have no folder.
constexpr int kMaxInstruments = 10;
// A scaled copy ten times the picture's size is more than any screen shows.
constexpr int kMaxResizeFactor = 1000;

std::vector<KnownSetting> MakeKnownSettings() {
  std::vector<KnownSetting> table;
  const auto text = [&](std::string_view section, const char* key, std::string Config::*field,
                        AllowedValues allowed = AnyText()) {
    table.push_back({section, key, std::move(allowed),
                     [field](Config& c) -> std::string& { return c.*field; }, nullptr});
  };
  const auto number = [&](const char* key, int Config::*field) {
    table.push_back({"Main", key, WholeNumber(-kAnyInt - 1, kAnyInt), nullptr, field});
  };
  text("Main", "Source", &Config::Source);
  text("Main", "GridSource", &Config::GridSource);
  text("Main", "GridDest", &Config::GridDest);
  text("Main", "ResolvDest", &Config::ResolvDest);
  text("Main", "Phases", &Config::Phases);
  text("Main", "tempfolder", &Config::tempfolder);
  text("Main", "KeepGrid", &Config::KeepGrid);
  text("Main", "Tra_Dest", &Config::ForVisionImage);
  text("Main", "Prefix", &Config::Prefix);
  number("BagStart", &Config::BagStart);
  number("BagLenght", &Config::BagLenght);
  text("Main", "Extension", &Config::Extension);
  text("Main", "Visible", &Config::AppVisible, Words({"YES", "NO"}));
  text("Main", "InfoToLis", &Config::InfoToLis);
  text("Main", "InfoToLisPrefix", &Config::InfoToLisPrefix);
  text("Main", "ResizeFactor", &Config::ResizeFactor, WholeNumber(1, kMaxResizeFactor));
  text("Main", "ResizedImageDest", &Config::ResizedImageDest);
  text("Main", "DAT_Source", &Config::dat_Source);
  text("Main", "Autores", &Config::Autores, Words({"NO", "YES", "BOTH"}));
  text("Main", "Consolidated", &Config::Consolidated);
  text("Main", "JNumber", &Config::JNumber);
  text("Multi", "instrCount", &Config::instrCount, WholeNumber(0, kMaxInstruments, true));
  for (int i = 0; i < kMaxInstruments; ++i) {
    table.push_back({"Multi", "traVision" + std::to_string(i + 1), AnyText(),
                     [i](Config& c) -> std::string& { return c.traVision[i]; }, nullptr});
  }
  text("Main", "AgPassword", &Config::AgPassword);
  text("Main", "MinFileAge", &Config::MinFileAge, WholeNumber(0, kAnyInt));
  text("Main", "ReportDest", &Config::ReportDest);
  text("Main", "ReportCells", &Config::ReportCells, WholeNumber(0, report::kMaxCellsPerCandidate));
  text("Main", "ReportIndexDays", &Config::ReportIndexDays, WholeNumber(1, report::kMaxIndexDays));
  text("Main", "RuleOutPolicy", &Config::RuleOutPolicy);
  text("Main", "EnzymePrograms", &Config::EnzymePrograms);
  text("Main", "DttPrograms", &Config::DttPrograms);
  text("Main", "RoomTemperaturePrograms", &Config::RoomTemperaturePrograms);
  text("Main", "Register", &Config::Register);
  text("Main", "RegisterServer", &Config::RegisterServer);
  text("Main", "RegisterRetention", &Config::RegisterRetention, WholeNumber(1, kAnyInt, true));
  return table;
}

}  // namespace

const std::vector<KnownSetting>& KnownSettings() {
  static const std::vector<KnownSetting> table = MakeKnownSettings();
  return table;
}

std::string AllowedValues::Describe() const {
  switch (kind) {
    case Kind::kText:
      return "any text";
    case Kind::kWords: {
      std::string text;
      for (std::size_t i = 0; i < words.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
      }
      return text + ", in capitals and alone on the line after the \"=\"";
    }
    case Kind::kWholeNumber:
      break;
  }
  std::string text = "a whole number";
  if (low > -kAnyInt - 1) text += " from " + std::to_string(low);
  if (high < kAnyInt) text += " to " + std::to_string(high);
  return text + (empty_allowed ? ", or nothing" : "");
}

bool AllowedValues::Allows(std::string_view value) const {
  switch (kind) {
    case Kind::kText:
      return true;
    case Kind::kWords:
      return std::find(words.begin(), words.end(), value) != words.end();
    case Kind::kWholeNumber:
      break;
  }
  if (value.empty()) return empty_allowed;
  const Result<int> number = StrToInt(value);
  return number.ok() && *number >= low && *number <= high;
}

Status ReadConfig(const IniFile& ini, Config& c) {
  for (const KnownSetting& setting : KnownSettings()) {
    if (setting.text) {
      std::string& value = setting.text(c);
      value = ini.ReadString(setting.section, setting.key, value);
      continue;
    }
    int& value = c.*setting.number;
    const std::string text = ini.ReadString(setting.section, setting.key, std::to_string(value));
    Result<int> number = StrToInt(text);
    if (!number.ok()) return number.status().Prefixed("config.ini, setting " + setting.key);
    value = *number;
  }
  c.Grid_Source = c.GridSource;
  return Status::Ok();
}

namespace {

// The number of one-character edits from `a` to `b`, ignoring case.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = EqualsIgnoringCase(a.substr(i - 1, 1), b.substr(j - 1, 1));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

constexpr std::string_view kSections[] = {"Main", "Multi"};

std::string NearestSection(std::string_view name) {
  return EditDistance(name, "Main") <= EditDistance(name, "Multi") ? "[Main]" : "[Multi]";
}

std::string NearestSetting(std::string_view section, std::string_view key) {
  const KnownSetting* nearest = nullptr;
  std::size_t best = 0;
  for (const KnownSetting& setting : KnownSettings()) {
    const std::size_t distance = EditDistance(key, setting.key);
    if (nearest == nullptr || distance < best) {
      nearest = &setting;
      best = distance;
    }
  }
  std::string text = nearest->key;
  if (!EqualsIgnoringCase(nearest->section, section)) {
    text += " (in [" + std::string(nearest->section) + "])";
  }
  return text;
}

const KnownSetting* FindSetting(std::string_view section, std::string_view key) {
  for (const KnownSetting& setting : KnownSettings()) {
    if (EqualsIgnoringCase(setting.section, section) && EqualsIgnoringCase(setting.key, key))
      return &setting;
  }
  return nullptr;
}

bool IsKnownSection(std::string_view name) {
  return std::any_of(std::begin(kSections), std::end(kSections),
                     [&](std::string_view known) { return EqualsIgnoringCase(known, name); });
}

// The problems of one key line of [Main] or [Multi].
void CheckLine(const IniFile::Line& line, std::map<std::string, int>& first_lines,
               std::vector<std::string>& problems) {
  const std::string at = "line " + std::to_string(line.number) + ": ";
  const std::string shown_key = "\"" + ShowValue(line.key) + "\"";
  if (line.key.find('\0') != std::string::npos ||
      (line.value && line.value->find('\0') != std::string::npos)) {
    problems.push_back(at + "the setting " + shown_key + " holds a NUL character");
    return;
  }
  const KnownSetting* setting = FindSetting(line.section, line.key);
  if (setting == nullptr) {
    if (line.key.starts_with("[")) {
      problems.push_back(at + shown_key + " is a section line without its \"]\"");
    } else {
      problems.push_back(at + "unknown setting " + shown_key + " in [" + line.section +
                         "] (the nearest known one is " + NearestSetting(line.section, line.key) +
                         ")");
    }
    return;
  }
  const auto [first, inserted] =
      first_lines.emplace(line.section + "/" + setting->key, line.number);
  if (!inserted) {
    problems.push_back(at + "the setting " + setting->key +
                       " is given a second time (first on line " + std::to_string(first->second) +
                       ")");
    return;
  }
  if (!line.value) {
    problems.push_back(at + "the setting " + setting->key + " has no \"=\"");
    return;
  }
  if (!setting->allowed.Allows(*line.value)) {
    problems.push_back(at + "setting " + setting->key + " \"" + ShowValue(*line.value) +
                       "\": allowed is " + setting->allowed.Describe());
  }
}

}  // namespace

Status CheckSettingsFile(const IniFile& ini) {
  std::vector<std::string> problems;
  for (const IniFile::Section& section : ini.sections()) {
    const std::string at = "line " + std::to_string(section.number) + ": ";
    const std::string shown = "[" + ShowValue(section.name) + "]";
    if (!IsKnownSection(section.name)) {
      problems.push_back(at + "unknown section " + shown + " (the nearest known one is " +
                         NearestSection(section.name) + ")");
    } else if (section.repeated) {
      problems.push_back(at + "a second section " + shown +
                         ": only the first is read; write its settings there");
    }
  }
  std::map<std::string, int> first_lines;
  for (const IniFile::Line& line : ini.lines()) {
    if (line.in_repeated_section || (!line.section.empty() && !IsKnownSection(line.section))) {
      continue;  // its section is refused as a whole
    }
    if (line.section.empty()) {
      const std::string at = "line " + std::to_string(line.number) + ": \"" + ShowValue(line.key);
      problems.push_back(line.key.starts_with("[")
                             ? at + "\" is a section line without its \"]\""
                             : at + "\" stands before the first section and is read by nothing");
      continue;
    }
    // The section's name as the table spells it.
    IniFile::Line named = line;
    for (std::string_view known : kSections) {
      if (EqualsIgnoringCase(known, line.section)) named.section = std::string(known);
    }
    CheckLine(named, first_lines, problems);
  }
  if (problems.empty()) return Status::Ok();
  // A file that is no settings file at all is not listed line by line.
  constexpr std::size_t kProblemsShown = 10;
  std::string message = "config.ini, " + problems.front();
  for (std::size_t i = 1; i < problems.size() && i < kProblemsShown; ++i) {
    message += "; " + problems[i];
  }
  if (problems.size() > kProblemsShown) {
    message += "; and " + std::to_string(problems.size() - kProblemsShown) + " more problems";
  }
  return InvalidError(message);
}

std::vector<std::string> WorkSwitchedOff(const Config& c) {
  std::vector<std::string> off;
  if (c.instrCount.empty() && c.Source.empty()) {
    off.push_back("no result file analysed (Source is empty)");
  } else if (!c.instrCount.empty() && c.instrnumber <= 0) {
    off.push_back("no result file analysed (instrCount=" + c.instrCount + ")");
  }
  if (c.dat_Source.empty()) off.push_back("no antigram data taken in (DAT_Source is empty)");
  if (c.Autores == "NO") {
    off.push_back("no identification (Autores=NO)");
  } else if (c.Phases.find('A') == std::string::npos) {
    off.push_back("no identification (Phases=" + ShowValue(c.Phases) + " holds no A)");
  } else {
    if (c.Phases.find("ABCD") == std::string::npos) {
      off.push_back("no candidate list kept per sample (Phases=" + ShowValue(c.Phases) +
                    " holds no ABCD)");
    } else if (c.Consolidated.empty()) {
      off.push_back("no candidate list kept per sample (Consolidated is empty)");
    }
    if (c.ReportDest.empty()) off.push_back("no identification report (ReportDest is empty)");
  }
  if (c.GridDest.empty()) off.push_back("no grid pictures (GridDest is empty)");
  if (c.Autores != "NO" && c.ResolvDest.empty()) {
    off.push_back("no identification pictures (ResolvDest is empty)");
  }
  if (c.InfoToLis.empty()) off.push_back("no LIS upload (InfoToLis is empty)");
  if (c.ResizeFactor == "100") {
    off.push_back("no resized pictures (ResizeFactor=100)");
  } else if (c.ResizedImageDest.empty()) {
    off.push_back("no resized pictures (ResizedImageDest is empty)");
  }
  if (c.Consolidated.empty()) off.push_back("no purge of old files (Consolidated is empty)");
  return off;
}

std::string SettingsPath(std::string_view named_path, std::string_view program_folder) {
  return named_path.empty() ? JoinPath(program_folder, "config.ini") : std::string(named_path);
}

Result<SettingsText> ChooseSettings(const Result<std::string>& bytes, std::string_view path,
                                    bool named) {
  const std::string shown(path);
  if (bytes.ok()) {
    std::string encoding;
    IniFile ini = IniFile::Parse(DecodeTextPreferringUtf8(*bytes, &encoding));
    std::string note = "settings read from " + shown;
    if (encoding != "ASCII") note += " (" + encoding + ")";
    return SettingsText{std::move(ini), std::move(note)};
  }
  if (bytes.status().code() != StatusCode::kNotFound || named) {
    return bytes.status().Prefixed("the settings file \"" + shown + "\"");
  }
  return SettingsText{IniFile(), "no settings file " + shown + ": the defaults apply"};
}

namespace {

Status CheckNamePart(const std::string& value, const char* setting) {
  const auto refuse = [&](const std::string& why) {
    return InvalidError(std::string("config.ini, setting ") + setting + " \"" + value +
                        "\": " + why);
  };
  if (value.empty()) return refuse("it is empty");
  for (const char ch : value) {
    // Where char is signed, a byte such as 0xE9 would be -23 and fall under the 0x20 test; as
    // unsigned it is 233, so accented letters pass.
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '*' || ch == '?') return refuse("it holds a wildcard");
    if (ch == '/' || ch == '\\') return refuse("it holds a folder separator");
    if (ch == ' ' || byte < 0x20 || byte == 0x7F)
      return refuse("it holds a blank or a control character");
    if (std::string_view("<>:\"|").find(ch) != std::string_view::npos) {
      return refuse("it holds a character that a file name cannot hold");
    }
  }
  return Status::Ok();
}

}  // namespace

Status CheckSettings(Config& c) {
  DV_RETURN_IF_ERROR(CheckNamePart(c.Prefix, "Prefix"));
  DV_RETURN_IF_ERROR(CheckNamePart(c.Extension, "Extension"));
  // front() needs a non-empty string, which CheckNamePart has just ensured.
  if (c.Extension.front() == '.') {
    return InvalidError("config.ini, setting Extension \"" + c.Extension +
                        "\": write the extension without its dot");
  }
  const Result<int> age = StrToInt(c.MinFileAge);
  if (!age.ok() || *age < 0) {
    return InvalidError("config.ini, setting MinFileAge \"" + c.MinFileAge +
                        "\": it must be a whole number of seconds from 0");
  }
  c.min_file_age = *age;
  return Status::Ok();
}

Status ConvertInstrumentCount(Config& c) {
  if (c.instrCount.empty()) return Status::Ok();
  Result<int> number = StrToInt(c.instrCount);
  if (!number.ok()) return number.status().Prefixed("config.ini, setting instrCount");
  c.instrnumber = *number;
  return Status::Ok();
}

TextList BuildFolderList(const Config& c) {
  TextList list;
  // The count only switches the list on: with instrnumber 1 and three traVision folders set, the
  // list holds four entries, Source first.
  if (c.instrnumber <= 0) return list;
  list.Add(c.Source);
  for (const std::string& folder : c.traVision) {
    if (!folder.empty()) list.Add(folder);
  }
  return list;
}

}  // namespace dorvesta
