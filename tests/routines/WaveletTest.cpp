// Discrete wavelet transform of SignalUtils: initialisation checks, decompositions against values
// computed independently, perfect reconstruction for every family.

#include "routines/SignalUtilsTones.h"

#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Sixteen samples, a power of two, shared by the decomposition tests; their sums give easy checks,
// such as 16 for the first eight samples.
const std::vector<double> kX = {1, 2, 3, 4, -1, 0, 5, 2, 0.5, -3, 1, 1, 2, -2, 4, 0};

// Builds a fresh state sized to X, wraps X as real (non-complex) data, runs the full decomposition
// and copies the coefficients into a plain vector, so two results can be compared exactly with
// EXPECT_EQ.
std::vector<double> Decomposed(const std::vector<double>& X, TWaveletType Type, int P1, int P2, int Level) {
  TNSPWtState s;
  WaveletInit(static_cast<int>(X.size()), P1, P2, Level, Type, s);
  TVec src, dst;
  src.SetIt(false, std::span<const double>(X));
  WaveletDecompose(&src, &dst, s);
  return std::vector<double>(dst.Values(), dst.Values() + dst.Length());
}

// One member of a wavelet family with its two parameters; Orthogonal decides whether the
// reconstruction test also checks that the energy is kept.
struct Member {
  TWaveletType Type;
  int P1, P2;
  bool Orthogonal;
};

// 58 members in all: Haar and Vaidyanathan, Daublets 1 to 10, Symmlets 1 to 8, Coiflets 1 to 5,
// twelve spline pairs in both the B-spline and dual forms, four linear and five quadratic splines.
std::vector<Member> AllMembers() {
  std::vector<Member> m{{wtHaar, 1, 0, true}, {wtVaidyanathan, 1, 0, true}};
  for (int p = 1; p <= 10; ++p) m.push_back({wtDaublet, p, 0, true});
  for (int p = 1; p <= 8; ++p) m.push_back({wtSymmlet, p, 0, true});
  for (int p = 1; p <= 5; ++p) m.push_back({wtCoiflet, p, 0, true});
  // Each pair is used for both wtBSpline and wtBSplineDual; both are marked non-orthogonal, so
  // only perfect reconstruction is required of them.
  const int pairs[][2] = {{1, 1}, {1, 3}, {1, 5}, {2, 2}, {2, 4}, {2, 6}, {2, 8}, {3, 1}, {3, 3}, {3, 5}, {3, 7}, {3, 9}};
  for (auto& p : pairs) {
    m.push_back({wtBSpline, p[0], p[1], false});
    m.push_back({wtBSplineDual, p[0], p[1], false});
  }
  for (int p : {2, 4, 6, 8}) m.push_back({wtLinSpline, p, 0, false});
  for (int p : {1, 3, 5, 7, 9}) m.push_back({wtQuadSpline, p, 0, false});
  return m;
}

}  // namespace

TEST(WaveletInit, Checks) {
  TNSPWtState s;
  // 1024 = 2^10, so DataOrder becomes 10; an empty message means the call raised nothing.
  EXPECT_EQ(MessageOf([&] { WaveletInit(1024, 1, 0, 9, wtHaar, s); }), "");
  EXPECT_EQ(s.DataOrder, 10);
  EXPECT_EQ(s.Level, 9);
  struct Case {
    int Length, P1, Level;
    TWaveletType Type;
    const char* Msg;
  };
  // Each case breaks one precondition, and the message text must match exactly. The first case
  // shows that a level equal to the data order (10 at 1024) is refused, while 9 passes.
  const Case cases[] = {{1024, 1, 10, wtHaar, "Level > LagestLog2(Src.Length)!"},
                        {1000, 1, 1, wtHaar, "DataLength not power of two!"},
                        {-4, 1, 1, wtHaar, "DataLength not power of two!"},
                        {0, 1, 1, wtHaar, "Src.Length = 0"},
                        {64, 0, 1, wtDaublet, "Parameter1 < 1"},
                        {64, 1, -1, wtHaar, "Level < 0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] { WaveletInit(c.Length, c.P1, 0, c.Level, c.Type, s); }), c.Msg) << c.Length;
    // A refused init leaves the state from the earlier successful call in place, so DataOrder
    // still reads 10.
    EXPECT_EQ(s.DataOrder, 10);  // unchanged
  }
  // Members that do not exist, and the filter-less wtByFilter, raise messages of their own.
  for (auto [type, p1, p2] : {std::tuple{wtDaublet, 11, 0}, std::tuple{wtSymmlet, 9, 0},
                              std::tuple{wtCoiflet, 6, 0}, std::tuple{wtBSpline, 2, 3},
                              std::tuple{wtQuadSpline, 2, 0}, std::tuple{wtByFilter, 1, 0}}) {
    // Only that some message arises is checked, not its text; each parameter lies outside the
    // range that AllMembers uses for its family.
    const std::string msg = MessageOf([&] { WaveletInit(64, p1, p2, 2, type, s); });
    EXPECT_NE(msg, "") << type;
    EXPECT_EQ(s.DataOrder, 10);
  }
}

// References: octave, the periodic filter bank a[k] = sum h[n] x[2k+n], d[k] = sum (-1)^n h[1-n]
// x[2k+n] written out as loops, with h the closed forms (1, 1)/sqrt(2) and
// (1+sqrt3, 3+sqrt3, 3-sqrt3, 1-sqrt3)/(4*sqrt2).
TEST(WaveletDecompose, HaarAndDaubechiesAgainstOctave) {
  // Layout at level 3 is [a3 (2), d3 (2), d2 (4), d1 (8)]: a3[0] = 16/(2*sqrt2) = 5.657 from the
  // first eight samples, and d1[0] = (1 - 2)/sqrt2 = -0.707.
  const std::vector<double> haar3 = {
      5.6568542494923788,   1.2374368670764579,   1.4142135623730949,   -1.5909902576697315,
      -1.9999999999999993,  -3.9999999999999991,  -2.2499999999999996,  -1.9999999999999996,
      -0.70710678118654746, -0.70710678118654746, -0.70710678118654746, 2.1213203435596424,
      2.4748737341529159,   0,                    2.8284271247461898,   2.8284271247461898};
  // Level 2 on 16 samples gives four approximations, four level-2 details and eight level-1
  // details.
  const std::vector<double> db2_2 = {
      4.4307690528383272,  3.2716742198323479,     0.44258848205986928, 1.6049682452694518,
      -0.7242785792574935, -3.2224750274012259,    -3.8742377292934451, -0.93076905283832878,
      -0.64704761275630185, -4.4408920985006262e-16, -2.1213203435596424, 3.34606521495123,
      0.77181154246217765, 0.96128023344368363,    2.2854050431714099,  3.5355339059327369};
  TVec got;
  got.SetIt(false, std::span<const double>(Decomposed(kX, wtHaar, 1, 0, 3)));
  ExpectValues(got, haar3, 1e-13);
  got.SetIt(false, std::span<const double>(Decomposed(kX, wtDaublet, 2, 0, 2)));
  ExpectValues(got, db2_2, 1e-13);
  // Daubechies 1 and Symmlets 1 to 3 are Haar and Daubechies 2 and 3.
  EXPECT_EQ(Decomposed(kX, wtDaublet, 1, 0, 3), Decomposed(kX, wtHaar, 1, 0, 3));
  EXPECT_EQ(Decomposed(kX, wtSymmlet, 2, 0, 2), Decomposed(kX, wtDaublet, 2, 0, 2));
  EXPECT_EQ(Decomposed(kX, wtSymmlet, 3, 0, 1), Decomposed(kX, wtDaublet, 3, 0, 1));
}

// The approximation of a unit impulse at position m holds h[m - 2k]: the filter taps themselves.
// Daubechies 4 against the 8-tap table of Daubechies, Ten Lectures on Wavelets (Table 6.1).
TEST(WaveletDecompose, DaubechiesFourTapsFromTheTable) {
  const double h[] = {0.2303778133088964,  0.7148465705529154,  0.6308807679298587,  -0.0279837694168599,
                      -0.1870348117190931, 0.0308413818355607,  0.0328830116668852,  -0.0105974017850690};
  // An impulse at odd position 7 gives a[0..3] = h[7], h[5], h[3], h[1]; the impulse at 6 below
  // gives the even taps, so the two together cover all eight.
  std::vector<double> x(16, 0.0);
  x[7] = 1;
  const auto a = Decomposed(x, wtDaublet, 4, 0, 1);
  // a[k] = h[7 - 2k] for k = 0..3.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], h[7 - 2 * k], 1e-12) << k;
  // Clears the first impulse, so the two impulses do not add together in the second decomposition.
  x[7] = 0;
  x[6] = 1;
  const auto b = Decomposed(x, wtDaublet, 4, 0, 1);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(b[k], h[6 - 2 * k], 1e-12) << k;
}

// The linear-spline pair (2, 2) is the 5/3 pair: analysis low-pass sqrt2*(-1, 2, 6, 2, -1)/8 centred,
// synthesis sqrt2*(1, 2, 1)/4. An impulse at 4 shows the analysis taps (a[k] = hA[4 - 2k]).
// The taps of an orthogonal member, read back from the approximations of unit impulses at positions
// 63 and 62 of 128 values: a[k] = h[63 - 2k] and h[62 - 2k].
std::vector<double> OrthogonalTaps(TWaveletType Type, int P1, int Count) {
  // Position 63 yields the odd taps and 62 the even ones; indices outside [0, Count) are skipped,
  // which includes every k above 31 because m - 2k becomes negative.
  std::vector<double> h(Count), x(128, 0.0);
  for (int m : {63, 62}) {
    // Clears the impulse left from the previous position.
    std::fill(x.begin(), x.end(), 0.0);
    x[m] = 1;
    const auto a = Decomposed(x, Type, P1, 0, 1);
    for (int k = 0; k < 64; ++k)
      if (m - 2 * k >= 0 && m - 2 * k < Count) h[m - 2 * k] = a[k];
  }
  return h;
}

// Coiflets 4 and 5 against PyWavelets 1.1.1 (pywt.Wavelet('coif4').rec_lo, 'coif5'; 17 digits),
// and against their defining conditions: orthonormal to even shifts, 2K vanishing moments of the
// wavelet and 2K-1 of the scaling function about tap 2K.
TEST(WaveletDecompose, CoifletsFourAndFive) {
  const std::vector<double> coif4 = {
    0.00089231390253700297, -0.001629492425226786, -0.0073461679362680507,
    0.016068947131575029, 0.02668230466960483, -0.081266710249193727,
    -0.056077319603569258, 0.41530842700068227, 0.78223893442428261,
    0.43438603311435653, -0.066627472366817167, -0.096220424535952642,
    0.039334422605589149, 0.025082253337949612, -0.015211728187697211,
    -0.0056582838001308835, 0.0037514346971460866, 0.0012665610789256603,
    -0.00058902022463321654, -0.00025997433712225682, 6.2338854312787192e-05,
    3.1229861599195265e-05, -3.259647940030751e-06, -1.7849909144933469e-06};
  const std::vector<double> coif5 = {
    -0.000212081862067494, 0.00035857774116175768, 0.0021782943778456947,
    -0.0041593126275786402, -0.010131584846900276, 0.023408322118927783,
    0.028169744270532353, -0.091921588060086087, -0.052046670253554764,
    0.42157126673075435, 0.77429362286032744, 0.43798230665916338,
    -0.06203775157498196, -0.10556315130733723, 0.041287530472117834,
    0.032674799467057355, -0.019758391600965465, -0.0091595073386761625,
    0.0067615202206204169, 0.0024315754425382886, -0.0016616273039298788,
    -0.00063755892612588115, 0.00030185794166824478, 0.00014035632812373243,
    -4.1219861924265501e-05, -2.1270221672515614e-05, 3.7007277113394796e-06,
    2.0612203985788783e-06, -1.6237995172048338e-07, -9.6040101127678941e-08};
  // Coiflet K has 6K taps, 24 and 30 here, which matches the sizes of the two tables.
  for (const auto& [k, table] : {std::pair{4, &coif4}, std::pair{5, &coif5}}) {
    SCOPED_TRACE("coiflet " + std::to_string(k));
    const int n = 6 * k;
    const std::vector<double> h = OrthogonalTaps(wtCoiflet, k, n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(h[i], (*table)[i], 1e-15) << i;
    // For an orthonormal filter, the dot product with itself shifted by an even amount is 1 at
    // shift 0 and 0 otherwise; only overlapping taps (i + shift < n) are summed.
    for (int shift = 0; shift < n; shift += 2) {
      double dot = 0;
      for (int i = 0; i + shift < n; ++i) dot += h[i] * h[i + shift];
      EXPECT_NEAR(dot, shift == 0 ? 1.0 : 0.0, 1e-14) << "shift " << shift;
    }
    for (int l = 0; l < 2 * k; ++l) {
      double wavelet = 0, scaling = 0;
      for (int i = 0; i < n; ++i) {
        const double moment = std::pow(i - 2 * k, l) * h[i];
        wavelet += (i % 2 == 0 ? 1 : -1) * moment;
        scaling += moment;
      }
      // Moments of size up to 2k^l; rounding grows with them.
      const double tol = 1e-14 * std::pow(4.0 * k, l);
      EXPECT_NEAR(wavelet, 0, tol) << "wavelet moment " << l;
      if (l > 0) {
        EXPECT_NEAR(scaling, 0, tol) << "scaling moment " << l;
      }
    }
  }
}

TEST(WaveletDecompose, LinearSplinePairTaps) {
  // Eight samples with an impulse at 4; the four level-1 approximations read hA[4], hA[2], hA[0],
  // hA[-2], and hA[4] lies outside the five centred taps, so it is 0.
  std::vector<double> x(8, 0.0);
  x[4] = 1;
  const auto a = Decomposed(x, wtLinSpline, 2, 0, 1);
  // r = sqrt2/8, about 0.1768, the common factor of the 5/3 analysis taps.
  const double r = std::sqrt(2.0) / 8;
  const double expected[] = {0, -r, 6 * r, -r};  // hA[4], hA[2], hA[0], hA[-2]
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], expected[k], 3e-15) << k;
  // The linear spline with parameter 2 and the B-spline pair (2, 2) must give bit-identical
  // coefficients.
  EXPECT_EQ(Decomposed(x, wtLinSpline, 2, 0, 1), Decomposed(x, wtBSpline, 2, 2, 1));
}

TEST(WaveletReconstruct, PerfectForEveryFamilyAndLevel) {
  // 64 samples allow level 5, which leaves 64/32 = 2 approximations.
  const auto noise = Noise(64, 11);
  for (const Member& m : AllMembers()) {
    for (int level : {1, 3, 5}) {
      TNSPWtState s;
      // A fresh state for each member and level, so no setting carries over between iterations.
      WaveletInit(64, m.P1, m.P2, level, m.Type, s);
      TVec src, coeffs, back;
      src.SetIt(false, std::span<const double>(noise));
      WaveletDecompose(&src, &coeffs, s);
      WaveletReconstruct(&coeffs, &back, s);
      ASSERT_EQ(back.Length(), 64);
      // err is the largest absolute deviation; e0 and e1 are the energies of the input and of the
      // coefficients.
      double e0 = 0, e1 = 0, err = 0;
      for (int k = 0; k < 64; ++k) {
        err = std::max(err, std::fabs(back[k] - noise[k]));
        e0 += noise[k] * noise[k];
        e1 += coeffs[k] * coeffs[k];
      }
      // One absolute bound applies to every family, the biorthogonal pairs included.
      EXPECT_LT(err, 1e-9) << m.Type << " " << m.P1 << "," << m.P2 << " level " << level;
      // Orthogonal filter banks keep the energy.
      if (m.Orthogonal) {
        // The tolerance is relative to the input energy, so it scales with the noise amplitude.
        EXPECT_NEAR(e1, e0, 1e-9 * e0) << m.Type << " " << m.P1;
      }
    }
  }
}

TEST(WaveletDecompose, OneLevelSplitsIntoHalves) {
  TNSPWtState s;
  WaveletInit(16, 3, 0, 1, wtDaublet, s);
  TVec src, whole, approx, detail, back;
  src.SetIt(false, std::span<const double>(kX));
  WaveletDecompose(&src, &whole, s);
  // The two-output form needs a level-1 state; its halves must equal the first and second halves
  // of the single-vector layout exactly.
  WaveletDecompose(&src, &approx, &detail, s);
  ASSERT_EQ(approx.Length(), 8);
  ASSERT_EQ(detail.Length(), 8);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(approx[k], whole[k]);
    EXPECT_EQ(detail[k], whole[8 + k]);
  }
  // Reconstruction from separate halves must recover the input.
  WaveletReconstruct(&approx, &detail, &back, s);
  ExpectValues(back, kX, 1e-12);
  TVec empty;
  // An empty source yields two empty halves.
  WaveletDecompose(&empty, &approx, &detail, s);
  EXPECT_EQ(approx.Length(), 0);
  EXPECT_EQ(detail.Length(), 0);
}

TEST(WaveletDecompose, Checks) {
  TNSPWtState s1, s2;
  WaveletInit(16, 1, 0, 1, wtHaar, s1);
  WaveletInit(16, 1, 0, 2, wtHaar, s2);
  TVec src, dst, a, d;
  src.SetLength(8);
  // A length of 8 has order 3, while s1 was set up for order 4.
  EXPECT_EQ(MessageOf([&] { WaveletDecompose(&src, &dst, s1); }), "LargestLog2(Src.Length) <> State.DataOrder");
  src.SetLength(17);  // floor(log2) agrees, the length does not
  EXPECT_EQ(MessageOf([&] { WaveletDecompose(&src, &dst, s1); }), "LargestLog2(Src.Length) <> State.DataOrder");
  // Size with true makes the vector complex, which decomposition refuses.
  src.Size(16, true);
  EXPECT_EQ(MessageOf([&] { WaveletDecompose(&src, &dst, s1); }), "Src.Complex = True!");
  src.Size(16, false);
  // The split form refuses s2 because its level is 2.
  EXPECT_EQ(MessageOf([&] { WaveletDecompose(&src, &a, &d, s2); }), "WtState.Level <> 1");
  a.SetLength(8);
  d.SetLength(7);
  // The expected message ends in a space, and the comparison is exact.
  EXPECT_EQ(MessageOf([&] { WaveletReconstruct(&a, &d, &dst, s1); }), "SrcApprox.Length <> SrcDetail.Length ");
  EXPECT_EQ(MessageOf([&] { WaveletReconstruct(&a, &a, &dst, s2); }), "WtState.Level <> 1");
  // None of the refused calls wrote to dst, so it is still empty.
  EXPECT_EQ(dst.Length(), 0);
}
