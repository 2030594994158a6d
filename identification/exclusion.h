// Exclusion of antibodies on the panel grid: the panel cells that did not
// react with the sample exclude the antibodies against the antigens they
// carry, as the laboratory's rule-out policy decides
// (identification/rule_out.h). What remains is the candidate list
// `conso_chain`, written like kFullAntigenList.
//
// Also the choice of the starting list (full list, or the list a previous
// result file of the same sample left in its consolidation file).
#ifndef DORVESTA_IDENTIFICATION_EXCLUSION_H_
#define DORVESTA_IDENTIFICATION_EXCLUSION_H_

#include <optional>
#include <string>
#include <string_view>

#include "identification/rule_out_policy.h"
#include "platform/base/status.h"
#include "platform/files/file_system.h"
#include "platform/text/string_grid.h"

namespace dorvesta {

// The 28 antigens of the panel grid (columns 3 to 30), each between commas.
inline constexpr std::string_view kFullAntigenList =
    ",D,C,E,c,e,f,Cw,V,K,k,Kpa,Kpb,Jsa,Jsb,Fya,Fyb,Jka,Jkb,Yga,Lea,Leb,S,s,M,N,P1,Lua,Lub,";

// Replaces every ",X," of `conso_chain` by "," (case-sensitive).
void RemoveCandidate(std::string& conso_chain, std::string_view antigen);

// Marks the panel grid AdvStringGrid1 and removes excluded antigens from
// `conso_chain`. Cell rows are rows 2 to RowCount - 2 (the last row is the
// legend); none when RowCount is below 4.
//  1. A row with a result (columns 33 to 39) that is not empty and not "0"
//     is reactive: columns 1 to 39 turn light grey and column 32 shows the
//     cell number of column 0 followed by "+".
//  2. For each antigen that a heading of row 1 names, the cells of the grid
//     (typings by those headings) are decided under `policy`
//     (DecideRuleOut). An excluded antigen's header turns red with white
//     text, the typing of the first cell that excluded it turns red (not for
//     D), and it leaves `conso_chain`. An antigen met only on non-reactive
//     cells that do not exclude it (heterozygous, set aside by their test's
//     treatment, or fewer than the policy needs) turns dark orange.
// Running it twice on an unchanged grid gives the same grid and list.
void ExcludeAntibodies(StringGrid& AdvStringGrid1, std::string& conso_chain,
                       const report::RuleOutPolicy& policy = {});

// What the consolidation marker Conso_lb does.
enum class ConsoLabel { kUnchanged, kShow, kHide };

struct StartingList {
  std::string conso_chain;
  ConsoLabel conso_lb = ConsoLabel::kUnchanged;
  // The consolidation file does not exist yet: create it holding the full list.
  bool create_file = false;
  // Phases holds "A": run ExcludeAntibodies, save the list, build the
  // conclusion. Otherwise the identification stops after the starting list.
  bool run_exclusion = false;
};

// The list the identification starts from. `consolidation_file` is the
// content of the sample's consolidation file, nullopt when the file does not
// exist; pass nullopt as well when Phases does not hold "ABCD" (the file is
// then not read). `type_label` is the text of Type_Lb.
StartingList ChooseStartingList(std::string_view Phases,
                                const std::optional<std::string>& consolidation_file,
                                std::string_view type_label);

// Whether an identification excludes antibodies at all: only when Autores
// is exactly "YES" or "BOTH", and never for a panel without antigram (the
// view shows "No XML"); otherwise the candidate list stays as it was.
bool ExclusionApplies(std::string_view Autores, bool no_document);

// True when the candidate list is consolidated per sample (Phases holds "ABCD").
bool ConsolidatesPerSample(std::string_view Phases);

// The consolidation file holds the list on one line followed by CR LF; it is
// replaced whole.
Status SaveConsolidation(FileSystem& fs, std::string_view path, std::string_view conso_chain);

// The bytes of a file as ASCII text, line ends kept; a byte above 0x7F reads
// as "?". Fails when the file cannot be read.
Result<std::string> LoadFileToStr(FileSystem& fs, std::string_view path);

}  // namespace dorvesta

#endif  // DORVESTA_IDENTIFICATION_EXCLUSION_H_
