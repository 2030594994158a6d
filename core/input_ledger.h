// What the cycle remembers of its input files from one check to the next:
// which version of a file was refused, found incomplete or shown failing,
// what each check listed, the reason each waiting file was last logged for,
// and the texts already said once. Nothing of it outlives the program: a
// restart reads every file again.
//
// Versions are FileInfo values (kind, size, last-write time, file id): a file
// that changed in any of them is another version.
#ifndef DORVESTA_CORE_INPUT_LEDGER_H_
#define DORVESTA_CORE_INPUT_LEDGER_H_

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/files/file_system.h"

namespace dorvesta {

class InputLedger {
 public:
  // A check begins: nothing is listed yet.
  void BeginCheck();
  // The check ended. What it listed decides the readiness of files dated in
  // the future at the next one; the refusals and incomplete versions of
  // files it no longer listed are forgotten.
  void EndCheck();

  // Records that this check lists `path` as `version`; returns what the
  // previous check listed for it, if it did.
  std::optional<FileInfo> List(const std::string& path, const FileInfo& version);

  // Whether `path` was refused for its content in exactly this version. The
  // refusal of an older version is forgotten.
  bool RefusedAsIs(const std::string& path, const FileInfo& version);
  void Refuse(const std::string& path, const FileInfo& version);

  // Whether `path` was found incomplete in exactly this version and is not
  // yet `overdue` (incomplete for long enough to be reported). Otherwise
  // the mark is forgotten and the file is read again.
  bool IncompleteAsIs(const std::string& path, const FileInfo& version, bool overdue);
  void MarkIncomplete(const std::string& path, const FileInfo& version);

  // True the first time a failure of this version of `path` is met (it is
  // then to be shown); false while the same version fails again.
  bool FirstFailureOf(const std::string& path, const FileInfo& version);
  // True when `reason` is not the reason `path` was last logged waiting for.
  bool FirstWaitFor(const std::string& path, const std::string& reason);
  // The work on `path` is done: its failure and its waiting are forgotten.
  void Done(const std::string& path);

  // True the first time `text` is met in this run of the program.
  bool FirstTime(const std::string& text);
  // True the first time it is asked in this check.
  bool FirstOfCheck(const std::string& what);

 private:
  std::map<std::string, FileInfo> failures_shown_;
  std::map<std::string, FileInfo> refused_;
  std::map<std::string, FileInfo> incomplete_;
  std::map<std::string, FileInfo> listed_last_check_;
  std::map<std::string, FileInfo> listed_this_check_;
  std::map<std::string, std::string> waiting_noted_;
  std::set<std::string> said_once_;
  std::set<std::string> said_this_check_;
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_INPUT_LEDGER_H_
