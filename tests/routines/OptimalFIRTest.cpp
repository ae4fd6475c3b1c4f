// Equiripple FIR design: reference designs, the equiripple property, length estimates, errors.

#include "routines/OptimalFIR.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

bool IsSymmetricType(TRemezType T) {
  return T == rmtBandPass || T == rmtDoubleDifferentiator || T == rmtDoubleIntegrator;
}
bool IsNegatedType(TRemezType T) {
  return T == rmtHilbert || T == rmtIntegrator || T == rmtDoubleDifferentiator || T == rmtDoubleIntegrator;
}

// Real amplitude A(f) of linear-phase taps, f a fraction of FS: H = A e^{-j w M} for symmetric taps,
// H = j A e^{-j w M} for antisymmetric ones (M the centre).
double Amplitude(const std::vector<double>& H, double F, bool Symmetric) {
  const double m = (H.size() - 1) / 2.0;
  double s = 0;
  for (size_t n = 0; n < H.size(); ++n) {
    const double x = TWOPI * F * (n - m);
    s += Symmetric ? H[n] * std::cos(x) : -H[n] * std::sin(x);
  }
  return s;
}

struct Design {
  std::string name;
  int n;
  TSampleArray bands, gains;
  TRemezType type;
  double fs;
};

struct Result {
  std::vector<double> h;
  double deviation = 0;
  int niter = 0;
};

Result RunDesign(const Design& D) {
  Result r;
  r.h.assign(D.n, 0.0);
  r.niter = remez(r.h, D.bands, D.gains, TSampleArray(D.gains.size(), 1.0), D.type, r.deviation, D.fs, false);
  return r;
}

// Weighted error E(f) = W(f) (D(f) - A(f)) of the design on a grid 50 times finer than the design's,
// over the bands (stopping a grid step short of the zeros the response is bound to have).
struct ErrorScan {
  double largest = 0;
  int alternations = 0;
};

ErrorScan ScanError(const Design& D, const Result& R, double Deviation) {
  const bool sym = IsSymmetricType(D.type);
  const bool odd = D.n % 2 == 1;
  const double step = 0.5 / (GridDensity * (D.n / 2));
  const double sign = IsNegatedType(D.type) ? -1.0 : 1.0;
  ErrorScan scan;
  int lastSign = 0;
  for (size_t b = 0; b < D.gains.size(); ++b) {
    double lo = D.bands[2 * b] / D.fs, hi = D.bands[2 * b + 1] / D.fs;
    if (!sym && b == 0) lo = std::max(lo, step);
    if (b + 1 == D.gains.size() && sym != odd) hi = std::min(hi, 0.5 - step);
    const int count = std::max(2, static_cast<int>((hi - lo) / step * 50));
    std::vector<double> e(count);
    for (int i = 0; i < count; ++i) {
      const double f = lo + i * (hi - lo) / (count - 1);
      const double w = TWOPI * D.fs * f;
      double des = D.gains[b], wt = 1;
      if (D.type == rmtDifferentiator) des *= w, wt /= f;
      if (D.type == rmtIntegrator) des /= w, wt *= f;
      e[i] = wt * (des - sign * Amplitude(R.h, f, sym));
      scan.largest = std::max(scan.largest, std::abs(e[i]));
    }
    // Local extrema (band ends included) that reach the deviation, counted with alternating signs.
    for (int i = 0; i < count; ++i) {
      const bool peak = (i == 0 || std::abs(e[i]) >= std::abs(e[i - 1])) &&
                        (i + 1 == count || std::abs(e[i]) >= std::abs(e[i + 1]));
      if (!peak || std::abs(e[i]) < 0.99 * Deviation) continue;
      const int s = e[i] > 0 ? 1 : -1;
      if (s != lastSign) ++scan.alternations;
      lastSign = s;
    }
  }
  return scan;
}

int Nfcns(const Design& D) { return D.n / 2 + (IsSymmetricType(D.type) && D.n % 2 == 1 ? 1 : 0); }

// Taps from scipy.signal.remez (SciPy 1.10.1, grid density 16, weights 1), printed with 10 significant
// digits. Its grid differs a little from ours (its step divides by the coefficient count, and it ends
// the bands differently), so the taps agree to within 1e-4 of the largest tap (7e-5 seen), not to
// rounding: the tolerance is 2e-4 of the largest tap. Its Hilbert transformer has the opposite sign
// and its differentiator follows f instead of 2*pi*FS*f, hence the scale.
struct Reference {
  Design design;
  double scale;
  std::vector<double> taps;
};

const std::vector<Reference>& References() {
  static const std::vector<Reference> refs = {
      {{"LowPass31", 31, {0, 0.2, 0.25, 0.5}, {1, 0}, rmtBandPass, 1}, 1,
       {0.006608611783, 0.01642624036, -0.008775161955, -0.01354368501, 0.002559749465, 0.0221737943,
        0.003988274373, -0.03005248959, -0.01725335368, 0.03782324986, 0.04115886624, -0.04429382177,
        -0.09157466968, 0.04857671548, 0.3132876834, 0.449923951, 0.3132876834, 0.04857671548, -0.09157466968,
        -0.04429382177, 0.04115886624, 0.03782324986, -0.01725335368, -0.03005248959, 0.003988274373,
        0.0221737943, 0.002559749465, -0.01354368501, -0.008775161955, 0.01642624036, 0.006608611783}},
      {{"LowPass24", 24, {0, 0.2, 0.25, 0.5}, {1, 0}, rmtBandPass, 1}, 1,
       {-0.01186014926, 0.02988047091, 0.02271299999, -0.01261360009, -0.03056662829, 0.009692755103,
        0.05110368801, 0.005264263499, -0.08415038568, -0.04764849059, 0.1792449737, 0.413147919, 0.413147919,
        0.1792449737, -0.04764849059, -0.08415038568, 0.005264263499, 0.05110368801, 0.009692755103,
        -0.03056662829, -0.01261360009, 0.02271299999, 0.02988047091, -0.01186014926}},
      {{"BandPass33", 33, {0, 0.1, 0.15, 0.3, 0.35, 0.5}, {0, 1, 0}, rmtBandPass, 1}, 1,
       {0.004378087882, 0.00258159438, 0.00662542998, 0.0274368173, -0.01151528211, -0.02141863789,
        -0.000733242663, -0.02946178322, -0.01826523012, 0.06483305902, 0.03217527051, -0.00036249634,
        0.07095842488, -0.08893483608, -0.2839160948, 0.05862480397, 0.400585273, 0.05862480397, -0.2839160948,
        -0.08893483608, 0.07095842488, -0.00036249634, 0.03217527051, 0.06483305902, -0.01826523012,
        -0.02946178322, -0.000733242663, -0.02141863789, -0.01151528211, 0.0274368173, 0.00662542998,
        0.00258159438, 0.004378087882}},
      {{"Hilbert31", 31, {0.05, 0.45}, {1}, rmtHilbert, 1}, -1,
       {0.00419563589,  0, 0.009282101549, 0, 0.018835807,   0, 0.03440100802, 0, 0.05955157557, 0, 0.1030376364,
        0,              0.1968315356,   0, 0.6313536409,   0, -0.6313536409, 0, -0.1968315356,  0, -0.1030376364,
        0,              -0.05955157557, 0, -0.03440100802, 0, -0.018835807,  0, -0.009282101549, 0, -0.00419563589}},
      {{"Hilbert30", 30, {0.05, 0.5}, {1}, rmtHilbert, 1}, -1,
       {0.003072819763, 0.003360266861, 0.005130178982, 0.007456321938, 0.01046412629, 0.01430973873,
        0.01919845067, 0.02544301256, 0.03351553697, 0.04424695901, 0.0591929309, 0.08171539791, 0.1205921279,
        0.2081102819, 0.6352453198, -0.6352453198, -0.2081102819, -0.1205921279, -0.08171539791, -0.0591929309,
        -0.04424695901, -0.03351553697, -0.02544301256, -0.01919845067, -0.01430973873, -0.01046412629,
        -0.007456321938, -0.005130178982, -0.003360266861, -0.003072819763}},
      {{"Differentiator30", 30, {0, 0.5}, {1}, rmtDifferentiator, 1}, TWOPI,
       {0.0006780176281, -0.0009356439999, 0.0004816183222, -0.0004628649662, 0.0005156164325, -0.0006070213055,
        0.0007408419397, -0.0009361591834, 0.001231660212, -0.001705304376, 0.002530962651, -0.004163809197,
        0.008133273639, -0.02254296483, 0.2026693039, -0.2026693039, 0.02254296483, -0.008133273639,
        0.004163809197, -0.002530962651, 0.001705304376, -0.001231660212, 0.0009361591834, -0.0007408419397,
        0.0006070213055, -0.0005156164325, 0.0004628649662, -0.0004816183222, 0.0009356439999,
        -0.0006780176281}},
      {{"Differentiator31", 31, {0, 0.4}, {1}, rmtDifferentiator, 1}, TWOPI,
       {1.616661959e-05, -7.413143823e-05, 0.0002110225659, -0.0004924663178, 0.001009646205, -0.001886220519,
        0.00328333663, -0.005408406099, 0.008534546435, -0.01304713961, 0.01955923946, -0.02921818382,
        0.04464710448, -0.07373315561, 0.1561573838, 0, -0.1561573838, 0.07373315561, -0.04464710448,
        0.02921818382, -0.01955923946, 0.01304713961, -0.008534546435, 0.005408406099, -0.00328333663,
        0.001886220519, -0.001009646205, 0.0004924663178, -0.0002110225659, 7.413143823e-05,
        -1.616661959e-05}},
  };
  return refs;
}

TEST(OptimalFIR, TapsCloseToTheReferenceDesigns) {
  for (const Reference& ref : References()) {
    SCOPED_TRACE(ref.design.name);
    const Result r = RunDesign(ref.design);
    EXPECT_LT(r.niter, 50);
    ASSERT_EQ(r.h.size(), ref.taps.size());
    double peak = 0;
    for (double t : ref.taps) peak = std::max(peak, std::abs(ref.scale * t));
    for (size_t i = 0; i < r.h.size(); ++i) EXPECT_NEAR(r.h[i], ref.scale * ref.taps[i], 2e-4 * peak) << "tap " << i;
  }
}

// Between the points of a grid of density 16 the error can top the deviation by a few per cent near
// steep band edges; at density 64 the continuous extrema are within 1 %.
class OptimalFIRDenseGrid : public ::testing::Test {
protected:
  void SetUp() override { GridDensity = 64; }
  void TearDown() override { GridDensity = FSaved; }

private:
  int FSaved = GridDensity;
};

TEST_F(OptimalFIRDenseGrid, ErrorIsEquiripple) {
  std::vector<Design> designs;
  for (const Reference& ref : References()) designs.push_back(ref.design);
  // In Hz, with other sampling frequencies and types.
  designs.push_back({"HighPass41", 41, {0, 2000, 2500, 4000}, {0, 2}, rmtBandPass, 8000});
  designs.push_back({"BandStop45", 45, {0, 100, 150, 300, 350, 500}, {1, 0, 1}, rmtBandPass, 1000});
  designs.push_back({"Integrator32", 32, {10, 500}, {1}, rmtIntegrator, 1000});
  for (const Design& d : designs) {
    SCOPED_TRACE(d.name);
    const Result r = RunDesign(d);
    EXPECT_LT(r.niter, 50);
    const ErrorScan scan = ScanError(d, r, r.deviation);
    EXPECT_GT(r.deviation, 0);
    EXPECT_NEAR(scan.largest, r.deviation, 0.01 * r.deviation);
    EXPECT_GE(scan.alternations, Nfcns(d) + 1);
  }
}

// Largest weighted error and its alternations on a grid twice as dense as the design's (its points
// included), for a symmetric odd-length design with weights 1: cheap enough for long filters. The
// taps of the longest designs carry rounding of about 1e-11 (they follow from the response inside
// the transition bands too), a tenth of their deviation: extrema count from 80 % of it.
ErrorScan ScanOnDoubleGrid(const Design& D, const Result& R) {
  const double step = 0.5 / (GridDensity * (D.n / 2));
  const int m = D.n / 2;
  ErrorScan scan;
  int lastSign = 0;
  for (size_t b = 0; b < D.gains.size(); ++b) {
    const double lo = D.bands[2 * b] / D.fs, hi = D.bands[2 * b + 1] / D.fs;
    const int count = 2 * static_cast<int>((hi - lo) / step) - 1;
    std::vector<double> e(count);
    for (int i = 0; i < count; ++i) {
      const double f = lo + i * (hi - lo) / (count - 1);
      // A(f) = h[m] + 2 sum_k h[m+k] cos(2 pi f k), by the cosine recurrence.
      const double c1 = std::cos(TWOPI * f);
      double cPrev = 1, cCur = c1, a = R.h[m];
      for (int k = 1; k <= m; ++k) {
        a += 2 * R.h[m + k] * cCur;
        const double next = 2 * c1 * cCur - cPrev;
        cPrev = cCur;
        cCur = next;
      }
      e[i] = D.gains[b] - a;
      scan.largest = std::max(scan.largest, std::abs(e[i]));
    }
    for (int i = 0; i < count; ++i) {
      const bool peak = (i == 0 || std::abs(e[i]) >= std::abs(e[i - 1])) &&
                        (i + 1 == count || std::abs(e[i]) >= std::abs(e[i + 1]));
      if (!peak || std::abs(e[i]) < 0.8 * R.deviation) continue;
      const int s = e[i] > 0 ? 1 : -1;
      if (s != lastSign) ++scan.alternations;
      lastSign = s;
    }
  }
  return scan;
}

// Long band passes whose evenly spread start has a delta far below rounding level (7.6e-20 at 255
// taps): the exchange goes point by point until the error runs are resolved, and converges.
// scipy.signal.remez(n, [0, 0.1, 0.15, 0.3, 0.35, 0.5], [0, 1, 0], fs=1) (SciPy 1.10.1) converges
// for every odd n from 101 to 255; so must we, equiripple to 25 % between the grid points.
TEST(OptimalFIR, LongBandPassesConvergeForEveryLength) {
  for (int n = 101; n <= 255; n += 2) {
    SCOPED_TRACE("taps " + std::to_string(n));
    const Design d{"BandPass", n, {0, 0.1, 0.15, 0.3, 0.35, 0.5}, {0, 1, 0}, rmtBandPass, 1};
    const Result r = RunDesign(d);
    ASSERT_LT(r.niter, 50);
    const ErrorScan scan = ScanOnDoubleGrid(d, r);
    EXPECT_GT(r.deviation, 0);
    EXPECT_LE(scan.largest, 1.25 * r.deviation);
    EXPECT_GE(scan.alternations, Nfcns(d) + 1);
  }
}

// The 255-tap design against scipy.signal.remez(255, [0, 0.1, 0.15, 0.3, 0.35, 0.5], [0, 1, 0],
// fs=1) (SciPy 1.10.1; taps 0, 20, 60, 100, 110, 120, 124 ... 127, 10 digits). Both are equiripple
// to about 2e-10 on the bands, and there the taps of the two designs differ by 1.5e-5 (4e-5 of the
// largest tap): the difference is a response of size 1e-9 on the bands and 5e-4 inside the
// transition bands, where neither design is constrained and the grids differ a little.
TEST(OptimalFIR, LongBandPassMatchesTheReference) {
  const Design d{"BandPass255", 255, {0, 0.1, 0.15, 0.3, 0.35, 0.5}, {0, 1, 0}, rmtBandPass, 1};
  const Result r = RunDesign(d);
  ASSERT_LT(r.niter, 50);
  const int index[] = {0, 20, 60, 100, 110, 120, 124, 125, 126, 127};
  const double taps[] = {1.157495229e-09, -1.097109335e-06, -0.0004848665182, -0.01303246489,
                         -0.01360227397,  0.07495608971,   -0.09119293306,   -0.287255096,
                         0.0585652631,    0.400127146};
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(r.h[index[k]], taps[k], 1e-4 * 0.400127146) << "tap " << index[k];
    EXPECT_EQ(r.h[index[k]], r.h[254 - index[k]]);
  }
  // The reference's largest error on the bands (20001 points per band) is 3.9e-10.
  EXPECT_LE(ScanOnDoubleGrid(d, r).largest, 3.9e-10);
  // Started from the bands' equilibrium measure the exchange needs 8 iterations here; from points
  // spread evenly over the grid it needed 39, most of them with a deviation lost in rounding.
  EXPECT_LE(r.niter, 20);
}

// From points spread evenly over the grid the exchange of this Hilbert transformer crept along for
// 50 iterations without converging; from the bands' equilibrium measure it converges. Reference:
// scipy.signal.remez(83, [0.05, 0.45], [1], type='hilbert', fs=1) (SciPy 1.10.1), taps 0 ... 41
// (10 digits; its taps of odd index are about 1e-7 where ours are 0, and its sign is the opposite).
TEST(OptimalFIR, LongHilbertTransformerConverges) {
  const Design d{"Hilbert83", 83, {0.05, 0.45}, {1}, rmtHilbert, 1};
  const Result r = RunDesign(d);
  EXPECT_LT(r.niter, 50);
  const double taps[] = {
      2.329962327e-06, 5.642627828e-11, 1.069739438e-05, 1.435628275e-09, 3.385277314e-05, 4.708455807e-09,
      8.752834113e-05, 1.245661687e-08, 0.0001980217233, 2.629402612e-08, 0.0004061481561, 4.883281163e-08,
      0.0007715611387, 8.230337355e-08, 0.001377163754,  1.283918149e-07, 0.002333468935,  1.867490467e-07,
      0.00378306911,   2.559260667e-07, 0.005906051201,  3.316044721e-07, 0.008928455145,  4.074374437e-07,
      0.0131382968,    4.752367657e-07, 0.01891866157,   5.259422824e-07, 0.02681873665,   5.506682955e-07,
      0.03771297444,   5.42475556e-07,  0.05318594619,   4.969113861e-07, 0.07659205129,   4.135889404e-07,
      0.1166727471,    2.968829003e-07, 0.2056499654,    1.552155338e-07, 0.6344059131,    0};
  for (int k = 0; k < 42; ++k) {
    EXPECT_NEAR(r.h[k], -taps[k], 2e-4 * 0.6344059131) << "tap " << k;
    EXPECT_EQ(r.h[k], -r.h[82 - k]);
  }
  const ErrorScan scan = ScanError(d, r, r.deviation);
  EXPECT_GE(scan.alternations, Nfcns(d) + 1);
  EXPECT_LE(scan.largest, 1.25 * r.deviation);  // equiripple between the grid points, as above
}

TEST(OptimalFIR, SymmetryAndSigns) {
  TVec h;
  h.Size(31, false);
  EXPECT_TRUE(RemezImpulse(&h, {1000, 1250}, ftLowPass, 1, 5000));
  for (int k = 0; k < 31; ++k) EXPECT_EQ(h[k], h[30 - k]);

  EXPECT_TRUE(RemezImpulse(&h, {250, 4750}, ftHilbertIII, 1, 10000));
  EXPECT_EQ(h[15], 0);
  EXPECT_GT(h[16], 0);
  for (int k = 0; k < 31; ++k) EXPECT_EQ(h[k], -h[30 - k]);

  // The differentiator follows g*2*pi*FS*f: at FS = 1000 (edges in Hz) the taps are 1000 times larger.
  TVec h1000;
  h1000.Size(31, false);
  h.Size(31, false);
  EXPECT_TRUE(RemezImpulse(&h, {0, 0.4}, ftDifferentiatorIII, 1, 1));
  EXPECT_TRUE(RemezImpulse(&h1000, {0, 400}, ftDifferentiatorIII, 1, 1000));
  for (int k = 0; k < 31; ++k) EXPECT_NEAR(h1000[k], 1000 * h[k], 1e-9 * 1000);
  EXPECT_LT(h[16], 0);

  h.Size(30, true);  // made real at its length
  EXPECT_TRUE(RemezImpulse(&h, {0, 0}, ftDifferentiatorIV, 1, 1));
  EXPECT_FALSE(h.Complex());
  EXPECT_EQ(h.Length(), 30);
  EXPECT_LT(h[15], 0);
}

TEST(OptimalFIR, RemezImpulseForTheKinds) {
  struct Case {
    TFilterType kind;
    TSampleArray w;
    int n;
  };
  const std::vector<Case> cases = {
      {ftLowPass, {100, 150}, 41},          {ftHighPass, {100, 150}, 41},      {ftBandPass, {50, 80, 200, 230}, 45},
      {ftBandStop, {50, 80, 200, 230}, 45}, {ftHilbertIII, {20, 480}, 31},     {ftHilbertIV, {20, 500}, 30},
      {ftDifferentiatorIII, {0, 400}, 31},  {ftDifferentiatorIV, {0, 0}, 30},  {ftIntegratorIV, {10, 0}, 30},
      {ftDoubleIntegratorIII, {20, 400}, 31}, {ftDoubleDifferentiatorIV, {0, 400}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    TVec h;
    h.Size(c.n, false);
    EXPECT_TRUE(RemezImpulse(&h, c.w, c.kind, 2, 1000));
    ASSERT_EQ(h.Length(), c.n);
    for (int k = 0; k < c.n; ++k) EXPECT_TRUE(std::isfinite(h[k]));
  }
  // The band pass passes its centre with the gain, the band stop stops it.
  TVec h;
  h.Size(45, false);
  RemezImpulse(&h, {50, 80, 200, 230}, ftBandPass, 2, 1000);
  std::vector<double> taps(h.Values(), h.Values() + 45);
  EXPECT_NEAR(Amplitude(taps, 0.14, true), 2, 0.1);
  EXPECT_NEAR(Amplitude(taps, 0.0, true), 0, 0.1);
}

// The second derivative is -w^2 and the double integral -1/w^2 (w = 2 pi f in rad/s): real, so the
// taps are symmetric and the response after the delay M = (N-1)/2, sum h[n] exp(-j w (n-M)/FS), is
// real and negative on the band, within the design's relative deviation of the closed form.
TEST(OptimalFIR, DoubleDerivativeAndIntegralAreRealAndNegative) {
  struct Case {
    TFilterType kind;
    TSampleArray w;
    int n;
    double gain, fs;
  };
  const std::vector<Case> cases = {
      {ftDoubleDifferentiatorIII, {0, 300}, 31, 1, 1000},  {ftDoubleDifferentiatorIII, {0, 0.35}, 41, 2, 1},
      {ftDoubleDifferentiatorIV, {0, 300}, 30, 1, 1000},   {ftDoubleIntegratorIII, {50, 400}, 41, 1, 1000},
      {ftDoubleIntegratorIV, {0.05, 0.4}, 40, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " n " + std::to_string(c.n));
    TVec h;
    h.Size(c.n, false);
    EXPECT_TRUE(RemezImpulse(&h, c.w, c.kind, c.gain, c.fs));
    for (int k = 0; k < c.n; ++k) EXPECT_EQ(h[k], h[c.n - 1 - k]) << "tap " << k;
    const bool integral = c.kind == ftDoubleIntegratorIII || c.kind == ftDoubleIntegratorIV;
    const double m = (c.n - 1) / 2.0;
    const double lo = std::max(c.w[0], 0.01 * c.fs), hi = c.w[1];
    double worst = 0;
    for (int i = 0; i <= 400; ++i) {
      const double f = lo + (hi - lo) * i / 400, w = TWOPI * f;
      double re = 0, im = 0;
      for (int k = 0; k < c.n; ++k) {
        re += h[k] * std::cos(w * (k - m) / c.fs);
        im -= h[k] * std::sin(w * (k - m) / c.fs);
      }
      const double ideal = integral ? -c.gain / (w * w) : -c.gain * w * w;
      EXPECT_LE(std::abs(im), 1e-9 * std::abs(ideal)) << "f " << f;
      EXPECT_LT(re, 0) << "f " << f;
      worst = std::max(worst, std::abs(re / ideal - 1));
    }
    // Within a few per cent of the closed form over the band at these lengths.
    EXPECT_LT(worst, 0.05);
  }
}

TEST(OptimalFIR, RemezImpulseWithRippleSizesTheFilter) {
  TVec h;
  EXPECT_TRUE(RemezImpulse(&h, {0.2, 0.25}, 0.01, ftLowPass, 1, 1));
  EXPECT_EQ(h.Length(), 40);
  EXPECT_TRUE(RemezImpulse(&h, {0.2, 0.25}, 0.01, ftHighPass, 1, 1));
  EXPECT_EQ(h.Length(), 41);
}

TEST(OptimalFIR, RemezLengthExample) {
  TVec weights;
  // Two-way estimates 51.248 and 52.756.
  EXPECT_EQ(RemezLength({0, 0.2, 0.25, 0.5}, {1, 0}, {0.01, 0.001}, &weights, 1), 53);
  ASSERT_EQ(weights.Length(), 2);
  EXPECT_DOUBLE_EQ(weights[0], 1);
  EXPECT_DOUBLE_EQ(weights[1], 10);
  // In Hz: the same; a non-zero last gain makes the length odd.
  EXPECT_EQ(RemezLength({0, 2000, 2500, 5000}, {1, 0}, {0.01, 0.001}, &weights, 10000), 53);
  EXPECT_EQ(RemezLength({0, 0.2, 0.25, 0.5}, {1, 0}, {0.01, 0.01}, &weights, 1), 40);
  EXPECT_EQ(RemezLength({0, 0.2, 0.25, 0.5}, {0, 1}, {0.01, 0.01}, &weights, 1), 41);
}

TEST(OptimalFIR, RemezFirLengthKindsAndParity) {
  // Low pass estimate 39.330.
  EXPECT_EQ(RemezFirLength({0.2, 0.25}, 0.01, ftLowPass, 1), 40);
  EXPECT_EQ(RemezFirLength({0.2, 0.25}, 0.01, ftHighPass, 1), 41);
  EXPECT_EQ(RemezFirLength({0.1, 0.15, 0.3, 0.35}, 0.01, ftBandPass, 1), RemezFirLength({0.1, 0.15}, 0.01, ftLowPass, 1));
  // The III kinds odd, the IV kinds even, whatever the estimate.
  for (double ripple : {0.01, 0.011, 0.012, 0.013, 0.02}) {
    EXPECT_EQ(RemezFirLength({0.05, 0.45}, ripple, ftHilbertIII, 1) % 2, 1);
    EXPECT_EQ(RemezFirLength({0.05, 0.45}, ripple, ftDifferentiatorIII, 1) % 2, 1);
    EXPECT_EQ(RemezFirLength({0.05, 0.45}, ripple, ftHilbertIV, 1) % 2, 0);
    EXPECT_EQ(RemezFirLength({0.05, 0.45}, ripple, ftIntegratorIV, 1) % 2, 0);
  }
  // The clamp keeps the parity: at most 9999 for a III kind, 10000 for a IV kind; at least 4.
  EXPECT_EQ(RemezFirLength({1e-6, 0.4999999}, 1e-6, ftHilbertIII, 1), 9999);
  EXPECT_EQ(RemezFirLength({1e-6, 0.4999999}, 1e-6, ftHilbertIV, 1), 10000);
  EXPECT_EQ(RemezFirLength({0.2, 0.2}, 0.01, ftLowPass, 1), 10000);
  EXPECT_EQ(RemezFirLength({0.0, 0.5}, 0.5, ftLowPass, 1), 4);
  EXPECT_EQ(RemezFirLength({0.25, 0.25}, 0.5, ftHilbertIII, 1), 5);
}

// Taps that vanish by their symmetry refuse a band that passes there, before anything is designed
// (H keeps its values): symmetric taps of even length at FS/2 (double integrator, high pass),
// antisymmetric ones of odd length at FS/2 and of any length at 0 Hz (Hilbert transformer,
// integrator). The differentiator may start at 0 Hz, where its ideal is 0 as well; the IV Hilbert
// transformer and integrator run to FS/2, the III double integrator too (its symmetric taps are not
// bound to 0 there). RemezFirLength gives a high pass odd lengths, also at the shortest design.
TEST(OptimalFIR, BandsThatPassWhereTheTapsVanishAreRefused) {
  struct Case {
    TFilterType Kind;
    int N;
    TSampleArray W;
    double FS;
    const char* Message;  // empty: designed
  };
  const Case cases[] = {
      {ftDoubleIntegratorIV, 102, {0.05, 1}, 2,
       "Equiripple design: a double integrator of even length is 0 at FS/2 = 1; its band must end below 1, or the "
       "length be odd!"},
      {ftHighPass, 40, {0.2, 0.25}, 1,
       "Equiripple design: a high pass of even length is 0 at FS/2 = 0.5; its band must end below 0.5, or the length "
       "be odd!"},
      {ftBandStop, 40, {0.1, 0.15, 0.3, 0.35}, 1,
       "Equiripple design: a band stop of even length is 0 at FS/2 = 0.5; its band must end below 0.5, or the length "
       "be odd!"},
      {ftHilbertIII, 31, {0.05, 1}, 2,
       "Equiripple design: a Hilbert transformer of odd length is 0 at FS/2 = 1; its band must end below 1, or the "
       "length be even!"},
      {ftHilbertIV, 30, {0, 0.9}, 2,
       "Equiripple design: a Hilbert transformer is 0 at 0 Hz (antisymmetric taps); its band must start above 0!"},
      {ftIntegratorIV, 30, {0, 1}, 2,
       "Equiripple design: an integrator is 0 at 0 Hz (antisymmetric taps); its band must start above 0!"},
      {ftDifferentiatorIII, 31, {0, 0.9}, 2, ""},
      {ftHilbertIV, 30, {0.05, 1}, 2, ""},
      {ftIntegratorIV, 30, {0.05, 1}, 2, ""},
      {ftDoubleIntegratorIII, 101, {0.05, 1}, 2, ""},
      {ftDoubleIntegratorIV, 102, {0.05, 0.95}, 2, ""},
      {ftHighPass, 41, {0.2, 0.25}, 1, ""},
      {ftLowPass, 40, {0.2, 0.25}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Kind) + " " + std::to_string(c.N));
    TVec h;
    h.Size(c.N, false);
    h.SetVal(7);
    EXPECT_EQ(MessageOf([&] { RemezImpulse(&h, c.W, c.Kind, 1, c.FS); }), c.Message);
    if (*c.Message) {
      EXPECT_EQ(h.Values(0), 7) << "nothing designed";
    }
  }
  EXPECT_EQ(RemezFirLength({0.0, 0.5}, 0.5, ftHighPass, 1), 5);
  EXPECT_EQ(RemezFirLength({0.0, 0.1, 0.4, 0.5}, 0.5, ftBandStop, 1) % 2, 1);
}

TEST(OptimalFIR, NonConvergenceIsReportedNotRaised) {
  TVec h;
  h.Size(31, false);
  EXPECT_FALSE(RemezImpulse(&h, {0.2, 0.25}, ftLowPass, std::numeric_limits<double>::quiet_NaN(), 1));
  EXPECT_EQ(h.Length(), 31);
  std::vector<double> taps(31);
  double dev = 0;
  EXPECT_GE(remez(taps, {0, 0.2, 0.25, 0.5}, {1, 0}, {1, std::numeric_limits<double>::quiet_NaN()}, rmtBandPass,
                  dev, 1, false),
            50);
}

TEST(OptimalFIR, NarrowBandsOfOneOrNoGridPoint) {
  // N = 31: the grid step is 0.5/(16*15). A band just narrower than a step gets no point and changes
  // nothing; one just wider gets one point (no division by zero) and pulls the response there.
  const double step = 0.5 / (16 * 15);
  auto design = [](const TSampleArray& Bands) {
    std::vector<double> taps(31);
    double dev = 0;
    const TSampleArray ones(Bands.size() / 2, 1.0);
    TSampleArray gains(Bands.size() / 2, 0.0);
    gains[0] = 1;
    EXPECT_LT(remez(taps, Bands, gains, ones, rmtBandPass, dev, 1, false), 50);
    for (double t : taps) EXPECT_TRUE(std::isfinite(t));
    return taps;
  };
  const std::vector<double> base = design({0, 0.2, 0.25, 0.4});
  EXPECT_EQ(design({0, 0.2, 0.25, 0.4, 0.45, 0.45 + 0.99 * step}), base);
  EXPECT_EQ(design({0, 0.2, 0.25, 0.4, 0.45, 0.45}), base);
  const std::vector<double> onePoint = design({0, 0.2, 0.25, 0.4, 0.45, 0.45 + 1.01 * step});
  EXPECT_NE(onePoint, base);
  EXPECT_LT(std::abs(Amplitude(onePoint, 0.45, true)), std::abs(Amplitude(base, 0.45, true)));
}

TEST(OptimalFIR, BadInputRaises) {
  std::vector<double> taps(31);
  double dev = 0;
  auto design = [&](const TSampleArray& bands, const TSampleArray& gains, const TSampleArray& weights, double fs) {
    return [&taps, &dev, bands, gains, weights, fs] { remez(taps, bands, gains, weights, rmtBandPass, dev, fs, false); };
  };
  EXPECT_EQ(MessageOf(design({0, 0.2, 0.25, 0.5}, {1, 0}, {1}, 1)), "Length(weights) <> Length(gains)");
  EXPECT_EQ(MessageOf(design({0, 0.2, 0.25}, {1, 0}, {1, 1}, 1)), "Length(bands) <> 2*Length(gains)");
  EXPECT_EQ(MessageOf(design({0, 0.25, 0.2, 0.5}, {1, 0}, {1, 1}, 1)), "Remez: Overlapping bands!");
  EXPECT_EQ(MessageOf(design({0.1, 0.0, 0.25, 0.5}, {1, 0}, {1, 1}, 1)), "Remez: Overlapping bands!");
  EXPECT_EQ(MessageOf(design({0, 0.2, 0.25, 0.6}, {1, 0}, {1, 1}, 1)), "Remez: band edges outside 0 ... FS/2");
  EXPECT_EQ(MessageOf(design({0, 0.2, 0.25, 0.5}, {1, 0}, {1, 1}, 0)), "FS <= 0");
  EXPECT_EQ(MessageOf(design({}, {}, {}, 1)), "Remez: too few grid points for the filter length");
  for (int n : {0, 2, 10001}) {
    std::vector<double> h(n);
    EXPECT_EQ(MessageOf([&] { remez(h, {0, 0.2, 0.25, 0.5}, {1, 0}, {1, 1}, rmtBandPass, dev, 1, false); }),
              "Remez: length outside 3 ... 10000");
  }
  TVec h;
  h.Size(2, false);
  EXPECT_EQ(MessageOf([&] { RemezImpulse(&h, {0.2, 0.25}, ftLowPass, 1, 1); }), "Remez: length outside 3 ... 10000");
  EXPECT_EQ(h.Length(), 2);
  EXPECT_EQ(MessageOf([&] { RemezImpulse(nullptr, {0.2, 0.25}, ftLowPass, 1, 1); }), "H = nil");
  EXPECT_EQ(MessageOf([&] { RemezImpulse(&h, {0.2, 0.25, 0.3}, ftLowPass, 1, 1); }),
            "(Length(W) <> 4) and (Length(W) <> 2)");
  EXPECT_EQ(MessageOf([&] { RemezFirLength({0.2}, 0.01, ftLowPass, 1); }), "(Length(W) <> 4) and (Length(W) <> 2)");
  EXPECT_EQ(MessageOf([&] { RemezFirLength({0.2, 0.25}, 0.01, ftBandPass, 1); }),
            "Length(W) does not match FilterType");
  EXPECT_EQ(MessageOf([&] { RemezImpulse(&h, {0.1, 0.2, 0.3, 0.4}, ftHilbertIII, 1, 1); }),
            "Length(W) does not match FilterType");

  TVec w;
  EXPECT_EQ(MessageOf([&] { RemezLength({0, 0.2, 0.25, 0.5}, {1, 0}, {0.01}, &w, 1); }),
            "Length(gains) <> Length(weigth)");
  EXPECT_EQ(MessageOf([&] { RemezLength({0, 0.2, 0.25}, {1, 0}, {0.01, 0.01}, &w, 1); }),
            "Length(bands) <> 2*Length(gains)");
  EXPECT_EQ(MessageOf([&] { RemezLength({0, 0.2, 0.25, 0.5}, {1, 0}, {0.01, 0}, &w, 1); }), "Ripples must be > 0");
  EXPECT_EQ(MessageOf([&] { RemezLength({0, 0.2, 0.25, 0.5}, {1, 0}, {0.01, 0.01}, nullptr, 1); }), "Weights = nil");

  const int saved = GridDensity;
  GridDensity = 0;
  EXPECT_EQ(MessageOf(design({0, 0.2, 0.25, 0.5}, {1, 0}, {1, 1}, 1)), "GridDensity < 1");
  GridDensity = saved;
}

}  // namespace
