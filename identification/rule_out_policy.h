// The laboratory's rule-out policy: for each antigen, how many non-reactive
// antigen-positive cells of which zygosity exclude the antibody, and the
// confirmation rule of a specificity; with the kinds of its test programs.
//
// Three profiles are built in: "system" (the default: one single or
// homozygous cell), "aabb" (heterozygous cells for K, Kpa, Jsa and Lua, C
// and E on heterozygous D-negative cells beside an anti-D, three cells for
// P1) and "two-cells" (two examples of the dosage antigens). A laboratory may
// give its own table instead (ReadPolicyTable, doc/rule-out-policies.md).
#ifndef DORVESTA_IDENTIFICATION_RULE_OUT_POLICY_H_
#define DORVESTA_IDENTIFICATION_RULE_OUT_POLICY_H_

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "panel/antigens.h"
#include "platform/base/status.h"

namespace dorvesta::report {

// What a test program can detect. Every program is antiglobulin unless the
// laboratory says otherwise.
enum class ProgramKind { kAntiglobulin, kEnzyme, kDtt, kRoomTemperature };
std::string_view ProgramKindName(ProgramKind kind);  // "antiglobulin", "enzyme", ...

// What excludes the antibody against one antigen.
struct AntigenRule {
  // Non-reactive single or homozygous cells that exclude (at least 1).
  int homozygous = 1;
  // Non-reactive antigen-positive cells of any zygosity that exclude; 0:
  // heterozygous cells never count.
  int heterozygous = 0;
  // Heterozygous cells do not count once a cell homozygous for the antigen
  // reacted (the antibody may then be one that reacts by dosage).
  bool unless_homozygous_reacted = false;
  // C and E only: beside an anti-D (every D-positive cell tested reacted and
  // D is not excluded), this many non-reactive cells exclude, homozygous ones
  // and heterozygous D-negative ones counted together; 0: none.
  int anti_d = 0;
  // Low incidence: the antibody need not be excluded; while it is not, the
  // report says so rather than asking for more cells.
  bool low_incidence = false;
  friend bool operator==(const AntigenRule&, const AntigenRule&) = default;
};

// Cells counted to confirm a specificity: reactive antigen-positive and
// non-reactive antigen-negative.
struct Confirmation {
  int positive = 3;
  int negative = 3;
  friend bool operator==(const Confirmation&, const Confirmation&) = default;
};

struct RuleOutPolicy {
  std::string name = "system";  // a profile's name, or the table file's name
  std::string checksum;         // the table file's SHA-1 in hexadecimal; empty for a profile
  std::array<AntigenRule, panel::kAntigenCount> rules{};
  Confirmation confirmation;
  // Result column heading -> kind; a heading not listed is antiglobulin.
  std::map<std::string, ProgramKind, std::less<>> program_kinds;

  ProgramKind KindOf(std::string_view heading) const;
};

inline constexpr std::array<std::string_view, 3> kPolicyProfiles = {"system", "aabb", "two-cells"};

// A built-in profile by its name (exact); nothing for another name.
std::optional<RuleOutPolicy> ProfilePolicy(std::string_view name);

// A laboratory's table (doc/rule-out-policies.md): one line per antigen that
// differs from the "system" profile, fields separated by ";":
//   antigen;homozygous;heterozygous;unless homozygous reacted;anti-D;low incidence;fewer
// with whole numbers for the counts (homozygous 1 to 9, the others 0 to 9)
// and "yes" or empty for the marks, and optionally one line
//   confirmation;positive;negative
// Blank lines and lines that start with "#" are comments; the first other
// line is the heading "antigen;homozygous;...". A rule that asks less than
// "system" for a dosage antigen (heterozygous or anti-D cells) must say
// "yes" under "fewer". Fails (kInvalid) naming the line and what is wrong:
// an unknown antigen, an antigen twice, a count out of range, a rule asking
// less without saying so.
Result<RuleOutPolicy> ReadPolicyTable(std::string_view text, std::string name,
                                      std::string checksum);

// How the report and the log name the policy: "system", or
// "lab.txt (SHA-1 0a1b...)" for a table.
std::string PolicyTitle(const RuleOutPolicy& policy);

// "Enz=enzyme" and so on, the programs marked, in heading order; "" when none.
std::string ProgramKindsText(const RuleOutPolicy& policy);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_RULE_OUT_POLICY_H_
