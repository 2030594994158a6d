// The handlers of the analysis.
#include "core/assistant.h"
#include "analysis/result_sorter.h"
#include "platform/abandon.h"

namespace dorvesta {

void Assistant::LoadReferenceTables() {}

void Assistant::PrepareAntigramMemo(TextList& memo) {
  // The data file's first line is a header; the second carries 28
  // characters of its own before the Base64 text.
  if (memo.Count() > 0) memo.Delete(0);
  if (memo.Count() > 0) {
    const std::string& line = memo.Line(0);
    memo.Set(0, line.size() > 28 ? line.substr(28) : std::string());
  }
}

void Assistant::Button3Click() { Require(InternalError("the antigram data converter is not part of this build")); }
void Assistant::Button4Click() {
  const std::string& path = state_.OpenDialog1_FileName;
  state_.Memo1.Clear();
  state_.Memo11.Clear();
  state_.Memo1 = Require(LoadTextList(fs_, path));
  SortOutcome outcome = SortScreenTestFirst(state_.Memo1);
  switch (outcome.kind) {
    case SortOutcome::Kind::kNoScreenTest:
      return;
    case SortOutcome::Kind::kLeftUnchanged:
      ui_.ShowInfo(path + ": " + outcome.reason);
      return;
    case SortOutcome::Kind::kSorted:
      state_.Memo1 = std::move(outcome.lines);
      state_.Memo11 = std::move(outcome.moved_block);
      Require(SaveTextList(fs_, path, state_.Memo1));
      return;
  }
}
void Assistant::Button2Click() { Require(InternalError("the result-file analysis is not part of this build")); }

}  // namespace dorvesta
