// Window routines, their scaling and texts, and the Kaiser helpers.

#include "routines/SignalUtilsWindows.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

void Fill(TVec& V, int Len, double X) {
  V.Size(Len, false);
  for (int i = 0; i < Len; ++i) V.Values()[i] = X;
}

// scipy.signal.windows (1.10.1), symmetric, N = 7: bartlett, hann, hamming, blackman, and
// general_cosine(7, [a0, a1, a2]) for the three-term windows with their coefficients.
const std::vector<double> Bartlett7 = {0.0, 0.3333333333333333, 0.6666666666666666, 1.0, 0.6666666666666667,
                                       0.33333333333333326, 0.0};
const std::vector<double> Hann7 = {0.0, 0.24999999999999994, 0.75, 1.0, 0.7500000000000002, 0.25000000000000033, 0.0};
const std::vector<double> Hamming7 = {0.08000000000000007, 0.31, 0.77, 1.0, 0.7700000000000002, 0.3100000000000004,
                                      0.08000000000000007};
const std::vector<double> Blackman7 = {-1.3877787807814457e-17, 0.12999999999999995, 0.6299999999999999,
                                       0.9999999999999999, 0.6300000000000002, 0.13000000000000023,
                                       -1.3877787807814457e-17};
const std::vector<double> BlackmanExact7 = {0.00687875999999997, 0.13988606499999995, 0.6364466849999999, 1.0,
                                            0.6364466850000001, 0.13988606500000023, 0.00687875999999997};
const std::vector<double> BlackmanHarris7 = {0.004900000000000002, 0.13484499999999996, 0.6323949999999999,
                                             0.9999999999999999, 0.6323950000000003, 0.13484500000000024,
                                             0.004900000000000002};
const std::vector<double> FlatTop7 = {-0.04179339999999998, -0.07840464999999996, 0.4424925499999998, 1.000001,
                                      0.4424925500000002, -0.07840464999999988, -0.04179339999999998};

struct WindowCase {
  const char* Name;
  std::function<void(TVec*)> Apply;
  TSignalWindowType Type;
  double Param;
  const std::vector<double>* Expected;
  double ScaleFactor;  // SignalWindow's fixed amplitude correction
};

const std::vector<WindowCase>& WindowCases() {
  static const std::vector<WindowCase> cases = {
      {"Bartlett", [](TVec* V) { Bartlett(V); }, wtBartlet, 0, &Bartlett7, 2},
      {"Hanning", [](TVec* V) { Hanning(V); }, wtHanning, 0, &Hann7, 2},
      {"Hamming", [](TVec* V) { Hamming(V); }, wtHamming, 0, &Hamming7, 1.85185185},
      {"Blackman", [](TVec* V) { Blackman(V, -0.16); }, wtBlackman, -0.16, &Blackman7, 0},
      {"BlackmanExact", [](TVec* V) { BlackmanExact(V); }, wtBlackmanExact, 0, &BlackmanExact7, 2.344168},
      {"BlackmanHarris", [](TVec* V) { BlackmanHarris(V); }, wtBlackmanHarris, 0, &BlackmanHarris7, 2.362782},
      {"FlatTop", [](TVec* V) { FlatTop(V); }, wtFlatTop, 0, &FlatTop7, 3.55790978},
  };
  return cases;
}

}  // namespace

TEST(Windows, MatchReferenceValuesDirectlyAndThroughSignalWindow) {
  for (const auto& c : WindowCases()) {
    SCOPED_TRACE(c.Name);
    TVec v;
    Fill(v, 7, 1);
    c.Apply(&v);
    ExpectNear(RealOf(v), *c.Expected, 1e-15);
    Fill(v, 7, 1);
    EXPECT_EQ(SignalWindow(&v, c.Type, c.Param, false), &v);
    ExpectNear(RealOf(v), *c.Expected, 1e-15);
  }
}

TEST(Windows, ComplexValuesHaveBothPartsWindowed) {
  for (const auto& c : WindowCases()) {
    SCOPED_TRACE(c.Name);
    TVec v;
    v.Size(7, true);
    for (int i = 0; i < 7; ++i) v.SetCValues(i, TCplx{1, -2});
    c.Apply(&v);
    for (int i = 0; i < 7; ++i) {
      EXPECT_NEAR(v.CValues(i).Re, (*c.Expected)[i], 3e-15);
      EXPECT_NEAR(v.CValues(i).Im, -2 * (*c.Expected)[i], 3e-15);
    }
  }
}

TEST(Windows, SubRangeOnlyIsTouched) {
  TVec v;
  Fill(v, 12, 3);
  Hanning(&v, 2, 7);
  for (int i = 0; i < 12; ++i) {
    const double expected = i >= 2 && i < 9 ? 3 * Hann7[i - 2] : 3;
    EXPECT_NEAR(v[i], expected, 5e-15) << i;
  }
  // Len -1 runs to the end.
  Fill(v, 12, 1);
  BlackmanHarris(&v, 5, -1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], 1.0);
  ExpectNear(std::vector<double>(v.Values() + 5, v.Values() + 12), BlackmanHarris7, 5e-15);
}

// Blackman-Harris is the three-term window: its equivalent noise bandwidth N sum w^2 / (sum w)^2 at
// 1024 samples is that of scipy.signal.windows.general_cosine(1024, [0.42323, 0.49755, 0.07922],
// sym=True), 1.710170, not that of scipy's four-term blackmanharris(1024), 2.006312.
TEST(Windows, BlackmanHarrisIsTheThreeTermWindow) {
  TVec v;
  Fill(v, 1024, 1);
  BlackmanHarris(&v);
  double sum = 0, squares = 0;
  for (int i = 0; i < v.Length(); ++i) {
    sum += v[i];
    squares += v[i] * v[i];
  }
  EXPECT_NEAR(1024 * squares / (sum * sum), 1.710170, 1e-6);
}

TEST(Windows, RangeHandling) {
  TVec v;
  Fill(v, 5, 2);
  // Library windows skip lengths below 3 before any check, even a range that does not fit.
  Hanning(&v, 4, 2);
  Bartlett(&v, 10, 1);
  Blackman(&v, -0.16, -3, 2);
  Hamming(&v, 0, 2);
  BlackmanOptimal(&v, 0, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], 2.0);
  EXPECT_EQ(MessageOf([&] { Hanning(&v, 3, 3); }), "Index+Len > Src.Length");
  // The other windows check every length but 0; one sample keeps its value, except with Kaiser.
  EXPECT_EQ(MessageOf([&] { FlatTop(&v, 5, 1); }), "Index+Len > Src.Length");
  EXPECT_EQ(MessageOf([&] { Kaiser(&v, 5, 4, 2); }), "Index+Len > Src.Length");
  EXPECT_EQ(MessageOf([&] { Chebyshev(&v, 50, 6, -1); }), "Index+Len > Src.Length");
  EXPECT_EQ(MessageOf([&] { ExponentWindow(&v, 0.5, -1, 2); }), "Index < 0");
  EXPECT_EQ(MessageOf([&] { BlackmanExact(&v, 0, -2); }), "Len < 0");
  EXPECT_EQ(MessageOf([] { Hanning(nullptr); }), "Vec = nil");
  FlatTop(&v, 5, 0);
  BlackmanHarris(&v, 1, 1);
  ExponentWindow(&v, 0.1, 2, 1);
  Chebyshev(&v, 60, 3, 1);
  CosineTappered(&v, 100, 4, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], 2.0);
  Kaiser(&v, 5, 0, 1);
  EXPECT_EQ(v[0], 0.0);
  // Kaiser's ends are 0 whatever they held.
  v[1] = INF;
  v[4] = NAN;
  Kaiser(&v, 5, 1, -1);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(v[4], 0.0);
}

TEST(Windows, BlackmanOptimalClosedForms) {
  // alpha = -0.5/(1 + cos(2 pi/(N-1))): N = 5 gives alpha -0.5 and the window (0, 0, 1, 0, 0);
  // at N = 3 every alpha gives (0, 1, 0).
  TVec v;
  Fill(v, 5, 1);
  BlackmanOptimal(&v);
  ExpectNear(RealOf(v), {0, 0, 1, 0, 0}, 1e-15);
  Fill(v, 3, 1);
  BlackmanOptimal(&v);
  ExpectNear(RealOf(v), {0, 1, 0}, 1e-15);
}

TEST(Windows, KaiserInteriorMatchesReferenceAndEndsAreZero) {
  // scipy.signal.windows.kaiser(7, 5.0) and kaiser(8, 8.0); the reference ends are 1/I0(beta).
  const std::vector<double> k7 = {0.036710892271286676, 0.3282019573723212, 0.7753221044454067, 1.0,
                                  0.7753221044454067,   0.3282019573723212, 0.036710892271286676};
  const std::vector<double> k8 = {0.002338830512733327, 0.10919581096049485, 0.48711868430391303,
                                  0.9261577377427727,   0.9261577377427727,  0.48711868430391303,
                                  0.10919581096049485,  0.002338830512733327};
  for (const auto& [beta, ref] : {std::pair{5.0, k7}, std::pair{8.0, k8}}) {
    TVec v;
    Fill(v, static_cast<int>(ref.size()), 1);
    Kaiser(&v, beta);
    const int n = v.Length();
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[n - 1], 0.0);
    for (int i = 1; i < n - 1; ++i) EXPECT_NEAR(v[i], ref[i], 1e-14) << i;
  }
}

TEST(Windows, ChebyshevSeries) {
  // Closed form of the series for N = 5: (v, t, t + t^2/2, t, v) / (t + t^2/2) with v = 1/(N-1),
  // t = tanh(log10(x0 + sqrt(x0^2 - 1))/(N-1))^2 and x0 = 10^(2.5 A/20).
  const double a = 40;
  const double x0 = std::pow(10.0, 2.5 * a / 20);
  const double t = std::pow(std::tanh(std::log10(x0 + std::sqrt(x0 * x0 - 1)) / 4), 2);
  const double peak = t + t * t / 2;
  TVec v;
  Fill(v, 5, 1);
  Chebyshev(&v, a);
  ExpectNear(RealOf(v), {0.25 / peak, t / peak, 1, t / peak, 0.25 / peak}, 1e-15);

  // It approximates the Dolph-Chebyshev window: scipy.signal.windows.chebwin(8, 50) and chebwin(9, 50).
  const std::vector<double> c8 = {0.09455131790213768, 0.3493750798981802, 0.7182237467601504, 1.0,
                                  1.0, 0.7182237467601504, 0.3493750798981802, 0.09455131790213768};
  const std::vector<double> c9 = {0.07744700253116997, 0.27604701066744114, 0.5835232105523306,
                                  0.8776037282876699,  1.0, 0.8776037282876699, 0.5835232105523306,
                                  0.27604701066744114, 0.07744700253116997};
  for (const auto* ref : {&c8, &c9}) {
    Fill(v, static_cast<int>(ref->size()), 1);
    Chebyshev(&v, 50);
    ExpectNear(RealOf(v), *ref, 0.006);
  }
}

TEST(Windows, CosineTapper) {
  TVec v;
  Fill(v, 10, 1);
  CosineTappered(&v, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], 1.0);
  // Percent 100 on 10 samples: tapers of 5, (1 - cos(pi j/4))/2, meeting in the middle.
  CosineTappered(&v, 100);
  const double a = (1 - std::cos(PI / 4)) / 2, b = (1 + std::cos(PI / 4)) / 2;
  ExpectNear(RealOf(v), {0, a, 0.5, b, 1, 1, b, 0.5, a, 0}, 1e-15);
  // Percent 20 on 20 samples: two at each end.
  Fill(v, 20, 1);
  SignalWindow(&v, wtCosineTappered, 0, false);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(v[i], i == 0 || i == 19 ? 0.0 : 1.0) << i;
  EXPECT_EQ(MessageOf([&] { CosineTappered(&v, 100.5); }), "not (0 < Percent < 100)");
  EXPECT_EQ(MessageOf([&] { CosineTappered(&v, -1); }), "not (0 < Percent < 100)");
}

TEST(Windows, ExponentDown) {
  // exp(ln(1/16) k/4) = 2^-k.
  TVec v;
  Fill(v, 5, 1);
  ExponentWindow(&v, 0.0625);
  ExpectNear(RealOf(v), {1, 0.5, 0.25, 0.125, 0.0625}, 1e-15);
  Fill(v, 4, 1);
  ExponentWindow(&v, 0);
  ExpectNear(RealOf(v), {1, 0, 0, 0}, 0);
}

TEST(SignalWindowScale, FixedFactors) {
  for (const auto& c : WindowCases()) {
    if (c.ScaleFactor == 0) continue;
    SCOPED_TRACE(c.Name);
    TVec v;
    Fill(v, 7, 1);
    SignalWindow(&v, c.Type, c.Param, true);
    std::vector<double> expected = *c.Expected;
    for (double& x : expected) x *= c.ScaleFactor;
    ExpectNear(RealOf(v), expected, 1e-14);
  }
  TVec v;
  Fill(v, 7, 1.5);
  SignalWindow(&v, wtRectangular, 0, true);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(v[i], 1.5);
  // A complex range is multiplied by the real factor, both parts alike.
  v.Size(7, true);
  for (int i = 0; i < 7; ++i) v.SetCValues(i, TCplx{1, 2});
  SignalWindow(&v, wtHanning, 0, true);
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(v.CValues(i).Re, 2 * Hann7[i], 5e-15);
    EXPECT_NEAR(v.CValues(i).Im, 4 * Hann7[i], 5e-15);
  }
}

TEST(SignalWindowScale, MeanBasedWindowsGiveUnitMeanOnOnes) {
  const std::vector<std::pair<TSignalWindowType, double>> cases = {
      {wtBlackman, -0.16}, {wtCosineTappered, 0}, {wtKaiser, 6}, {wtChebyshev, 60}, {wtExponent, 0.1}};
  for (const auto& [type, param] : cases) {
    SCOPED_TRACE(SignalWindowToString(type));
    TVec v;
    Fill(v, 64, 1);
    SignalWindow(&v, type, param, true);
    double sum = 0;
    for (int i = 0; i < 64; ++i) sum += v[i];
    EXPECT_NEAR(sum / 64, 1, 1e-14);
    // Complex ones: the complex mean is real, the result the same in the real parts.
    TVec z;
    z.Size(64, true);
    for (int i = 0; i < 64; ++i) z.SetCValues(i, TCplx{1, 0});
    SignalWindow(&z, type, param, true);
    for (int i = 0; i < 64; ++i) {
      EXPECT_NEAR(z.CValues(i).Re, v[i], 1e-14);
      EXPECT_EQ(z.CValues(i).Im, 0.0);
    }
  }
}

TEST(SignalWindowScale, ZeroMeanDataIsLeftUnscaled) {
  // A symmetric window on an alternating even-length signal: the windowed mean cancels to rounding.
  TVec v, plain;
  Fill(v, 32, 1);
  for (int i = 1; i < 32; i += 2) v[i] = -1;
  plain.Copy(&v);
  SignalWindow(&v, wtKaiser, 5, true);
  Kaiser(&plain, 5);
  ExpectNear(RealOf(v), RealOf(plain), 0);
  // All zeros stay zeros, no NaN.
  Fill(v, 16, 0);
  SignalWindow(&v, wtChebyshev, 60, true);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(v[i], 0.0);
  // Data with a mean is divided by it.
  Fill(v, 16, 4);
  SignalWindow(&v, wtExponent, 1, true);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(v[i], 1, 1e-15);
}

// The analyzers' settings become the window parameter in one place: SidelobeAtt 80 dB gives the
// Kaiser beta 0.12438 (80 + 6.3) and the Chebyshev attenuation 80, ExpWindow the final value.
TEST(SignalWindowParam, AnalyzerSettingsToTheWindowParameter) {
  struct Case {
    TSignalWindowType Window;
    double Param;
  };
  const Case cases[] = {{wtRectangular, 0}, {wtHanning, 0},      {wtHamming, 0},       {wtFlatTop, 0},
                        {wtBartlet, 0},     {wtBlackman, -0.16}, {wtBlackmanHarris, 0}, {wtBlackmanExact, 0},
                        {wtCosineTappered, 0}, {wtKaiser, 0.12438 * 86.3}, {wtChebyshev, 80}, {wtExponent, 0.05}};
  for (const Case& c : cases)
    EXPECT_NEAR(SignalWindowParam(c.Window, 80, 0.05), c.Param, 1e-12) << SignalWindowToString(c.Window);
}

TEST(SignalWindowText, Names) {
  const std::vector<std::string> names = {"Rectangular", "Hanning",        "Hamming",         "Flat top",
                                          "Bartlett",    "Blackman",       "Blackman-Harris", "Blackman exact",
                                          "Cosine tapered", "Kaiser",      "Chebyshev",       "Exponent down"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(SignalWindowToString(static_cast<TSignalWindowType>(i)), names[i]);
  EXPECT_EQ(SignalWindowToString(static_cast<TSignalWindowType>(12)), "");
  EXPECT_FALSE(DspForQuorbel.empty());
}

TEST(KaiserHelpers, BetaForWindowAttenuation) {
  // Kaiser's window formula: 0.12438 (A + 6.3) above 60 dB, 0.76609 (A-13.26)^0.4 + 0.09834
  // down to 13.26 dB; the attenuation is clamped to [13, 300].
  EXPECT_EQ(KaiserBetaWindowAtt(10), 0.0);
  EXPECT_NEAR(KaiserBetaWindowAtt(500), 0.12438 * 306.3, 1e-12);
  EXPECT_NEAR(KaiserBetaWindowAtt(80), 0.12438 * 86.3, 1e-12);
  EXPECT_NEAR(KaiserBetaWindowAtt(40), 0.76609 * std::pow(26.74, 0.4) + 0.09834 * 26.74, 1e-12);
  EXPECT_NEAR(KaiserBetaWindow(0.001), KaiserBetaWindowAtt(60), 1e-12);
}

TEST(KaiserHelpers, BetaForFirMatchesReference) {
  // scipy.signal.kaiser_beta(A) for A = 20, 21, 30, 50, 60, 80 dB.
  const std::vector<std::pair<double, double>> cases = {{20, 0.0},
                                                        {21, 0.0},
                                                        {30, 2.1166248611409806},
                                                        {50, 4.533514120981248},
                                                        {60, 5.65326},
                                                        {80, 7.85726}};
  for (const auto& [att, beta] : cases) EXPECT_NEAR(KaiserBetaFir(std::pow(10.0, -att / 20)), beta, 1e-9) << att;
  EXPECT_EQ(KaiserBetaFir(0.1), 0.0);
  EXPECT_NEAR(KaiserBetaFir(0.001), 0.1102 * 51.3, 1e-12);
}

TEST(KaiserHelpers, FirLength) {
  // round((A - 8)/(2.285 pi |W1 - W0|/(FS/2))): A = 60, band 0.05 of Nyquist 1 gives 144.88.
  EXPECT_EQ(KaiserFirLength({0.2, 0.25}, 0.001, 2), 145);
  EXPECT_EQ(KaiserFirLength({2500, 2000}, 0.001, 20000), 145);
  EXPECT_EQ(KaiserFirLength({}, 0.001, 2), 0);
  EXPECT_EQ(MessageOf([] { KaiserFirLength({0.1, 0.2, 0.3}, 0.001, 2); }), "Length(W) <> 2");
  EXPECT_EQ(KaiserFirLength({0.2, 0.2}, 0.001, 2), std::numeric_limits<int>::max());
}

TEST(KaiserHelpers, BesselI0MatchesReference) {
  // scipy.special.i0.
  const std::vector<std::pair<double, double>> cases = {{0, 1.0},
                                                        {0.5, 1.0634833707413234},
                                                        {1, 1.2660658777520082},
                                                        {-5, 27.239871823604442},
                                                        {20, 43558282.559553534},
                                                        {100, 1.0737517071310738e+42}};
  for (const auto& [x, y] : cases) EXPECT_NEAR(BesselI0(x) / y, 1, 1e-14) << x;
  EXPECT_TRUE(std::isnan(BesselI0(NAN)));
  EXPECT_EQ(BesselI0(INF), INF);
}
