#include "platform/lapack/Remez.h"

#include "platform/vcl/SysUtils.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kArray = 5003;  // the callers' work, ALPHA and IEXT arrays
constexpr int kDensity = 16;

struct Design {
  const char* name;
  int taps;
  std::vector<double> bands, gains, weights;  // bands as fractions of the sampling frequency
};

// What the caller gives REMEZ and what it gets back.
struct RemezRun {
  int nfcns = 0;
  std::vector<double> grid, des, wt;
  std::vector<double> alpha = std::vector<double>(kArray, 0.0);
  std::vector<double> iext = std::vector<double>(kArray, 0.0);
  double dev = -1;
  int niter = -1;
};

// Grid, desired values and weights of a symmetric (linear-phase, even impulse response) design,
// built the way the equiripple design routine builds them: step 0.5/(density*(taps div 2)),
// trunc(width/step) evenly spaced points per band, edges included; for an even length the
// change of variable by c = |cos(pi f)| (DES/c, WT*c).
RemezRun PrepareSymmetric(const Design& d) {
  RemezRun run;
  const bool odd = d.taps % 2 == 1;
  run.nfcns = d.taps / 2 + (odd ? 1 : 0);
  const double step = 0.5 / (kDensity * (d.taps / 2));
  for (size_t b = 0; b < d.gains.size(); ++b) {
    const double lo = d.bands[2 * b], hi = d.bands[2 * b + 1];
    const int count = static_cast<int>((hi - lo) / step);
    for (int i = 0; i < count; ++i) {
      const double f = lo + i * (hi - lo) / (count - 1);
      const double c = odd ? 1.0 : std::abs(std::cos(std::numbers::pi * f));
      run.grid.push_back(f);
      run.des.push_back(d.gains[b] / c);
      run.wt.push_back(d.weights[b] * c);
    }
  }
  const int ngrid = static_cast<int>(run.grid.size());
  const double t = (ngrid - 1.0) / run.nfcns;
  for (int j = 0; j < run.nfcns; ++j) run.iext[j] = j * t + 1;
  run.iext[run.nfcns] = ngrid;
  return run;
}

void CallRemez(RemezRun& run) {
  std::vector<double> w1(kArray), w2(kArray), w3(kArray), w4(kArray), w5(kArray), w6(kArray);
  double unused = 0;
  const int ngrid = static_cast<int>(run.grid.size());
  REMEZ(w1.data(), unused, w2.data(), w3.data(), run.grid.data(), run.des.data(), run.wt.data(),
        run.alpha.data(), run.iext.data(), run.nfcns, ngrid, w4.data(), w5.data(), w6.data(),
        run.dev, run.niter);
}

// Taps of a symmetric design from the cosine coefficients, as the design routine rebuilds them.
std::vector<double> SymmetricTaps(const RemezRun& run, int taps) {
  const std::vector<double>& a = run.alpha;
  const int nf = run.nfcns, nz = nf + 1, m = nf - 1, k = taps / 2;
  std::vector<double> h(taps, 0.0);
  if (taps % 2 == 1) {
    for (int j = 0; j < m; ++j) h[j] = 0.5 * a[nz - j - 2];
    h[nf - 1] = a[0];
    for (int j = 0; j < k; ++j) h[k + j + 1] = h[k - j - 1];
  } else {
    h[0] = 0.25 * a[nf - 1];
    for (int j = 1; j < m; ++j) h[j] = 0.25 * (a[nz - j - 2] + a[nf - j]);
    h[nf - 1] = 0.5 * a[0] + 0.25 * a[1];
    for (int j = 0; j < k; ++j) h[k + j] = h[k - j - 1];
  }
  return h;
}

// Weighted error of P(f) = sum alpha_k cos(2 pi k f) at grid point i.
double WeightedError(const RemezRun& run, int i) {
  double p = 0;
  for (int k = 0; k < run.nfcns; ++k)
    p += run.alpha[k] * std::cos(2 * std::numbers::pi * k * run.grid[i]);
  return run.wt[i] * (run.des[i] - p);
}

// The characterisation of the best approximation: the error nowhere exceeds DEV, and at the
// NFCNS + 1 reported extremal points it reaches DEV with alternating signs (1 % each way).
void ExpectEquiripple(const RemezRun& run) {
  ASSERT_GT(run.dev, 0);
  const int ngrid = static_cast<int>(run.grid.size());
  double largest = 0;
  for (int i = 0; i < ngrid; ++i) largest = std::max(largest, std::abs(WeightedError(run, i)));
  EXPECT_LE(largest, 1.01 * run.dev);
  double previous = 0;
  for (int j = 0; j <= run.nfcns; ++j) {
    SCOPED_TRACE("extremal point " + std::to_string(j));
    const int idx = static_cast<int>(run.iext[j]) - 1;
    ASSERT_GE(idx, 0);
    ASSERT_LT(idx, ngrid);
    if (j > 0) {
      EXPECT_GT(idx, static_cast<int>(run.iext[j - 1]) - 1);
    }
    const double e = WeightedError(run, idx);
    EXPECT_GE(std::abs(e), 0.99 * run.dev);
    EXPECT_LE(std::abs(e), 1.01 * run.dev);
    if (j > 0) {
      EXPECT_LT(e * previous, 0) << "signs do not alternate";
    }
    previous = e;
  }
}

void ExpectRemezError(RemezRun run, const std::string& message) {
  ExpectRaise([&] { CallRemez(run); }, message);
}

const Design kLowPass = {"low pass, 41 taps", 41, {0, 0.2, 0.25, 0.5}, {1, 0}, {1, 1}};

struct Reference {
  Design design;
  std::vector<double> firstHalf;  // taps 0 ... (taps + 1) div 2 - 1
};

// Reference taps from scipy 1.10.1, each computed as
//   scipy.signal.remez(numtaps, bands, desired, weight=weight, fs=1.0, grid_density=16)
// with the design's numtaps, bands, desired (gains) and weight. scipy lays its grid out a little
// differently at the band edges, so the two optima differ slightly: taps agree within 1e-4 (the
// largest difference seen is 3e-5).
const Reference kReferences[] = {
    {{"low pass, 41 taps", 41, {0, 0.2, 0.25, 0.5}, {1, 0}, {1, 1}},
     {-0.00049638186551241212, 0.0079227497620343503, 0.0020105887709047426,
      -0.0062931822622850492, -0.0050325796066386366, 0.0072204076699959041,
      0.0098352674901658003, -0.0065111714736451791, -0.016101670722454945,
      0.0030987582866413201, 0.023446547105292214, 0.0043420380503258931,
      -0.031206492329445047, -0.017848127881103886, 0.038547830284998266,
      0.041816368717754925, -0.044599910037741122, -0.092074886800678726,
      0.048586879883147888, 0.31347281886194284, 0.45001984205456674}},
    {{"low pass, 32 taps (even length)", 32, {0, 0.2, 0.25, 0.5}, {1, 0}, {1, 1}},
     {-0.00039444937475101083, 0.017375091704723268, 0.0028881502587573445,
      -0.013025206603826995, -0.0088306251014419312, 0.015380851595071895,
      0.018346476578137368, -0.015094389187233109, -0.032090782692026434,
      0.0098533614612943306, 0.051883881123728909, 0.005165823324048132,
      -0.084753794806455021, -0.047680042945324644, 0.1795377221558479, 0.41309620875675845}},
    {{"band pass, 51 taps", 51, {0, 0.1, 0.15, 0.3, 0.35, 0.5}, {0, 1, 0}, {1, 1, 1}},
     {-0.00021256866572038409, -0.0014586439421005154, 0.0021207696714391454,
      0.0068561669457965222, -0.00105378507605321, 0.00052662761784784623,
      0.00095389739820448804, -0.012553559076545796, -0.0071380538814240094,
      0.0091247602377844059, -0.0002050853561840734, 0.0093350364634629795,
      0.026323513655473165, -0.010571629833862874, -0.024090893864757393,
      5.735739437165167e-06, -0.03345606150438845, -0.019802287093358229,
      0.067746517703452969, 0.03321231920274717, 0.00025962467392203831,
      0.072863508599024032, -0.089595675884521733, -0.2848562059313472,
      0.058347801130557542, 0.39961493270127446}},
    {{"weighted low pass, 41 taps, stop band weight 10", 41, {0, 0.2, 0.25, 0.5}, {1, 0}, {1, 10}},
     {0.0035419292633513985, 0.0012749855845105085, -0.0070470874669506861,
      -0.012114788877216098, -0.0036412145548623781, 0.0090993195574304662,
      0.0056747942210463717, -0.011644172269355699, -0.013854280857562528,
      0.0092583718502544949, 0.022789103382029167, -0.0028347916987471137,
      -0.033031572323931016, -0.010752891506203153, 0.042897875726606249,
      0.035772665180383745, -0.051199683971582845, -0.088017941023387281,
      0.056726841933759577, 0.31204229879531142, 0.44133158935743644}},
};

}  // namespace

TEST(Remez, DesignsAreEquirippleAndMatchReferenceTaps) {
  for (const Reference& ref : kReferences) {
    SCOPED_TRACE(ref.design.name);
    RemezRun run = PrepareSymmetric(ref.design);
    CallRemez(run);
    EXPECT_GE(run.niter, 1);
    EXPECT_LT(run.niter, 50) << "did not converge";
    ExpectEquiripple(run);
    const std::vector<double> h = SymmetricTaps(run, ref.design.taps);
    for (size_t i = 0; i < ref.firstHalf.size(); ++i) {
      SCOPED_TRACE("tap " + std::to_string(i));
      EXPECT_NEAR(h[i], ref.firstHalf[i], 1e-4);
      EXPECT_DOUBLE_EQ(h[i], h[h.size() - 1 - i]);
    }
  }
}

// Two bands that meet without a transition put two desired values on one frequency: no
// alternation exists, and scipy.signal.remez(41, [0, 0.25, 0.25, 0.5], [1, 0], fs=1.0) fails to
// converge on it as well. NaN data cannot converge either. Both report NITER >= 50, no error.
TEST(Remez, NonConvergenceIsReportedNotRaised) {
  RemezRun abutting =
      PrepareSymmetric({"abutting bands", 41, {0, 0.25, 0.25, 0.5}, {1, 0}, {1, 1}});
  RemezRun withNaN = PrepareSymmetric(kLowPass);
  withNaN.des[7] = std::numeric_limits<double>::quiet_NaN();
  for (RemezRun* run : {&abutting, &withNaN}) {
    CallRemez(*run);
    EXPECT_GE(run->niter, 50);
  }
  EXPECT_TRUE(std::isfinite(abutting.dev));
  EXPECT_TRUE(std::isfinite(abutting.alpha[0]));
}

// A start that names invalid, repeated or unordered positions gives way to an evenly spread one
// and leads to the same optimum as the usual start.
TEST(Remez, AnyInitialPositionsLeadToTheOptimum) {
  RemezRun usual = PrepareSymmetric(kLowPass);
  CallRemez(usual);
  const int ngrid = static_cast<int>(usual.grid.size());
  const std::vector<double> starts[] = {
      std::vector<double>(kArray, 1.0),                                       // all the same
      std::vector<double>(kArray, std::numeric_limits<double>::quiet_NaN()),  // no numbers
      std::vector<double>(kArray, 1e300),                                     // beyond the grid
  };
  for (const std::vector<double>& start : starts) {
    RemezRun run = PrepareSymmetric(kLowPass);
    run.iext = start;
    CallRemez(run);
    EXPECT_LT(run.niter, 50);
    EXPECT_NEAR(run.dev, usual.dev, 1e-9);
    for (int k = 0; k < run.nfcns; ++k) EXPECT_NEAR(run.alpha[k], usual.alpha[k], 1e-8) << k;
    for (int j = 0; j <= run.nfcns; ++j) {
      EXPECT_GE(run.iext[j], 1);
      EXPECT_LE(run.iext[j], ngrid);
    }
  }
}

// With as many grid points as reference points the first reference is the answer.
TEST(Remez, SmallestGridConvergesAtOnce) {
  RemezRun run;
  run.nfcns = 2;
  run.grid = {0.0, 0.25, 0.5};
  run.des = {1, 0, 1};
  run.wt = {1, 1, 1};
  run.iext[0] = 1;
  run.iext[1] = 2;
  run.iext[2] = 3;
  CallRemez(run);
  EXPECT_EQ(run.niter, 1);
  // P(f) = a0 + a1 cos(2 pi f) through 1 - d, 0 + d, 1 - d: a1 = 0 and a0 = d = 1/2.
  EXPECT_NEAR(run.dev, 0.5, 3e-15);
  EXPECT_NEAR(run.alpha[0], 0.5, 3e-15);
  EXPECT_NEAR(run.alpha[1], 0.0, 3e-15);
}

TEST(Remez, BadArgumentsRaiseBeforeWritingResults) {
  const RemezRun base = PrepareSymmetric(kLowPass);
  RemezRun run = base;
  run.nfcns = 0;
  ExpectRemezError(run, "REMEZ: NFCNS outside 1 ... 5002");
  run.nfcns = 5003;
  ExpectRemezError(run, "REMEZ: NFCNS outside 1 ... 5002");

  run = base;
  run.grid.resize(run.nfcns);
  run.des.resize(run.nfcns);
  run.wt.resize(run.nfcns);
  ExpectRemezError(run, "REMEZ: NGRID < NFCNS + 1");

  const double bad[] = {-0.01, 0.51, std::numeric_limits<double>::quiet_NaN()};
  for (double f : bad) {
    run = base;
    run.grid[5] = f;
    ExpectRemezError(run, "REMEZ: GRID not ascending within 0 ... 0.5");
  }
  run = base;
  std::swap(run.grid[5], run.grid[6]);
  ExpectRemezError(run, "REMEZ: GRID not ascending within 0 ... 0.5");

  // Enough points, but too few distinct frequencies among them.
  run = base;
  for (size_t i = 0; i < run.grid.size(); ++i) run.grid[i] = 0.01 * static_cast<double>(i / 20);
  ExpectRemezError(run, "REMEZ: fewer distinct grid frequencies than NFCNS + 1");

  run = base;
  run.nfcns = 0;
  try {
    CallRemez(run);
  } catch (const Exception&) {
  }
  EXPECT_EQ(run.dev, -1);
  EXPECT_EQ(run.niter, -1);
  EXPECT_EQ(run.iext, base.iext);
}

// A long filter: 152 reference points, whose plain Lagrange products would leave the double range.
TEST(Remez, LongDesignStaysEquiripple) {
  RemezRun run =
      PrepareSymmetric({"low pass, 301 taps", 301, {0, 0.2, 0.21, 0.5}, {1, 0}, {1, 1}});
  CallRemez(run);
  EXPECT_LT(run.niter, 50);
  ExpectEquiripple(run);
}
