// The rule that excludes antibodies: which non-reactive tested cells rule
// out an antibody, under the laboratory's policy. One function decides, for
// one antigen and the cells of one panel grid, whether the antibody is
// excluded and why; the exclusion and its marks, the candidate list and
// every part of the identification report call it and nothing else decides.
//
// What every policy shares:
//  - a cell excludes only when it is non-reactive: every grade "0" (any other
//    grade, "?" included, makes it reactive); a cell without any grade is
//    untested and excludes nothing;
//  - each test program (result column, by its heading) has a kind, and a
//    non-reaction excludes an antibody only when a program whose kind can
//    detect it gave "0": enzyme-treated cells have lost Fy and MNS antigens,
//    DTT-treated cells the Kell, Lutheran and Yt antigens, and a
//    room-temperature test detects only cold antibodies and excludes none.
// The policy then says how many accepted cells of which zygosity exclude
// each antibody (identification/rule_out_policy.h).
#ifndef DORVESTA_IDENTIFICATION_RULE_OUT_H_
#define DORVESTA_IDENTIFICATION_RULE_OUT_H_

#include <span>
#include <string_view>
#include <vector>

#include "identification/rule_out_policy.h"
#include "identification/tested_cell.h"

namespace dorvesta::report {

// How one tested cell stands towards the antibody against one antigen.
enum class CellRole {
  kReactive,      // a grade other than "0": excludes nothing
  kUntested,      // no grade at all: says nothing of the serum
  kNegative,      // non-reactive, typed "0" for the antigen
  kUntyped,       // non-reactive, the antigen not typed
  kTreated,       // non-reactive, but only in programs that cannot detect it
  kHomozygous,    // non-reactive, typed "+" single or homozygous
  kHeterozygous,  // non-reactive, typed "+" heterozygous or partner untyped
};
std::string_view CellRoleName(CellRole role);  // "reactive", "untested", "treated", ...

// Whether a non-reaction in a program of `kind` can exclude the antibody
// against `antigen`.
bool KindDetects(ProgramKind kind, int antigen);

// The role of `cell` for `antigen`: its status from all its grades, then
// the kinds of the programs that gave "0", then its typing.
CellRole RoleOf(int antigen, const Occurrence& cell, const RuleOutPolicy& policy);

// Whether the policy counts heterozygous cells towards excluding the
// antibody against `antigen` on `cells`: its rule does, and no cell
// homozygous for the antigen reacted where the rule then stops counting them.
bool CountsHeterozygous(int antigen, std::span<const Occurrence> cells,
                        const RuleOutPolicy& policy);

// Whether a non-reaction of a cell of `role` is one the policy counts
// towards excluding the antibody: a single or homozygous cell always, a
// heterozygous one where it counts heterozygous cells (CountsHeterozygous).
// Such a cell contradicts the antibody; the others cannot tell.
inline bool Accepted(CellRole role, bool counts_heterozygous) {
  return role == CellRole::kHomozygous || (role == CellRole::kHeterozygous && counts_heterozygous);
}

// Which part of the policy's rule excluded the antibody.
enum class RuleUsed {
  kNone,          // not excluded
  kSingle,        // enough non-reactive cells of an antigen without partner
  kHomozygous,    // enough non-reactive homozygous cells
  kHeterozygous,  // enough non-reactive antigen-positive cells of any zygosity
  kAntiD,         // C or E beside an anti-D: heterozygous D-negative cells counted
};
std::string_view RuleUsedName(RuleUsed rule);  // "single", "homozygous", ...

struct RuleOutDecision {
  int antigen = 0;
  bool excluded = false;
  RuleUsed rule = RuleUsed::kNone;
  // The cells (indices into the cells decided on) that the rule met counts,
  // in cell order; empty when not excluded.
  std::vector<int> by;
  std::vector<CellRole> roles;  // one per cell
  // Accepted cells counted against what the policy needs.
  int homozygous = 0;    // single or homozygous
  int heterozygous = 0;  // heterozygous cells, counted only when the rule lets them
  int homozygous_needed = 1;
  int heterozygous_needed = 0;  // 0: heterozygous cells do not count
  // Heterozygous cells would count, but a cell homozygous for the antigen reacted.
  bool heterozygous_barred = false;
  bool anti_d = false;  // C, E: the D-positive cells all reacted and D is not excluded
  // The antigen met non-reactive antigen-positive cells that did not exclude
  // it (heterozygous, treated, or too few): the orange mark.
  bool unaccepted = false;
};

// The decision for the antibody against `antigen` on `cells`, the donor
// rows of one panel grid (the unit the exclusion works on).
RuleOutDecision DecideRuleOut(int antigen, std::span<const Occurrence> cells,
                              const RuleOutPolicy& policy);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_RULE_OUT_H_
