/*
 * Checks the set template over enum ordinals. Include and Exclude chain, and repeating either is
 * harmless. The operators give union, difference and intersection, as Pascal sets do. Any ordinal
 * outside 0 to 255, in either direction, raises std::out_of_range.
 */
#include "platform/vcl/Sets.h"

#include <gtest/gtest.h>

namespace {
enum TColorItem { ciRed, ciGreen, ciBlue };
enum TWide { wFirst = 0, wMiddle = 100, wLast = 255, wBeyond = 256 };
using TColors = TSet<TColorItem>;
}  // namespace

TEST(TSet, IncludeExcludeContains) {
  TColors s;
  EXPECT_TRUE(s.Empty());
  s.Include(ciGreen).Include(ciBlue);
  EXPECT_FALSE(s.Contains(ciRed));
  EXPECT_TRUE(s.Contains(ciGreen));
  // Excluding ciGreen a second time changes nothing, so only ciBlue is left.
  s.Exclude(ciGreen).Exclude(ciGreen);
  EXPECT_EQ(s, TColors{ciBlue});
}

TEST(TSet, OperatorsFollowPascalSets) {
  const TColors a{ciRed, ciGreen}, b{ciGreen, ciBlue};
  EXPECT_EQ(a + b, (TColors{ciRed, ciGreen, ciBlue}));
  EXPECT_EQ(a - b, TColors{ciRed});
  EXPECT_EQ(a * b, TColors{ciGreen});
  EXPECT_NE(a, b);
  TColors c = a;
  c -= TColors{ciRed};
  c += TColors{ciBlue};
  c *= b;
  EXPECT_EQ(c, b);
}

TEST(TSet, HoldsOrdinalsUpTo255AndRejectsOthers) {
  TSet<TWide> s{wFirst, wMiddle, wLast};
  EXPECT_TRUE(s.Contains(wLast));
  EXPECT_TRUE(s.Contains(wMiddle));
  EXPECT_FALSE((s - TSet<TWide>{wMiddle}).Contains(wMiddle));
  // 256 is one past the largest ordinal the set holds, so it raises instead of wrapping to 0.
  EXPECT_THROW(s.Include(wBeyond), std::out_of_range);
  EXPECT_THROW((void)s.Contains(static_cast<TWide>(-1)), std::out_of_range);
}
