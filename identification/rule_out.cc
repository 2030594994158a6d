#include "identification/rule_out.h"

namespace dorvesta::report {
namespace {

constexpr int kD = 0;

bool IsCOrE(int antigen) {
  const std::string_view name = panel::kAntigens[antigen].name;
  return name == "C" || name == "E";
}

// Whether a cell typed "+" for `antigen` and homozygous for it reacted: the
// antibody then shows a dose effect, and heterozygous cells can miss it.
bool HomozygousCellReacted(int antigen, std::span<const Occurrence> cells,
                           const std::vector<CellRole>& roles) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (roles[i] != CellRole::kReactive) continue;
    if (TypingOf(cells[i].typing, antigen) == Typing::kPresent &&
        CanExclude(ZygosityOf(cells[i].typing, antigen))) {
      return true;
    }
  }
  return false;
}

// Beside an anti-D: at least one D-positive cell was tested, every one that
// was reacted, and D is not excluded.
bool AntiDPresent(std::span<const Occurrence> cells, const RuleOutPolicy& policy) {
  bool reacted = false;
  for (const Occurrence& cell : cells) {
    if (TypingOf(cell.typing, kD) != Typing::kPresent) continue;
    const CellStatus status = StatusOf(cell.reactions);
    if (status == CellStatus::kUntested) continue;
    if (!SystemReactive(status)) return false;
    reacted = true;
  }
  return reacted && !DecideRuleOut(kD, cells, policy).excluded;
}

std::vector<int> CellsWith(const std::vector<CellRole>& roles, bool heterozygous,
                           const std::vector<bool>* only = nullptr) {
  std::vector<int> cells;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    const bool homozygous = roles[i] == CellRole::kHomozygous;
    const bool counted = homozygous || (heterozygous && roles[i] == CellRole::kHeterozygous &&
                                        (only == nullptr || (*only)[i]));
    if (counted) cells.push_back(static_cast<int>(i));
  }
  return cells;
}

}  // namespace

std::string_view CellRoleName(CellRole role) {
  switch (role) {
    case CellRole::kReactive:
      return "reactive";
    case CellRole::kUntested:
      return "untested";
    case CellRole::kNegative:
      return "negative";
    case CellRole::kUntyped:
      return "untyped";
    case CellRole::kTreated:
      return "treated";
    case CellRole::kHomozygous:
      return "homozygous";
    case CellRole::kHeterozygous:
      break;
  }
  return "heterozygous";
}

std::string_view RuleUsedName(RuleUsed rule) {
  switch (rule) {
    case RuleUsed::kNone:
      return "none";
    case RuleUsed::kSingle:
      return "single";
    case RuleUsed::kHomozygous:
      return "homozygous";
    case RuleUsed::kHeterozygous:
      return "heterozygous";
    case RuleUsed::kAntiD:
      break;
  }
  return "anti_d";
}

bool KindDetects(ProgramKind kind, int antigen) {
  switch (kind) {
    case ProgramKind::kAntiglobulin:
      return true;
    case ProgramKind::kEnzyme:
      return (panel::kAntigens.at(antigen).destroyed_by & panel::kDestroyedByEnzyme) == 0;
    case ProgramKind::kDtt:
      return (panel::kAntigens.at(antigen).destroyed_by & panel::kDestroyedByDtt) == 0;
    case ProgramKind::kRoomTemperature:
      break;
  }
  return false;
}

CellRole RoleOf(int antigen, const Occurrence& cell, const RuleOutPolicy& policy) {
  const CellStatus status = StatusOf(cell.reactions);
  if (SystemReactive(status)) return CellRole::kReactive;
  if (status == CellStatus::kUntested) return CellRole::kUntested;
  switch (TypingOf(cell.typing, antigen)) {
    case Typing::kAbsent:
      return CellRole::kNegative;
    case Typing::kUntyped:
      return CellRole::kUntyped;
    case Typing::kPresent:
      break;
  }
  bool detected = false;
  for (const Reaction& reaction : cell.reactions) {
    detected = detected || KindDetects(policy.KindOf(reaction.heading), antigen);
  }
  if (!detected) return CellRole::kTreated;
  return CanExclude(ZygosityOf(cell.typing, antigen)) ? CellRole::kHomozygous
                                                      : CellRole::kHeterozygous;
}

bool CountsHeterozygous(int antigen, std::span<const Occurrence> cells,
                        const RuleOutPolicy& policy) {
  const AntigenRule& rule = policy.rules.at(antigen);
  if (rule.heterozygous == 0) return false;
  if (!rule.unless_homozygous_reacted) return true;
  std::vector<CellRole> roles;
  for (const Occurrence& cell : cells) roles.push_back(RoleOf(antigen, cell, policy));
  return !HomozygousCellReacted(antigen, cells, roles);
}

RuleOutDecision DecideRuleOut(int antigen, std::span<const Occurrence> cells,
                              const RuleOutPolicy& policy) {
  const AntigenRule& rule = policy.rules.at(antigen);
  RuleOutDecision decision;
  decision.antigen = antigen;
  decision.homozygous_needed = rule.homozygous;
  decision.heterozygous_needed = rule.heterozygous;
  bool met_positive = false;
  for (const Occurrence& cell : cells) {
    decision.roles.push_back(RoleOf(antigen, cell, policy));
    const CellRole role = decision.roles.back();
    if (role == CellRole::kHomozygous) ++decision.homozygous;
    met_positive = met_positive || role == CellRole::kHomozygous ||
                   role == CellRole::kHeterozygous || role == CellRole::kTreated;
  }
  const bool single = !PartnerOf(antigen).has_value();
  const auto exclude = [&](RuleUsed used, std::vector<int> by) {
    decision.excluded = true;
    decision.rule = used;
    decision.by = std::move(by);
  };
  if (decision.homozygous >= rule.homozygous) {
    exclude(single ? RuleUsed::kSingle : RuleUsed::kHomozygous,
            CellsWith(decision.roles, /*heterozygous=*/false));
  }
  if (!decision.excluded && rule.heterozygous > 0) {
    decision.heterozygous_barred =
        rule.unless_homozygous_reacted && HomozygousCellReacted(antigen, cells, decision.roles);
    if (!decision.heterozygous_barred) {
      std::vector<int> by = CellsWith(decision.roles, /*heterozygous=*/true);
      decision.heterozygous = static_cast<int>(by.size()) - decision.homozygous;
      if (static_cast<int>(by.size()) >= rule.heterozygous) {
        exclude(RuleUsed::kHeterozygous, std::move(by));
      }
    }
  }
  if (!decision.excluded && rule.anti_d > 0 && IsCOrE(antigen)) {
    decision.anti_d = AntiDPresent(cells, policy);
    if (decision.anti_d) {
      std::vector<bool> d_negative;
      for (const Occurrence& cell : cells) {
        d_negative.push_back(TypingOf(cell.typing, kD) == Typing::kAbsent);
      }
      std::vector<int> by = CellsWith(decision.roles, /*heterozygous=*/true, &d_negative);
      if (static_cast<int>(by.size()) >= rule.anti_d) exclude(RuleUsed::kAntiD, std::move(by));
    }
  }
  decision.unaccepted = !decision.excluded && met_positive;
  return decision;
}

}  // namespace dorvesta::report
