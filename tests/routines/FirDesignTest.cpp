// FIR design by the window method: ideal impulses, windowed, Kaiser and fractional designs.

#include "routines/SignalUtilsWindows.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Response sum h[k] z^-k at z = 1 (DC) and z = -1 (Nyquist; its sign is that of the centre's delay).
double DcGain(const TVec& H) {
  double s = 0;
  for (int i = 0; i < H.Length(); ++i) s += H[i];
  return s;
}
double NyquistGain(const TVec& H) {
  double s = 0;
  // The alternating sign (-1)^i evaluates H(z) at z = -1. For a symmetric odd-length design
  // centred at (N-1)/2 that value carries the sign (-1)^centre, which is why the Nyquist checks
  // compare its absolute value.
  for (int i = 0; i < H.Length(); ++i) s += (i % 2 == 0 ? 1 : -1) * H[i];
  return s;
}

// scipy.signal.firwin(numtaps, cutoff, window=..., pass_zero=..., scale=False, fs=8000), scipy 1.10.1.
const std::vector<double> LowPass21Hamming = {
    0.0025464790894703278, 0.0025637508080313368, -1.6357916254739652e-18, -0.008669363940304913,
    -0.021106713826234594, -0.024308540536241867, 6.6478235186297086e-18,  0.06079995259342812,
    0.14517283397167915,   0.22001164809013665,   0.25,                    0.22001164809013665,
    0.14517283397167915,   0.06079995259342812,   6.6478235186297086e-18,  -0.024308540536241867,
    -0.021106713826234594, -0.008669363940304913, -1.6357916254739652e-18, 0.0025637508080313368,
    0.0025464790894703278};
// Each reference table holds scipy's taps at gain 1. A case with another gain scales them before
// comparing, and one table can serve several cases.
const std::vector<double> HighPass21Blackman = {
    8.114700229515471e-34,  -0.0003251394512311133, -7.837832368328099e-19, 0.004610310096237215,
    -1.1739547759153142e-17, -0.021645072260497753, -9.936189302595473e-18, 0.07312334247712945,
    -4.965665860302703e-17, -0.30565694651734276,   0.49999999999999994,    -0.30565694651734276,
    -4.965665860302703e-17, 0.07312334247712945,    -9.936189302595473e-18, -0.021645072260497753,
    -1.1739547759153142e-17, 0.004610310096237215,  -7.837832368328099e-19, -0.0003251394512311133,
    8.114700229515471e-34};
const std::vector<double> BandPass31Hann = {
    -0.0, 0.00024842266868803814, 0.001806863242708503, -2.79181714881551e-18, -0.008172308065211084,
    -0.00795774715459476, 0.0035789390743092213, -4.36337740164109e-18, -0.0073554342960380804,
    0.03472275420767812, 0.08150834478346008, -2.4399592179390324e-17, -0.163833312107391,
    -0.15227510920743145, 0.0922121487336984, 0.25, 0.0922121487336984, -0.15227510920743145,
    -0.163833312107391, -2.4399592179390327e-17, 0.08150834478346011, 0.03472275420767812,
    -0.007355434296038085, -4.3633774016410926e-18, 0.0035789390743092213, -0.007957747154594772,
    -0.008172308065211091, -2.79181714881551e-18, 0.0018068632427085051, 0.00024842266868803814, -0.0};
const std::vector<double> BandStop31Bartlett = {
    0.0, -0.0015157613627799595, -0.005573220156134029, -1.949085916259688e-18, 0.013173065823589554,
    0.010610329539459668, -0.004143591428645056, -1.3643601413817812e-17, 0.007103299591963001,
    -0.0318309886183791, -0.07245186202974226, -7.146648359618856e-18, 0.14490372405948465,
    0.13793428401297592, -0.08701542000154651, 0.75, -0.08701542000154651, 0.13793428401297592,
    0.14490372405948465, -7.146648359618857e-18, -0.07245186202974227, -0.03183098861837911,
    0.0071032995919630025, -1.364360141381781e-17, -0.0041435914286450555, 0.010610329539459666,
    0.013173065823589552, -1.9490859162596876e-18, -0.005573220156134028, -0.001515761362779959, 0.0};

// One windowed design. W holds the band edges in Hz at FS 8000, Param goes to the window as its
// parameter, LengthIn is the length H is sized to before the call, Gain multiplies both the design
// and the expected taps, and Expected points at a shared table.
struct DesignCase {
  const char* Name;
  TSampleArray W;
  TFilterType Kind;
  TSignalWindowType Window;
  double Param;
  int LengthIn;
  double Gain;
  const std::vector<double>* Expected;
};

}  // namespace

// The two-edge low pass is checked against the same table as the one-edge low pass at 1000 Hz. The
// design is therefore expected to place its cutoff at the middle of the transition band 900..1100.
TEST(WindowedDesign, MatchesReferenceDesigns) {
  const std::vector<DesignCase> cases = {
      {"low pass, one edge", {1000}, ftLowPass, wtHamming, 0, 21, 1, &LowPass21Hamming},
      {"low pass, transition band", {900, 1100}, ftLowPass, wtHamming, 0, 21, 2, &LowPass21Hamming},
      {"high pass, even length made odd", {2000}, ftHighPass, wtBlackman, -0.16, 20, 1, &HighPass21Blackman},
      {"band pass", {1000, 2000}, ftBandPass, wtHanning, 0, 31, 1, &BandPass31Hann},
      {"band stop, two transition bands", {900, 1100, 1900, 2100}, ftBandStop, wtBartlet, 0, 30, 1,
       &BandStop31Bartlett},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TVec h;
    h.Size(c.LengthIn, false);
    // FirImpulse takes the design length from H, so H is sized first; the call may change that
    // length, as the high pass sized to 20 that is checked against a 21-tap reference shows.
    FirImpulse(&h, c.W, c.Param, c.Kind, c.Window, c.Gain, 8000);
    std::vector<double> expected = *c.Expected;
    // The gain-2 case expects every reference tap doubled, so the gain scales the taps linearly.
    for (double& x : expected) x *= c.Gain;
    ExpectNear(RealOf(h), expected, 1e-15);
  }
}

// KaiserImpulse chooses the length itself from the 0.05 transition band and the 0.001 ripple; 145
// taps result. The cutoff sits at the band's middle, 0.225 at FS 2, so the centre tap of the ideal
// low pass is 2 * 0.225 / 2 = 0.225.
TEST(WindowedDesign, KaiserWindowedLowPassMatchesReferenceInside) {
  // scipy.signal.firwin(145, 0.225, window=('kaiser', 5.65326), scale=False, fs=2): the reference ends
  // carry 1/I0(beta), ours are 0.
  const std::vector<double> first = {5.2979877060491394e-05, -8.841335346979878e-06, -9.754767739828405e-05,
                                     -0.00016560800672231948, -0.00015968511385717191,
                                     -5.414500220681857e-05,  0.00012257686909033784, 0.0002880441422719022};
  TVec h;
  KaiserImpulse(&h, {0.2, 0.25}, 0.001, ftLowPass, 1, 2);
  ASSERT_EQ(h.Length(), 145);
  EXPECT_EQ(h[0], 0.0);
  EXPECT_EQ(h[144], 0.0);
  // Index 0 is skipped because the reference end carries 1/I0(beta) where ours is zero. Taps 1..7
  // are checked from both ends, which also checks symmetry.
  for (int i = 1; i < 8; ++i) {
    EXPECT_NEAR(h[i], first[i], 1e-17) << i;
    EXPECT_NEAR(h[144 - i], first[i], 1e-17) << i;
  }
  EXPECT_NEAR(h[72], 0.225, 1e-16);
  // The same design through the windowed form with the Kaiser window.
  TVec g;
  g.Size(145, false);
  // KaiserBetaFir turns the ripple into the window's beta. A tolerance of 0 requires both routes
  // to compute the taps identically.
  FirImpulse(&g, {0.2, 0.25}, KaiserBetaFir(0.001), ftLowPass, wtKaiser, 1, 2);
  ExpectNear(RealOf(g), RealOf(h), 0);
}

// Low pass and band pass keep the given length. High pass and band stop are made odd by adding
// one, Hilbert III is made odd, and Hilbert IV is made even. Over 10000 the length is clamped to
// 10000 for kinds without a fixed parity, or to 9999 for kinds that must stay odd.
TEST(WindowedDesign, LengthFollowsTheKind) {
  struct LengthCase {
    TFilterType Kind;
    TSampleArray W;
    int In, Out;
  };
  const std::vector<LengthCase> cases = {
      {ftLowPass, {0.3}, 20, 20},          {ftHighPass, {0.3}, 20, 21},
      {ftBandPass, {0.2, 0.4}, 20, 20},    {ftBandStop, {0.2, 0.4}, 20, 21},
      {ftHilbertIII, {0.1}, 20, 21},       {ftHilbertIV, {0.1}, 21, 22},
      {ftDifferentiatorIII, {0.1}, 21, 21}, {ftDifferentiatorIV, {0.1}, 20, 20},
      // Clamped to 10000 keeping the kind's parity.
      {ftLowPass, {0.3}, 10001, 10000},    {ftBandPass, {0.2, 0.4}, 12345, 10000},
      {ftHighPass, {0.3}, 10001, 9999},    {ftBandStop, {0.2, 0.4}, 10000, 9999},
      {ftHilbertIII, {0.1}, 10000, 9999},  {ftHilbertIV, {0.1}, 10001, 10000},
  };
  for (const auto& c : cases) {
    TVec h;
    h.Size(c.In, false);
    // W is given relative to FS 2, so 1 is Nyquist; window parameter 0 and gain 1.
    FirImpulse(&h, c.W, 0, c.Kind, wtHamming, 1, 2);
    EXPECT_EQ(h.Length(), c.Out) << "kind " << c.Kind << " from " << c.In;
    EXPECT_FALSE(h.Complex());
  }
}

TEST(WindowedDesign, LongHighPassAndBandStopStillPassNyquist) {
  // An even length would force a zero at Nyquist; the clamped length stays odd.
  TVec h;
  h.Size(20000, false);
  FirImpulse(&h, {0.5}, 0, ftHighPass, wtHamming, 1, 2);
  // A high pass sized to 20000 is clamped to an odd length, so it passes Nyquist with magnitude
  // near 1 and blocks DC. The 1e-3 tolerance allows for the window's ripple.
  EXPECT_NEAR(std::fabs(NyquistGain(h)), 1, 1e-3);
  EXPECT_NEAR(DcGain(h), 0, 1e-3);
  h.Size(10001, false);
  FirImpulse(&h, {0.3, 0.6}, 0, ftBandStop, wtHanning, 1, 2);
  // The band stop asked for 10001 taps gets 9999, the odd length under the clamp, so both DC and
  // Nyquist pass.
  EXPECT_EQ(h.Length(), 9999);
  EXPECT_NEAR(std::fabs(NyquistGain(h)), 1, 1e-3);
  EXPECT_NEAR(DcGain(h), 1, 1e-3);
}

// Each failing call raises its own message, and H must keep its five values afterwards. The
// contents are rechecked after every case, not only at the end.
TEST(WindowedDesign, BadArgumentsRaiseAndLeaveHAlone) {
  TVec h;
  h.SetIt(false, {1, 2, 3, 4, 5});
  // Messages are compared exactly, so changing a check's wording in the library breaks these
  // cases. Several kinds share one message, and band kinds accept 2 or 4 edges.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { FirImpulse(&h, {0.1, 0.2, 0.3}, 0, ftLowPass, wtHamming, 1, 2); }, "not (1 < Length(W) < 2)"},
      {[&] { FirImpulse(&h, {}, 0, ftHighPass, wtHamming, 1, 2); }, "not (1 < Length(W) < 2)"},
      {[&] { FirImpulse(&h, {0.1}, 0, ftBandPass, wtHamming, 1, 2); }, "not (2 < Length(W) < 4)"},
      {[&] { FirImpulse(&h, {0.1, 0.2, 0.3, 0.4, 0.5}, 0, ftBandStop, wtHamming, 1, 2); },
       "not (2 < Length(W) < 4)"},
      {[&] { FirImpulse(&h, {0.1, 0.2, 0.3}, 0, ftBandPass, wtHamming, 1, 2); }, "Length(W) must be 1,2 or 4"},
      {[&] { FirImpulse(&h, {}, 0, ftHilbertIII, wtHamming, 1, 2); }, "Length(W) must be 1,2 or 4"},
      {[&] { FirImpulse(&h, {0.1}, 0, ftLowPass, wtHamming, 1, 0); }, "FS <= 0"},
      {[&] { FirImpulse(&h, {0.1}, 0, ftIntegratorIII, wtHamming, 1, 2); }, "FilterType not supported!"},
      {[&] { KaiserImpulse(&h, {0.1, 0.2, 0.3}, 0.01, ftBandPass, 1, 2); },
       "(Length(W) <> 2) and (Length(W) <> 4)"},
      {[&] { KaiserImpulse(&h, {}, 0.01, ftHilbertIII, 1, 2); }, "(Length(W) <> 2) and (Length(W) <> 4)"},
      {[&] { KaiserImpulse(&h, {0.1, 0.2}, 0.01, ftDoubleDifferentiatorIV, 1, 2); }, "FilterType not supported!"},
      {[&] { KaiserImpulse(&h, {0.1, 0.2, 0.3, 0.4}, 0.01, ftLowPass, 1, 2); }, "not (1 < Length(W) < 2)"},
      {[&] { FractionalKaiserImpulse(&h, {0.1, 0.2}, 0.01, 0, 1, ftIntegratorIV, 1, 2); },
       "FilterType not supported!"},
      {[&] { FractionalFIRImpulse(11, 0, 0, &h, {0.1}, ftLowPass, 2); }, "not CheckRange(0+EPS,Step,1000)"},
      {[&] { FractionalFIRImpulse(11, 0, 1001, &h, {0.1}, ftLowPass, 2); }, "not CheckRange(0+EPS,Step,1000)"},
      {[&] { FractionalFIRImpulse(11, 0, 1, &h, {0.1, 0.2, 0.3}, ftLowPass, 2); }, "not (1 < Length(W) < 2)"},
      {[&] { FirImpulse(nullptr, {0.1}, ftLowPass, 2); }, "H = nil"},
  };
  for (const auto& [call, message] : cases) {
    EXPECT_EQ(MessageOf(call), message);
    ExpectNear(RealOf(h), {1, 2, 3, 4, 5}, 0);
  }
  // A length of 3 is below the smallest accepted length of 4.
  h.SetLength(3);
  EXPECT_EQ(MessageOf([&] { FirImpulse(&h, {0.1}, 0, ftLowPass, wtHamming, 1, 2); }), "H.Length < 4");
}

TEST(IdealImpulse, HilbertAndDifferentiatorClosedForms) {
  // Type III (d integer): Hilbert 2/(pi d) for odd d, 0 for even d; differentiator FS (-1)^d / d.
  // Type IV (d half-integer): Hilbert 1/(pi d); differentiator -FS sin(pi d)/(pi d^2).
  const double fs = 1000;
  TVec h;
  h.Size(9, false);
  FirImpulse(&h, {100}, ftHilbertIII, fs);
  for (int i = 0; i < 9; ++i) {
    // With 9 taps the centre is at index 4, and d is the distance from it.
    const int d = i - 4;
    EXPECT_NEAR(h[i], d % 2 != 0 ? 2 / (PI * d) : 0.0, 1e-15) << i;
    // Even distances must be exactly zero, not just within the tolerance.
    if (d % 2 == 0) {
      EXPECT_EQ(h[i], 0.0) << i;
    }
  }
  FirImpulse(&h, {100}, ftDifferentiatorIII, fs);
  for (int i = 0; i < 9; ++i) {
    const int d = i - 4;
    // The differentiator taps scale with fs = 1000, so the tolerance is wider than for the Hilbert
    // taps.
    EXPECT_NEAR(h[i], d == 0 ? 0.0 : fs * (d % 2 == 0 ? 1 : -1) / d, 3e-12) << i;
  }
  h.Size(8, false);
  FirImpulse(&h, {100}, ftHilbertIV, fs);
  // With 8 taps the centre falls between taps at 3.5, so every d is a half-integer.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(h[i], 1 / (PI * (i - 3.5)), 1e-15) << i;
  FirImpulse(&h, {100}, ftDifferentiatorIV, fs);
  for (int i = 0; i < 8; ++i) {
    const double d = i - 3.5;
    EXPECT_NEAR(h[i], -fs * std::sin(PI * d) / (PI * d * d), 3e-12) << i;
  }
  // The kinds of the equiripple design leave H as it was.
  h.SetIt(false, {1, 2, 3});
  // This kind is left to another design, and the short overload returns without touching H.
  FirImpulse(&h, {100}, ftDoubleIntegratorIV, fs);
  ExpectNear(RealOf(h), {1, 2, 3}, 0);
}

// The length comes from the narrowest transition band. A 0.000001 band gives an estimate far over
// the limit, clamped to 10000 or to 9999 for a high pass. A 0.8 band at 20 dB gives 2, raised to 4
// for a low pass or to 5 for a high pass. The band pass's narrowest band is 0.05, giving 145, and
// the band stop's 0.02 band gives 362, made odd to 363.
TEST(KaiserDesign, LengthLimitsKeepParity) {
  struct LengthCase {
    TSampleArray W;
    double Ripple;
    TFilterType Kind;
    int Out;
  };
  // Kaiser's estimate: 145 for a 0.05 band at 60 dB, 362 for a 0.02 band, 2 for a 0.8 band at 20 dB.
  const std::vector<LengthCase> cases = {
      {{0.3, 0.300001}, 0.001, ftLowPass, 10000}, {{0.3, 0.300001}, 0.001, ftHighPass, 9999},
      {{0.1, 0.9}, 0.1, ftLowPass, 4},            {{0.1, 0.9}, 0.1, ftHighPass, 5},
      {{0.2, 0.25}, 0.001, ftHighPass, 145},      {{0.2, 0.25, 0.5, 0.6}, 0.001, ftBandPass, 145},
      {{0.2, 0.25, 0.5, 0.52}, 0.001, ftBandStop, 363},
  };
  for (const auto& c : cases) {
    TVec h;
    KaiserImpulse(&h, c.W, c.Ripple, c.Kind, 1, 2);
    EXPECT_EQ(h.Length(), c.Out) << "kind " << c.Kind << " band " << c.W[1] - c.W[0];
  }
}

TEST(KaiserDesign, HilbertUsesHalfRippleAndTheBandUpToNyquist) {
  // The band [0.1, x] becomes [1 - 2(1 - 0.1), 1] = [-0.8, 1] at FS 2, a width of 1.8, with ripple
  // 0.0005: round((66.02 - 8)/(2.285 pi 1.8)) = round(4.49) = 4, made odd and at least 5.
  const TSampleArray w = {0.1, 0.15};
  TVec h;
  KaiserImpulse(&h, w, 0.001, ftHilbertIII, 1, 2);
  EXPECT_EQ(h.Length(), 5);
  // A narrow band near Nyquist: [0.95, 1] with ripple 0.0005 is 0.05 wide, as long as the 0.05 band of
  // a low pass with that ripple.
  KaiserImpulse(&h, {0.975, 0.99}, 0.001, ftHilbertIV, 2, 2);
  // The estimate uses the halved ripple 0.0005 and the band [0.95, 1]. Hilbert IV needs an even
  // length, so an odd estimate is expected to grow by one.
  const int lowPassLength = KaiserFirLength({0.95, 1}, 0.0005, 2);
  EXPECT_EQ(h.Length(), lowPassLength % 2 == 0 ? lowPassLength : lowPassLength + 1);
  // Antisymmetric, scaled by the gain and windowed by the Kaiser window of the halved ripple.
  TVec ideal;
  ideal.Size(h.Length(), false);
  FirImpulse(&ideal, {0.975, 0.99}, ftHilbertIV, 2);
  TVec win;
  win.Size(h.Length(), false);
  // The window is built by letting Kaiser shape a vector of ones, which leaves the window values
  // themselves.
  for (int i = 0; i < win.Length(); ++i) win[i] = 1;
  Kaiser(&win, KaiserBetaFir(0.0005));
  for (int i = 0; i < h.Length(); ++i) {
    EXPECT_NEAR(h[i], -h[h.Length() - 1 - i], 1e-15);
    // The factor 2 is the gain passed to KaiserImpulse above.
    EXPECT_NEAR(h[i], 2 * ideal[i] * win[i], 1e-15);
  }
}

TEST(FractionalDesign, HalfStepSamplesBetweenTheTaps) {
  // q sinc(q d) at d = 0.5 g - 5, g = 0 .. 21 (numpy.sinc), q = 0.3.
  const std::vector<double> expected = {
      -0.06366197723675814, -0.06302581895631428, -0.04677446418943194, -0.01422703907490801,
      0.0327877214361156,   0.09003163161571064,  0.15136534572813143,  0.20959397551993025,
      0.25751810740024195,  0.28901932860123475,  0.3,                  0.28901932860123475,
      0.25751810740024195,  0.20959397551993025,  0.15136534572813143,  0.09003163161571064,
      0.0327877214361156,   -0.01422703907490801, -0.04677446418943194, -0.06302581895631428,
      -0.06366197723675814, -0.05156657914607533};
  TVec h;
  // Eleven taps at step 0.5 give 22 values, g = 0..21, and g = 10 lands on the centre, where the
  // value is q = 0.3. The last value, at d = 5.5, has no mirror, so the result is not symmetric.
  FractionalFIRImpulse(11, 0, 0.5, &h, {0.3}, ftLowPass, 2);
  ExpectNear(RealOf(h), expected, 1e-15);
}

TEST(FractionalDesign, UnitStepEqualsTheIdealImpulse) {
  for (TFilterType kind : {ftLowPass, ftHighPass, ftBandPass, ftBandStop, ftHilbertIII, ftHilbertIV,
                           ftDifferentiatorIII, ftDifferentiatorIV}) {
    // Band kinds need two edges and the others need one.
    const TSampleArray w = kind == ftBandPass || kind == ftBandStop ? TSampleArray{0.2, 0.5} : TSampleArray{0.3};
    // Both an odd and an even length are tried, so type III and type IV centres are both compared.
    for (int n : {11, 12}) {
      TVec frac, ideal;
      // Step 1 and offset 0 sample exactly at the taps, so the result must equal FirImpulse bit
      // for bit.
      FractionalFIRImpulse(n, 0, 1, &frac, w, kind, 2);
      ideal.Size(n, false);
      FirImpulse(&ideal, w, kind, 2);
      ExpectNear(RealOf(frac), RealOf(ideal), 0);
    }
  }
  // The kinds it does not design get zero taps.
  TVec h;
  h.SetIt(false, {1, 2, 3, 4});
  // Integrators are outside its kinds, and all four taps come back zero.
  FractionalFIRImpulse(4, 0, 1, &h, {0.3}, ftIntegratorIII, 2);
  ExpectNear(RealOf(h), {0, 0, 0, 0}, 0);
}

TEST(FractionalDesign, KaiserVariant) {
  // Unit step and no offset: the low-pass Kaiser design.
  TVec frac, plain;
  FractionalKaiserImpulse(&frac, {0.2, 0.25}, 0.001, 0, 1, ftLowPass, 1.5, 2);
  KaiserImpulse(&plain, {0.2, 0.25}, 0.001, ftLowPass, 1.5, 2);
  ExpectNear(RealOf(frac), RealOf(plain), 0);
  // Band passes are made odd here; half steps give twice the taps.
  FractionalKaiserImpulse(&frac, {0.2, 0.25}, 0.001, 0, 1, ftBandPass, 1, 2);
  EXPECT_EQ(frac.Length(), 145);
  // Offset 0.25 with step 0.5 doubles the tap count of the odd band-pass length. Both end samples
  // fall where the window is zero.
  FractionalKaiserImpulse(&frac, {0.2, 0.24}, 0.001, 0.25, 0.5, ftBandPass, 1, 2);
  const int n = KaiserFirLength({0.2, 0.24}, 0.001, 2);
  EXPECT_EQ(frac.Length(), 2 * (n % 2 == 0 ? n + 1 : n));
  EXPECT_EQ(frac[0], 0.0);
  EXPECT_EQ(frac[frac.Length() - 1], 0.0);
}
