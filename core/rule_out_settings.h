// The settings of the rule-out policy, checked at start-up: the kind of
// each test program (EnzymePrograms, DttPrograms, RoomTemperaturePrograms)
// and the policy RuleOutPolicy names.
#ifndef DORVESTA_CORE_RULE_OUT_SETTINGS_H_
#define DORVESTA_CORE_RULE_OUT_SETTINGS_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/config.h"
#include "identification/rule_out_policy.h"
#include "platform/base/status.h"
#include "platform/text/string_grid.h"

namespace dorvesta {

using ProgramKinds = std::map<std::string, report::ProgramKind, std::less<>>;

// The kind of each result column, by its heading in the code table
// `Grille_colonnes`, from the programs the settings name. Fails (kInvalid)
// naming the setting when a named program is not in the code table or has
// no result column, or when two programs of different kinds (a program not
// named is antiglobulin) write into the same result column: its grades could
// then not be told apart.
Result<ProgramKinds> ReadProgramKinds(const Config& config, const StringGrid& Grille_colonnes);

// The policy of the setting RuleOutPolicy: a profile by its name, otherwise
// the laboratory's table in the file it names, which `read` gives (its bytes,
// then their SHA-1 in hexadecimal). Fails naming the setting when it is empty
// or names neither a profile nor a file that can be read, and with the
// table's own error when the table is wrong.
struct PolicyFile {
  std::string bytes;
  std::string sha1;
};
Result<report::RuleOutPolicy> ChooseRuleOutPolicy(
    std::string_view setting, const std::function<Result<PolicyFile>(std::string_view)>& read);

}  // namespace dorvesta

#endif  // DORVESTA_CORE_RULE_OUT_SETTINGS_H_
