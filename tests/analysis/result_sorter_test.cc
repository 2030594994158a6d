/*
 * Checks a sorter that takes the lines of one result file and moves the first screen test, from
 * its marker line through its end line, to just below the first sample line. The outcome's kind
 * says which other fields count: the reordered lines and the moved block for a sorted file, a
 * reason for a file left unchanged. Small hand-written line lists cover the rules, and a fixture
 * file on disk covers a full export.
 */
#include "analysis/result_sorter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/text_file.h"
#include "platform/os/env.h"

namespace dorvesta {
namespace {

using Lines = std::vector<std::string>;
using Kind = SortOutcome::Kind;

const std::string kSample = "  <Sample SampleID=\"S1\">";
const std::string kSample2 = "  <Sample SampleID=\"S2\">";
const std::string kScreen = "   <Test Program=\"08 AbScr 3 cells\">";
// One blank more than kScreen, so a match on the exact indentation of three blanks would miss it.
const std::string kScreenDeeper = "    <Test Program=\"08 AbScr 3 cells\">";
const std::string kAbo = "   <Test Program=\"01 ABO\">";
const std::string kPanel = "   <Test Program=\"21 AbID Panel C\">";
const std::string kEnd = "   </Test>";
const std::string kSampleEnd = "  </Sample>";

TEST(ResultSorter, MovesTheScreenBlockUnderTheFirstSampleLine) {
  struct Case {
    const char* name;
    Lines input;
    Lines expected;
  };
  // The first case pins that a file already in order still yields kSorted, so that kind does not
  // mean that lines changed. The fourth shows that the target is the first sample line of the
  // whole file, even when the screen stands under the second sample.
  const Case cases[] = {
      {"already first: same lines",
       {"<x>", kSample, kScreen, "s1", kEnd, kAbo, "a1", kEnd, kSampleEnd},
       {"<x>", kSample, kScreen, "s1", kEnd, kAbo, "a1", kEnd, kSampleEnd}},
      {"third of three",
       {"<x>", kSample, kAbo, "a1", kEnd, kPanel, "p1", "p2", kEnd, kScreen, "s1", kEnd, kSampleEnd,
        "</x>"},
       {"<x>", kSample, kScreen, "s1", kEnd, kAbo, "a1", kEnd, kPanel, "p1", "p2", kEnd, kSampleEnd,
        "</x>"}},
      {"four blanks before the marker still match",
       {kSample, kAbo, kEnd, kScreenDeeper, "s1", kEnd, kSampleEnd},
       {kSample, kScreenDeeper, "s1", kEnd, kAbo, kEnd, kSampleEnd}},
      {"screen of the second sample goes under the first sample line",
       {kSample, kAbo, kEnd, kSampleEnd, kSample2, kPanel, kEnd, kScreen, "s1", kEnd, kSampleEnd},
       {kSample, kScreen, "s1", kEnd, kAbo, kEnd, kSampleEnd, kSample2, kPanel, kEnd, kSampleEnd}},
      {"only the first screen test moves",
       {kSample, kAbo, kEnd, kScreen, "first", kEnd, kScreen, "second", kEnd},
       {kSample, kScreen, "first", kEnd, kAbo, kEnd, kScreen, "second", kEnd}},
  };
  for (const Case& c : cases) {
    const SortOutcome outcome = SortScreenTestFirst(TextList(c.input));
    ASSERT_EQ(outcome.kind, Kind::kSorted) << c.name;
    EXPECT_EQ(outcome.lines.lines(), c.expected) << c.name;
  }
}

// The block runs from the marker line to its end line, both included: four lines here.
TEST(ResultSorter, KeepsTheMovedBlock) {
  const SortOutcome outcome =
      SortScreenTestFirst(TextList({kSample, kAbo, kEnd, kScreen, "s1", "s2", kEnd}));
  ASSERT_EQ(outcome.kind, Kind::kSorted);
  EXPECT_EQ(outcome.moved_block.lines(), (Lines{kScreen, "s1", "s2", kEnd}));
}

TEST(ResultSorter, LeavesIncompleteFilesUnchangedWithAReason) {
  struct Case {
    const char* name;
    Lines input;
    Kind kind;
  };
  // The end line counts only after the screen line, and the sample line only outside the block,
  // since a block cannot move below one of its own lines.
  const Case cases[] = {
      {"no screen test", {kSample, kAbo, "a1", kEnd, kSampleEnd}, Kind::kNoScreenTest},
      {"empty file", {}, Kind::kNoScreenTest},
      {"screen test without end line", {kSample, kAbo, kEnd, kScreen, "s1"}, Kind::kLeftUnchanged},
      {"end line only before the start", {kSample, kEnd, kScreen, "s1"}, Kind::kLeftUnchanged},
      {"no sample line", {"<x>", kAbo, kEnd, kScreen, "s1", kEnd}, Kind::kLeftUnchanged},
      {"sample line only inside the block", {kScreen, kSample, kEnd}, Kind::kLeftUnchanged},
  };
  for (const Case& c : cases) {
    const SortOutcome outcome = SortScreenTestFirst(TextList(c.input));
    EXPECT_EQ(outcome.kind, c.kind) << c.name;
    // Both unsorted kinds return no lines, so a caller has to go on with its own input.
    EXPECT_EQ(outcome.lines.Count(), 0) << c.name;
    // A reason is present exactly for kLeftUnchanged; a file without a screen test, even an empty
    // one, gives none.
    EXPECT_EQ(outcome.reason.empty(), c.kind != Kind::kLeftUnchanged) << c.name;
  }
}

TEST(ResultSorter, PutsTheScreenOfTheSampleFileBeforeItsPanel) {
  RealFileSystem fs;
  const Result<TextList> file =
      LoadTextList(fs, DORVESTA_SOURCE_DIR "/tests/fixtures/RE20250314094812_0001.tra");
  ASSERT_TRUE(file.ok()) << file.status().message();
  const SortOutcome outcome = SortScreenTestFirst(*file);
  ASSERT_EQ(outcome.kind, Kind::kSorted);
  // Moving must neither drop nor repeat a line; this also stops the test before the fixed
  // positions below are read from a shorter list.
  ASSERT_EQ(outcome.lines.Count(), file->Count());
  EXPECT_EQ(outcome.lines.Line(3), "  <Sample SampleID=\"25B0012345\" Priority=\"R\">");
  EXPECT_EQ(outcome.lines.Line(4),
            "   <Test Program=\"08 AbScr 3 cells\" PanelClass=\"0.8% Surgiscreen\" "
            "Status=\"Completed\">");
  EXPECT_EQ(outcome.lines.Line(9), kEnd);
  EXPECT_EQ(outcome.lines.Line(10), "   <Test Program=\"01 ABO-D + Ctl\" Status=\"Completed\">");
  EXPECT_EQ(outcome.lines.Line(file->Count() - 3), kSampleEnd);
}

}  // namespace
}  // namespace dorvesta
