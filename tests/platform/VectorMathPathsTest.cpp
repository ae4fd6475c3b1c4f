// Every instruction-set path of the vector math (VectorMathKernels.h) against the C library, value by
// value: the C library and SLEEF are each within 1 ulp of the exact result (SLEEF's atan2 within 3.5),
// so two paths differ by at most 2 ulp (atan2: 4.5); the tests allow 4 (atan2: 5). Special values (zeros of either sign, infinities, NaN, and results
// that are zero or infinite) must come out exactly as the C library gives them. Paths this processor
// does not run fall back to the scalar one, so every path is checked wherever it exists.

#include "platform/lapack/VectorMath.h"
#include "platform/lapack/VectorMathKernels.h"
#include "platform/pellan/PellanArith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kMinNormal = std::numeric_limits<double>::min();
constexpr double kDenorm = std::numeric_limits<double>::denorm_min();
constexpr int64_t kUlps = 4;
constexpr int64_t kAtan2Ulps = 5;

const TVmIsa kPaths[] = {vmScalar, vmAvx2, vmAvx512};

std::string PathName(TVmIsa Isa) {
  const char* names[] = {"scalar", "AVX2", "AVX-512"};
  return std::string(names[Isa]) + (Isa <= VmBestIsa() ? "" : " (runs the scalar path here)");
}

// Position of X on the line of doubles, so that neighbours differ by 1 (both zeros at 0).
__int128 Ordered(double X) {
  int64_t bits = 0;
  std::memcpy(&bits, &X, sizeof bits);
  return bits < 0 ? -static_cast<__int128>(bits & std::numeric_limits<int64_t>::max()) : bits;
}

bool SameBits(double A, double B) { return std::memcmp(&A, &B, sizeof A) == 0; }

bool Special(double X) { return X == 0 || !std::isfinite(X); }

// Got against the C library's Want for the inputs A (and B): NaN for NaN, exactly the same double
// where an input or the result is special, else at most Ulps apart.
::testing::AssertionResult Close(double Got, double Want, double A, double B = 1, int64_t Ulps = kUlps) {
  if (std::isnan(Want)) {
    if (std::isnan(Got)) return ::testing::AssertionSuccess();
  } else if (Special(A) || Special(B) || Special(Want)) {
    if (SameBits(Got, Want)) return ::testing::AssertionSuccess();
  } else {
    // Signs agree but on subnormal results, where a few ulp span zero (SLEEF's tan(-5e-324) is +0).
    const __int128 d = Ordered(Got) - Ordered(Want);
    const bool signs = std::signbit(Got) == std::signbit(Want) || std::abs(Want) < kMinNormal;
    if (signs && d <= Ulps && d >= -Ulps) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << Got << " want " << Want << " for " << A << ", " << B;
}

// Zeros, subnormals, the ends of the normal range, infinities and NaN with both signs, and a few
// ordinary values.
std::vector<double> SpecialInputs() {
  std::vector<double> v;
  for (double x : {0.0, kDenorm, 3 * kDenorm, kMinNormal, 1e-300, 1e-20, 0.5, 1.0, 3.0, 1e20, 1e300, kMax, kInf}) {
    v.push_back(x);
    v.push_back(-x);
  }
  v.push_back(kNaN);
  return v;
}

// Doubles of every exponent from the subnormals to the largest, both signs; a fixed seed.
std::vector<double> WholeLine(int N, uint64_t Seed, int MinExp = -1074, int MaxExp = 1023) {
  std::mt19937_64 g(Seed);
  std::uniform_real_distribution<double> mantissa(0.5, 1.0);
  std::uniform_int_distribution<int> exponent(MinExp, MaxExp);
  std::vector<double> v(N);
  for (double& x : v) x = std::ldexp((g() & 1) ? mantissa(g) : -mantissa(g), exponent(g));
  return v;
}

std::vector<double> Uniform(int N, uint64_t Seed, double Lo, double Hi) {
  std::mt19937_64 g(Seed);
  std::uniform_real_distribution<double> u(Lo, Hi);
  std::vector<double> v(N);
  for (double& x : v) x = u(g);
  return v;
}

}  // namespace

// The plane as points (x, y): every pair of special values, random points of every magnitude, points
// just beside the negative real axis (the cut where the angle jumps from pi to -pi) and beside the
// diagonals and axes.
TEST(VectorMathPaths, Atan2MatchesTheCLibraryOverThePlane) {
  std::vector<double> ys, xs;
  const std::vector<double> special = SpecialInputs();
  for (double y : special)
    for (double x : special) {
      ys.push_back(y);
      xs.push_back(x);
    }
  const std::vector<double> a = WholeLine(40000, 1), b = WholeLine(40000, 2);
  const std::vector<double> u = Uniform(40000, 3, -1, 1), v = Uniform(40000, 4, -1e-6, 1e-6);
  for (size_t i = 0; i < a.size(); ++i) {
    ys.push_back(a[i]);  // anywhere
    xs.push_back(b[i]);
    ys.push_back(a[i] * 1e-17);  // beside the cut, both sides
    xs.push_back(-std::abs(b[i]));
    ys.push_back(u[i]);  // beside the diagonals and the axes
    xs.push_back(u[i] * (1 + v[i]));
    ys.push_back(u[i]);
    xs.push_back(v[i]);
  }
  for (TVmIsa isa : kPaths) {
    SCOPED_TRACE(PathName(isa));
    std::vector<double> r(ys.size(), -7);
    VmKernels(isa).Atan2(ys.data(), xs.data(), r.data(), static_cast<int64_t>(ys.size()));
    int failures = 0;
    for (size_t i = 0; i < ys.size() && failures < 10; ++i) {
      const auto ok = Close(r[i], std::atan2(ys[i], xs[i]), ys[i], xs[i], kAtan2Ulps);
      EXPECT_TRUE(ok) << "at " << i;
      EXPECT_FALSE(std::abs(r[i]) > std::numbers::pi) << r[i];  // never beyond the cut
      failures += ok ? 0 : 1;
    }
  }
}

// The values at the cut that the phase modes rely on, as numpy.angle gives them
// (python3: numpy.angle(complex(x, y))).
TEST(VectorMathPaths, Atan2KeepsTheSignOfZeroAtTheCut) {
  using std::numbers::pi;
  const std::vector<double> y = {-0.0, 0.0, -0.0, -0.0, 0.0, -0.0, kInf, kInf, -1e-300, -1e300};
  const std::vector<double> x = {-1, -1, 0.0, -0.0, -0.0, -kInf, kInf, -kInf, -3, 1e-300};
  const std::vector<double> want = {-pi, pi, -0.0, -pi, pi, -pi, pi / 4, 3 * pi / 4, -pi, -pi / 2};
  for (TVmIsa isa : kPaths) {
    SCOPED_TRACE(PathName(isa));
    std::vector<double> r(y.size());
    VmKernels(isa).Atan2(y.data(), x.data(), r.data(), static_cast<int64_t>(y.size()));
    for (size_t i = 0; i < y.size(); ++i) EXPECT_TRUE(SameBits(r[i], want[i])) << i << ": " << r[i];
  }
}

// Each function over its domain: special values, random values of every magnitude, and values in the
// range where it is mostly used.
TEST(VectorMathPaths, ElementaryFunctionsMatchTheCLibrary) {
  using Loop = void (*const TVmKernels::*)(const double*, double*, int64_t);
  struct Case {
    const char* name;
    Loop loop;
    double (*ref)(double);
    double lo, hi;
  };
  const Case cases[] = {
      {"exp", &TVmKernels::Exp, [](double x) { return std::exp(x); }, -746, 710},
      {"ln", &TVmKernels::Ln, [](double x) { return std::log(x); }, 0, 10},
      {"log10", &TVmKernels::Log10, [](double x) { return std::log10(x); }, 0, 10},
      {"sin", &TVmKernels::Sin, [](double x) { return std::sin(x); }, -10, 10},
      {"cos", &TVmKernels::Cos, [](double x) { return std::cos(x); }, -10, 10},
      {"tan", &TVmKernels::Tan, [](double x) { return std::tan(x); }, -10, 10},
      {"cbrt", &TVmKernels::Cbrt, [](double x) { return std::cbrt(x); }, -10, 10},
  };
  std::vector<double> in = SpecialInputs();
  for (double x : WholeLine(20000, 5)) in.push_back(x);
  const size_t ranged = in.size();
  in.resize(ranged + 20000);
  for (const Case& c : cases) {
    const std::vector<double> u = Uniform(20000, 6, c.lo, c.hi);
    std::copy(u.begin(), u.end(), in.begin() + static_cast<std::ptrdiff_t>(ranged));
    for (TVmIsa isa : kPaths) {
      SCOPED_TRACE(std::string(c.name) + ", " + PathName(isa));
      std::vector<double> r(in.size(), -7);
      (VmKernels(isa).*c.loop)(in.data(), r.data(), static_cast<int64_t>(in.size()));
      int failures = 0;
      for (size_t i = 0; i < in.size() && failures < 10; ++i) {
        const auto ok = Close(r[i], c.ref(in[i]), in[i]);
        EXPECT_TRUE(ok) << "at " << i;
        failures += ok ? 0 : 1;
      }
    }
  }
}

TEST(VectorMathPaths, SinCosMatchesSinAndCos) {
  std::vector<double> in = SpecialInputs();
  for (double x : Uniform(5000, 7, -100, 100)) in.push_back(x);
  for (TVmIsa isa : kPaths) {
    SCOPED_TRACE(PathName(isa));
    std::vector<double> s(in.size()), c = in;
    VmKernels(isa).SinCos(c.data(), s.data(), c.data(), static_cast<int64_t>(in.size()));  // in place
    for (size_t i = 0; i < in.size(); ++i) {
      EXPECT_TRUE(Close(s[i], std::sin(in[i]), in[i])) << i;
      EXPECT_TRUE(Close(c[i], std::cos(in[i]), in[i])) << i;
    }
  }
}

// Arrays of every length up to three vector steps, in place too: the values past the last full step
// take the same vector code as the rest.
TEST(VectorMathPaths, ShortArraysAndTailsGiveTheSameValues) {
  const std::vector<double> y = Uniform(25, 8, -4, 4), x = Uniform(25, 9, -4, 4);
  for (TVmIsa isa : kPaths) {
    SCOPED_TRACE(PathName(isa));
    const TVmKernels& k = VmKernels(isa);
    std::vector<double> whole(25), wholeLog(25);
    k.Atan2(y.data(), x.data(), whole.data(), 25);
    k.Ln(x.data(), wholeLog.data(), 25);
    for (int64_t n = 0; n <= 25; ++n) {
      SCOPED_TRACE(n);
      std::vector<double> r(26, -7), inPlace = y;
      k.Atan2(y.data(), x.data(), r.data(), n);
      k.Atan2(inPlace.data(), x.data(), inPlace.data(), n);
      std::vector<double> logs(x.begin(), x.end());
      k.Ln(logs.data(), logs.data(), n);
      for (int64_t i = 0; i < n; ++i) {
        EXPECT_TRUE(SameBits(r[i], whole[i])) << i;
        EXPECT_TRUE(SameBits(inPlace[i], whole[i])) << i;
        EXPECT_TRUE(SameBits(logs[i], wholeLog[i])) << i;
      }
      EXPECT_EQ(r[n], -7);  // nothing written past the end
      for (int64_t i = n; i < 25; ++i) EXPECT_EQ(logs[i], x[i]);
    }
  }
}

// The angles of interleaved complex values are the path's atan2 of the parts times the scale, for
// every length up to three vector steps; nothing past the end is written.
TEST(VectorMathPaths, AnglesAreAtan2OfThePartsScaled) {
  const std::vector<double> re = WholeLine(25, 14, -30, 30), im = Uniform(25, 15, -1, 1);
  std::vector<double> z;
  for (size_t i = 0; i < re.size(); ++i) {
    z.push_back(re[i]);
    z.push_back(i % 5 == 2 ? -0.0 : im[i]);
  }
  const double degrees = 180 / std::numbers::pi;
  for (TVmIsa isa : kPaths) {
    SCOPED_TRACE(PathName(isa));
    const TVmKernels& k = VmKernels(isa);
    std::vector<double> angles(25);
    std::vector<double> parts[2] = {std::vector<double>(25), std::vector<double>(25)};
    for (size_t i = 0; i < 25; ++i) {
      parts[0][i] = z[2 * i];
      parts[1][i] = z[2 * i + 1];
    }
    k.Atan2(parts[1].data(), parts[0].data(), angles.data(), 25);
    for (int64_t n = 0; n <= 25; ++n) {
      SCOPED_TRACE(n);
      std::vector<double> r(26, -7), plain(26, -7);
      k.Angles(z.data(), r.data(), n, degrees);
      k.Angles(z.data(), plain.data(), n, 1);
      for (int64_t i = 0; i < n; ++i) {
        EXPECT_TRUE(SameBits(r[i], angles[i] * degrees)) << i;
        EXPECT_TRUE(SameBits(plain[i], angles[i])) << i;
      }
      EXPECT_EQ(r[n], -7);
      EXPECT_EQ(plain[n], -7);
    }
  }
}

TEST(VectorMathPaths, VdAtan2TakesTheBestPath) {
  const std::vector<double> y = Uniform(100, 10, -1, 1), x = Uniform(100, 11, -1, 1);
  std::vector<double> r(100), best(100), untouched(100, -7);
  VDATAN2(100, y.data(), x.data(), r.data());
  VmKernels(VmBestIsa()).Atan2(y.data(), x.data(), best.data(), 100);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(SameBits(r[i], best[i])) << i;
  VDATAN2(0, y.data(), x.data(), untouched.data());
  VDATAN2(-2, y.data(), x.data(), untouched.data());
  EXPECT_EQ(untouched, std::vector<double>(100, -7));
}

// The one pass gives the values of the separate magnitude and angle loops and a scaling, over block
// edges; the squared form those of the power loop.
TEST(VectorMathPaths, CartToPolarScaledEqualsTheSeparateLoops) {
  const double degrees = 180 / std::numbers::pi;
  for (int64_t n : {0, 1, 3, 255, 256, 257, 1000}) {
    SCOPED_TRACE(n);
    std::vector<TCplx> z(static_cast<size_t>(n));
    const std::vector<double> re = WholeLine(static_cast<int>(n), 12, -600, 600);
    const std::vector<double> im = Uniform(static_cast<int>(n), 13, -1, 1);
    for (int64_t i = 0; i < n; ++i) z[i] = {re[i], i % 7 == 3 ? -0.0 : im[i]};
    std::vector<double> mag(n + 1, -7), phase(n + 1, -7), wantMag(n), wantPhase(n), power(n);
    nspzbCartToPolarScaled(z.data(), mag.data(), phase.data(), n, degrees, false);
    nspzbMag(z.data(), wantMag.data(), n);
    nspzbPhase(z.data(), wantPhase.data(), n);
    for (int64_t i = 0; i < n; ++i) {
      EXPECT_TRUE(SameBits(mag[i], wantMag[i])) << i;
      EXPECT_TRUE(SameBits(phase[i], wantPhase[i] * degrees)) << i;
    }
    EXPECT_EQ(mag[n], -7);
    EXPECT_EQ(phase[n], -7);
    nspzbCartToPolarScaled(z.data(), mag.data(), phase.data(), n, 1, true);
    nspzbPowerSpectr(z.data(), power.data(), n);
    for (int64_t i = 0; i < n; ++i) {
      EXPECT_TRUE(SameBits(mag[i], power[i])) << i;
      EXPECT_TRUE(SameBits(phase[i], wantPhase[i])) << i;
    }
  }
}
