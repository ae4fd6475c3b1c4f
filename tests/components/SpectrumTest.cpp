/*
 * Exercises the spectrum component through its public calls. It covers how length, sampling time,
 * zero padding and complexity set the sampling frequency, band and resolution, and how amplitude
 * and phase are filled from a complex transform under each phase mode and unit. It also covers
 * bin-wise arithmetic, copies, look-ups, dB conversion, integration and differentiation, the
 * distortion measures over hand-built marks, text listings, binary and component streams, and
 * pulling from an input signal. Each test builds its own unowned TSpectrum, except the Measures
 * fixture, which gives each test the same prepared spectrum.
 */
#include "components/Wavoras.h"
#include "tests/support/TestHelpers.h"

#include "platform/vcl/Strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Builds the bytes a real vector writes inside the spectrum's binary data: eleven floats with the
// element count second, a zero int32, then each value as a double. BinaryDataIsMarksAmpltPhase
// compares the saved stream against this image for both Amplt and Phase.
std::string RealVectorImage(const std::vector<double>& Values) {
  std::string s;
  for (float f : {0.0f, float(Values.size()), 0.0f, 1.0f, 0.0f, 150.0f, 8.0f, 0.0f, 64019.0f, 0.0f, 0.0f}) s += Bytes(f);
  s += Bytes(int32_t{0});
  for (double d : Values) s += Bytes(d);
  return s;
}

// The spectra's vectors by pointer, at the suite's tolerance unless named.
void ExpectValues(const TVec* V, const std::vector<double>& Expected, double Tol = 1e-12) { ExpectValues(*V, Expected, Tol); }

}  // namespace

// With 64 bins at fs 1 from a real source, fs = N k / Z / T gives T = 64 * 2 / 1 / 1 = 128.
// BandWidth is fs / 2 = 0.5 and HzRes is 0.5 / 64 = 1/128.
TEST(Spectrum, NewSpectrumHasTheDocumentedTiming) {
  TSpectrum s(nullptr);
  EXPECT_EQ(s.Length(), 64);
  EXPECT_EQ(s.Amplt()->Length(), 64);
  EXPECT_EQ(s.Phase()->Length(), 64);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 1);
  EXPECT_DOUBLE_EQ(s.SamplingTime(), 128);
  EXPECT_DOUBLE_EQ(s.BandWidth(), 0.5);
  EXPECT_DOUBLE_EQ(s.HzRes(), 1.0 / 128);
  EXPECT_DOUBLE_EQ(s.Dt(), 1);
  EXPECT_EQ(s.MainlobeWidth(), 8);
  EXPECT_EQ(s.PhaseMode(), pm360);
  EXPECT_EQ(s.PhaseUnits(), puDeg);
  EXPECT_EQ(s.Harmonics(), 10);
  EXPECT_EQ(s.ZeroPadding(), 1);
  EXPECT_FALSE(s.ConjExtend());
  EXPECT_TRUE(s.ConjFlip());
  EXPECT_EQ(s.Marks().SortType(), srtFreq);
}

// fs = N k / Z / T, BandWidth = fs / k, HzRes = BandWidth / N (k = 2 real, 1 complex).
TEST(Spectrum, TimingWithZeroPaddingAndComplexSource) {
  // Traced through the formula: 512 real bins over 1.024 s give fs = 512 * 2 / 1 / 1.024 = 1000.
  // With Z = 2 and 1024 bins, fs = 1024 * 2 / 2 / 1.024 stays 1000 and only the resolution halves.
  TSpectrum s(nullptr);
  s.SetLength(512);
  s.SetSamplingTime(1.024);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 1000);
  EXPECT_DOUBLE_EQ(s.BandWidth(), 500);
  EXPECT_DOUBLE_EQ(s.HzRes(), 500.0 / 512);
  EXPECT_DOUBLE_EQ(s.Dt(), 0.001);

  s.SetZeroPadding(2);
  s.SetLength(1024);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 1000);
  EXPECT_DOUBLE_EQ(s.HzRes(), 500.0 / 1024);
  EXPECT_DOUBLE_EQ(s.SamplingTime(), 1.024);

  // Turning complex keeps fs at 1000, so k = 1 widens the band to the whole 1000 Hz and HzRes to
  // 1000 / 1024.
  s.SetComplex(true);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 1000);
  EXPECT_DOUBLE_EQ(s.BandWidth(), 1000);
  EXPECT_DOUBLE_EQ(s.HzRes(), 1000.0 / 1024);
  // The upper edge is the lower edge plus the bandwidth: -500 + 1000 = 500.
  s.SetBandWidthL(-500);
  EXPECT_DOUBLE_EQ(s.BandWidthH(), 500);

  // A padding of 0 is stored as 1, and fs does not move.
  s.SetZeroPadding(0);
  EXPECT_EQ(s.ZeroPadding(), 1);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 1000);
}

// HzRes follows from fs and length, so setting it to 5 leaves 1/128. A zero Dt gives fs 0 rather
// than infinity, and a negative sampling time becomes 0. The main lobe width is held to 2..100,
// and MaxFreqIndex keeps 0 when set.
TEST(Spectrum, SettersOfResolutionStepAndLobe) {
  TSpectrum s(nullptr);
  s.SetHzRes(5);
  EXPECT_DOUBLE_EQ(s.HzRes(), 1.0 / 128);
  s.SetDt(0.001);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 1000);
  s.SetDt(0);  // no infinite sampling frequency
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 0);
  EXPECT_DOUBLE_EQ(s.SamplingTime(), 0);
  s.SetSamplingTime(-1);
  EXPECT_DOUBLE_EQ(s.SamplingTime(), 0);
  s.SetMainlobeWidth(1);
  EXPECT_EQ(s.MainlobeWidth(), 2);
  s.SetMainlobeWidth(500);
  EXPECT_EQ(s.MainlobeWidth(), 100);
  s.SetMaxFreqIndex(7);
  EXPECT_EQ(s.MaxFreqIndex(), 0);
}

// X = (3, 4), (0, -2): magnitudes 5, 2; angles atan2(4, 3) and -90 degrees.
TEST(Spectrum, FillingFromAComplexTransformByPhaseMode) {
  // Amplitude is |X|, power |X|^2 and RMS |X| / sqrt(2). Phase is in degrees until puRad is set.
  TVec x;
  x.SetCplx({{3, 4}, {0, -2}});
  const double angle = std::atan2(4.0, 3.0);
  TSpectrum s(nullptr);
  s.AmpltSpectrum(&x);
  ExpectValues(s.Amplt(), {5, 2});
  ExpectValues(s.Phase(), {angle * 180 / M_PI, -90});
  EXPECT_EQ(s.Length(), 2);

  s.PowerSpectrum(&x);
  ExpectValues(s.Amplt(), {25, 4});
  s.RMSSpectrum(&x);
  ExpectValues(s.Amplt(), {5 / std::sqrt(2.0), std::sqrt(2.0)});

  s.SetPhaseUnits(puRad);
  // Emptying Phase first shows that PhaseSpectrum refills it on its own.
  s.Phase()->SetLength(0);
  s.PhaseSpectrum(&x);
  ExpectValues(s.Phase(), {angle, -M_PI / 2});

  // Under pmIgnore, PhaseSpectrum leaves the old phases, while PowerSpectrum empties Phase and
  // still sets the amplitudes and the length.
  s.SetPhaseMode(pmIgnore);
  s.PhaseSpectrum(&x);  // nothing
  EXPECT_EQ(s.Phase()->Length(), 2);
  s.PowerSpectrum(&x);
  ExpectValues(s.Amplt(), {25, 4});
  EXPECT_EQ(s.Phase()->Length(), 0);
  EXPECT_EQ(s.Length(), 2);  // the timing follows the amplitudes

  // The delay modes raise after the amplitudes are written, with messages that differ only in the
  // exclamation mark.
  s.SetPhaseMode(pmGroupDelay);
  EXPECT_EQ(MessageOf([&] { s.AmpltSpectrum(&x); }), "Not implemented!");
  ExpectValues(s.Amplt(), {5, 2});
  s.SetPhaseMode(pmPhaseDelay);
  EXPECT_EQ(MessageOf([&] { s.PhaseSpectrum(&x); }), "Not implemented");
}

// Angles in degrees and magnitudes of three spectra against numpy (python3: numpy.fft.rfft of
// 0, 1, ..., 7 and of the 16 samples below, numpy.angle (X, deg=True), abs (X)), and the values at the
// cut between 180 and -180 degrees, where the sign of a zero imaginary part decides (numpy.angle of
// -1-0j is -180, of -0-0j -180, of 0-0j -0).
TEST(Spectrum, AnglesAndMagnitudesMatchNumpy) {
  struct Case {
    std::vector<TCplx> x;
    std::vector<double> degrees, magnitudes;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The third case sits on the cut. The sign of a zero imaginary part picks -180 or 180, and a
  // zero real part with a negative-zero imaginary part also gives -180. (0, -0) gives -0, -inf has
  // magnitude inf, and -1e-300 still counts as negative.
  const Case cases[] = {
      {{{28, 0}, {-4, 9.65685424949238}, {-4, 4}, {-4, 1.6568542494923806}, {-4, 0}},
       {0, 112.5, 135, 157.5, 180},
       {28, 10.452503719011013, 5.656854249492381, 4.329568801169576, 4}},
      // rfft of 0.5, -1.25, 2, 0.75, -0.5, 1.5, -2.25, 0.25, 1, -0.75, 0.125, 2.5, -1, 0, 1.75, -1.5
      {{{3.125, 0},
        {0.3318022361340298, 0.755217502692873},
        {-2.6568542494923806, -3.3321067811865475},
        {-2.5126815816307366, 0.7520816362910328},
        {-1.625, 2.5},
        {-6.795823097311196, -3.2531221837517945},
        {8.65685424949238, 1.9178932188134525},
        {6.976702442807904, -1.2499863173499541},
        {0.125, 0}},
       {0, 66.28187826892976, -128.56709542233997, 163.3368040900071, 123.02386755579664, -154.41982463262406,
        12.491892301638352, -10.15766960248916, 0},
       {3.125, 0.8248916294139504, 4.261667526247806, 2.622822052353636, 2.981715110469141, 7.534322498563914,
        8.86676039462694, 7.087795339105375, 0.125}},
      {{{-1, -0.0}, {-1, 0.0}, {0.0, -0.0}, {-0.0, -0.0}, {-0.0, 0.0}, {-inf, -0.0}, {-3, -1e-300}},
       {-180, 180, -0.0, -180, 180, -180, -180},
       {1, 1, 0, 0, 0, inf, 3}},
  };
  for (const Case& c : cases) {
    TVec x;
    x.SetCplx(c.x);
    TSpectrum s(nullptr);
    s.AmpltSpectrum(&x);
    ASSERT_EQ(s.Phase()->Length(), static_cast<int>(c.degrees.size()));
    for (size_t i = 0; i < c.degrees.size(); ++i) {
      SCOPED_TRACE(i);
      const double got = s.Phase()->Values()[i];
      // The tolerance scales with the expected angle, so an expected 0 or -0 must come out exactly
      // zero. The signbit check then tells -0 from +0.
      EXPECT_NEAR(got, c.degrees[i], 1e-13 * std::abs(c.degrees[i]));  // a few ulp
      EXPECT_EQ(std::signbit(got), std::signbit(c.degrees[i]));
      if (std::abs(c.degrees[i]) == 180) {
        EXPECT_EQ(std::abs(got), 180);  // exactly at the cut
      }
      // An infinite magnitude is compared for equality because inf - inf is NaN, which would fail
      // EXPECT_NEAR.
      if (std::isinf(c.magnitudes[i]))
        EXPECT_EQ(s.Amplt()->Values()[i], c.magnitudes[i]);
      else
        EXPECT_NEAR(s.Amplt()->Values()[i], c.magnitudes[i], 1e-15 * c.magnitudes[i]);
    }
  }
}

// The one pass of magnitudes and angles refuses the spectrum's own vectors as its source, before it
// changes anything.
TEST(Spectrum, FillingFromItsOwnVectorsRaises) {
  // The source check runs before any write. Amplt keeps its length 2 when Phase is the source, and
  // stays complex when it is the source itself.
  TSpectrum s(nullptr);
  TVec x;
  x.SetCplx({{3, 4}, {0, -2}});
  s.AmpltSpectrum(&x);
  s.Phase()->Copy(&x);
  EXPECT_EQ(MessageOf([&] { s.AmpltSpectrum(s.Phase()); }), "Self = Vec");
  EXPECT_EQ(s.Amplt()->Length(), 2);
  s.Amplt()->Copy(&x);
  EXPECT_EQ(MessageOf([&] { s.PowerSpectrum(s.Amplt()); }), "Self = Vec");
  EXPECT_TRUE(s.Amplt()->Complex());
}

// Mul multiplies amplitudes and adds phases, and Divide undoes it. After Add then Subtract of the
// same b, the phases are back at 10, 20. With pmIgnore only the amplitudes change. BandFlip
// reverses the bin order, spectra of different lengths throw, and a null operand raises.
TEST(Spectrum, ArithmeticBetweenSpectra) {
  TSpectrum a(nullptr), b(nullptr);
  SetReal(*a.Amplt(), {1, 2});
  SetReal(*a.Phase(), {10, 20});
  SetReal(*b.Amplt(), {3, 4});
  SetReal(*b.Phase(), {1, 2});
  a.Mul(&b);
  ExpectValues(a.Amplt(), {3, 8});
  ExpectValues(a.Phase(), {11, 22});
  a.Divide(&b);
  ExpectValues(a.Amplt(), {1, 2});
  ExpectValues(a.Phase(), {10, 20});
  a.Add(&b);
  ExpectValues(a.Amplt(), {4, 6});
  a.Subtract(&b);
  ExpectValues(a.Phase(), {10, 20});

  a.SetPhaseMode(pmIgnore);
  a.Mul(&b);
  ExpectValues(a.Amplt(), {3, 8});
  ExpectValues(a.Phase(), {10, 20});
  a.Scale(0.5);
  ExpectValues(a.Amplt(), {1.5, 4});
  a.BandFlip();
  ExpectValues(a.Amplt(), {4, 1.5});
  a.SetZero();
  ExpectValues(a.Amplt(), {0, 0});

  TSpectrum c(nullptr);
  SetReal(*c.Amplt(), {1, 2, 3});
  EXPECT_ANY_THROW(a.Add(&c));
  EXPECT_EQ(MessageOf([&] { a.Mul(nullptr); }), "Spectrum = nil");
}

TEST(Spectrum, CopiesTakeTheSamplingFrequency) {
  // CopySpectrum here takes 2 bins from source index 1 into destination index 0, so bins 2 and 3
  // stay zero. It also copies the sampling frequency.
  TSpectrum src(nullptr), dst(nullptr);
  SetReal(*src.Amplt(), {1, 2, 3, 4});
  SetReal(*src.Phase(), {5, 6, 7, 8});
  src.SetSamplingFrequency(300);
  dst.SetLength(4);
  CopySpectrum(&src, &dst, 1, 0, 2);
  ExpectValues(dst.Amplt(), {2, 3, 0, 0});
  ExpectValues(dst.Phase(), {6, 7, 0, 0});
  EXPECT_DOUBLE_EQ(dst.SamplingFrequency(), 300);
  // Starting at source bin 3, two bins would run past the 4 source bins, so it throws and dst
  // keeps what it had.
  EXPECT_ANY_THROW(CopySpectrum(&src, &dst, 3, 0, 2));
  ExpectValues(dst.Amplt(), {2, 3, 0, 0});

  TSpectrum copy(nullptr);
  copy.Copy(&src);
  ExpectValues(copy.Amplt(), {1, 2, 3, 4});
  EXPECT_DOUBLE_EQ(copy.SamplingFrequency(), 300);

  TSpectrum sized(nullptr);
  src.SetComplex(true);
  // Size takes the source's complexity, length and sampling frequency.
  sized.Size(&src);
  EXPECT_TRUE(sized.Complex());
  EXPECT_EQ(sized.Length(), 4);
  EXPECT_DOUBLE_EQ(sized.SamplingFrequency(), 300);
}

TEST(Spectrum, LookUpsAndExtremes) {
  // A frequency maps to bin f / HzRes without rounding up: 1.7 Hz reads bin 1 (5), not bin 2. 3.5
  // Hz is bin 3, past the last bin.
  TSpectrum s(nullptr);
  SetReal(*s.Amplt(), {1, 5, -2});
  SetReal(*s.Phase(), {10, -30, 20});
  s.SetSamplingFrequency(6);  // 3 bins of 1 Hz
  EXPECT_DOUBLE_EQ(s.HzRes(), 1);
  EXPECT_DOUBLE_EQ(s.AmpltEst(1.7), 5);
  EXPECT_DOUBLE_EQ(s.PhaseEst(2.2), 20);
  EXPECT_EQ(MessageOf([&] { s.AmpltEst(3.5); }), "Indx > Length-1");
  EXPECT_EQ(MessageOf([&] { s.PhaseEst(-1.5); }), "Indx < 0 ");
  // Past the last bin, PeakApproximate returns the frequency it was given.
  EXPECT_DOUBLE_EQ(s.PeakApproximate(3.5), 3.5);
  EXPECT_EQ(MessageOf([&] { s.FilterPeak(0); }), "Peak filter method not supported!");
  s.MinMax();
  EXPECT_DOUBLE_EQ(s.MaxAmplt(), 5);
  EXPECT_EQ(s.MaxFreqIndex(), 1);
  EXPECT_DOUBLE_EQ(s.MinAmplt(), -2);
  EXPECT_DOUBLE_EQ(s.MaxPhase(), 20);
  EXPECT_DOUBLE_EQ(s.MinPhase(), -30);
  // With no phases, MinMaxPhase keeps the previous extremes.
  s.SetPhaseMode(pmIgnore);
  s.Phase()->SetLength(0);
  s.MinMaxPhase();
  EXPECT_DOUBLE_EQ(s.MaxPhase(), 20);
}

TEST(Spectrum, LogAmpltFloorsAndReferences) {
  // With a reference of 0, every bin comes out at -span.
  TSpectrum s(nullptr);
  SetReal(*s.Amplt(), {1, 1e-6, 10});
  s.LogAmplt(10, 100, 0, false);
  ExpectValues(s.Amplt(), {-100, -100, -100});

  // In absolute mode the values are 20 log10(x) and the floor is 20 log10(reference) - span. With
  // reference 1: 1e-6 would be -120 and is floored to -100, and 10 gives 20.
  SetReal(*s.Amplt(), {1, 1e-6, 10});
  s.LogAmplt(10, 100, 1, false);
  ExpectValues(s.Amplt(), {0, -100, 20});

  // Absolute, reference 10: the floor is 20 - 40 = -20 dB.
  SetReal(*s.Amplt(), {10, 0.01, 0, -1});
  s.LogAmplt(10, 40, 10, false);
  ExpectValues(s.Amplt(), {20, -20, -20, -20});

  // Relative to 2 with the floor at -60.
  SetReal(*s.Amplt(), {2, 20, 1e-9});
  // In relative mode the values are 20 log10(x / 2) and the floor is -span: 1e-9 would be about
  // -186 and is floored to -60.
  s.LogAmplt(10, 60, 2, true);
  ExpectValues(s.Amplt(), {0, 20, -60});

  // A floor below the smallest double still floors.
  SetReal(*s.Amplt(), {0, 1e-300});
  // 1e-300 gives 20 * -300 = -6000, above the floor of -1e4, while 0 lands on the floor.
  s.LogAmplt(10, 1e4, 1, true);
  ExpectValues(s.Amplt(), {-1e4, -6000}, 1e-9);

  s.Amplt()->SetCplx({{1, 1}});
  EXPECT_EQ(MessageOf([&] { s.LogAmplt(10, 100, 1, true); }), "Complex = True");
}

// Four bins of 1 Hz (fs 8): differentiation multiplies bin i by 2 pi i, integration divides
// (skipping bin 0 at a lower band edge of 0).
TEST(Spectrum, IntegrateAndDifferentiate) {
  // Differentiate multiplies bin i by 2 pi times its frequency. Integrate divides by it and leaves
  // bin 0 at 1 when the band starts at 0 Hz.
  const double w = 2 * M_PI;
  TSpectrum s(nullptr);
  s.SetLength(4);
  s.SetSamplingFrequency(8);
  ASSERT_DOUBLE_EQ(s.HzRes(), 1);
  s.Amplt()->SetVal(1);
  s.Differentiate();
  ExpectValues(s.Amplt(), {0, w, 2 * w, 3 * w});
  s.Amplt()->SetVal(1);
  s.Integrate();
  ExpectValues(s.Amplt(), {1, 1 / w, 1 / (2 * w), 1 / (3 * w)});
  // With the lower edge at 1 Hz, bin i sits at i + 1 Hz, so bin 0 is divided by 2 pi as well.
  s.SetBandWidthL(1);
  s.Amplt()->SetVal(1);
  s.Integrate();
  ExpectValues(s.Amplt(), {1 / w, 1 / (2 * w), 1 / (3 * w), 1 / (4 * w)});
  s.SetBandWidthL(0);

  // Two-sided spectra of 4 bins (H = 2).
  s.SetConjExtend(true);
  // In two-sided form the 9 in bin 3 comes out as w, and bin 2 keeps its 1.
  SetReal(*s.Amplt(), {1, 1, 1, 9});
  s.Differentiate();
  ExpectValues(s.Amplt(), {0, w, 1, w});
  SetReal(*s.Amplt(), {1, 1, 1, 1});
  s.Integrate();
  ExpectValues(s.Amplt(), {1, 1 / w, 1, 1 / w});
  s.SetConjFlip(false);
  SetReal(*s.Amplt(), {5, 1, 1, 1});
  s.Differentiate();
  ExpectValues(s.Amplt(), {5, 3 * w, 2 * w, 3 * w});

  // On an empty spectrum both calls do nothing and raise nothing.
  TSpectrum empty(nullptr);
  empty.SetLength(0);
  empty.Integrate();
  empty.Differentiate();
  EXPECT_EQ(empty.Amplt()->Length(), 0);
}

// The hand-built spectrum of the distortion measures: 32 bins of 1 Hz holding 0.01, peaks of 1,
// 0.1 and 0.1 at 8, 16 and 24 Hz, main lobe of 2 bins (lobes 7..9, 15..17, 23..25). Expected
// values from the closed forms (python3):
//   SNR   = 10 log10(1.02 / (28 * 0.01^2))              bins 0..6, 9..15, 17..23, 25..31
//   SINAD = 10 log10(1 / (28 * 0.01^2 + 0.02))  = -20 log10(THDN / 100)
//   THD   = sqrt(0.1^2 + 0.1^2) * 100
//   THDN  = sqrt(28 * 0.01^2 + 0.02) * 100
//   NF    = 20 log10(29 * 0.01 / (1 * (32 + 19 - 25 - 1)))
//   RMS   = sqrt(29 * 0.01^2 + 1 + 0.02) * sqrt(2) / 2
class Measures : public ::testing::Test {
protected:
  TSpectrum s{nullptr};
  void SetUp() override {
    s.SetLength(32);
    s.SetSamplingFrequency(64);
    ASSERT_DOUBLE_EQ(s.HzRes(), 1);
    s.SetMainlobeWidth(2);
    s.Amplt()->SetVal(0.01);
    (*s.Amplt())[8] = 1;
    (*s.Amplt())[16] = 0.1;
    (*s.Amplt())[24] = 0.1;
    // The marks go in out of frequency order, so the later checks show the order each measure
    // leaves.
    s.Marks().Add({16, 0.1, 0, 0});
    s.Marks().Add({24, 0.1, 0, 0});
    s.Marks().Add({8, 1, 0, 0});
  }
  std::vector<double> Frequencies() {
    std::vector<double> f;
    for (int i = 0; i < s.Marks().Count(); ++i) f.push_back(s.Marks().GetValue(i).Frequency);
    return f;
  }
  // True when the marks are ascending by amplitude and the last one is the 8 Hz fundamental.
  bool ByAmplitude() {
    for (int i = 1; i < s.Marks().Count(); ++i)
      if (s.Marks().GetValue(i - 1).Amplitude > s.Marks().GetValue(i).Amplitude) return false;
    return s.Marks().GetValue(s.Marks().Count() - 1).Frequency == 8;
  }
};

// SNR, SINAD, THD and SFDR leave the marks by frequency, while THDN and NF leave them by ascending
// amplitude. SFDR is 20 log10(1 / 0.1) = 20. With Harmonics 2 only the 16 Hz line counts: 0.1 *
// 100 = 10.
TEST_F(Measures, ClosedFormsAndTheOrdersTheyLeave) {
  const std::vector<double> byFrequency{8, 16, 24};
  EXPECT_NEAR(s.SNR(), 25.614421404196985, 1e-12);
  EXPECT_EQ(Frequencies(), byFrequency);
  EXPECT_NEAR(s.THDN(), 15.0996688705415, 1e-12);
  EXPECT_TRUE(ByAmplitude());
  EXPECT_NEAR(s.SINAD(), 16.420651529995464, 1e-12);
  EXPECT_EQ(Frequencies(), byFrequency);
  EXPECT_NEAR(s.NF(), -38.71084021546163, 1e-12);
  EXPECT_TRUE(ByAmplitude());
  EXPECT_NEAR(s.THD(), 14.142135623730951, 1e-12);
  EXPECT_EQ(Frequencies(), byFrequency);
  EXPECT_NEAR(s.SFDR(), 20, 1e-12);
  EXPECT_EQ(Frequencies(), byFrequency);
  EXPECT_NEAR(s.RMS(), 0.7151573253487655, 1e-12);
  s.SetHarmonics(2);
  EXPECT_NEAR(s.THD(), 10, 1e-12);
}

// RMS reads no mark: without marks it keeps its closed form above.
TEST_F(Measures, FewOrNoMarksGiveZeroButRms) {
  // Two deletions leave a single mark, too few for SFDR and THD.
  s.Marks().Delete(2);
  s.Marks().Delete(1);
  EXPECT_EQ(s.SFDR(), 0);
  EXPECT_EQ(s.THD(), 0);
  s.Marks().Clear();
  for (double v : {s.SNR(), s.SINAD(), s.THD(), s.THDN(), s.SFDR(), s.NF()}) EXPECT_EQ(v, 0);
  EXPECT_NEAR(s.RMS(), 0.7151573253487655, 1e-12);
}

// A mark whose lobe lies outside the spectrum used to send the sums outside Amplt.
TEST_F(Measures, MarksOutsideTheSpectrumFailToZero) {
  // A mark at 100 Hz lies past the 32 bins. The measures return 0 and leave the mark order as it
  // was.
  s.Marks().Add({100, 0.5, 0, 0});
  for (double v : {s.SNR(), s.SINAD(), s.THDN(), s.NF()}) EXPECT_EQ(v, 0);
  EXPECT_EQ(Frequencies(), (std::vector<double>{8, 16, 24, 100}));
  s.Marks().Clear();
  s.Marks().Add({-50, 0.5, 0, 0});
  s.Marks().Add({8, 1, 0, 0});
  for (double v : {s.SNR(), s.SINAD(), s.THDN(), s.NF()}) EXPECT_EQ(v, 0);
  // No bins and no resolution: the lobe edges run off to infinity.
  s.SetLength(0);
  s.SetSamplingTime(1);
  ASSERT_EQ(s.HzRes(), 0);
  s.Marks().Clear();
  s.Marks().Add({8, 1, 0, 0});
  s.Marks().Add({-8, 1, 0, 0});
  for (double v : {s.SNR(), s.SINAD(), s.THDN(), s.NF(), s.RMS()}) EXPECT_EQ(v, 0);
}

// Each field is padded to 25 characters, and the header holds the labels at the same width.
TEST(Spectrum, Listings) {
  TSpectrum s(nullptr);
  s.SetLength(2);
  s.SetSamplingFrequency(4);  // HzRes 1
  SetReal(*s.Amplt(), {0.5, 0.25});
  SetReal(*s.Phase(), {90, -45});
  const std::string pad21(21, ' ');
  TStringList lines;
  s.ValuesToStrings(lines, "0.00", "f", "A", "P");
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Strings(0), "f" + std::string(24, ' ') + "A" + std::string(24, ' ') + "P");
  EXPECT_EQ(lines.Strings(1), "0.00" + pad21 + "0.50" + pad21 + "90.00");
  EXPECT_EQ(lines.Strings(2), "1.00" + pad21 + "0.25" + pad21 + "-45.00");

  s.Phase()->SetLength(0);  // as pmIgnore leaves it
  TStringList noPhase;
  // With empty labels no header line is written. With no phases the amplitude is followed only by
  // its padding.
  s.ValuesToStrings(noPhase, "0.00", "", "", "");
  ASSERT_EQ(noPhase.Count(), 2);
  EXPECT_EQ(noPhase.Strings(1), "1.00" + pad21 + "0.25" + pad21);

  s.Marks().Add({3, 0.5, 10, 0});
  TStringList marks;
  // A mark lists as its frequency, amplitude and phase.
  s.MarksToStrings(marks, "0.0", "", "", "");
  ASSERT_EQ(marks.Count(), 1);
  EXPECT_EQ(marks.Strings(0), "3.0" + std::string(22, ' ') + "0.5" + std::string(22, ' ') + "10.0");
}

// The stream holds the marks block (three zero doubles and 1.0, then the mark's four fields as
// doubles), then the amplitude and phase vectors.
TEST(Spectrum, BinaryDataIsMarksAmpltPhase) {
  TSpectrum s(nullptr);
  SetReal(*s.Amplt(), {1, 2});
  SetReal(*s.Phase(), {-90, 45.5});
  s.Marks().Add({100, 0.5, 30, 0});
  TMemoryStream m;
  s.SaveBinaryStream(m);
  const std::string marks = Bytes(0.0) + Bytes(0.0) + Bytes(0.0) + Bytes(1.0) + Bytes(100.0) + Bytes(0.5) +
                            Bytes(30.0) + Bytes(0.0);
  EXPECT_EQ(Contents(m), marks + RealVectorImage({1, 2}) + RealVectorImage({-90, 45.5}));

  // Cut short anywhere: nothing changes.
  TSpectrum target(nullptr);
  const std::string whole = Contents(m);
  // At each cut the load throws, and target keeps its default 64 bins and no marks.
  for (size_t cut : {size_t{8}, size_t{70}, whole.size() - 60, whole.size() - 3}) {
    TMemoryStream part;
    part.WriteBuffer(whole.data(), static_cast<int>(cut));
    part.SetPosition(0);
    EXPECT_ANY_THROW(target.LoadBinaryStream(part)) << cut;
    EXPECT_EQ(target.Length(), 64);
    EXPECT_EQ(target.Marks().Count(), 0);
  }
}

// After a full round trip the sampling frequency is compared to 1e-14 relative rather than
// exactly.
TEST(Spectrum, StreamAndTemplateRoundTrips) {
  TSpectrum s(nullptr);
  SetReal(*s.Amplt(), {1, 2, 3, 4});
  SetReal(*s.Phase(), {5, 6, 7, 8});
  s.SetComplex(true);
  s.SetZeroPadding(2);
  s.SetSamplingFrequency(1000.7);
  s.SetHarmonics(5);
  s.SetMainlobeWidth(12);
  s.SetPhaseUnits(puRad);
  s.Marks().Add({250, 3, 7, 0});
  TMemoryStream m;
  s.SaveToStream(m);
  EXPECT_NE(Contents(m).find("SpectrumBinaryData"), std::string::npos);
  m.SetPosition(0);
  TSpectrum r(nullptr);
  r.LoadFromStream(m);
  EXPECT_TRUE(r.Complex());
  EXPECT_EQ(r.ZeroPadding(), 2);
  EXPECT_EQ(r.Harmonics(), 5);
  EXPECT_EQ(r.MainlobeWidth(), 12);
  EXPECT_EQ(r.PhaseUnits(), puRad);
  EXPECT_NEAR(r.SamplingFrequency(), 1000.7, 1000.7 * 1e-14);
  EXPECT_NEAR(r.HzRes(), s.HzRes(), s.HzRes() * 1e-14);
  ExpectValues(r.Amplt(), {1, 2, 3, 4}, 0);
  ExpectValues(r.Phase(), {5, 6, 7, 8}, 0);
  ASSERT_EQ(r.Marks().Count(), 1);
  EXPECT_EQ(r.Marks().GetValue(0).Frequency, 250);

  TMemoryStream t;
  // A template carries settings but no data. The fresh spectrum keeps 64 real bins, fs 1 and no
  // marks, while Harmonics comes across.
  s.SaveTemplateToStream(t);
  EXPECT_EQ(Contents(t).find("SpectrumBinaryData"), std::string::npos);
  t.SetPosition(0);
  TSpectrum fresh(nullptr);
  fresh.LoadTemplateFromStream(t);
  EXPECT_EQ(fresh.Harmonics(), 5);
  EXPECT_EQ(fresh.Length(), 64);
  EXPECT_FALSE(fresh.Complex());
  EXPECT_DOUBLE_EQ(fresh.SamplingFrequency(), 1);
  EXPECT_EQ(fresh.Marks().Count(), 0);

  TSpectrum assigned(nullptr);
  assigned.Assign(&s);
  ExpectValues(assigned.Amplt(), {1, 2, 3, 4}, 0);
  EXPECT_NEAR(assigned.SamplingFrequency(), 1000.7, 1000.7 * 1e-14);
  TSpectrum templated(nullptr);
  // AssignTemplate likewise takes the main lobe width and leaves the length at 64.
  templated.AssignTemplate(&s);
  EXPECT_EQ(templated.Length(), 64);
  EXPECT_EQ(templated.MainlobeWidth(), 12);
}

// After Pull the spectrum takes the input's complexity, lower band edge and fs. Being complex, its
// band is fs wide, so the upper edge is 7 + 2000. The length stays 64 with only 2 input samples.
TEST(Spectrum, UpdateTakesTheInputsFrequencyAndBand) {
  TSignal source(nullptr);
  source.SetUsesInputs(false);
  source.Data()->SetCplx({{1, 0}, {2, 0}});
  source.SetSamplingFrequency(2000);
  source.SetBandWidthL(7);
  TSpectrum s(nullptr);
  s.SetInput(&source);
  ASSERT_TRUE(s.Pull());
  EXPECT_TRUE(s.Complex());
  EXPECT_DOUBLE_EQ(s.BandWidthL(), 7);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 2000);
  EXPECT_DOUBLE_EQ(s.BandWidth(), 2000);
  EXPECT_DOUBLE_EQ(s.BandWidthH(), 2007);
  EXPECT_EQ(s.Length(), 64);
}
