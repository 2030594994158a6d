#include "core/rule_out_settings.h"

#include <vector>

#include "platform/text/codepage.h"
#include "reference/code_table.h"

namespace dorvesta {
namespace {

std::vector<std::string> Programs(std::string_view list) {
  std::vector<std::string> programs;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) programs.emplace_back(item);
  }
  return programs;
}

// The result column (1 to 7) of a program, as the analysis looks it up; 0
// when the code table gives it none.
Result<int> ResultColumnOf(const StringGrid& codes, std::string_view program) {
  // Any lot: only the column is wanted.
  DV_ASSIGN_OR_RETURN(const CodeLookup found, LookupTestProgram(codes, program, "lot"));
  return found.ResCol == 0 ? 0 : found.ResCol - 32;
}

}  // namespace

Result<ProgramKinds> ReadProgramKinds(const Config& config, const StringGrid& Grille_colonnes) {
  struct Setting {
    const char* key;
    const std::string& value;
    report::ProgramKind kind;
  };
  const Setting settings[] = {
      {"EnzymePrograms", config.EnzymePrograms, report::ProgramKind::kEnzyme},
      {"DttPrograms", config.DttPrograms, report::ProgramKind::kDtt},
      {"RoomTemperaturePrograms", config.RoomTemperaturePrograms,
       report::ProgramKind::kRoomTemperature},
  };
  std::map<std::string, report::ProgramKind> kind_of_program;
  for (const Setting& setting : settings) {
    for (const std::string& program : Programs(setting.value)) {
      const auto refuse = [&](const std::string& why) {
        return InvalidError(std::string("config.ini, setting ") + setting.key +
                            ": the test program \"" + program + "\" " + why);
      };
      bool listed = false;
      for (int row = 1; row < Grille_colonnes.RowCount(); ++row) {
        listed = listed || Grille_colonnes.Text(0, row) == program;
      }
      if (!listed) return refuse("is not in the code table");
      DV_ASSIGN_OR_RETURN(const int column, ResultColumnOf(Grille_colonnes, program));
      if (column < 1 || column > 7) return refuse("has no result column in the code table");
      const auto [at, inserted] = kind_of_program.emplace(program, setting.kind);
      if (!inserted && at->second != setting.kind) return refuse("is given two kinds");
    }
  }
  ProgramKinds kinds;
  std::map<int, std::string> program_of_column;  // the first program met per column
  for (int row = 1; row < Grille_colonnes.RowCount(); ++row) {
    const std::string& program = Grille_colonnes.Text(0, row);
    if (program.empty()) continue;
    DV_ASSIGN_OR_RETURN(const int column, ResultColumnOf(Grille_colonnes, program));
    if (column < 1 || column > 7) continue;
    const auto marked = kind_of_program.find(program);
    const report::ProgramKind kind =
        marked == kind_of_program.end() ? report::ProgramKind::kAntiglobulin : marked->second;
    const std::string heading = ResultColumnHeading(Grille_colonnes, column);
    const auto [first, inserted] = program_of_column.emplace(column, program);
    const auto [at, new_heading] = kinds.emplace(heading, kind);
    if (!inserted || !new_heading) {
      if (at->second != kind) {
        return InvalidError("config.ini, test program kinds: \"" + first->second + "\" and \"" +
                            program + "\" write into the result column \"" + heading +
                            "\" but are of different kinds (" +
                            std::string(report::ProgramKindName(at->second)) + ", " +
                            std::string(report::ProgramKindName(kind)) + ")");
      }
    }
  }
  std::erase_if(
      kinds, [](const auto& entry) { return entry.second == report::ProgramKind::kAntiglobulin; });
  return kinds;
}

Result<report::RuleOutPolicy> ChooseRuleOutPolicy(
    std::string_view setting, const std::function<Result<PolicyFile>(std::string_view)>& read) {
  if (std::optional<report::RuleOutPolicy> profile = report::ProfilePolicy(setting)) {
    return *profile;
  }
  const std::string shown(setting);
  if (setting.empty()) {
    return InvalidError(
        "config.ini, setting RuleOutPolicy is empty: write system, aabb, two-cells or the path "
        "of the laboratory's rule-out table");
  }
  Result<PolicyFile> file = read(setting);
  if (!file.ok()) {
    return file.status().Prefixed("config.ini, setting RuleOutPolicy \"" + shown +
                                  "\" is not a profile (system, aabb, two-cells), and the file");
  }
  return report::ReadPolicyTable(DecodeFileText(file->bytes), shown, file->sha1);
}

}  // namespace dorvesta
