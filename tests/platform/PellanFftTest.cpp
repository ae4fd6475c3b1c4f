#include "platform/pellan/Pellan.h"
#include "platform/pellan/PellanFftPlans.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reference: the DFT by its definition, in long double. sign -1 forward, +1 inverse (unscaled).
std::vector<TCplx> NaiveDft(const std::vector<TCplx>& x, int sign) {
  const size_t n = x.size();
  const long double pi = 3.141592653589793238462643383279502884L;
  std::vector<long double> c(n), s(n);
  for (size_t j = 0; j < n; ++j) {
    const long double a = sign * 2 * pi * static_cast<long double>(j) / n;
    c[j] = cosl(a);
    s[j] = sinl(a);
  }
  std::vector<TCplx> y(n);
  for (size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (size_t j = 0; j < n; ++j) {
      const size_t w = (k * j) % n;
      re += x[j].Re * c[w] - x[j].Im * s[w];
      im += x[j].Re * s[w] + x[j].Im * c[w];
    }
    y[k] = TCplx{static_cast<double>(re), static_cast<double>(im)};
  }
  return y;
}

}  // namespace

TEST(PellanFft, ComplexMatchesTheDftForEveryOrderUpTo2048) {
  for (int order = 0; order <= 11; ++order) {
    const size_t n = size_t{1} << order;
    const auto x = CplxNoise(n, 11 + order);
    const double tol = 1e-13 * n;
    auto y = x;
    nspzFft(y.data(), order, NSP_Forw);
    ExpectNear(y, NaiveDft(x, -1), tol);

    std::vector<TCplx> z(n);
    nspzFftNip(y.data(), z.data(), order, NSP_Inv);
    ExpectNear(z, x, 1e-14 * n);

    nspzFftNip(y.data(), z.data(), order, NSP_Inv | NSP_NoScale);
    auto scaled = x;
    for (auto& v : scaled) v = TCplx{v.Re * n, v.Im * n};
    ExpectNear(z, scaled, 1e-13 * n * n);
  }
}

TEST(PellanFft, ClosedForms) {
  // An impulse transforms to all ones; a cosine of 3 periods over 16 to 8 at bins 3 and 13.
  std::vector<TCplx> x(16, TCplx{0, 0});
  x[0] = TCplx{1, 0};
  nspzFft(x.data(), 4, NSP_Forw);
  for (const auto& v : x) {
    EXPECT_DOUBLE_EQ(v.Re, 1.0);
    EXPECT_DOUBLE_EQ(v.Im, 0.0);
  }
  std::vector<double> c(16 + 2);
  for (int i = 0; i < 16; ++i) c[i] = std::cos(2 * M_PI * 3 * i / 16);
  nspdRealFft(c.data(), 4, NSP_Forw);
  for (int k = 0; k <= 8; ++k) {
    EXPECT_NEAR(c[2 * k], k == 3 ? 8.0 : 0.0, 1e-13) << k;
    EXPECT_NEAR(c[2 * k + 1], 0.0, 1e-13) << k;
  }
}

TEST(PellanFft, RealHalfSpectrumWithNyquistAfterTheValues) {
  // numpy.fft.rfft([1..8]) = 36, -4+9.65685424949238i, -4+4i, -4+1.6568542494923806i, -4
  std::vector<double> x{1, 2, 3, 4, 5, 6, 7, 8, -99, -99};
  nspdRealFft(x.data(), 3, NSP_Forw);
  const double expected[] = {36, 0, -4, 9.65685424949238, -4, 4, -4, 1.6568542494923806, -4, 0};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(x[i], expected[i], 1e-13) << i;

  for (int order = 1; order <= 11; ++order) {
    const size_t n = size_t{1} << order;
    const auto r = Noise(n, 40 + order);
    std::vector<TCplx> half(n / 2 + 1);
    nspdRealFftNip(r.data(), half.data(), order, NSP_Forw);
    auto full = NaiveDft(Widen(r), -1);
    full.resize(n / 2 + 1);
    ExpectNear(half, full, 1e-13 * n);
  }
}

TEST(PellanFft, InverseRealRoundTripsAndKeepsItsInput) {
  for (int order = 1; order <= 12; ++order) {  // order 1 is N = 2
    const size_t n = size_t{1} << order;
    const auto x = Noise(n, 70 + order);
    std::vector<TCplx> half(n / 2 + 1);
    nspdRealFftNip(x.data(), half.data(), order, NSP_Forw);
    const auto kept = half;

    std::vector<double> back(n);
    nspdCcsFftNip(half.data(), back.data(), order, NSP_Inv);
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(back[i], x[i], 1e-14 * n) << order << " " << i;
    for (size_t i = 0; i < half.size(); ++i) {
      EXPECT_EQ(half[i].Re, kept[i].Re);
      EXPECT_EQ(half[i].Im, kept[i].Im);
    }

    nspdCcsFftNip(half.data(), back.data(), order, NSP_Inv | NSP_NoScale);
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(back[i], x[i] * n, 1e-13 * n * n);

    // In place: N values grow into N + 2 and shrink back.
    std::vector<double> buf(x);
    buf.resize(n + 2);
    nspdRealFft(buf.data(), order, NSP_Forw);
    nspdCcsFft(buf.data(), order, NSP_Inv);
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(buf[i], x[i], 1e-14 * n);
  }
}

TEST(PellanFft, BadOrdersAndFlagsRaise) {
  std::vector<TCplx> c(4);
  std::vector<double> d(6);
  EXPECT_THROW(nspzFft(c.data(), -1, NSP_Forw), Exception);
  EXPECT_THROW(nspzFft(c.data(), 31, NSP_Forw), Exception);
  EXPECT_THROW(nspzFft(c.data(), 2, 0), Exception);
  EXPECT_THROW(nspzFft(c.data(), 2, 3), Exception);
  EXPECT_THROW(nspdRealFft(d.data(), 2, NSP_Inv), Exception);
  EXPECT_THROW(nspdCcsFft(d.data(), 2, NSP_Forw), Exception);
  EXPECT_THROW(nspdDct(d.data(), d.data(), 4, 18), Exception);
}

TEST(PellanFft, PlansAreSharedSafelyBetweenThreads) {
  // Several threads ask for the same and for new lengths at once; each must get the right result.
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &ok] {
      const int order = 5 + t % 4;
      const size_t n = size_t{1} << order;
      auto x = CplxNoise(n, 100 + t);
      auto y = x;
      nspzFft(y.data(), order, NSP_Forw);
      nspzFft(y.data(), order, NSP_Inv);
      bool good = true;
      for (size_t i = 0; i < n; ++i)
        good = good && std::fabs(y[i].Re - x[i].Re) < 1e-12 && std::fabs(y[i].Im - x[i].Im) < 1e-12;
      ok[t] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_TRUE(ok[t]) << t;
}

namespace {

// Doubles at a 64-byte boundary (aligned for any SIMD width) or one double past it (aligned for none).
class TPlacedDoubles {
public:
  TPlacedDoubles(size_t count, bool aligned)
      : FBlock(static_cast<double*>(std::aligned_alloc(64, (count / 8 + 2) * 64))),
        FData(FBlock + (aligned ? 0 : 1)) {}
  ~TPlacedDoubles() { std::free(FBlock); }
  TPlacedDoubles(const TPlacedDoubles&) = delete;
  TPlacedDoubles& operator=(const TPlacedDoubles&) = delete;
  double* Data() const { return FData; }
  TCplx* Cplx() const { return reinterpret_cast<TCplx*>(FData); }

private:
  double* FBlock;
  double* FData;
};

// Every transform of the layer on one set of input doubles: complex forward and inverse, real forward
// and inverse, out of place and in place, and both DCTs; the outputs are joined in one list.
std::vector<double> AllTransforms(int order, bool aligned, int repeats) {
  const size_t n = size_t{1} << order;
  const auto z = CplxNoise(n, 21);
  const auto r = Noise(n, 22);
  const size_t half = 2 * (n / 2 + 1);  // doubles of the real transform's half spectrum
  TPlacedDoubles in(2 * n + 2, aligned), out(2 * n + 2, aligned);
  std::vector<double> joined;
  auto keep = [&](const double* p, size_t count) { joined.insert(joined.end(), p, p + count); };
  for (int pass = 0; pass < repeats; ++pass) {
    joined.clear();
    std::copy(z.begin(), z.end(), in.Cplx());
    nspzFftNip(in.Cplx(), out.Cplx(), order, NSP_Forw);
    keep(out.Data(), 2 * n);
    nspzFftNip(in.Cplx(), out.Cplx(), order, NSP_Inv);
    keep(out.Data(), 2 * n);
    nspzFft(in.Cplx(), order, NSP_Forw);
    keep(in.Data(), 2 * n);
    std::copy(r.begin(), r.end(), in.Data());
    nspdRealFftNip(in.Data(), out.Cplx(), order, NSP_Forw);
    keep(out.Data(), half);
    nspdCcsFftNip(out.Cplx(), in.Data(), order, NSP_Inv);
    keep(in.Data(), n);
    nspdRealFft(in.Data(), order, NSP_Forw);
    keep(in.Data(), half);
    nspdCcsFft(in.Data(), order, NSP_Inv);
    keep(in.Data(), n);
    std::copy(r.begin(), r.end(), in.Data());
    nspdDct(in.Data(), out.Data(), static_cast<int>(n), NSP_Forw);
    keep(out.Data(), n);
    nspdDct(out.Data(), out.Data(), static_cast<int>(n), NSP_Inv);
    keep(out.Data(), n);
  }
  return joined;
}

}  // namespace

// Aligned arrays run on plans with FFTW's SIMD codelets, unaligned ones on FFTW_UNALIGNED plans: the
// two compute the same transforms, equal to rounding (inputs of magnitude 1, so sums of n terms
// carry errors far below 1e-12 * n).
TEST(PellanFft, AlignedAndUnalignedArraysGiveTheSameTransforms) {
  for (int order : {0, 1, 4, 10, 13}) {
    SCOPED_TRACE(order);
    const double tol = 1e-13 * static_cast<double>(size_t{1} << order) + 1e-15;
    ExpectNear(AllTransforms(order, true, 1), AllTransforms(order, false, 1), tol);
  }
}

// Threads run transforms while the main thread has the plans measured: the measured plans take over
// at some point, and every result still equals the first one to rounding, whichever plan ran.
TEST(PellanFft, MeasuredPlansTakeOverSafelyBetweenThreads) {
  const std::vector<double> first = AllTransforms(6, true, 1);
  const double tol = 1e-13 * 64;
  std::vector<std::thread> threads;
  std::vector<std::vector<double>> results(4);
  for (size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([t, &results] { results[t] = AllTransforms(6, t % 2 == 0, 20); });
  nspFftFinishPlanning();
  for (auto& th : threads) th.join();
  for (const auto& r : results) ExpectNear(r, first, tol);
  nspFftFinishPlanning();
  ExpectNear(AllTransforms(6, true, 1), first, tol);
}

namespace {

// What a program that uses FFTW itself does on a thread of its own: plans, runs and destroys transforms
// of length n, estimated and measured. The transform of a unit impulse at 1 is exp(-2 pi i k / n)
// (closed form); the result is the largest distance from it.
double ProgramPlansAndRuns(int n, unsigned flags) {
  fftw_complex* in = fftw_alloc_complex(static_cast<size_t>(n));
  fftw_complex* out = fftw_alloc_complex(static_cast<size_t>(n));
  fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, flags);
  for (int k = 0; k < n; ++k) in[k][0] = in[k][1] = 0;
  in[1 % n][0] = 1;
  fftw_execute(plan);
  double worst = 0;
  for (int k = 0; k < n; ++k) {
    const double a = -2 * std::numbers::pi * k / n;
    worst = std::max({worst, std::abs(out[k][0] - std::cos(a)), std::abs(out[k][1] - std::sin(a))});
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
  return worst;
}

}  // namespace

// A program plans FFTW transforms of its own on another thread while the library plans new cosine
// transforms on this one: FFTW's planner lock keeps the two planners apart (two at once corrupt FFTW's
// shared tables and the heap). The orthonormal DCT-II of cos(pi (j + 1/2) / n) is sqrt(n / 2) at
// index 1 and 0 elsewhere (closed form); its inverse gives the values back.
TEST(PellanFft, TransformsRunWhileTheProgramPlansFftwOnOtherThreads) {
  std::atomic<bool> libraryDone{false};
  double programWorst = 0;
  std::thread program([&] {
    for (int round = 0; round < 3 || !libraryDone.load(); ++round)
      for (int n : {3, 12, 30, 64, 100, 243, 1000})
        programWorst = std::max(programWorst, ProgramPlansAndRuns(n, n == 64 ? FFTW_MEASURE : FFTW_ESTIMATE));
  });
  double libraryWorst = 0;
  for (int n = 2; n <= 150; ++n) {
    std::vector<double> x(static_cast<size_t>(n)), y(x.size()), back(x.size());
    for (int j = 0; j < n; ++j) x[static_cast<size_t>(j)] = std::cos(std::numbers::pi * (j + 0.5) / n);
    nspdDct(x.data(), y.data(), n, NSP_Forw);
    nspdDct(y.data(), back.data(), n, NSP_Inv);
    for (int k = 0; k < n; ++k) {
      const double expected = k == 1 ? std::sqrt(n / 2.0) : 0.0;
      libraryWorst = std::max({libraryWorst, std::abs(y[static_cast<size_t>(k)] - expected),
                               std::abs(back[static_cast<size_t>(k)] - x[static_cast<size_t>(k)])});
    }
  }
  libraryDone = true;
  program.join();
  EXPECT_LT(libraryWorst, 1e-12);
  EXPECT_LT(programWorst, 1e-12);
}

TEST(PellanFftWisdom, FileFollowsTheConfigFolderThenTheCacheFolders) {
  EnvOverride config("ZUNDRA_CONFIG_DIR", "/tmp/zundra-config");
  EnvOverride cache("XDG_CACHE_HOME", "/tmp/xdg-cache");
  EnvOverride home("HOME", "/tmp/home");
  EXPECT_EQ(FftWisdomFile(), "/tmp/zundra-config/cache/fftw.wisdom");
  {
    EnvOverride noConfig("ZUNDRA_CONFIG_DIR", nullptr);
    EXPECT_EQ(FftWisdomFile(), "/tmp/xdg-cache/zundra/fftw.wisdom");
    EnvOverride noCache("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(FftWisdomFile(), "/tmp/home/.cache/zundra/fftw.wisdom");
    EnvOverride noHome("HOME", nullptr);
    EXPECT_EQ(FftWisdomFile(), "");
  }
}

TEST(PellanFftWisdom, SavedWisdomLoadsAgainAndStrangeFilesAreIgnored) {
  TempFolder folder;
  const std::string file = folder.File("sub/dir/fftw.wisdom");  // folders made on demand
  AllTransforms(6, true, 1);
  ASSERT_TRUE(FftSaveWisdom(file));
  EXPECT_TRUE(FftLoadWisdom(file));

  auto write = [&](const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  };
  std::string saved;
  {
    std::ifstream in(file, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string header = saved.substr(0, saved.find('\n'));
  EXPECT_EQ(header.rfind("zundra fftw wisdom; fftw-3", 0), 0u) << header;
  // Another processor or FFTW build: the same wisdom under another first line.
  write("zundra fftw wisdom; fftw-0.0; Some Other Processor" + saved.substr(header.size()));
  EXPECT_FALSE(FftLoadWisdom(file));
  // Text FFTW does not accept, cut short, or empty.
  write(header + "\n(fftw-3.3 fftw_wisdom garbage");
  EXPECT_FALSE(FftLoadWisdom(file));
  write(saved.substr(0, saved.size() / 2));
  EXPECT_FALSE(FftLoadWisdom(file));
  write("");
  EXPECT_FALSE(FftLoadWisdom(file));
  EXPECT_FALSE(FftLoadWisdom(folder.File("missing.wisdom")));
  // The transforms are unaffected.
  ExpectNear(AllTransforms(6, true, 1), AllTransforms(6, false, 1), 1e-13 * 64);
}

TEST(PellanDct, OrthonormalPair) {
  // scipy.fft.dct(x, norm='ortho') (scipy 1.10.1)
  struct Case {
    std::vector<double> x, y;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, {5.000000000000001, -2.2304424973876635, 0.0, -0.15851266778110706}},
      {{1, -2, 0.5}, {-0.2886751345948129, 0.35355339059327384, 2.2453655975512463}},
      {{7}, {7}},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.x.size());
    std::vector<double> y(n), back(n);
    nspdDct(c.x.data(), y.data(), n, NSP_Forw);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(y[k], c.y[k], 1e-14) << n << " " << k;
    nspdDct(y.data(), back.data(), n, NSP_Inv);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(back[k], c.x[k], 1e-14);
  }
  // Any length, in place, against the definition.
  const int n = 37;
  auto x = Noise(n, 5);
  auto y = x;
  nspdDct(y.data(), y.data(), n, NSP_Forw);
  for (int k = 0; k < n; ++k) {
    long double s = 0;
    for (int j = 0; j < n; ++j) s += x[j] * cosl(3.141592653589793238L * (j + 0.5L) * k / n);
    s *= sqrtl((k == 0 ? 1.0L : 2.0L) / n);
    EXPECT_NEAR(y[k], static_cast<double>(s), 1e-13) << k;
  }
  nspdDct(y.data(), y.data(), n, NSP_Inv);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(y[k], x[k], 1e-14);
  nspdDct(x.data(), y.data(), 0, NSP_Forw);  // nothing to do
}
