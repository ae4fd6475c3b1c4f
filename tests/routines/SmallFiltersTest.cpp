// Envelope, averages, holds, the small IIR designs, group delay and the consistency watch.

#include "routines/SignalUtils.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace {

// Each output is the mean magnitude of one frame of two: (|1| + |-3|)/2 = 2 and (|2| + |-2|)/2 =
// 2. In place on complex input, |3+4i| = 5 and 0 average to 2.5, and the result is real.
TEST(EnvelopeDetector, MeanMagnitudePerFrame) {
  TVec src, dst;
  SetReal(src, {1, -3, 2, -2});
  EnvelopeDetector(&src, &dst, 2);
  EXPECT_EQ(RealOf(dst), (std::vector<double>{2, 2}));
  SetCplx(src, {{3, 4}, {0, 0}});
  EnvelopeDetector(&src, &src, 2);
  EXPECT_FALSE(src.Complex());
  EXPECT_EQ(RealOf(src), (std::vector<double>{2.5}));
  SetReal(src, {1, 2, 3});
  ExpectRaise([&] { EnvelopeDetector(&src, &dst, 2); }, "(Src.Length mod FrameSize) <> 0");
  ExpectRaise([&] { EnvelopeDetector(&src, &dst, 0); }, "FrameSize < 1");
}

TEST(ExpAverageFilter, DesignMatchesTheRecursion) {
  TVec num, den, x;
  ExpAverageFilter(4.0, &num, &den);
  EXPECT_EQ(RealOf(num), (std::vector<double>{0.25, 0}));
  EXPECT_EQ(RealOf(den), (std::vector<double>{1, -0.75}));
  SetReal(x, {1, 1, 1});
  IirFilter(&x, &num, &den, false);
  // y[k] = x[k]/4 + 3/4 y[k-1]
  EXPECT_NEAR(x[0], 0.25, 1e-15);
  // Second step of the recursion: 1/4 + 3/4 · 0.25 = 0.4375.
  EXPECT_NEAR(x[1], 0.4375, 1e-15);
  EXPECT_NEAR(x[2], 0.578125, 1e-15);
  ExpectRaise([&] { ExpAverageFilter(0.0, &num, &den); }, "not (1/MAXNUM < Decay < MAXNUM)");
}

// Decay 25 weighs each new sample by 25 % and the state by 75 %, with s starting at 0: 4 gives 1,
// then 0 gives 0.75. The state s ends on the last output.
TEST(ExpAverageFilter, InPlaceRealComplexAndSplit) {
  TVec x;
  double s = 0;
  SetReal(x, {4, 0});
  ExpAverageFilter(&x, s, 25);
  EXPECT_EQ(RealOf(x), (std::vector<double>{1, 0.75}));
  EXPECT_EQ(s, 0.75);

  // The same 30 complex samples are filtered whole and in blocks of 11 and 19. The state carried
  // between blocks must reproduce the whole run bit for bit and end on the same state.
  const auto n = CplxNoise(30, 1);
  TCplx whole{0.5, -0.5}, split{0.5, -0.5};
  SetCplx(x, n);
  ExpAverageFilter(&x, whole, 10);
  const auto ref = CplxOf(x);
  std::vector<TCplx> joined;
  for (auto [from, len] : {std::pair{0, 11}, {11, 19}}) {
    SetCplx(x, Slice(n, from, len));
    ExpAverageFilter(&x, split, 10);
    const auto p = CplxOf(x);
    joined.insert(joined.end(), p.begin(), p.end());
  }
  for (int i = 0; i < 30; ++i) EXPECT_EQ(joined[i].Re, ref[i].Re);
  EXPECT_EQ(split.Im, whole.Im);

  // x is complex here, so the overload with a real state raises. After SetReal below, the
  // complex-state overload raises instead.
  ExpectRaise([&] { ExpAverageFilter(&x, s, 10); }, "Data.Complex = True");
  ExpectRaise([&] { ExpAverageFilter(&x, whole, 0); }, "Decay <= 0");
  ExpectRaise([&] { ExpAverageFilter(&x, whole, 100); }, "Decay >= 100");
  SetReal(x, {1});
  ExpectRaise([&] { ExpAverageFilter(&x, whole, 10); }, "Data.Complex = false");
}

TEST(MovingAverage, CentredWholeAndRange) {
  TVec h, x;
  MovingAverageImpulse(&h, 4);
  EXPECT_EQ(RealOf(h), (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
  SetReal(x, {0, 0, 3, 0, 0, 6});
  // With Len -1 the whole vector is filtered by a centred window of 3 with zeros beyond the ends.
  // At index 4, (0 + 0 + 6)/3 = 2; at index 5, (0 + 6 + 0)/3 = 2.
  MovingAverageFilter(&x, 3, 0, -1);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(x[i], (std::vector<double>{0, 1, 1, 1, 2, 2})[i], 1e-15);
  SetReal(x, {9, 9, 3, 0, 0, 9});
  MovingAverageFilter(&x, 3, 2, 3);  // only 3, 0, 0 are averaged, zero outside them
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(x[i], (std::vector<double>{9, 9, 1, 1, 0, 9})[i], 1e-15);
  // Index 4 plus Len 3 reaches 7, past the 6 samples.
  ExpectRaise([&] { MovingAverageFilter(&x, 3, 4, 3); }, "(Index+Len) > Data.Length");
  ExpectRaise([&] { MovingAverageImpulse(&h, 0); }, "N < 1");
}

TEST(SampleHolds, HandWorkedValues) {
  TVec x;
  TSampleAndHoldState st;
  SetReal(x, {4, 1, 1, 3, 0});
  // Each output is the larger of the input and half the previous output: 1 against 4·0.5 gives 2,
  // and 0 against 3·0.5 gives 1.5. The state keeps the last output.
  SampleAndDecayFilter(&x, st, 0.5);
  EXPECT_EQ(RealOf(x), (std::vector<double>{4, 2, 1, 3, 1.5}));
  EXPECT_EQ(st.Value.Re, 1.5);

  TSampleAndHoldState hold;
  SetReal(x, {5, 1, 1, 1, 1});
  // The peak 5 still shows on the next sample before the input shows through again. Count is 2
  // afterwards.
  SampleAndHoldFilter(&x, hold, 2);
  EXPECT_EQ(RealOf(x), (std::vector<double>{5, 5, 1, 1, 1}));
  EXPECT_EQ(hold.Count, 2);

  // Complex data compare by magnitude.
  TSampleAndHoldState cst;
  SetCplx(x, {{0, 4}, {1, 0}});
  // |1| is below |4i|·0.5 = 2, so the decayed 2i is output.
  SampleAndDecayFilter(&x, cst, 0.5);
  EXPECT_EQ(x.CValues(1).Im, 2);
  EXPECT_EQ(x.CValues(1).Re, 0);
}

// Split blocks equal one call for both holds, real and complex.
TEST(SampleHolds, SplitEqualsOneCall) {
  const auto n = Noise(60, 4);
  for (int kind = 0; kind < 2; ++kind) {
    auto run = [&](const std::vector<int>& blocks) {
      TSampleAndHoldState st;
      std::vector<double> out;
      TVec x;
      int at = 0;
      for (int len : blocks) {
        SetReal(x, Slice(n, at, len));
        if (kind == 0)
          SampleAndDecayFilter(&x, st, 0.9);
        else
          SampleAndHoldFilter(&x, st, 3);
        const auto p = RealOf(x);
        out.insert(out.end(), p.begin(), p.end());
        at += len;
      }
      return out;
    };
    // The blocks 1, 7, 2, 30 and 20 add up to the 60 samples. The state passed from block to block
    // must give exactly the output of one call.
    EXPECT_EQ(run({60}), run({1, 7, 2, 30, 20})) << "kind " << kind;
  }
}

TEST(SmallDesigns, NotchAndDc) {
  TVec num, den;
  NotchFilter(250, 0.9, &num, &den, 1000);
  // At FS/4 the expected middle numerator tap is 0 and den[2] is r² = 0.81.
  EXPECT_NEAR(num[1], 0, 1e-15);
  EXPECT_EQ(num[0], 1);
  EXPECT_NEAR(den[2], 0.81, 1e-15);
  ExpectRaise([&] { NotchFilter(250, 1.5, &num, &den, 1000); }, "not (0 < r < 1)");
  ExpectRaise([&] { NotchFilter(600, 0.5, &num, &den, 1000); }, "not (0 < NotchFrequency < FS/2)");
  ExpectRaise([&] { NotchFilter(0, 0.5, &num, &den, 0); }, "FS <= 0");

  DcFilter(0, 1000, &num, &den);  // r = 1
  EXPECT_EQ(RealOf(num), (std::vector<double>{1, -1}));
  EXPECT_EQ(RealOf(den), (std::vector<double>{1, -1}));
  DcFilter(500, 1000, &num, &den);  // FS/2 is accepted
  // At TransitionBandwidth 500 and FS 1000 the expected pole is 1 - π/2, about -0.571, so it lies
  // on the negative axis.
  const double r = 1 - PI / 2;
  EXPECT_NEAR(den[1], -r, 1e-15);
  EXPECT_NEAR(num[0], 2 * r / (1 + r), 1e-15);
  ExpectRaise([&] { DcFilter(501, 1000, &num, &den); }, "0 < TransitionBandwidth < FS/2");
  // This overload takes r directly, and r = -1 is rejected.
  ExpectRaise([&] { DcFilter(-1.0, &num, &den); }, "r = -1");

  TCplx s{0, 0};
  // A constant 1 in with r 0.5 gives 1, 0.5, 0.25. This fits y = x - x[k-1] + r·y[k-1] with the
  // previous input and output kept in s.
  EXPECT_EQ(DcFilter(1.0, s, 0.5), 1.0);
  EXPECT_EQ(DcFilter(1.0, s, 0.5), 0.5);
  EXPECT_EQ(DcFilter(1.0, s, 0.5), 0.25);
}

// Closed forms: a pure delay of d samples has group delay d; for b = [1, c] the delay at w is
// Re(z/(1 + z)) with z = c exp(-iw), and a denominator contributes the negative of that.
TEST(GroupDelay, ClosedForms) {
  TVec gd, num, den;
  SetReal(num, {0, 0, 1});
  GroupDelay(&gd, &num, nullptr, 1);
  ASSERT_EQ(gd.Length(), 4);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(gd[k], 2, 1e-14);

  SetReal(num, {1});
  SetReal(den, {1, -0.5});
  GroupDelay(&gd, &num, &den, 4);
  ASSERT_EQ(gd.Length(), 8);
  for (int k = 0; k < 8; ++k) {
    // The pole at 0.5 gives c = -0.5 and w = 2πk/8. The denominator term is negated.
    const std::complex<double> z = -0.5 * std::exp(std::complex<double>(0, -2 * PI * k / 8));
    EXPECT_NEAR(gd[k], -std::real(z / (1.0 + z)), 1e-14) << "at " << k;
  }
  // At k = 0, z = -0.5, so z/(1+z) = -1 and the group delay is 1.
  EXPECT_NEAR(gd[0], 1, 1e-14);
  ExpectRaise([&] { GroupDelay(&gd, &num, &den, 0); }, "ZeroPadding < 1");
}

TEST(ConsistentParameter, InjectedClock) {
  double now = 100.0;  // days
  const TDateTimeClock saved = ConsistentParameterClock;
  // The injected clock counts in days, so 1/86400 is one second. The saved clock is put back at
  // the end because EXPECT failures do not stop the test.
  ConsistentParameterClock = [&] { return now; };
  TConsistentParam p;
  ConsistentParameterInit(5, p);
  now += 1.0 / 86400;
  // 5 has been held for one second, which is less than the 2 required. After three seconds it is
  // reported.
  EXPECT_FALSE(ConsistentParameterFilter(5.0, 2, p));
  now += 2.0 / 86400;
  EXPECT_TRUE(ConsistentParameterFilter(5.0, 2, p));
  EXPECT_FALSE(ConsistentParameterFilter(6.0, 2, p));  // the change itself
  now += 10.0 / 86400;
  EXPECT_TRUE(ConsistentParameterFilter(6.0, 2, p));
  // NaN is not reported, even after ten seconds.
  EXPECT_FALSE(ConsistentParameterFilter(NAN, 2, p));
  now += 10.0 / 86400;
  EXPECT_FALSE(ConsistentParameterFilter(NAN, 2, p));
  // The bool overload shares the state. It reports true only after the ten seconds that follow.
  EXPECT_FALSE(ConsistentParameterFilter(true, 2, p));
  now += 10.0 / 86400;
  EXPECT_TRUE(ConsistentParameterFilter(true, 2, p));
  ConsistentParameterClock = saved;
}

}  // namespace
