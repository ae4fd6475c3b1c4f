// Autoregressive estimates and the chirp z-transform of SignalUtils against references computed with
// python3-scipy 1.10 / numpy (named at each table).

#include "routines/SignalUtils.h"

#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

namespace {

// x[n] = e[n] + 1.2 x[n-1] - 0.6 x[n-2], e = Noise(64, 5): scipy.signal.lfilter([1], [1, -1.2, 0.6], e).
void RealProcess(TVec& X) {
  const auto e = Noise(64, 5);
  X.Size(64, false);
  for (int n = 0; n < 64; ++n)
    X[n] = e[n] + (n >= 1 ? 1.2 * X[n - 1] : 0) - (n >= 2 ? 0.6 * X[n - 2] : 0);
}

// z[n] = e[n] + (0.5 + 0.5i) z[n-1], e = CplxNoise(32, 11).
void CplxProcess(TVec& Z) {
  const auto e = CplxNoise(32, 11);
  std::vector<TCplx> z(32);
  for (int n = 0; n < 32; ++n) z[n] = n == 0 ? e[0] : CAdd(e[n], CMul(TCplx{0.5, 0.5}, z[n - 1]));
  Z.SetCplx(z);
}

enum Method { YuleWalker, Burg, Covariance, MCovariance };

// Runs one estimate; Err stays NAN for Yule-Walker, which gives none.
void Estimate(Method M, TVec* X, int Order, TVec* A, double& Err) {
  TVec k;
  Err = NAN;
  switch (M) {
    case YuleWalker: ArYuleWalker(X, A, Order); break;
    case Burg: ArBurg(X, Order, A, &k, Err); break;
    case Covariance: ArCovariance(X, Order, A, Err); break;
    case MCovariance: ArMCovariance(X, Order, A, Err); break;
  }
}

}  // namespace

// References (order 4, the real process above), numpy/scipy:
// - Yule-Walker: scipy.linalg.solve_toeplitz of the biased autocorrelation r0..r4;
// - Burg: Marple's recursion in numpy (f, b, k = -2<fe,be>/(|fe|^2+|be|^2));
// - covariance: numpy.linalg.lstsq of X[r][j] = x[4+r-j-1] against x[4:], Err the mean squared residual;
// - modified covariance: numpy.linalg.lstsq of the forward rows stacked on the conjugated backward
//   rows, Err the summed squared residual over 2(N-p).
TEST(Autoregressive, RealEstimatesAgainstNumpy) {
  struct Case {
    Method M;
    std::vector<double> A;
    double Err;
  } cases[] = {
      {YuleWalker, {1, -0.93636858362880648, 0.16775519915445961, 0.14275158481631864, 0.0030973328217728017}, NAN},
      {Burg, {1, -0.99129944141359339, 0.1963075642562834, 0.18829348786196373, -0.024805319348428428},
       0.070215035385924843},
      {Covariance, {1, -1.0373289770045913, 0.23308883217891224, 0.17689565741314345, -0.02509334635547341},
       0.071914563746018262},
      {MCovariance, {1, -1.0120499961692639, 0.19622486503876196, 0.18682463879060313, -0.024080580580003196},
       0.070697888317961935},
  };
  TVec x, a;
  RealProcess(x);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.M);
    double err;
    Estimate(c.M, &x, 4, &a, err);
    ExpectReal(a, c.A, 1e-10);
    if (!std::isnan(c.Err)) {
      EXPECT_NEAR(err, c.Err, 1e-12);
    }
  }
}

// The same references for the complex process (order 3).
TEST(Autoregressive, ComplexEstimatesAgainstNumpy) {
  struct Case {
    Method M;
    std::vector<TCplx> A;
    double Err;
  } cases[] = {
      {YuleWalker,
       {{1, 0}, {-0.57225836921389206, -0.49914312002734518}, {0.13207487746756258, 0.011470500833791149},
        {-0.18106134951213346, -0.073042297437349163}},
       NAN},
      {Burg,
       {{1, 0}, {-0.59332573886503148, -0.53861604081647874}, {0.11910591849848247, 0.02312829582450808},
        {-0.17042042609034139, -0.083401455674303376}},
       0.1608873893694818},
      {Covariance,
       {{1, 0}, {-0.64687476411079214, -0.54574711023707401}, {0.15044567334173534, 0.035811699502560801},
        {-0.17150317877532978, -0.086828103439887352}},
       0.16270520258908372},
      {MCovariance,
       {{1, 0}, {-0.61114657662835747, -0.52057556736700616}, {0.12591205203513345, 0.035596872634385927},
        {-0.1709434533647331, -0.084322032853066914}},
       0.15791953165122147},
  };
  TVec z, a;
  CplxProcess(z);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.M);
    double err;
    Estimate(c.M, &z, 3, &a, err);
    ExpectCplx(a, c.A, 1e-10);
    if (!std::isnan(c.Err)) {
      EXPECT_NEAR(err, c.Err, 1e-12);
    }
  }
}

TEST(Autoregressive, BurgReflectionCoefficients) {
  // Marple's recursion in numpy, as above.
  TVec x, a, k;
  RealProcess(x);
  double err;
  ArBurg(&x, 4, &a, &k, err);
  ExpectReal(k, {-0.76352590644409613, 0.37302388502916201, 0.16380477836149987, -0.024805319348428428}, 1e-10);
  // Order 1 in closed form: k = -2 sum x[i]x[i+1] / sum (x[i]^2 + x[i+1]^2).
  double num = 0, den = 0;
  for (int i = 0; i + 1 < x.Length(); ++i) {
    num += x[i] * x[i + 1];
    den += x[i] * x[i] + x[i + 1] * x[i + 1];
  }
  ArBurg(&x, 1, &a, &k, err);
  ExpectReal(a, {1, -2 * num / den}, 1e-14);
}

TEST(Autoregressive, OrderChecksAndLimits) {
  TVec x, a, k;
  x.SetIt(false, {1, 2, 3, 4, 5});
  double err;
  EXPECT_EQ(MessageOf([&] { ArBurg(&x, 3, &a, &k, err); }), "Burg: Order*2 > c.Length");
  EXPECT_EQ(MessageOf([&] { ArCovariance(&x, 3, &a, err); }), "x.Length < 2*Order");
  EXPECT_EQ(MessageOf([&] { ArMCovariance(&x, 4, &a, err); }), "Order*3/2 > x.Length");
  EXPECT_EQ(MessageOf([&] { ArYuleWalker(&x, &a, 0); }), "Order < 1");
  // Yule-Walker limits the order to Length-1 instead of raising.
  ArYuleWalker(&x, &a, 10);
  EXPECT_EQ(a.Length(), 5);
  // A silent signal: the least-squares solution of a zero data matrix is zero, the normal equations of
  // the modified method are singular.
  TVec c;
  c.SetIt(false, {0, 0, 0, 0, 0, 0});
  ArCovariance(&c, 2, &a, err);
  ExpectReal(a, {1, 0, 0}, 0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(MessageOf([&] { ArMCovariance(&c, 2, &a, err); }), "ArMCovariance: singular normal equations");
}

// Order 1 of 1, 2, 3, 4: r0 = 30/4 = 7.5, r1 = 20/4 = 5 (biased), a1 = -r1/r0 = -2/3 and the error
// power r0 + a1 r1 = 7.5 - 10/3 = 25/6; order 2 of a complex block gives the real r0 (1 - |k1|^2)
// (1 - |k2|^2) of Levinson's reflection coefficients, which the orders 1 and 2 show.
TEST(Autoregressive, YuleWalkerErrorPower) {
  TVec x, a;
  x.SetIt(false, {1, 2, 3, 4});
  double err = 0;
  ArYuleWalker(&x, &a, 1, err);
  ExpectReal(a, {1, -2.0 / 3}, 1e-15);
  EXPECT_NEAR(err, 25.0 / 6, 1e-14);
  TVec c;
  c.SetCplx({{1, 0.5}, {-0.3, 2}, {0.7, -1}, {2, 0.1}, {-1, -1}});
  double e1 = 0, e2 = 0;
  ArYuleWalker(&c, &a, 1, e1);
  const TCplx k1 = a.CValues()[1];
  ArYuleWalker(&c, &a, 2, e2);
  const TCplx k2 = a.CValues()[2];
  double r0 = 0;
  for (int i = 0; i < 5; ++i) r0 += CAbs(c.CValues()[i]) * CAbs(c.CValues()[i]) / 5;
  EXPECT_NEAR(e1, r0 * (1 - CAbs(k1) * CAbs(k1)), 1e-12);
  EXPECT_NEAR(e2, e1 * (1 - CAbs(k2) * CAbs(k2)), 1e-12);
}

TEST(Autoregressive, SpectraAreReciprocalModelMagnitudes) {
  TVec x, a, dst;
  RealProcess(x);
  // Order-10 Burg model, ZeroPadding 4: 11 coefficients, 64 FFT points, 32 values.
  ArBurgSpectrum(&x, &dst, 10, 4);
  ASSERT_EQ(dst.Length(), 32);
  TVec k;
  double err;
  ArBurg(&x, 10, &a, &k, err);
  for (int m = 0; m < 32; ++m) {
    std::complex<double> s = 0;
    for (int j = 0; j < a.Length(); ++j) s += a[j] * std::polar(1.0, -TWOPI * j * m / 64);
    EXPECT_NEAR(dst[m], 1 / std::abs(s), 1e-10 / std::abs(s));
  }
  // The orders of the other spectra are cut to half the data; Yule-Walker's is not.
  TVec shortX;
  shortX.SetIt(false, {1, -2, 0.5, 3, -1, 0.25});
  using Spectrum = void (*)(TVec*, TVec*, int, int);
  for (Spectrum f : {Spectrum(ArBurgSpectrum), Spectrum(ArCovarianceSpectrum), Spectrum(ArMCovarianceSpectrum)}) {
    f(&shortX, &dst, 10, 1);
    EXPECT_EQ(dst.Length(), 2);  // order 3: 4 coefficients, 4 points, half of them
  }
  ArYuleWalkerSpectrum(&shortX, &dst, 10, 1);
  EXPECT_EQ(dst.Length(), 4);  // order 5: 6 coefficients, 8 points
  EXPECT_EQ(MessageOf([&] { ArBurgSpectrum(&shortX, &dst, 2, 0); }), "ZeroPadding < 1");
}

// scipy.signal.czt(x, m, w, a), W = 0.98 exp(-0.3i), A = 0.9 exp(0.2i).
TEST(ChirpZ, CoreFormAgainstScipy) {
  const TCplx W = CMul(Expj(-0.3), 0.98), A = CMul(Expj(0.2), 0.9);
  TVec x, dst;
  x.SetIt(false, {1.0, -0.5, 0.25, 2.0, 0.0, -1.0, 0.5});
  Czt(&x, 5, W, A, &dst);
  ExpectCplx(dst,
             {{2.4300052146181939, -1.0107661996215127}, {1.2663101912358821, -1.7655595646687758},
              {-0.20306877599914808, -1.8551282206303956}, {-1.9217384388581409, -0.4804497650960321},
              {-1.5431790445610658, 2.5410654851018806}},
             1e-12);
  // More points than samples.
  Czt(&x, 12, W, A, &dst);
  ASSERT_EQ(dst.Length(), 12);
  EXPECT_NEAR(dst.CValues()[11].Re, 0.63780847302734844, 1e-12);
  EXPECT_NEAR(dst.CValues()[11].Im, 0.20164476919868124, 1e-12);
  EXPECT_NEAR(dst.CValues()[6].Re, 4.0363809291704271, 1e-12);
  EXPECT_NEAR(dst.CValues()[6].Im, 0.90504548639131799, 1e-12);
  // Complex data, in place.
  TVec xc;
  xc.SetCplx({{1.0, 0.5}, {-0.5, 0}, {0.25, -1}, {2, 0.25}, {0, 0.3}, {-1, 0.1}, {0.5, -0.2}});
  Czt(&xc, 4, W, A, &xc);
  ExpectCplx(xc,
             {{2.2626316358303127, -1.0911416605736119}, {1.0186201891806026, -1.8514644362838379},
              {-0.96935694739974687, -2.0505201395474666}, {-3.3622309244606798, 0.11059221659865515}},
             1e-12);
}

TEST(ChirpZ, BandAndRadiusFormsGiveTheDft) {
  const auto v = Noise(12, 3);
  TVec x, band, circle;
  x.SetIt(false, v);
  const int n = 12;
  const double FS = 500;
  Czt(&x, n, 0.0, FS * (n - 1) / n, &band, FS, 1, 1);
  // The radius form runs once around the circle in M-1 steps: with M = n+1 its first n points are the DFT.
  Czt(&x, n + 1, &circle, 1, 1);
  for (int k = 0; k < n; ++k) {
    std::complex<double> s = 0;  // the DFT by its definition
    for (int j = 0; j < n; ++j) s += v[j] * std::polar(1.0, -TWOPI * j * k / n);
    EXPECT_NEAR(band.CValues()[k].Re, s.real(), 1e-12);
    EXPECT_NEAR(band.CValues()[k].Im, s.imag(), 1e-12);
    EXPECT_NEAR(circle.CValues()[k].Re, s.real(), 1e-12);
    EXPECT_NEAR(circle.CValues()[k].Im, s.imag(), 1e-12);
  }
  // Off the unit circle: the band form from (R1, F1) to (R2, F2) is X(z) at its end points.
  Czt(&x, 5, 40.0, 90.0, &band, FS, 0.9, 1.1);
  for (int k : {0, 4}) {
    const std::complex<double> z = std::polar(k == 0 ? 0.9 : 1.1, TWOPI * (k == 0 ? 40.0 : 90.0) / FS);
    std::complex<double> s = 0;
    for (int j = 0; j < n; ++j) s += v[j] * std::pow(z, -j);
    EXPECT_NEAR(band.CValues()[k].Re, s.real(), 1e-12);
    EXPECT_NEAR(band.CValues()[k].Im, s.imag(), 1e-12);
  }
}

TEST(ChirpZ, DegenerateArguments) {
  TVec x, dst;
  x.SetIt(false, {1, 2, 3});
  EXPECT_EQ(MessageOf([&] { Czt(&x, 4, C_ONE, TCplx{0, 0}, &dst); }), "A = 0");
  EXPECT_EQ(MessageOf([&] { Czt(&x, 4, TCplx{0, 0}, C_ONE, &dst); }), "W = 0");
  EXPECT_EQ(MessageOf([&] { Czt(&x, 0, C_ONE, C_ONE, &dst); }), "M < 1");
  EXPECT_EQ(MessageOf([&] { Czt(&x, 4, &dst, 0, 1); }), "R1 <= 0");
  EXPECT_EQ(MessageOf([&] { Czt(&x, 4, 0, 10, &dst, 100, 1, -1); }), "R2 <= 0");
  EXPECT_EQ(MessageOf([&] { Czt(&x, 4, 0, 10, &dst, 0, 1, 1); }), "FS <= 0");
  // M = 1: the single point at the start, X(R1) = 1 + 2/2 + 3/4 for R1 = 2.
  Czt(&x, 1, &dst, 2, 5);
  ASSERT_EQ(dst.Length(), 1);
  EXPECT_NEAR(dst.CValues()[0].Re, 2.75, 1e-14);
  EXPECT_NEAR(dst.CValues()[0].Im, 0, 1e-14);
  Czt(&x, 1, 25.0, 40.0, &dst, 100, 1, 1);  // X(i) = 1 - 2i - 3
  EXPECT_NEAR(dst.CValues()[0].Re, -2, 1e-14);
  EXPECT_NEAR(dst.CValues()[0].Im, -2, 1e-14);
  // An empty block transforms to zeros.
  TVec empty;
  Czt(&empty, 3, C_ONE, C_ONE, &dst);
  ExpectCplx(dst, {{0, 0}, {0, 0}, {0, 0}}, 0);
}
