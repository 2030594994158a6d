/*
 * Splits the lines into the screen-test block and the rest, then inserts the block into the rest.
 * The input is only read. Each failed search returns early, before any lines are put into the
 * outcome.
 */
#include "analysis/result_sorter.h"

#include <optional>

namespace dorvesta {
namespace {

// The index of the first line from `from` on that holds `marker`.
std::optional<int> FindLine(const TextList& lines, std::string_view marker, int from) {
  for (int index = from; index < lines.Count(); ++index) {
    if (lines.Line(index).find(marker) != std::string::npos) return index;
  }
  return std::nullopt;
}

}  // namespace

SortOutcome SortScreenTestFirst(const TextList& Memo1) {
  SortOutcome outcome;
  const std::optional<int> start = FindLine(Memo1, kScreenTestStart, 0);
  if (!start) {
    outcome.kind = SortOutcome::Kind::kNoScreenTest;
    return outcome;
  }
  // Searching from the line below the start skips the end lines of earlier tests.
  const std::optional<int> end = FindLine(Memo1, kTestEnd, *start + 1);
  if (!end) {
    outcome.kind = SortOutcome::Kind::kLeftUnchanged;
    outcome.reason = "the screen test that begins on line " + std::to_string(*start + 1) +
                     " has no end line; the file is analysed in its own order";
    return outcome;
  }

  TextList block;
  TextList rest;
  for (int index = 0; index < Memo1.Count(); ++index) {
    if (index >= *start && index <= *end) {
      block.Add(Memo1.Line(index));
    } else {
      rest.Add(Memo1.Line(index));
    }
  }
  // Searched in rest, so the index already allows for the removed block: with the block at indexes
  // 1 to 3 and the sample line at 5, it is 2 here.
  const std::optional<int> sample = FindLine(rest, kSampleStart, 0);
  if (!sample) {
    outcome.kind = SortOutcome::Kind::kLeftUnchanged;
    outcome.reason =
        "the file has no sample line outside its screen test; "
        "the file is analysed in its own order";
    return outcome;
  }

  // The growing offset keeps the block's own order.
  for (int offset = 0; offset < block.Count(); ++offset) {
    rest.Insert(*sample + 1 + offset, block.Line(offset));
  }
  outcome.kind = SortOutcome::Kind::kSorted;
  outcome.lines = std::move(rest);
  outcome.moved_block = std::move(block);
  return outcome;
}

}  // namespace dorvesta
