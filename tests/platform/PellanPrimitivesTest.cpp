/*
 * Tests window functions, reductions and moves against hand-worked or reference values. Each
 * window is applied to a buffer filled with one constant, so the result must be that constant
 * times the window. Extrema, min/max and mean are checked against plain scans, bit for bit, so
 * NaNs and signed zeros must match as well as values. The moves are checked on small arrays whose
 * results can be traced by hand. Tests share only the kWindows table.
 */
#include "platform/pellan/PellanMove.h"
#include "platform/pellan/PellanStats.h"
#include "platform/pellan/PellanWindow.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Windows ------------------------------------------------------------------------------------------

struct TWindowCase {
  const char* Name;
  // Both forms scale the buffer in place by the window of length N, as the constant-buffer test
  // shows.
  void (*Real)(double*, int);
  void (*Cplx)(TCplx*, int);
  std::vector<double> Expected;  // the window of 7 samples
};

// Overloads bind the fixed parameter -0.16 so the classic Blackman form fits the table's
// function-pointer types; the pointer type picks the overload.
void BlackmanClassic(double* V, int N) { nspdWinBlackman(V, N, -0.16); }
void BlackmanClassic(TCplx* V, int N) { nspzWinBlackman(V, N, -0.16); }

// References: scipy.signal.windows.bartlett(7), hann(7), hamming(7), blackman(7) (scipy 1.10);
// the optimal Blackman window is scipy's general_cosine(7, [(a+1)/2, 0.5, -a/2]) with
// a = -0.5/(1 + cos(2 pi/6)) = -1/3.
const TWindowCase kWindows[] = {
    {"bartlett", nspdWinBartlett, nspzWinBartlett, {0, 1.0 / 3, 2.0 / 3, 1, 2.0 / 3, 1.0 / 3, 0}},
    {"hann", nspdWinHann, nspzWinHann, {0, 0.25, 0.75, 1, 0.75, 0.25, 0}},
    {"hamming", nspdWinHamming, nspzWinHamming, {0.08, 0.31, 0.77, 1, 0.77, 0.31, 0.08}},
    {"blackman", BlackmanClassic, BlackmanClassic, {0, 0.13, 0.63, 1, 0.63, 0.13, 0}},
    {"blackman optimal", nspdWinBlackmanOpt, nspzWinBlackmanOpt, {0, 0, 0.5, 1, 0.5, 0, 0}},
};

TEST(PellanWindows, RealAndComplexFormsMatchReference) {
  for (const TWindowCase& c : kWindows) {
    SCOPED_TRACE(c.Name);
    // Starting at 2 and 2-3i, each entry must become 2w and (2-3i)w. The 1e-13 tolerance covers
    // rounding in the cosine terms.
    std::vector<double> re(7, 2.0);
    std::vector<TCplx> z(7, TCplx{2.0, -3.0});
    c.Real(re.data(), 7);
    c.Cplx(z.data(), 7);
    for (int k = 0; k < 7; ++k) {
      EXPECT_NEAR(re[k], 2 * c.Expected[k], 1e-13) << k;
      EXPECT_NEAR(z[k].Re, 2 * c.Expected[k], 1e-13) << k;
      EXPECT_NEAR(z[k].Im, -3 * c.Expected[k], 1e-13) << k;
    }
  }
}

TEST(PellanWindows, FewerThanTwoValuesAreLeft) {
  for (const TWindowCase& c : kWindows) {
    SCOPED_TRACE(c.Name);
    // With N = 1 the value 5 must survive unchanged.
    double one = 5;
    c.Real(&one, 1);
    EXPECT_EQ(one, 5);
  }
}

TEST(PellanWindows, OptimalBlackmanAtThreeIsTheCentreOnly) {
  std::vector<double> v(3, 1.0);
  nspdWinBlackmanOpt(v.data(), 3);
  // Ends must vanish to within 1e-16 and the centre must be exactly 1.
  EXPECT_NEAR(v[0], 0, 1e-16);
  EXPECT_DOUBLE_EQ(v[1], 1);
  EXPECT_NEAR(v[2], 0, 1e-16);
}

// ---- Reductions ---------------------------------------------------------------------------------------

TEST(PellanStats, ExtremaKeepTheFirstOfEqualValues) {
  const double v[] = {1, 5, -2, 5, -2, 0};
  // The index starts at -7 so a call that does not write it fails. Both 5 and -2 occur twice, and
  // the first positions, 1 and 2, must win.
  int i = -7;
  EXPECT_EQ(nspdMaxExt(v, 6, &i), 5);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(nspdMinExt(v, 6, &i), -2);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(nspdMax(v, 6), 5);
  EXPECT_EQ(nspdMin(v, 6), -2);
}

TEST(PellanStats, NanInFirstPlaceStaysLaterNanIsNeverChosen) {
  const double first[] = {NAN, 3, -1};
  const double later[] = {3, NAN, -1};
  // A leading NaN wins, because every later comparison against it is false. A later NaN never wins
  // a strict comparison.
  EXPECT_TRUE(std::isnan(nspdMax(first, 3)));
  EXPECT_TRUE(std::isnan(nspdMin(first, 3)));
  EXPECT_EQ(nspdMax(later, 3), 3);
  EXPECT_EQ(nspdMin(later, 3), -1);
}

// Extrema of longer arrays (the lane loop and its tail) against the plain scan that keeps the
// first strictly larger (smaller) value: NaNs skipped unless first, ties and signed zeros included.
TEST(PellanStats, LongExtremaEqualThePlainScan) {
  auto scan = [](const std::vector<double>& a, bool larger) {
    // A strict comparison keeps the first of equal values, and it never moves to a NaN or away
    // from one at index 0.
    size_t b = 0;
    for (size_t i = 1; i < a.size(); ++i)
      if (larger ? a[i] > a[b] : a[i] < a[b]) b = i;
    return static_cast<int>(b);
  };
  // Lengths around 8, 16 and 32 plus odd remainders reach both the lane loop and its tail.
  for (size_t n : {5u, 6u, 7u, 8u, 9u, 16u, 17u, 33u, 48u, 1001u}) {
    for (int variant = 0; variant < 4; ++variant) {
      SCOPED_TRACE(std::to_string(n) + " variant " + std::to_string(variant));
      std::vector<double> a = Noise(n, static_cast<uint32_t>(n));
      if (variant == 1) a[n / 2] = NAN;                          // a later NaN is never chosen
      if (variant == 2) a[0] = NAN;                              // a first NaN stays
      if (variant == 3) {  // equal zeros of both signs
        // All values are -0.0 except +0.0 at n-2. Since -0.0 == +0.0, the scan keeps index 0 for
        // both max and min, so the result must be -0.0.
        a.assign(n, -0.0);
        a[n - 2] = 0.0;
      }
      for (bool larger : {true, false}) {
        int i = -7;
        const double v = larger ? nspdMaxExt(a.data(), static_cast<int>(n), &i)
                                : nspdMinExt(a.data(), static_cast<int>(n), &i);
        const int want = scan(a, larger);
        EXPECT_EQ(i, want) << larger;
        // memcmp tells -0.0 from +0.0 and matches NaN to NaN, which == cannot.
        EXPECT_EQ(std::memcmp(&v, &a[static_cast<size_t>(want)], sizeof v), 0) << larger;
      }
    }
  }
}

// Both extremes in one pass are the values of the two scans, bit for bit: NaNs, ties and zeros of
// either sign where they are the extremes (the first zero holds, whichever lane meets which).
TEST(PellanStats, MinMaxInOnePassEqualsTheTwoScans) {
  auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  for (size_t n : {1u, 2u, 5u, 16u, 17u, 33u, 48u, 513u, 1001u}) {
    for (int variant = 0; variant < 5; ++variant) {
      SCOPED_TRACE(std::to_string(n) + " variant " + std::to_string(variant));
      std::vector<double> a = Noise(n, static_cast<uint32_t>(n) + 3);
      if (variant == 1) a[n / 2] = NAN;
      if (variant == 2) a[0] = NAN;
      if (variant == 3) {  // all zeros, -0 first
        // Every value compares equal, so both extremes are the first zero, -0.0.
        a.assign(n, -0.0);
        a[n - 1] = 0.0;
      }
      if (variant == 4) {  // zeros above negative values: the largest is the first zero, +0 here
        // For n = 1 both assignments hit index 0, leaving -0.0. For n >= 2 the +0.0 at n/3 comes
        // first and must be the maximum.
        for (double& x : a) x = -std::abs(x) - 1;
        a[n / 3] = 0.0;
        a[n - 1] = -0.0;
      }
      // Both start at 7 so that an unwritten result fails.
      double lo = 7, hi = 7;
      nspdMinMax(a.data(), static_cast<int>(n), &lo, &hi);
      const double wantLo = nspdMin(a.data(), static_cast<int>(n)), wantHi = nspdMax(a.data(), static_cast<int>(n));
      EXPECT_TRUE(same(lo, wantLo)) << lo << " " << wantLo;
      EXPECT_TRUE(same(hi, wantHi)) << hi << " " << wantHi;
      // With the position of the largest, as nspdMaxExt gives it.
      int at = 7, wantAt = 0;
      nspdMinMaxExt(a.data(), static_cast<int>(n), &lo, &hi, &at);
      const double wantHiExt = nspdMaxExt(a.data(), static_cast<int>(n), &wantAt);
      EXPECT_TRUE(same(lo, wantLo)) << lo << " " << wantLo;
      EXPECT_TRUE(same(hi, wantHiExt)) << hi << " " << wantHiExt;
      EXPECT_EQ(at, wantAt);
    }
  }
  double lo = 0, hi = 0;
  // Empty input with a null pointer reads nothing and reports NaN for both extremes and position
  // -1.
  nspdMinMax(nullptr, 0, &lo, &hi);
  EXPECT_TRUE(std::isnan(lo));
  EXPECT_TRUE(std::isnan(hi));
  int at = 0;
  nspdMinMaxExt(nullptr, 0, &lo, &hi, &at);
  EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
  EXPECT_EQ(at, -1);
}

TEST(PellanStats, EmptyExtremumIsNanAtMinusOne) {
  int i = 0;
  EXPECT_TRUE(std::isnan(nspdMaxExt(nullptr, 0, &i)));
  EXPECT_EQ(i, -1);
  // An empty mean is 0, not NaN.
  EXPECT_EQ(nspdMean(nullptr, 0), 0);
}

TEST(PellanStats, MeanAndNorms) {
  const double v[] = {3, -4, 12};
  // (3 - 4 + 12) / 3 = 11/3. The L2 norm is sqrt(9 + 16 + 144) = 13.
  EXPECT_DOUBLE_EQ(nspdMean(v, 3), 11.0 / 3);
  EXPECT_DOUBLE_EQ(nspdNorm(v, 3, NSP_L2), 13);  // 9 + 16 + 144 = 169
  const TCplx z[] = {{3, 4}, {0, 12}};
  // |3+4i|^2 + |12i|^2 = 25 + 144 = 169, so the norm is again 13.
  EXPECT_DOUBLE_EQ(nspzNorm(z, 2, NSP_L2), 13);
  // Other type codes raise an error whose message names the function.
  EXPECT_EQ(MessageOf([&] { nspdNorm(v, 3, 2); }), "nspdNorm: norm type");
  EXPECT_EQ(MessageOf([&] { nspzNorm(z, 2, 1); }), "nspzNorm: norm type");
}

// ---- Moves --------------------------------------------------------------------------------------------

TEST(PellanMove, CopyHandlesOverlapBothWays) {
  std::vector<double> v = {1, 2, 3, 4, 5};
  // Copying v[0..4) to v[1..5) must give 1,1,2,3,4, as memmove does; a plain forward copy would
  // spread 1 across the array.
  nspdbCopy(v.data(), v.data() + 1, 4);
  EXPECT_EQ(v, (std::vector<double>{1, 1, 2, 3, 4}));
  // The reverse overlap copies v[1..5) to v[0..4).
  nspdbCopy(v.data() + 1, v.data(), 4);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4, 4}));
  // A zero count changes nothing.
  nspdbCopy(v.data(), v.data() + 1, 0);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4, 4}));
}

TEST(PellanMove, UpSampleStuffsZerosAroundThePhase) {
  const double src[] = {1, 2, 3};
  std::vector<double> dst(9, -1);
  // With factor 3 and phase 1, input k lands at 3k+1: 1 at 1, 2 at 4, 3 at 7, zeros elsewhere. The
  // return value is 3 * 3 = 9 written values.
  EXPECT_EQ(nspdUpSample(src, 3, dst.data(), 3, 1), 9);
  EXPECT_EQ(dst, (std::vector<double>{0, 1, 0, 0, 2, 0, 0, 3, 0}));
  EXPECT_EQ(MessageOf([&] { nspdUpSample(src, 3, dst.data(), 0, 0); }), "nspdUpSample: factor < 1");
  // The phase must lie in [0, factor), so 2 with factor 2 and -1 are both rejected.
  EXPECT_EQ(MessageOf([&] { nspdUpSample(src, 3, dst.data(), 2, 2); }), "nspdUpSample: phase out of range");
  EXPECT_EQ(MessageOf([&] { nspdUpSample(src, 3, dst.data(), 2, -1); }), "nspdUpSample: phase out of range");
}

TEST(PellanMove, ConjExtendMirrorsTheHalfSpectrum) {
  // Half spectrum of 4 real samples: DC, one term, the half-frequency term.
  const std::vector<TCplx> half = {{10, 0}, {-2, 2}, {-2, 0}};
  std::vector<TCplx> full(4, TCplx{99, 99});
  // Three half-spectrum values give 2 * (3 - 1) = 4 outputs.
  nspzbConjExtend2(half.data(), full.data(), 3);
  // Index 3 is the conjugate of index 1: (-2, 2) becomes (-2, -2).
  const std::vector<std::pair<double, double>> expected = {{10, 0}, {-2, 2}, {-2, 0}, {-2, -2}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(full[k].Re, expected[k].first) << k;
    EXPECT_EQ(full[k].Im, expected[k].second) << k;
  }
  std::vector<TCplx> inPlace = {{10, 0}, {-2, 2}, {-2, 0}, {99, 99}};
  // The in-place form reads the first three entries and fills index 3 the same way.
  nspzbConjExtend1(inPlace.data(), 3);
  EXPECT_EQ(inPlace[3].Re, -2);
  EXPECT_EQ(inPlace[3].Im, -2);
}

}  // namespace
