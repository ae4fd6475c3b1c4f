// Peak and crossing search and SortConj of SignalUtils: the walks on small hand-checked tables.

#include "routines/SignalUtilsPeaks.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A real vector with the given values.
struct RVec : TVec {
  RVec(std::initializer_list<double> A) { SetIt(false, A); }
};

}  // namespace

TEST(NearestExtremum, HillClimbing) {
  RVec v{1, 3, 2, 5, 4};
  struct Case {
    int From, Max, Min;
  };
  // Left is tried first: from 2 the maximum search goes left to 1 (value 3).
  const Case cases[] = {{2, 1, 2}, {4, 3, 4}, {0, 1, 0}, {-5, 1, 0}, {99, 3, 4}, {3, 3, 2}};
  for (const Case& c : cases) {
    int p = c.From;
    NearestMaximum(&v, p);
    EXPECT_EQ(p, c.Max) << c.From;
    p = c.From;
    NearestMinimum(&v, p);
    EXPECT_EQ(p, c.Min) << c.From;
  }
  // A plateau stops the climb.
  RVec flat{0, 2, 2, 2, 0};
  int p = 3;
  NearestMaximum(&flat, p);
  EXPECT_EQ(p, 3);
}

TEST(NearestCrossing, InterpolatedAndPlain) {
  RVec v{-1, 1};
  double pos = 0, value = 7;
  NearestZeroCrossing(&v, pos, value, true);
  EXPECT_EQ(pos, 0.5);
  EXPECT_EQ(value, 0.0);
  pos = 0;
  NearestZeroCrossing(&v, pos, value, false);
  EXPECT_EQ(pos, 0.0);
  EXPECT_EQ(value, -1.0);

  struct Case {
    double From, Level;
    double Pos;  // interpolated
  };
  // 0, 2, 4, 2, 0, -2, 0: level 1 is crossed at 0.5 (rising) and 3.5 (falling), level -1 at 4.5 and 5.5.
  RVec w{0, 2, 4, 2, 0, -2, 0};
  const Case cases[] = {{0, 1, 0.5},  // rising below the level: walk right
                        {2, 1, 3.5},  // falling above: walk right
                        {1, 3, 1.5},  // rising below 3 at 1: right to the pair (1, 2)
                        {3.4, 1, 3.5}, {4, -1, 4.5},  // falling above -1: right
                        {5, -1, 5.5}, {5.6, -1, 5.5}};  // rising below -1: right, the last pair
  for (const Case& c : cases) {
    pos = c.From;
    NearestDCCrossing(&w, pos, value, c.Level, true);
    EXPECT_NEAR(pos, c.Pos, 1e-15) << c.From << " " << c.Level;
    EXPECT_NEAR(value, c.Level, 1e-15) << c.From << " " << c.Level;
  }
}

// A flat stretch stays where it is, also interpolated; with no crossing in reach the position is not
// extrapolated off the data.
TEST(NearestCrossing, FlatStretchesShortVectorsAndNoCrossing) {
  RVec flat{3, 3, 3, 3};
  double pos = 2, value = 0;
  NearestZeroCrossing(&flat, pos, value, true);
  EXPECT_EQ(pos, 2.0);
  EXPECT_EQ(value, 3.0);
  RVec rising{1, 2, 3, 4};
  pos = 0;
  NearestZeroCrossing(&rising, pos, value, true);  // walks left from 0: stays on (0, 1)
  EXPECT_EQ(pos, 0.0);
  EXPECT_EQ(value, 1.0);
  pos = 1;
  NearestDCCrossing(&rising, pos, value, 10, true);  // walks right to the last pair
  EXPECT_EQ(pos, 2.0);
  EXPECT_EQ(value, 3.0);
  RVec one{5};
  pos = 3;
  NearestZeroCrossing(&one, pos, value, true);
  EXPECT_EQ(pos, 0.0);
  EXPECT_EQ(value, 5.0);
  TVec empty;
  pos = 3;
  value = 9;
  NearestZeroCrossing(&empty, pos, value, true);
  EXPECT_EQ(pos, 3.0);
  EXPECT_EQ(value, 9.0);
  int ipos = 4;
  NearestMaximum(&empty, ipos);
  NextMaximum(&empty, ipos);
  NextZeroCrossing(&empty, ipos);
  EXPECT_EQ(ipos, 4);
}

TEST(NextSearch, WalksRight) {
  RVec v{3, 1, 1, 2, 4, 4, 0, -1, 5};
  struct Case {
    int From, Max, Min, Zero;
  };
  const Case cases[] = {{0, 5, 2, 7}, {1, 5, 7, 7}, {4, 8, 7, 7}, {7, 8, 8, 8}, {8, 8, 8, 8}, {-3, 5, 2, 7}};
  for (const Case& c : cases) {
    int p = c.From;
    NextMaximum(&v, p);
    EXPECT_EQ(p, c.Max) << c.From;
    p = c.From;
    NextMinimum(&v, p);
    EXPECT_EQ(p, c.Min) << c.From;
    p = c.From;
    NextZeroCrossing(&v, p);
    EXPECT_EQ(p, c.Zero) << c.From;
  }
  int p = 0;
  NextDCCrossing(&v, p, 2);  // 3 is above 2: stops on the first sample below it
  EXPECT_EQ(p, 1);
  NextDCCrossing(&v, p, 2);  // 1 is not above: stops on the first sample above 2
  EXPECT_EQ(p, 4);
}

TEST(Counts, Tables) {
  RVec peaks{0, 1, 0, 1, 0};
  EXPECT_EQ(MaximumCount(&peaks, 0, -1), 2);
  EXPECT_EQ(MinimumCount(&peaks, 0, -1), 1);
  RVec rising{1, 2, 3, 4};
  EXPECT_EQ(MaximumCount(&rising, 0, -1), 0);
  RVec one{1};
  EXPECT_EQ(MaximumCount(&one, 0, -1), -1);
  RVec z4{1, -1, 1, -1}, z5{1, -1, 1, -1, 1};
  EXPECT_EQ(ZeroCrossingCount(&z4, 0, -1), 2);
  EXPECT_EQ(ZeroCrossingCount(&z5, 0, -1), 3);
  EXPECT_EQ(ZeroCrossingCount(&z5, 1, 3), 1);
  EXPECT_EQ(DCCrossingCount(&z5, 0, -1, 0.5), 3);
  EXPECT_EQ(DCCrossingCount(&z4, 0.0, true, 0, -1), 2);
  EXPECT_EQ(DCCrossingCount(&z4, 0.0, false, 0, -1), 1);
  EXPECT_EQ(DCCrossingCount(&z4, 0.0, true, 2, 0), 0);
  EXPECT_EQ(MessageOf([&] { MaximumCount(&z4, 2, 3); }), "(Index+Len) > Src.Length");
  EXPECT_EQ(MessageOf([&] { DCCrossingCount(&z4, 0.0, true, 1, 4); }), "(Index+Len) > Src.Length");
  EXPECT_EQ(MessageOf([&] { ZeroCrossingCount(&z4, -1, 2); }), "Index < 0");
  // Len -1 from beyond the end reads nothing.
  EXPECT_EQ(MessageOf([&] { DCCrossingCount(&z4, 0.0, true, 6, -1); }), "(Index+Len) > Src.Length");
  EXPECT_EQ(MessageOf([&] { MaximumCount(&z4, 6, -1); }), "(Index+Len) > Src.Length");
}

TEST(Search, ComplexDataRaise) {
  TVec c;
  c.SetCplx({{1, 1}, {2, 2}});
  int p = 0;
  double pos = 0, value = 0;
  EXPECT_EQ(MessageOf([&] { NearestMaximum(&c, p); }), "Data.Complex = True");
  EXPECT_EQ(MessageOf([&] { NearestZeroCrossing(&c, pos, value, true); }), "Data.Complex = True");
  EXPECT_EQ(MessageOf([&] { NextMinimum(&c, p); }), "Src.Complex = True");
  EXPECT_EQ(MessageOf([&] { MaximumCount(&c, 0, -1); }), "Src.Complex = True");
  EXPECT_EQ(MessageOf([&] { DCCrossingCount(&c, 0.0, true, 0, -1); }), "Src.Complex = True");
}

TEST(FindNearest, FirstOnTies) {
  RVec v{4, 1, 3, 1, NAN, 9};
  EXPECT_EQ(FindNearest(&v, 1.2), 1);
  EXPECT_EQ(FindNearest(&v, 2), 1);  // 1 and 3 are as near: the first
  EXPECT_EQ(FindNearest(&v, 100), 5);
  TVec empty;
  EXPECT_EQ(FindNearest(&empty, 0), -1);
}

TEST(SortConj, ConjugatePairsThenReals) {
  TVec v;
  v.SetCplx({{1, -2}, {3, 0}, {1, 2}, {-1, 1}, {-1, -1}, {2, 0}});
  SortConj(&v, 1e-9);
  const TCplx expected[] = {{-1, -1}, {-1, 1}, {1, -2}, {1, 2}, {2, 0}, {3, 0}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(v.CValues()[k].Re, expected[k].Re) << k;
    EXPECT_EQ(v.CValues()[k].Im, expected[k].Im) << k;
  }
  // Within the tolerance: nearly real values lose their imaginary part; nearly equal real parts put
  // the larger imaginary magnitude first.
  TVec w;
  w.SetCplx({{0.5, 1e-12}, {2, 1}, {2 + 1e-12, -3}, {2, 3}, {-4, 0}});
  SortConj(&w, 1e-9);
  const TCplx expected2[] = {{2 + 1e-12, -3}, {2, 3}, {2, 1}, {-4, 0}, {0.5, 0}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(w.CValues()[k].Re, expected2[k].Re) << k;
    EXPECT_EQ(w.CValues()[k].Im, expected2[k].Im) << k;
  }
  RVec r{3, -1, 2, 0};
  SortConj(&r, 1, 3, 0);
  EXPECT_EQ(r[0], 3.0);
  EXPECT_EQ(r[1], -1.0);
  EXPECT_EQ(r[2], 0.0);
  EXPECT_EQ(r[3], 2.0);
  EXPECT_EQ(MessageOf([&] { SortConj(&r, 2, 3, 0); }), "(Index+Len) > Src.Length");
  EXPECT_EQ(MessageOf([&] { SortConj(&r, -1.0); }), "Tolerance < 0");
}
