/*
 * Checks the one-sided Fisher test on a two-by-two table of counts, first as an exact fraction and
 * then against two limits. The four counts go into OneSidedFisher, and its optional Fraction
 * passes on to FractionText, AtMostOneIn or FractionValue.
 */
#include "identification/fisher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dorvesta {
namespace {

TEST(OneSidedFisher, GivesTheExactFractionInLowestTerms) {
  struct Case {
    int a, b, c, d;
    const char* p;
  };
  // Worked example with contradictions, 4+1+1+6: the tables with the same totals and a of 4 or 5
  // number 5*7 + 1 = 36 out of C(12, 5) = 792, which reduces to 1/22.
  const Case cases[] = {
      // Without contradiction p = 1 / C(a + d, a): the textbook figures.
      {3, 0, 0, 3, "1/20"},
      {2, 0, 0, 3, "1/10"},
      {5, 0, 0, 5, "1/252"},
      {8, 0, 0, 7, "1/6435"},
      {1, 0, 0, 9, "1/10"},
      {5, 0, 0, 2, "1/21"},
      {5, 0, 0, 9, "1/2002"},
      // Contradicting cells add the more extreme tables (checked by hand).
      {3, 1, 0, 3, "4/35"},
      {2, 1, 1, 2, "1/2"},
      {4, 1, 1, 6, "1/22"},
      {6, 2, 3, 20, "449/175305"},
      // Nothing reacted on antigen-positive cells, or nothing to count.
      {0, 0, 0, 8, "1/1"},
      {0, 2, 3, 4, "1/1"},
      {0, 0, 0, 0, "1/1"},
      // The largest table held exactly: C(120, 60).
      {60, 0, 0, 60, "1/96614908840363322603893139521372656"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "+" << c.b << "+" << c.c << "+" << c.d);
    const std::optional<Fraction> p = OneSidedFisher(c.a, c.b, c.c, c.d);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(FractionText(*p), c.p);
  }
  // 121 cells, one more than the largest table above: the result is an empty optional, not a
  // rounded fraction.
  EXPECT_FALSE(OneSidedFisher(61, 0, 0, 60).has_value());
}

// The limits are inclusive: 3+3 is exactly 1/20 and 1+99 exactly 1/100, and both must pass.
TEST(OneSidedFisher, ComparesWithTheThresholdsExactly) {
  struct Case {
    int a, d;
    bool at_most_005, at_most_001;
  };
  const Case cases[] = {
      {3, 3, true, false},   // exactly 1/20
      {2, 3, false, false},  // 1/10
      {5, 2, true, false},   // 1/21
      {4, 4, true, false},   // 1/70
      {1, 99, true, true},   // exactly 1/100
      {3, 7, true, true},    // 1/120
      {2, 8, true, false},   // 1/45
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "+" << c.d);
    // Dereferenced unchecked because these tables hold at most 100 cells, within the 120 shown
    // above to be held exactly.
    const Fraction p = *OneSidedFisher(c.a, 0, 0, c.d);
    EXPECT_EQ(AtMostOneIn(p, 20), c.at_most_005);
    EXPECT_EQ(AtMostOneIn(p, 100), c.at_most_001);
  }
  EXPECT_DOUBLE_EQ(FractionValue(*OneSidedFisher(3, 0, 0, 3)), 0.05);
  EXPECT_NEAR(FractionValue(*OneSidedFisher(8, 0, 0, 7)), 0.000155, 1e-6);
}

}  // namespace
}  // namespace dorvesta
