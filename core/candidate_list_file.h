// The candidate-list file of a sample (`Consolidated/<OID>.txt`): the list
// the sample's next result file starts from, which result file wrote it, and
// the list as it was before that file first wrote it:
//
//     ,K,Kpa,Jsa,Lua,
//     by RE20250318092040_0004.tra 5f0c3c0b0dd5a0a2d2b1e0d7f0f0a1d0c5b3e9aa
//     before ,D,C,E,c,e,f,Cw,V,K,k,Kpa,Kpb,Jsa,Jsb,Fya,Fyb,Jka,Jkb,Yga,Lea,Leb,S,s,M,N,P1,Lua,Lub,
//
// each line ended by CR LF; "before none" when the file did not exist. So a
// result file analysed again after an interruption starts from the list as
// it was before its first attempt, and its outputs are those of a run that
// was not interrupted. A file of one line (an earlier version) is read as
// written by no result file.
#ifndef DORVESTA_CORE_CANDIDATE_LIST_FILE_H_
#define DORVESTA_CORE_CANDIDATE_LIST_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/status.h"

namespace dorvesta {

struct CandidateListFile {
  std::string list;
  std::string written_by;             // "<result file name> <content digest>"; may be empty
  std::optional<std::string> before;  // nullopt: there was no list before
};

// Whether `list` is a candidate list: antigen names of the panel grid, each
// at most once, between commas (",K,Kpa,"; "," when none is left).
bool IsCandidateList(std::string_view list);

// kCorrupt for a file that cannot be trusted: empty, cut short, or a list
// that is not a candidate list (a power cut, another program's text).
Result<CandidateListFile> ParseCandidateListFile(std::string_view text);
std::string FormatCandidateListFile(const CandidateListFile& file);

}  // namespace dorvesta

#endif  // DORVESTA_CORE_CANDIDATE_LIST_FILE_H_
