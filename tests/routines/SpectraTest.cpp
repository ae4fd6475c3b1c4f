// Spectral routines of SignalUtils: responses, averaging, bispectrum, measures, half spectra, the
// complex cepstrum and the phase routines, against closed forms and scipy values named at each test.

#include "routines/SignalUtils.h"

#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

// scipy.signal.freqs([1, 0.5, 2], [1, 0.4, 3, 1], worN=[0, 0.3, 1, 1.7, 5]).
TEST(FrequencyResponseS, AgainstScipyFreqs) {
  TVec num, den, w, h;
  num.SetIt(false, {1.0, 0.5, 2.0});
  den.SetIt(false, {1.0, 0.4, 3.0, 1.0});
  w.SetIt(false, {0.0, 0.3, 1.0, 1.7, 5.0});
  FrequencyResponseS(&num, &den, &w, &h);
  ExpectCplx(h,
             {{2, 0}, {1.1659931714382841, -0.90032369156184866}, {0.3669724770642202, -0.38990825688073388},
              {5.0213304105893153, 0.57044094089874664}, {-0.0055824644938839178, -0.20954765618586324}},
             1e-13);
  TVec empty;
  FrequencyResponseS(&num, &den, &empty, &h);
  EXPECT_EQ(h.Length(), 0);
  w.ExtendToComplex(true);
  EXPECT_EQ(MessageOf([&] { FrequencyResponseS(&num, &den, &w, &h); }), "Frequencies.Complex = True!");
}

TEST(Spectra, LogRampAndRunningAverage) {
  TVec v;
  v.Size(4, false);
  LogRamp(&v, -1, 2);
  ExpectReal(v, {0.1, 1, 10, 100}, 1e-12);

  TVec avg, data;
  avg.SetIt(false, {4, 8});
  data.SetIt(false, {8, 0});
  RunningAverage(&avg, &data, 3, 0);  // n becomes 4: (3*old + new)/4
  ExpectReal(avg, {5, 6}, 1e-15);
  RunningAverage(&avg, &data, 5, 2);  // n given: (old + new)/2
  ExpectReal(avg, {6.5, 3}, 1e-15);
  RunningAverage(&avg, &data, 0, 7);  // Count 0 starts over with a copy
  ExpectReal(avg, {8, 0}, 0);
  data.SetIt(false, {1, 2, 3});
  EXPECT_EQ(MessageOf([&] { RunningAverage(&avg, &data, 1, 0); }), "Averaged.Length <> Data.Length");
  ExpectReal(avg, {8, 0}, 0);

  TZundra ma, md;
  ma.Size(1, 2, false);
  md.Size(1, 2, false);
  ma.Values()[0] = 4;
  ma.Values()[1] = 8;
  md.Values()[0] = 8;
  md.Values()[1] = 0;
  RunningAverage(&ma, &md, 3, 0);
  EXPECT_DOUBLE_EQ(ma.Values()[0], 5);
  EXPECT_DOUBLE_EQ(ma.Values()[1], 6);
}

TEST(Spectra, BiSpectrumRowsAndColumns) {
  TVec x, d;
  x.SetCplx({{1, 1}, {2, 0}, {0, -1}, {3, 2}, {-1, 0.5}, {0.5, 0.5}});
  const auto X = [&](int i) { return std::complex<double>(x.CValues()[i].Re, x.CValues()[i].Im); };
  // Index 0, compact: X[0]*|X[j]|^2.
  BiSpectrum(&d, &x, 0, false);
  ASSERT_EQ(d.Length(), 6);
  for (int j = 0; j < 6; ++j) {
    const auto v = X(0) * std::norm(X(j));
    EXPECT_NEAR(d.CValues()[j].Re, v.real(), 1e-14);
    EXPECT_NEAR(d.CValues()[j].Im, v.imag(), 1e-14);
  }
  // Index 1, full: zeros at both ends, X[1]X[k]conj(X[k+1]) between.
  BiSpectrum(&d, &x, 1, true);
  ASSERT_EQ(d.Length(), 6);
  for (int k : {0, 5}) EXPECT_EQ(d.CValues()[k].Re, 0);
  const auto v = X(1) * X(3) * std::conj(X(4));
  EXPECT_NEAR(d.CValues()[3].Re, v.real(), 1e-14);
  EXPECT_NEAR(d.CValues()[3].Im, v.imag(), 1e-14);
  EXPECT_EQ(MessageOf([&] { BiSpectrum(&d, &x, 3, false); }), "Index > (Spectrum.Length div 2) -1");

  // Columns: compact Index 4 (>= L/2) has L - Index values; full Index 1 folds the upper part at r = 5.
  BiSpectrumVert(&d, &x, 4, false);
  ASSERT_EQ(d.Length(), 2);
  const auto c1 = X(4) * X(1) * std::conj(X(5));
  EXPECT_NEAR(d.CValues()[1].Re, c1.real(), 1e-14);
  EXPECT_NEAR(d.CValues()[1].Im, c1.imag(), 1e-14);
  BiSpectrumVert(&d, &x, 1, true);
  ASSERT_EQ(d.Length(), 3);
  const auto c2 = X(5) * X(0) * std::conj(X(5));
  EXPECT_NEAR(d.CValues()[2].Re, c2.real(), 1e-14);
  EXPECT_NEAR(d.CValues()[2].Im, c2.imag(), 1e-14);
  EXPECT_EQ(MessageOf([&] { BiSpectrumVert(&d, &x, 6, false); }), "Index > (Spectrum.Length-1)");
  EXPECT_EQ(MessageOf([&] { BiSpectrumVert(&d, &x, 4, true); }), "Index > (Spectrum.Length div 2)");
  // In place.
  BiSpectrum(&x, &x, 0, false);
  EXPECT_EQ(x.Length(), 6);
}

TEST(Spectra, CrestAndPeak) {
  EXPECT_EQ(Crest(0.0, 5.0), 0);
  EXPECT_EQ(Crest(2.0, 5.0), 2.5);
  EXPECT_EQ(Crest(TCplx{0, 0}, TCplx{5, 0}), 0);
  EXPECT_DOUBLE_EQ(Crest(TCplx{0, 2}, TCplx{6, 8}), 5);
  EXPECT_EQ(Peak(3.0, -1.0, 0.0), 3);
  EXPECT_EQ(Peak(1.0, -4.0, 0.0), 4);
  EXPECT_DOUBLE_EQ(Peak(TCplx{3, 4}, TCplx{-1, 0}, TCplx{0, 0}), 5);
}

// Every spectrum type of the same two sines (amplitudes 3 and 4) gives their RMS, sqrt((9+16)/2).
TEST(Spectra, RmsOfSpectrumForEveryType) {
  const double h = std::sqrt(2.0) / 2;
  struct Case {
    TSpectrumType Type;
    double A1, A2;
  } cases[] = {{spAmplt, 3, 4}, {spRMS, 3 * h, 4 * h}, {spPower, 9, 16}, {spPeakPeak, 6, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    TVec s;
    s.SetIt(false, {0, c.A1, 0, 0, c.A2, 0});
    EXPECT_NEAR(RmsOfSpectrum(&s, c.Type, 0, -1), std::sqrt(12.5), 1e-14);
    EXPECT_NEAR(RmsOfSpectrum(&s, c.Type, 1, 1), 3 * h, 1e-14);  // one line: its RMS
    EXPECT_NEAR(RmsOfSpectrum(&s, c.Type, 2, -1), 4 * h, 1e-14);
    EXPECT_EQ(RmsOfSpectrum(&s, c.Type, 3, 0), 0);
    EXPECT_EQ(MessageOf([&] { RmsOfSpectrum(&s, c.Type, 4, 3); }), "(Index+Len) > Amplt.Length");
  }
  TVec s;
  s.SetIt(false, {1, 2});
  EXPECT_EQ(MessageOf([&] { RmsOfSpectrum(&s, spComplex, 0, -1); }),
            "RMS of complex SpectrumType not supported!");
}

TEST(Spectra, ConjExtendGivesTheFullSpectrum) {
  const auto v = Noise(8, 21);
  TVec half, full, ref, dst;
  half.SetIt(false, v);
  half.FFT();  // 4 values and the Nyquist term
  ref.SetIt(false, v);
  ref.ExtendToComplex(true);
  ref.FFT();  // the complex transform of the same values
  std::vector<TCplx> expect(ref.CValues(), ref.CValues() + 8);
  ConjExtend(&half, &dst);
  ExpectCplx(dst, expect, 1e-14);
  ConjExtend(&half);
  ExpectCplx(half, expect, 1e-14);
  TVec real;
  real.SetIt(false, {1, 2});
  EXPECT_EQ(MessageOf([&] { ConjExtend(&real); }), "not Src.Complex");
  dst.SetIt(false, {7});
  ConjExtend(&real, &dst);  // a real Src leaves Dst alone
  ExpectReal(dst, {7}, 0);
}

TEST(Spectra, BandFlipConjugates) {
  TVec x;
  x.SetIt(false, {1, 2, 3, -4});
  BandFlip(&x);
  ExpectReal(x, {1, -2, 3, 4}, 0);
  x.SetCplx({{1, 2}});
  BandFlip(&x);
  ExpectCplx(x, {{1, -2}}, 0);
  x.SetIt(false, {1, 2, 3});
  EXPECT_EQ(MessageOf([&] { BandFlip(&x); }), "Odd(X.Length) = True!");
}

TEST(PhaseRoutines, UnwrapAndWrap) {
  TVec p, d;
  // 170 -> -170 degrees: 360 added from that sample on; Dst[0] is 0 whatever Src[0] is.
  p.SetIt(false, {150, 170, -170, -150});
  EXPECT_EQ(PhaseUnwrap(&p, &d, rpDefault, 1, false, 180), 0);
  ExpectReal(d, {0, 170, 190, 210}, 1e-12);
  // In place, radians, constant phase: e = 2pi/(2*4) per sample.
  p.SetIt(false, {0, 3, -3, -2.5});
  const double r = PhaseUnwrap(&p, &p, rpConstPhase, 4, true, 180);
  const double e = TWOPI / 8;
  ExpectReal(p, {0, 3 + e, TWOPI - 3 + 2 * e, TWOPI - 2.5 + 3 * e}, 1e-12);
  EXPECT_NEAR(r, 3 * e, 1e-15);
  EXPECT_EQ(MessageOf([&] { PhaseUnwrap(&p, &p, rpConstPhase, 0, true, 180); }), "Param <= 0");
  p.ExtendToComplex(true);
  EXPECT_EQ(MessageOf([&] { PhaseUnwrap(&p, &d, rpDefault, 1, true, 180); }), "Src.Complex");

  p.SetIt(false, {0, 1, 2, 3});
  PhaseWrap(&p, &d, 1, false);  // 180/4 degrees per sample
  ExpectReal(d, {0, 1 - 45, 2 - 90, 3 - 135}, 1e-12);
}

// rpIntegerLag removes the linear phase of the end value with its sign: a delay (falling phase) and
// an advance (rising phase) are both brought back towards zero, and the result is the signed delay.
TEST(PhaseRoutines, IntegerLagKeepsTheSign) {
  for (double slope : {-0.3, 0.3}) {
    SCOPED_TRACE(slope);
    TVec p, d;
    p.Size(8, false);
    for (int i = 0; i < 8; ++i) p[i] = slope * i;
    const double lag = PhaseUnwrap(&p, &d, rpIntegerLag, 1, true, 180);
    EXPECT_EQ(lag, slope < 0 ? 1 : -1);  // ceil(2.1/pi) = 1
    const double step = TWOPI * lag / 16;
    for (int i = 1; i < 8; ++i) EXPECT_NEAR(d[i], slope * i + step * i, 1e-12);
    EXPECT_LT(std::fabs(d[7]), std::fabs(p[7]));
  }
}

// Complex cepstrum of x = [1, a] (minimum phase, |a| < 1): c[0] = 0, c[n] = (-1)^(n+1) a^n / n
// (Oppenheim and Schafer, the cepstrum of a single zero inside the unit circle).
TEST(Cepstrum, ComplexCepstrumClosedFormAndRoundTrip) {
  const double a = 0.5;
  TVec x, c, back;
  x.SetIt(false, {1, a});
  EXPECT_EQ(CplxCepstrum(&x, &c, 32), 0);
  ASSERT_EQ(c.Length(), 64);
  EXPECT_NEAR(c[0], 0, 1e-14);
  for (int n = 1; n < 64; ++n) EXPECT_NEAR(c[n], (n % 2 ? 1 : -1) * std::pow(a, n) / n, 1e-13) << n;

  // The same zero behind a delay of two samples: the delay comes out as the lag, the cepstrum stays.
  TVec delayed, cd;
  delayed.SetIt(false, {0, 0, 1, a});
  EXPECT_EQ(CplxCepstrum(&delayed, &cd, 16), 2);
  for (int n = 0; n < 64; ++n) EXPECT_NEAR(cd[n], c[n], 1e-13) << n;

  // Round trips, a maximum-phase zero among them ([1, 2]: log 2 at 0 and an anti-causal part).
  const std::vector<std::vector<double>> signals = {
      {0, 0, 1, 0.5, -0.2}, {1, 2}, {0.5, -0.3, 0.8, 0.1, 0.05, -0.02, 0.3}};
  for (const auto& s : signals) {
    x.SetIt(false, s);
    const double lag = CplxCepstrum(&x, &c, 8);
    CplxCepstrumInv(&c, &back, x.Length(), lag);
    ExpectReal(back, s, 1e-12);
  }
  x.SetIt(false, {1, 2});
  CplxCepstrum(&x, &c, 32);
  EXPECT_NEAR(c[0], std::log(2.0), 1e-14);
  EXPECT_NEAR(c[63], 0.5, 1e-14);  // c[-1] = (1/2) / 1

  x.ExtendToComplex(true);
  EXPECT_EQ(MessageOf([&] { CplxCepstrum(&x, &c, 1); }), "Src.Complex = True!");
}

// The complex cepstrum and its inverse are a pair for every real signal when the signs of the
// 0 Hz and half-rate terms go along with the delay: a negative sum, a negative half-rate term
// (alternating sum), both, and 1024 noise samples with both negative (mean -0.0109, half-rate term
// -7.69), at two paddings. A negative 0 Hz term is a gain of -1: the cepstrum is that of -x.
TEST(Cepstrum, ComplexCepstrumPairGivesEveryRealSignalBack) {
  struct TCase {
    const char* Name;
    std::vector<double> X;
    double Zero;  // the sign of the 0 Hz term, numpy sign(sum(x))
  };
  const TCase cases[] = {
      {"mean -0.1125", {0.3, -0.5, 0.2, -0.4, 0.1, -0.6, 0.25, -0.25}, -1},
      {"half-rate term -1.1", {0.3, 0.5, 0.2, 0.4, 0.1, 0.6, 0.25, 0.45}, 1},
      {"both negative", {-0.3, 0.1, -0.2, 0.1, -0.4, 0.1, -0.3, 0.2}, -1},
      {"noise", Noise(1024, 3), -1},
      {"delayed", {0, 0, 1, 0.5, -0.2}, 1},
  };
  for (const TCase& t : cases) {
    for (int padding : {1, 2}) {
      SCOPED_TRACE(std::string(t.Name) + " padding " + std::to_string(padding));
      TVec x, c, back, negated, cn;
      x.SetIt(false, t.X);
      TCepstrumSigns signs;
      const double lag = CplxCepstrum(&x, &c, padding, signs);
      EXPECT_EQ(signs.Zero, t.Zero);
      CplxCepstrumInv(&c, &back, x.Length(), lag, signs);
      ExpectReal(back, t.X, 1e-12);
      // -x has the same cepstrum and delay, with the other 0 Hz sign.
      negated.Copy(&x);
      negated.Scale(-1.0);
      TCepstrumSigns negatedSigns;
      EXPECT_EQ(CplxCepstrum(&negated, &cn, padding, negatedSigns), lag);
      EXPECT_EQ(negatedSigns.Zero, -t.Zero);
      EXPECT_EQ(negatedSigns.HalfRate, signs.HalfRate);
      ExpectReal(cn, RealOf(c), 0);
    }
  }
}

// The one floor rule of every cepstrum's log: ln |X| floored at the largest log + ln 1e-10; a 0 and
// any smaller magnitude take the floor, NaN stays, and a spectrum without a magnitude above 0 sits
// at -750, whose exponential is 0 in doubles.
TEST(Cepstrum, LogOfMagnitudesFollowsOneFloorRule) {
  const double floorOf2 = std::log(2.0) + std::log(1e-10);  // closed form
  TVec v;
  v.SetIt(false, {0, 2, 1e-12, 0.5, 3e-10, NAN});
  EXPECT_NEAR(CepstrumLn(&v), floorOf2, 1e-14);
  const std::vector<double> logs = RealOf(v);
  ExpectNear(std::vector<double>(logs.begin(), logs.begin() + 5),
             {floorOf2, std::log(2.0), floorOf2, std::log(0.5), std::log(3e-10)}, 1e-14);
  EXPECT_TRUE(std::isnan(v[5]));
  // A magnitude kept apart (the half-rate term) counts towards the largest.
  v.SetIt(false, {0, 2});
  EXPECT_NEAR(CepstrumLn(&v, 8), std::log(8.0) + std::log(1e-10), 1e-14);
  EXPECT_NEAR(v[0], std::log(8.0) + std::log(1e-10), 1e-14);
  // Silence, and an infinity that is not the largest.
  v.SetIt(false, {0, 0, 0});
  EXPECT_EQ(CepstrumLn(&v), -750);
  ExpectReal(v, {-750, -750, -750}, 0);
  EXPECT_EQ(std::exp(-750.0), 0);
  v.SetIt(false, {0, INFINITY, 1});
  EXPECT_NEAR(CepstrumLn(&v), std::log(1e-10), 1e-14);
  EXPECT_EQ(v[1], INFINITY);
  EXPECT_EQ(FlooredLn(0, -3), -3);
  EXPECT_NEAR(FlooredLn(1, -3), 0, 0);
}

// Spectra with exact zeros through the complex cepstrum pair: digital silence, blocks of zero sum
// (0 at 0 Hz), constants (0 everywhere but 0 Hz), an alternating block (0 everywhere but the half
// rate) and an impulse (no zero), at two paddings and as a long constant: each comes back to 1e-9
// of its largest sample (silence exactly). A stand-in of 0.0001 for ln 0 gave silence back as an
// impulse of 1.0001, the zero-sum block shifted by 0.125 and the constant 0.875 off.
TEST(Cepstrum, ComplexCepstrumPairGivesBackSpectraWithExactZeros) {
  struct TCase {
    const char* Name;
    std::vector<double> X;
  };
  std::vector<double> zeroSum = {0.5, -0.25, 1, -0.75, 0.25, -1.25, 0.75, -0.25};  // sum 0
  const TCase cases[] = {
      {"silence", std::vector<double>(8, 0.0)},
      {"zero sum", zeroSum},
      {"constant 0.875", std::vector<double>(8, 0.875)},
      {"negative constant", std::vector<double>(8, -3.0)},
      {"alternating", {1, -1, 1, -1, 1, -1, 1, -1}},
      {"impulse", {1, 0, 0, 0, 0, 0, 0, 0}},
      {"delayed zero sum", {0, 0, 1, -2, 1}},
      {"long constant", std::vector<double>(4096, 0.875)},
      {"long silence", std::vector<double>(4096, 0.0)},
      {"noise", Noise(64, 11)},
  };
  for (const TCase& t : cases) {
    for (int padding : {1, 2}) {
      SCOPED_TRACE(std::string(t.Name) + " padding " + std::to_string(padding));
      TVec x, c, back;
      x.SetIt(false, t.X);
      TCepstrumSigns signs;
      const double lag = CplxCepstrum(&x, &c, padding, signs);
      for (int i = 0; i < c.Length(); ++i) ASSERT_TRUE(std::isfinite(c[i])) << i;
      CplxCepstrumInv(&c, &back, x.Length(), lag, signs);
      double largest = 0;
      for (double v : t.X) largest = std::max(largest, std::fabs(v));
      ExpectReal(back, t.X, 1e-9 * largest);
    }
  }
}

// 1 - 2*Phi(-1) = 0.6826894921370859 and Phi(3) - Phi(-3) = 0.9973002039367398 from scipy.stats.norm.
// The grid spans +-3 sigma around the outer peaks: coinciding peaks cover Phi(3) - Phi(-3), peaks far
// apart each lose one outer tail, 2*Phi(3) - 1 in all over one peak's area.
TEST(Spectra, DistinctCDF) {
  EXPECT_NEAR(DistinctCDF(12.0, 10.0, 2.0), 68.268949213708585, 1e-10);
  EXPECT_NEAR(DistinctCDF(8.0, 10.0, 2.0), 68.268949213708585, 1e-10);
  EXPECT_EQ(DistinctCDF(10.0, 10.0, 0.0), 0);
  EXPECT_EQ(DistinctCDF(11.0, 10.0, 0.0), 100);
  const std::vector<double> sd = {1, 1};
  const std::vector<double> same = {0, 0}, apart = {0, 100};
  // Coinciding peaks: the area inside +-3 sigma less 1.
  EXPECT_NEAR(DistinctCDF(same, sd, 100, 100000), (0.99730020393673979 - 1) * 100, 0.05);
  EXPECT_NEAR(DistinctCDF(apart, sd, 100, 100000), 99.730020393673979, 0.05);
  // Capped grid: still close.
  EXPECT_NEAR(DistinctCDF(apart, sd, 100, 5000), 99.730020393673979, 0.5);
  const std::vector<double> one = {1};
  EXPECT_EQ(MessageOf([&] { DistinctCDF(same, one, 10, 10); }), "Length(Means) <> Length(StdDevs)");
}

// scipy.signal.freqz([0.2, 0.3, 0.2], [1, -0.5, 0.25, -0.1], worN=4) and at worN=[pi] for the Nyquist
// term: ZeroPadding 2 of four coefficients gives 8 points, half of them. The window is not applied to
// coefficients, so every window gives the same response.
TEST(FrequencyResponse, TransferFunctionAgainstScipyFreqz) {
  TVec num, den, h;
  num.SetIt(false, {0.2, 0.3, 0.2});
  den.SetIt(false, {1.0, -0.5, 0.25, -0.1});
  for (TSignalWindowType w : {wtRectangular, wtHanning, wtKaiser}) {
    SCOPED_TRACE(w);
    EXPECT_DOUBLE_EQ(FrequencyResponse(&num, &den, &h, 2, false, w, 4), 4.0 / 3);
    ExpectCplx(h,
               {{1.0769230769230766, 0}, {0.41077815055764055, -0.67449067955400299},
                {-0.16608996539792384, -0.31141868512110721}, {-0.011304808519517977, -0.0035153243057254504}},
               1e-14);
    EXPECT_NEAR(h.CReserve()[0].Re, 0.054054054054054064, 1e-14);
    EXPECT_NEAR(h.CReserve()[0].Im, 0, 1e-14);
  }
  // The coefficient vectors are left as they were.
  EXPECT_EQ(num.Length(), 3);
  EXPECT_EQ(num[1], 0.3);
}

TEST(FrequencyResponse, SpectrumOfData) {
  TVec x, h;
  x.SetIt(false, Noise(100, 4));
  EXPECT_DOUBLE_EQ(FrequencyResponse(&x, nullptr, &h, 2, false, wtRectangular, 0), 2.56);
  EXPECT_EQ(h.Length(), 128);
  // Scaled: a cosine of amplitude 3 on bin 8 reads 3 there, real data and complex data alike.
  x.Size(64, false);
  for (int n = 0; n < 64; ++n) x[n] = 3 * std::cos(TWOPI * 8 * n / 64);
  EXPECT_DOUBLE_EQ(FrequencyResponse(&x, nullptr, &h, 1, true, wtRectangular, 0), 1);
  EXPECT_NEAR(CAbs(h.CValues()[8]), 3, 1e-12);
  EXPECT_NEAR(CAbs(h.CValues()[7]), 0, 1e-12);
  // The data window spreads the line into its neighbours (Hann: half the line each).
  FrequencyResponse(&x, nullptr, &h, 1, true, wtHanning, 0);
  EXPECT_NEAR(CAbs(h.CValues()[7]), 1.5, 0.05);
  // In place on real data: the same factor and scaling.
  TVec y;
  y.Copy(&x);
  EXPECT_DOUBLE_EQ(FrequencyResponse(&y, nullptr, &y, 1, true, wtRectangular, 0), 1);
  EXPECT_NEAR(CAbs(y.CValues()[8]), 3, 1e-12);
  TVec z;
  z.Size(64, true);
  for (int n = 0; n < 64; ++n) z.CValues()[n] = CMul(Expj(TWOPI * 8 * n / 64), 3.0);
  EXPECT_DOUBLE_EQ(FrequencyResponse(&z, nullptr, &z, 1, true, wtRectangular, 0), 1);
  EXPECT_EQ(z.Length(), 64);
  EXPECT_NEAR(CAbs(z.CValues()[8]), 3, 1e-12);
  TVec empty;
  EXPECT_EQ(MessageOf([&] { FrequencyResponse(&empty, nullptr, &h, 1, true, wtRectangular, 0); }),
            "Num.Length = 0");
  EXPECT_EQ(MessageOf([&] { FrequencyResponse(&x, nullptr, &h, 0, true, wtRectangular, 0); }),
            "ZeroPadding < 1");
}

// numpy: x = Noise(12, 9); the real cepstrum is ifft(log|fft(x, 16)|).real[:8] (the half-rate term
// included), its magnitude form |fft(L)[:4]| with L = log|fft(x, 16)[:8]|.
TEST(Cepstrum, RealCepstrumAgainstNumpy) {
  TVec x, c;
  x.SetIt(false, Noise(12, 9));
  RealCepstrum(&x, &c, false, wtRectangular, false);
  ExpectReal(c,
             {0.08909868644086026, -0.06582626532798423, -0.09670419587513607, 0.13812297440546878,
              -0.030903573464849315, 0.1132194810385641, -0.17128465368124673, -0.025469280986000615},
             1e-13);
  RealCepstrum(&x, &x, false, wtRectangular, true);
  ExpectReal(x, {1.0328833097869783, 1.2421471999419436, 0.084499314122707017, 1.3092744905339191}, 1e-13);
  // Integers of sum 0 lose nothing to RemoveDC and give an exact 0 at 0 Hz, whose log takes the
  // floor, the largest log + ln 1e-10. numpy: L = log|fft(x, 16)|, L[0] = max(L) + log(1e-10),
  // m = mean(L[:8]), ifft(L - m).real[:8]: the mean leaves the half-rate term too, so only c[0] moves.
  x.SetIt(false, {3, -1, 4, -1, -5, 9, -2, 6, -5, 3, -5, -6});
  RealCepstrum(&x, &c, true, wtRectangular, false);
  ExpectReal(c,
             {1.4139886953495249, -1.5336133532514142, -1.214240864927159, -1.362216472277322,
              -1.4009823822381846, -1.4635678234599456, -1.4992001842876213, -1.2965571324094167},
             1e-12);
  // The floor follows the level: 1000 times the block has the same cepstrum once the mean log is
  // removed (with a fixed stand-in for ln 0 it did not).
  TVec louder, cl;
  louder.Copy(&x);
  louder.Scale(1000.0);
  RealCepstrum(&louder, &cl, true, wtRectangular, false);
  ExpectReal(cl, RealOf(c), 1e-12);
  // Removing the mean puts a zero into the spectrum; its log takes the floor, so all stays finite.
  x.SetIt(false, Noise(12, 9));
  RealCepstrum(&x, &c, true, wtHanning, false);
  ASSERT_EQ(c.Length(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isfinite(c[i])) << i;
}
