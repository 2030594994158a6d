// The input ledger: what the cycle remembers of its input files from one
// check to the next.
#include "core/input_ledger.h"

#include <gtest/gtest.h>

namespace dorvesta {
namespace {

const FileInfo kFirst{FileKind::kRegular, 100, {1000}, 7};
const FileInfo kGrown{FileKind::kRegular, 120, {1000}, 7};
// The same size and time under another file id: replaced by a rename.
const FileInfo kReplaced{FileKind::kRegular, 100, {1000}, 8};

TEST(InputLedger, ARefusalHoldsForItsVersionOnlyAndWhileTheFileIsListed) {
  InputLedger ledger;
  ledger.BeginCheck();
  ledger.List("in/a.tra", kFirst);
  ledger.Refuse("in/a.tra", kFirst);
  ledger.List("in/b.tra", kFirst);
  ledger.Refuse("in/b.tra", kFirst);
  ledger.EndCheck();
  EXPECT_TRUE(ledger.RefusedAsIs("in/a.tra", kFirst));
  EXPECT_FALSE(ledger.RefusedAsIs("in/a.tra", kReplaced));
  EXPECT_FALSE(ledger.RefusedAsIs("in/a.tra", kFirst)) << "forgotten once it changed";

  // A check that no longer lists b forgets its refusal: a file put back
  // under that name is read again.
  ledger.BeginCheck();
  ledger.EndCheck();
  EXPECT_FALSE(ledger.RefusedAsIs("in/b.tra", kFirst));
}

TEST(InputLedger, IncompleteVersionsWaitUntilChangedOrOverdue) {
  InputLedger ledger;
  ledger.MarkIncomplete("in/a.tra", kFirst);
  EXPECT_TRUE(ledger.IncompleteAsIs("in/a.tra", kFirst, /*overdue=*/false));
  EXPECT_FALSE(ledger.IncompleteAsIs("in/a.tra", kFirst, /*overdue=*/true));
  EXPECT_FALSE(ledger.IncompleteAsIs("in/a.tra", kFirst, /*overdue=*/false));
  ledger.MarkIncomplete("in/a.tra", kFirst);
  EXPECT_FALSE(ledger.IncompleteAsIs("in/a.tra", kGrown, /*overdue=*/false));
}

TEST(InputLedger, EachCheckSeesWhatThePreviousOneListed) {
  InputLedger ledger;
  ledger.BeginCheck();
  EXPECT_EQ(ledger.List("in/a.tra", kFirst), std::nullopt);
  ledger.EndCheck();
  ledger.BeginCheck();
  EXPECT_EQ(ledger.List("in/a.tra", kGrown), kFirst);
  ledger.EndCheck();
  ledger.BeginCheck();
  EXPECT_EQ(ledger.List("in/a.tra", kGrown), kGrown);
  ledger.EndCheck();
}

TEST(InputLedger, FailuresWaitsAndTextsAreSaidOncePerCause) {
  InputLedger ledger;
  EXPECT_TRUE(ledger.FirstFailureOf("in/a.tra", kFirst));
  EXPECT_FALSE(ledger.FirstFailureOf("in/a.tra", kFirst));
  EXPECT_TRUE(ledger.FirstFailureOf("in/a.tra", kGrown));
  EXPECT_TRUE(ledger.FirstWaitFor("in/a.tra", "too young"));
  EXPECT_FALSE(ledger.FirstWaitFor("in/a.tra", "too young"));
  EXPECT_TRUE(ledger.FirstWaitFor("in/a.tra", "held open"));
  ledger.Done("in/a.tra");
  EXPECT_TRUE(ledger.FirstFailureOf("in/a.tra", kGrown));
  EXPECT_TRUE(ledger.FirstWaitFor("in/a.tra", "held open"));

  EXPECT_TRUE(ledger.FirstTime("folder missing"));
  EXPECT_FALSE(ledger.FirstTime("folder missing"));
  ledger.BeginCheck();
  EXPECT_TRUE(ledger.FirstOfCheck("ignored"));
  EXPECT_FALSE(ledger.FirstOfCheck("ignored"));
  ledger.EndCheck();
  ledger.BeginCheck();
  EXPECT_TRUE(ledger.FirstOfCheck("ignored"));
}

}  // namespace
}  // namespace dorvesta
