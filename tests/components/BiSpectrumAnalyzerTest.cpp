#include "components/SignalAnalysis.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include "routines/SignalUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// A fixed complex spectrum of N values per block: X[k] = (cos(0.7 k b + 0.3), sin(1.1 k + b)) / (1 + k/8).
std::vector<TCplx> BlockSpectrum(int N, int Block) {
  std::vector<TCplx> x(static_cast<size_t>(N));
  for (int k = 0; k < N; ++k) {
    const double g = 1 / (1 + k / 8.0);
    x[static_cast<size_t>(k)] = {g * std::cos(0.7 * k * Block + 0.3), g * std::sin(1.1 * k + Block)};
  }
  return x;
}

TCplx Triple(const std::vector<TCplx>& x, int k, int i) {
  const TCplx a = x[static_cast<size_t>(k)], b = x[static_cast<size_t>(i)], c = x[static_cast<size_t>(k + i)];
  const TCplx ab = RefMul(a, b);
  return RefMul(ab, TCplx{c.Re, -c.Im});
}

// An analyzer whose block spectra come from BlockSpectrum through OnGetSpectrum.
class BiTest : public ::testing::Test {
protected:
  static constexpr int N = 16;
  TSignal signal{nullptr};
  TBiSpectrumAnalyzer analyzer{nullptr};
  int block = 0;

  void SetUp() override {
    signal.SetName("Signal");
    signal.SetUsesInputs(false);
    signal.Data()->Size(2 * N, false);  // a real input of 2N samples: N bins of HzRes 1
    signal.Data()->SetZero();
    signal.SetSamplingFrequency(2 * N);
    analyzer.SetName("Bi");
    analyzer.SetInput(&signal);
    analyzer.OnGetSpectrum = [this](TObject*, TVec* X) {
      const std::vector<TCplx> x = BlockSpectrum(N, block);
      SetCplx(*X, x);
    };
  }
  void Pull(int Count) {
    for (int i = 0; i < Count; ++i, ++block) analyzer.Update();
  }
  TBiAnalyzer& Bi() { return *analyzer.BiAnalyzer(); }
  double At(int r, int c) { return Bi().Bispectrum()->Values()[r * Bi().Bispectrum()->Cols() + c]; }
};

}  // namespace

TEST(BiSpectrumSettings, DefaultsAndFrequency) {
  TBiSpectrumAnalyzer a(nullptr);
  EXPECT_EQ(a.Averaging(), avLinearInf);
  EXPECT_EQ(a.BiAnalyzer()->BicoherenceType(), bctModified);
  EXPECT_EQ(a.BiAnalyzer()->Transform(), hoBicoherence);
  EXPECT_TRUE(a.BiAnalyzer()->Recursive());
  EXPECT_EQ(a.EditorClass(), "TBispectrumAnaForm");
  // Set before any resolution exists: the value stays, negative values are ignored.
  a.BiAnalyzer()->SetFrequency(3);
  EXPECT_EQ(a.BiAnalyzer()->Frequency(), 3);
  a.BiAnalyzer()->SetFrequency(-1);
  EXPECT_EQ(a.BiAnalyzer()->Frequency(), 3);
  a.SetAveraged(5);
  a.BiAnalyzer()->SetRecursive(false);
  EXPECT_EQ(a.Averaged(), 0u);
  a.SetAveraged(5);
  a.BiAnalyzer()->SetSingleLinesOnly(true);
  EXPECT_EQ(a.Averaged(), 0u);
}

// Each line of the mean bispectrum against the direct sum over the blocks of X(k) X(i) conj(X(k + i)).
TEST_F(BiTest, BispectrumLinesMatchTheDirectSum) {
  Bi().SetTransform(hoBispectrum);
  Pull(3);
  ASSERT_EQ(analyzer.Length(), N);
  EXPECT_DOUBLE_EQ(analyzer.HzRes(), 1);
  for (int i = 0; i < N / 2; ++i) {
    Bi().SetFrequency(i);
    analyzer.BrowseBispectrum();
    const TVec& line = *analyzer.Amplt();
    ASSERT_EQ(line.Length(), N);
    for (int k = i; k <= N / 2; ++k) {
      TCplx sum{0, 0};
      for (int b = 0; b < 3; ++b) sum = RefAdd(sum, Triple(BlockSpectrum(N, b), k, i));
      EXPECT_NEAR(line.Values()[k], std::cbrt(std::hypot(sum.Re, sum.Im) / 3), 1e-12) << "line " << i << " k " << k;
    }
  }
}

// The whole plane holds the rows BiSpectrumVert gives, and the single lines those BiSpectrum gives.
TEST_F(BiTest, MatrixLayoutIsThatOfTheRowRoutines) {
  Bi().SetTransform(hoBispectrum);
  Pull(1);
  TVec x, row;
  SetCplx(x, BlockSpectrum(N, 0));
  const TZundra& m = *Bi().Bispectrum();
  ASSERT_EQ(m.Rows(), N / 2 + 1);
  ASSERT_EQ(m.Cols(), N / 2);
  for (int b = 0; b <= N / 2; ++b) {
    BiSpectrumVert(&row, &x, b, true);
    for (int c = 0; c < N / 2; ++c)
      EXPECT_NEAR(At(b, c), std::cbrt(CAbs(row.CValues()[c])), 1e-12) << b << "," << c;
  }
  SetReal(*Bi().Lines(), {2, 5});
  Bi().SetSingleLinesOnly(true);
  Pull(1);
  block = 1;
  SetCplx(x, BlockSpectrum(N, 1));
  ASSERT_EQ(Bi().Bispectrum()->Rows(), 2);
  for (int j = 0; j < 2; ++j) {
    BiSpectrum(&row, &x, j == 0 ? 2 : 5, true);
    for (int c = 0; c < N; ++c) EXPECT_NEAR(At(j, c), std::cbrt(CAbs(row.CValues()[c])), 1e-12) << j << "," << c;
  }
}

// Both normalisations, whole plane and lines: |B|^2 / |B|^2 and |X_b X_k X_b+k|^2 / (|X_b X_k|^2 P_b+k)
// are 1 at every point of the layout; the cells a listed line leaves out (j < i, j > N - 1 - i) have
// no normalisation and read 0.
TEST_F(BiTest, BicoherenceOfOneBlockIsOneInsideTheLayoutAndZeroOutside) {
  const std::vector<int> bins = {1, 3, 6};
  SetReal(*Bi().Lines(), {1, 3, 6});
  for (bool lines : {false, true})
    for (TBicoherenceType type : {bctModified, bctDefault}) {
      SCOPED_TRACE(std::to_string(lines) + " " + std::to_string(static_cast<int>(type)));
      Bi().SetSingleLinesOnly(lines);
      Bi().SetBicoherenceType(type);
      analyzer.SetAveraged(0);
      Pull(1);
      const TZundra& m = *Bi().Bispectrum();
      ASSERT_EQ(m.Rows(), lines ? 3 : N / 2 + 1);
      for (int r = 0; r < m.Rows(); ++r)
        for (int c = 0; c < m.Cols(); ++c) {
          const bool inside = !lines || (c >= bins[r] && c <= N - 1 - bins[r]);
          EXPECT_NEAR(At(r, c), inside ? 1 : 0, 1e-12) << r << "," << c;
        }
    }
}

TEST_F(BiTest, RecursiveAndSummedRunsAgree) {
  for (TBiAnalysis t : {hoBicoherence, hoBispectrum}) {
    SCOPED_TRACE(static_cast<int>(t));
    Bi().SetTransform(t);
    Bi().SetRecursive(true);
    block = 0;
    Pull(4);
    const std::vector<double> recursive(Bi().Bispectrum()->Values(),
                                        Bi().Bispectrum()->Values() + Bi().Bispectrum()->DoubleCount());
    Bi().SetRecursive(false);
    block = 0;
    int heard = 0;
    analyzer.OnNotifyUpdate = [&heard](TObject*) { ++heard; };
    Pull(4);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(analyzer.Averaged(), 4u);
    Bi().Update();
    const std::vector<double> summed(Bi().Bispectrum()->Values(),
                                     Bi().Bispectrum()->Values() + Bi().Bispectrum()->DoubleCount());
    ASSERT_EQ(summed.size(), recursive.size());
    for (size_t k = 0; k < summed.size(); ++k) EXPECT_NEAR(summed[k], recursive[k], 1e-12 * (1 + std::fabs(recursive[k])));
    analyzer.UpdateSpectrum();
    EXPECT_EQ(heard, 1);
    analyzer.OnNotifyUpdate = nullptr;
  }
}

TEST_F(BiTest, DecodersStayInsideTheMatrix) {
  Pull(1);
  // The largest frequency has no column: an all-zero line, nothing read past the matrix.
  Bi().SetFrequency(100);
  Pull(1);
  EXPECT_EQ(Bi().Frequency(), N / 2);
  for (double v : RealOf(*analyzer.Amplt())) EXPECT_EQ(v, 0);
  // Listed lines beyond the half spectrum or negative show nothing.
  SetReal(*Bi().Lines(), {-0.6, 1, 8.6});
  Bi().SetSingleLinesOnly(true);
  Pull(1);
  for (double f : {0.0, 8.0}) {
    Bi().SetFrequency(f);
    TVec v;
    Bi().DecodeSingleLineMatrix(&v);
    ASSERT_EQ(v.Length(), N);
    for (double x : RealOf(v)) EXPECT_EQ(x, 0) << f;
  }
  // Line 1 is computed and shown at its own bin.
  Bi().SetFrequency(1);
  TVec v;
  Bi().DecodeSingleLineMatrix(&v);
  EXPECT_EQ(v.Values()[0], 0);
  EXPECT_NEAR(v.Values()[1], 1, 1e-12);
  EXPECT_EQ(v.Values()[N - 1], 0);
  // Farther than HzRes from every listed line: all zero.
  Bi().SetFrequency(3.5);
  Bi().DecodeSingleLineMatrix(&v);
  for (double x : RealOf(v)) EXPECT_EQ(x, 0);
}

TEST_F(BiTest, FullSpectrumFlipsAndKeepsTheFrequency) {
  Bi().SetTransform(hoBispectrum);
  Pull(1);
  Bi().SetFrequency(2);
  TZundra plain, flipped;
  Bi().GetFullSpectrum(&plain, false);
  Bi().GetFullSpectrum(&flipped, true);
  EXPECT_EQ(Bi().Frequency(), 2);
  ASSERT_EQ(plain.Rows(), N / 2);
  ASSERT_EQ(plain.Cols(), N);
  for (int r = 0; r < N / 2; ++r)
    for (int c = 0; c < N; ++c)
      EXPECT_EQ(flipped.Values()[(N / 2 - 1 - r) * N + c], plain.Values()[r * N + c]) << r << "," << c;
  EXPECT_NEAR(plain.Values()[0], At(0, 0), 1e-15);
}

// Tones at f1, f2 and f1 + f2 whose phases are coupled (phi1 + phi2) in every block, and drawn anew
// per block: the bicoherence peaks at (f1, f2).
TEST(BiSpectrumCoupling, QuadraticPhaseCouplingPeaksAtTheCoupledPair) {
  constexpr int n = 64, f1 = 5, f2 = 12, blocks = 32;
  TSignal signal(nullptr);
  signal.SetUsesInputs(false);
  TBiSpectrumAnalyzer a(nullptr);
  a.SetName("Bi");
  a.SetInput(&signal);
  uint32_t seed = 12345;
  auto uniform = [&seed] {
    seed = seed * 1664525u + 1013904223u;  // Numerical Recipes' LCG
    return (seed >> 8) / 16777216.0;
  };
  std::vector<double> x(n);
  for (int b = 0; b < blocks; ++b) {
    const double p1 = 2 * Pi * uniform(), p2 = 2 * Pi * uniform(), p3 = 2 * Pi * uniform();
    for (int k = 0; k < n; ++k) {
      const double t = 2 * Pi * k / n;
      x[static_cast<size_t>(k)] = std::cos(f1 * t + p1) + std::cos(f2 * t + p2) + std::cos((f1 + f2) * t + p1 + p2) +
                                  0.5 * std::cos(20 * t + p3) + 0.3 * std::cos(7 * t + p3);
    }
    signal.Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
    signal.SetSamplingFrequency(n);
    a.Update();
  }
  const TZundra& m = *a.BiAnalyzer()->Bispectrum();
  const double coupled = m.Values()[f2 * m.Cols() + f1];
  EXPECT_GT(coupled, 0.9);
  double other = 0;
  for (int r = 0; r < m.Rows(); ++r)
    for (int c = 0; c < m.Cols(); ++c)
      if (!(r == f2 && c == f1) && !(r == f1 && c == f2) && std::isfinite(m.Values()[r * m.Cols() + c]))
        other = std::max(other, m.Values()[r * m.Cols() + c]);
  EXPECT_LT(other, coupled);
}

// The result and the accumulators are sized once per shape: later blocks reuse their storage.
TEST_F(BiTest, StorageIsKeptWhileTheSizeStands) {
  Pull(1);
  const double* result = Bi().Bispectrum()->Values();
  Pull(5);
  EXPECT_EQ(Bi().Bispectrum()->Values(), result);
  EXPECT_EQ(analyzer.Averaged(), 6u);
}

// The bicoherence is a squared correlation coefficient: |mean B|^2 over the mean |X(b) X(k)|^2
// times the mean |X(b + k)|^2 (bctDefault) or over the mean |B|^2 (bctModified), at most 1 by the
// Cauchy-Schwarz inequality, for any blocks and any weights of the averages. Noise, and a coupled
// triplet whose amplitude changes from block to block, over both normalisations, the whole plane
// and single lines, running averages and sums, linear and exponential averaging and a few block
// counts (two and three blocks are where a normalisation by the product of three mean powers gave
// 1.6 and 2.1).
TEST(BiSpectrumCoupling, BicoherenceStaysAtOrBelowOne) {
  constexpr int n = 64, f1 = 5, f2 = 12;
  uint32_t seed = 777;
  auto uniform = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  std::vector<double> x(n);
  auto noise = [&] {
    for (double& v : x) v = uniform() - 0.5;
  };
  auto triplet = [&] {
    const double p1 = 2 * Pi * uniform(), p2 = 2 * Pi * uniform(), g = 0.2 + 2 * uniform();
    for (int k = 0; k < n; ++k) {
      const double t = 2 * Pi * k / n;
      x[static_cast<size_t>(k)] = g * (std::cos(f1 * t + p1) + std::cos(f2 * t + p2) + std::cos((f1 + f2) * t + p1 + p2)) +
                                  0.1 * (uniform() - 0.5);
    }
  };
  double largest = 0;
  int checked = 0;
  for (bool coupled : {false, true})
    for (TBicoherenceType type : {bctDefault, bctModified})
      for (bool lines : {false, true})
        for (bool recursive : {true, false})
          for (TAveraging mode : {avLinearInf, avExponentInf})
            for (int blocks : {2, 3, 8}) {
              SCOPED_TRACE(testing::Message() << coupled << " " << static_cast<int>(type) << " " << lines << " "
                                              << recursive << " " << static_cast<int>(mode) << " " << blocks);
              TSignal signal(nullptr);
              signal.SetUsesInputs(false);
              TBiSpectrumAnalyzer a(nullptr);
              a.SetInput(&signal);
              a.SetAveraging(mode);
              TBiAnalyzer& bi = *a.BiAnalyzer();
              bi.SetBicoherenceType(type);
              SetReal(*bi.Lines(), {double(f1), double(f2), 20});
              bi.SetSingleLinesOnly(lines);
              bi.SetRecursive(recursive);
              for (int b = 0; b < blocks; ++b) {
                coupled ? triplet() : noise();
                signal.Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
                signal.SetSamplingFrequency(n);
                a.Update();
              }
              if (!recursive) bi.Update();
              const TZundra& m = *bi.Bispectrum();
              int finite = 0;
              for (int64_t k = 0; k < m.DoubleCount(); ++k) {
                const double v = m.Values()[k];
                if (!std::isfinite(v)) continue;
                ++finite;
                largest = std::max(largest, v);
                ASSERT_LE(v, 1 + 1e-12) << k;
              }
              EXPECT_GT(finite, 0);
              ++checked;
            }
  EXPECT_EQ(checked, 96);
  EXPECT_GT(largest, 0.99);  // the bound is reached: one block's bicoherence, a coupled pair
}

// A block of integers with sum 0: 256 samples at 256 Hz of a 50 Hz sine of amplitude 100 in noise,
// rounded, the last sample making the sum 0. DCDump (on by default) then leaves X(0) exactly 0, as it
// does by rounding for some blocks of any recording.
namespace {
std::vector<double> ZeroSumBlock() {
  const std::vector<double> w = Noise(256, 11);
  std::vector<double> x(256);
  double sum = 0;
  for (int k = 0; k < 255; ++k) {
    x[static_cast<size_t>(k)] = std::nearbyint(100 * std::sin(2 * Pi * 50 * k / 256) + 60 * w[static_cast<size_t>(k)]);
    sum += x[static_cast<size_t>(k)];
  }
  x[255] = -sum;
  return x;
}
}  // namespace

// Where the normalisation is 0 the bicoherence is 0 (closed form: |mean B|^2 <= normalisation, so
// 0 / 0 stands for 0), and every other point of one block is 1: the line at 0 Hz, B(j, 0) =
// X(0) |X(j)|^2, reads 0, a line at i reads 1 for j = i .. N - 1 - i and 0 outside; listed lines
// hold 0 outside that range (106 of the 2 x 128 cells of the lines at 20 and 33 Hz).
TEST(BiSpectrumZeroNormalisation, BicoherenceIsZeroWhereItsNormalisationIs) {
  constexpr int N = 128;  // bins of HzRes 1
  const std::vector<double> x = ZeroSumBlock();
  const std::vector<int> bins = {0, 20, 33};
  for (TBicoherenceType type : {bctModified, bctDefault})
    for (bool lines : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(type)) + (lines ? " lines" : " plane"));
      TSignal signal(nullptr);
      signal.SetUsesInputs(false);
      signal.Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
      signal.SetSamplingFrequency(256);
      TBiSpectrumAnalyzer a(nullptr);
      a.SetInput(&signal);
      TBiAnalyzer& bi = *a.BiAnalyzer();
      bi.SetBicoherenceType(type);
      SetReal(*bi.Lines(), {0, 20, 33});
      bi.SetSingleLinesOnly(lines);
      a.Update();
      ASSERT_EQ(a.Length(), N);
      ASSERT_EQ(a.HzRes(), 1);
      const TZundra& m = *bi.Bispectrum();
      if (lines) {
        ASSERT_EQ(m.Rows(), 3);
        ASSERT_EQ(m.Cols(), N);
        for (int r = 0; r < 3; ++r)
          for (int j = 0; j < N; ++j) {
            const bool one = bins[r] > 0 && j >= bins[r] && j <= N - 1 - bins[r];
            EXPECT_NEAR(m.Values()[r * N + j], one ? 1 : 0, 1e-12) << "line " << bins[r] << ", j " << j;
          }
      } else {
        for (int64_t k = 0; k < m.DoubleCount(); ++k) EXPECT_FALSE(std::isnan(m.Values()[k])) << k;
      }
      for (int line : {0, 20}) {
        bi.SetFrequency(line);
        a.BrowseBispectrum();
        ASSERT_EQ(a.Amplt()->Length(), N);
        for (int j = 0; j < N; ++j) {
          const bool one = line > 0 && j >= line && j <= N - 1 - line;
          EXPECT_NEAR(a.Amplt()->Values()[j], one ? 1 : 0, 1e-12) << "line " << line << ", j " << j;
        }
      }
    }
}
