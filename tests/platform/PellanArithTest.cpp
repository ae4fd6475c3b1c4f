// The element-wise loops of the primitive layer, built for the baseline and for AVX2 and chosen at run
// time: whichever build this processor runs, every value equals the scalar definition bit for bit.

#include "platform/pellan/PellanArith.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Lengths around every vector width and unrolling, with tails of every size.
const size_t kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 1003};

// Compares with memcmp instead of ==, so -0 against +0 or NaNs with different bits count as
// differences, and identical NaNs count as equal.
void ExpectBits(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(double)), 0) << what << " at " << i << ": " << got[i]
                                                                  << " vs " << want[i];
}

// Flattens complex values to Re, Im pairs so ExpectBits can compare them bit for bit.
std::vector<double> Doubles(const std::vector<TCplx>& z) {
  std::vector<double> d;
  for (const TCplx& c : z) {
    d.push_back(c.Re);
    d.push_back(c.Im);
  }
  return d;
}

}  // namespace

TEST(PellanArith, ElementWiseLoopsEqualTheScalarDefinition) {
  for (size_t n : kLengths) {
    SCOPED_TRACE(n);
    const auto a = Noise(n, 1), b = Noise(n, 2);
    const auto za = CplxNoise(n, 3), zb = CplxNoise(n, 4);
    // The routines take their count as a 64-bit integer.
    const auto len = static_cast<int64_t>(n);
    const double v = 0.7071;
    const TCplx zv{0.6, -0.8};
    struct TRealCase {
      const char* name;
      std::function<void(std::vector<double>&)> run;  // on a copy of a
      std::function<double(size_t)> want;
    };
    // Each run writes into got, which starts as a copy of a, so forms like Add1 and Mpy2 update a
    // in place while Add3, Sub3 and the unary forms overwrite it; want is the same operation done
    // one element at a time in plain C++.
    const TRealCase real[] = {
        {"Add1", [&](auto& d) { nspdbAdd1(v, d.data(), len); }, [&](size_t i) { return a[i] + v; }},
        {"Add2", [&](auto& d) { nspdbAdd2(b.data(), d.data(), len); }, [&](size_t i) { return a[i] + b[i]; }},
        {"Add3", [&](auto& d) { nspdbAdd3(a.data(), b.data(), d.data(), len); }, [&](size_t i) { return a[i] + b[i]; }},
        {"Sub2", [&](auto& d) { nspdbSub2(b.data(), d.data(), len); }, [&](size_t i) { return a[i] - b[i]; }},
        {"Sub3", [&](auto& d) { nspdbSub3(b.data(), a.data(), d.data(), len); }, [&](size_t i) { return b[i] - a[i]; }},
        {"Mpy1", [&](auto& d) { nspdbMpy1(v, d.data(), len); }, [&](size_t i) { return a[i] * v; }},
        {"Mpy2", [&](auto& d) { nspdbMpy2(b.data(), d.data(), len); }, [&](size_t i) { return a[i] * b[i]; }},
        {"Mpy3", [&](auto& d) { nspdbMpy3(a.data(), b.data(), d.data(), len); }, [&](size_t i) { return a[i] * b[i]; }},
        {"Set", [&](auto& d) { nspdbSet(v, d.data(), len); }, [&](size_t) { return v; }},
        {"Abs2", [&](auto& d) { nspdbAbs2(a.data(), d.data(), len); }, [&](size_t i) { return std::fabs(a[i]); }},
        {"Sqr2", [&](auto& d) { nspdbSqr2(a.data(), d.data(), len); }, [&](size_t i) { return a[i] * a[i]; }},
        {"Real", [&](auto& d) { nspzbReal(za.data(), d.data(), len); }, [&](size_t i) { return za[i].Re; }},
        {"Imag", [&](auto& d) { nspzbImag(za.data(), d.data(), len); }, [&](size_t i) { return za[i].Im; }},
        {"PowerSpectr", [&](auto& d) { nspzbPowerSpectr(za.data(), d.data(), len); },
         [&](size_t i) { return za[i].Re * za[i].Re + za[i].Im * za[i].Im; }},
    };
    for (const auto& c : real) {
      // want starts zeroed and is filled from the scalar lambda; the routine under test handled
      // the whole array in one call.
      std::vector<double> got = a, want(n);
      c.run(got);
      for (size_t i = 0; i < n; ++i) want[i] = c.want(i);
      ExpectBits(got, want, c.name);
    }
    struct TCplxCase {
      const char* name;
      std::function<void(std::vector<TCplx>&)> run;  // on a copy of za
      std::function<TCplx(size_t)> want;
    };
    // RefMul serves as the scalar reference for complex products, and the loops must match it in
    // every bit.
    const TCplxCase cplx[] = {
        {"zAdd1", [&](auto& d) { nspzbAdd1(zv, d.data(), len); },
         [&](size_t i) { return TCplx{za[i].Re + zv.Re, za[i].Im + zv.Im}; }},
        {"zMpy1", [&](auto& d) { nspzbMpy1(zv, d.data(), len); }, [&](size_t i) { return RefMul(za[i], zv); }},
        {"zMpy2", [&](auto& d) { nspzbMpy2(zb.data(), d.data(), len); }, [&](size_t i) { return RefMul(za[i], zb[i]); }},
        {"zMpy3", [&](auto& d) { nspzbMpy3(za.data(), zb.data(), d.data(), len); },
         [&](size_t i) { return RefMul(za[i], zb[i]); }},
        {"zSet", [&](auto& d) { nspzbSet(zv, d.data(), len); }, [&](size_t) { return zv; }},
        {"zSqr2", [&](auto& d) { nspzbSqr2(za.data(), d.data(), len); }, [&](size_t i) { return RefMul(za[i], za[i]); }},
        {"Conj2", [&](auto& d) { nspzbConj2(za.data(), d.data(), len); },
         [&](size_t i) { return TCplx{za[i].Re, -za[i].Im}; }},
        {"2RealToCplx", [&](auto& d) { nspzb2RealToCplx(a.data(), b.data(), d.data(), len); },
         [&](size_t i) { return TCplx{a[i], b[i]}; }},
    };
    for (const auto& c : cplx) {
      std::vector<TCplx> got = za, want(n);
      c.run(got);
      for (size_t i = 0; i < n; ++i) want[i] = c.want(i);
      ExpectBits(Doubles(got), Doubles(want), c.name);
    }
    // CplxTo2Real fills two output arrays, so it is checked apart from the tables.
    std::vector<double> re(n), im(n);
    nspzbCplxTo2Real(za.data(), re.data(), im.data(), len);
    std::vector<double> wantRe(n), wantIm(n);
    for (size_t i = 0; i < n; ++i) {
      wantRe[i] = za[i].Re;
      wantIm[i] = za[i].Im;
    }
    ExpectBits(re, wantRe, "CplxTo2Real re");
    ExpectBits(im, wantIm, "CplxTo2Real im");
  }
}

// Magnitudes: the root of the sum of squares within an ulp of the hypotenuse (10 ulps allowed), and
// the hypotenuse itself where the squares would underflow or overflow. Expected values are the
// closed forms 5 = |3 + 4i| scaled, and IEEE's hypot(inf, NaN) = inf.
TEST(PellanArith, MagnitudesFollowTheHypotenuse) {
  for (size_t n : kLengths) {
    SCOPED_TRACE(n);
    const auto z = CplxNoise(n, 5);
    std::vector<double> mag(n), amp(n), phase(n);
    nspzbMag(z.data(), mag.data(), static_cast<int64_t>(n));
    nspzbCartToPolar(z.data(), amp.data(), phase.data(), static_cast<int64_t>(n));
    for (size_t i = 0; i < n; ++i) {
      const double h = std::hypot(z[i].Re, z[i].Im);
      // Ten times 2.2e-16 times h allows ten units of double rounding relative to the hypotenuse.
      ASSERT_NEAR(mag[i], h, 10 * 2.2e-16 * h) << i;
      // CartToPolar's amplitude must equal Mag exactly, not just closely.
      ASSERT_EQ(amp[i], mag[i]) << i;
      // The angles are a vector loop of SLEEF's atan2 where the processor has one: within 3.5 ulp.
      const double angle = std::atan2(z[i].Im, z[i].Re);
      // The tolerance scales with the angle, so an angle of exactly 0 must come out exactly 0.
      ASSERT_NEAR(phase[i], angle, 5 * 2.3e-16 * std::abs(angle)) << i;
    }
  }
  struct TCase {
    TCplx z;
    double want;
  };
  // Trace: the square of 1e308 overflows a double, so 1.414e308 is reached only if the parts are
  // not squared as they are; the square of 1e-320 underflows to 0, yet 1e-320 must come back.
  const TCase cases[] = {
      {{3e200, 4e200}, 5e200},   {{3e-200, -4e-200}, 5e-200}, {{-3, 4}, 5},   {{0, 0}, 0},
      {{1e-320, 0}, 1e-320},     {{INFINITY, NAN}, INFINITY}, {{1e308, 1e308}, 1.4142135623730951e308},
  };
  for (size_t before : {size_t{0}, size_t{6}}) {  // alone, and behind ordinary values
    // Six values 0.6 + 0.8i, each of magnitude 1, sit ahead of the cases and must stay within
    // 1e-15 of 1.
    std::vector<TCplx> z(before, TCplx{0.6, 0.8});
    for (const TCase& c : cases) z.push_back(c.z);
    std::vector<double> mag(z.size());
    nspzbMag(z.data(), mag.data(), static_cast<int64_t>(z.size()));
    for (size_t i = 0; i < before; ++i) EXPECT_NEAR(mag[i], 1, 1e-15);
    for (size_t k = 0; k < std::size(cases); ++k) {
      // Infinite results are compared exactly; the rest within a relative 1e-15.
      if (std::isinf(cases[k].want))
        EXPECT_EQ(mag[before + k], cases[k].want) << k;
      else
        EXPECT_NEAR(mag[before + k], cases[k].want, 1e-15 * cases[k].want) << k;
    }
  }
  // A NaN part beside a finite part gives NaN, unlike the infinite part above, which wins over
  // NaN.
  const TCplx nanPart{NAN, 1};
  double m = 0;
  nspzbMag(&nanPart, &m, 1);
  EXPECT_TRUE(std::isnan(m));
}
