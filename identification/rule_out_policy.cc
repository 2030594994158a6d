#include "identification/rule_out_policy.h"

#include <vector>

namespace dorvesta::report {
namespace {

using panel::FindAntigen;

int Index(std::string_view name) { return *FindAntigen(name); }

void Set(RuleOutPolicy& policy, std::initializer_list<std::string_view> antigens,
         const AntigenRule& rule) {
  for (const std::string_view antigen : antigens) policy.rules[Index(antigen)] = rule;
}

RuleOutPolicy Aabb() {
  RuleOutPolicy policy;
  policy.name = "aabb";
  Set(policy, {"C", "E"}, {.homozygous = 1, .anti_d = 1});
  Set(policy, {"K", "Kpa", "Jsa", "Lua"},
      {.homozygous = 1, .heterozygous = 1, .unless_homozygous_reacted = true});
  Set(policy, {"P1"}, {.homozygous = 3});
  return policy;
}

RuleOutPolicy TwoCells() {
  RuleOutPolicy policy;
  policy.name = "two-cells";
  Set(policy, {"D", "c", "e", "Fya", "Fyb", "Jka", "Jkb", "M", "N", "S", "s"}, {.homozygous = 2});
  Set(policy, {"C", "E"}, {.homozygous = 2, .anti_d = 2});
  Set(policy, {"K", "k"}, {.homozygous = 1, .heterozygous = 2});
  Set(policy, {"Kpa", "Jsa", "Lua"}, {.homozygous = 1, .heterozygous = 1});
  return policy;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(';', start);
    std::string_view field = line.substr(start, end == std::string_view::npos ? end : end - start);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
      field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
    fields.push_back(field);
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::optional<int> Count(std::string_view text, int low, int high) {
  if (text.empty()) return low;
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
  const int value = text[0] - '0';
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<bool> Mark(std::string_view text) {
  if (text.empty()) return false;
  if (text == "yes") return true;
  return std::nullopt;
}

constexpr std::string_view kHeading =
    "antigen;homozygous;heterozygous;unless homozygous reacted;anti-D;low incidence;fewer";

}  // namespace

std::string_view ProgramKindName(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::kAntiglobulin:
      return "antiglobulin";
    case ProgramKind::kEnzyme:
      return "enzyme";
    case ProgramKind::kDtt:
      return "dtt";
    case ProgramKind::kRoomTemperature:
      break;
  }
  return "room_temperature";
}

ProgramKind RuleOutPolicy::KindOf(std::string_view heading) const {
  const auto at = program_kinds.find(heading);
  return at == program_kinds.end() ? ProgramKind::kAntiglobulin : at->second;
}

std::optional<RuleOutPolicy> ProfilePolicy(std::string_view name) {
  if (name == "system") return RuleOutPolicy();
  if (name == "aabb") return Aabb();
  if (name == "two-cells") return TwoCells();
  return std::nullopt;
}

Result<RuleOutPolicy> ReadPolicyTable(std::string_view text, std::string name,
                                      std::string checksum) {
  RuleOutPolicy policy;
  policy.name = std::move(name);
  policy.checksum = std::move(checksum);
  std::array<bool, panel::kAntigenCount> given{};
  bool heading = false;
  bool confirmation = false;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto refuse = [&](const std::string& why) {
      return InvalidError("rule-out table " + policy.name + ", line " + std::to_string(number) +
                          ": " + why);
    };
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.size() == 1 && (fields[0].empty() || fields[0].front() == '#')) continue;
    if (!heading) {
      std::string joined;
      for (const std::string_view field : fields) joined += std::string(field) + ";";
      joined.pop_back();
      if (joined != kHeading)
        return refuse("the heading must be \"" + std::string(kHeading) + "\"");
      heading = true;
      continue;
    }
    if (fields[0] == "confirmation") {
      const bool complete = fields.size() == 3 && !fields[1].empty() && !fields[2].empty();
      const std::optional<int> positive = complete ? Count(fields[1], 1, 9) : std::nullopt;
      const std::optional<int> negative = complete ? Count(fields[2], 1, 9) : std::nullopt;
      if (confirmation || !positive || !negative) {
        return refuse("write the confirmation once as \"confirmation;positive;negative\", 1 to 9");
      }
      policy.confirmation = {*positive, *negative};
      confirmation = true;
      continue;
    }
    if (fields.size() != 7)
      return refuse("a rule has 7 fields, this line " + std::to_string(fields.size()));
    const std::optional<int> antigen = FindAntigen(fields[0]);
    if (!antigen)
      return refuse("\"" + std::string(fields[0]) + "\" is not an antigen of the panels");
    if (given[*antigen]) return refuse("antigen " + std::string(fields[0]) + " is given twice");
    given[*antigen] = true;
    const std::optional<int> homozygous = fields[1].empty() ? std::nullopt : Count(fields[1], 1, 9);
    const std::optional<int> heterozygous = Count(fields[2], 0, 9);
    const std::optional<bool> unless = Mark(fields[3]);
    const std::optional<int> anti_d = Count(fields[4], 0, 9);
    const std::optional<bool> low = Mark(fields[5]);
    const std::optional<bool> fewer = Mark(fields[6]);
    if (!homozygous) return refuse("the homozygous count must be a whole number from 1 to 9");
    if (!heterozygous || !anti_d)
      return refuse("the heterozygous and anti-D counts must be 0 to 9");
    if (!unless || !low || !fewer) return refuse("a mark is \"yes\" or empty");
    const std::string_view antigen_name = panel::kAntigens[*antigen].name;
    if (*anti_d > 0 && antigen_name != "C" && antigen_name != "E") {
      return refuse("the anti-D count applies to C and E only");
    }
    const AntigenRule rule{*homozygous, *heterozygous, *unless, *anti_d, *low};
    const bool asks_less = *heterozygous > 0 || *anti_d > 0;
    if (panel::kAntigens[*antigen].dosage && asks_less && !*fewer) {
      return refuse("the rule for " + std::string(antigen_name) +
                    " accepts heterozygous cells, less than the system's rule for a dosage "
                    "antigen: write \"yes\" under \"fewer\" if that is meant");
    }
    policy.rules[*antigen] = rule;
  }
  if (!heading) return InvalidError("rule-out table " + policy.name + ": it holds no heading");
  return policy;
}

std::string PolicyTitle(const RuleOutPolicy& policy) {
  if (policy.checksum.empty()) return policy.name;
  return policy.name + " (SHA-1 " + policy.checksum + ")";
}

std::string ProgramKindsText(const RuleOutPolicy& policy) {
  std::string text;
  for (const auto& [heading, kind] : policy.program_kinds) {
    if (!text.empty()) text += ", ";
    text += heading + "=" + std::string(ProgramKindName(kind));
  }
  return text;
}

}  // namespace dorvesta::report
