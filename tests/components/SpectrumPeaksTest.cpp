#include "components/SignalAnalysis.h"
#include "tests/components/AnalyzerFixture.h"
#include "tests/support/TestHelpers.h"

#include "platform/vcl/Streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The analyzer's spectrum set by hand: bin i at i Hz (a real spectrum of n bins at 2n Hz).
class HandFilledSpectrum : public HandFedAnalyzer {
protected:
  void Spectrum(const std::vector<double>& A) {
    analyzer.Amplt()->SetIt(false, std::span<const double>(A.data(), A.size()));
    analyzer.SetSamplingFrequency(2.0 * static_cast<double>(A.size()));
    ASSERT_DOUBLE_EQ(analyzer.HzRes(), 1);
  }
};

}  // namespace

// ---- Settings ----

TEST_F(HandFedAnalyzer, PeakSettingsClampAndHarmonicsLiveInTheAnalyzer) {
  EXPECT_TRUE(peaks.Active());
  EXPECT_EQ(peaks.LargestCount(), 1);
  EXPECT_EQ(peaks.OrderFrequency(), 1);
  EXPECT_TRUE(peaks.UseFullBandwidth());
  EXPECT_EQ(peaks.Interpolation()->Precision(), ip6);
  EXPECT_EQ(peaks.Interpolation()->PrecisionFactor(), 1e6);
  peaks.Interpolation()->SetPrecision(ip2);
  EXPECT_EQ(peaks.Interpolation()->PrecisionFactor(), 100);
  peaks.Interpolation()->SetPrecision(ip8);
  EXPECT_EQ(peaks.Interpolation()->PrecisionFactor(), 1e8);
  peaks.SetTraceInterval(150);
  EXPECT_EQ(peaks.TraceInterval(), 100);
  peaks.SetTraceInterval(-3);
  EXPECT_EQ(peaks.TraceInterval(), 0);
  peaks.SetOrderPeakNumber(0);
  EXPECT_EQ(peaks.OrderPeakNumber(), 1);
  peaks.SetLargestCount(-2);
  EXPECT_EQ(peaks.LargestCount(), 0);
  peaks.SetHarmonicsCount(7);
  EXPECT_EQ(analyzer.Harmonics(), 7);
  peaks.SetOrderFrequency(-5);
  EXPECT_EQ(peaks.OrderFrequency(), 1);
  EXPECT_EQ(MessageOf([&] { peaks.SetMarks(0, TMarkRecord{}); }), "Not supported!");
}

TEST_F(HandFedAnalyzer, AssignCopiesTheTrackingSettings) {
  TSpectrumAnalyzer other(nullptr);
  TSpectrumPeaksAnalyzer& src = *other.Peaks();
  src.Interpolation()->SetMethod(imJain);
  src.Interpolation()->SetPrecision(ip4);
  src.Interpolation()->SetHarmonics(true);
  src.SetLargestCount(4);
  src.SetTraceMethod(ptFreqHarmonics);
  src.SetTraceInterval(12);
  src.SetHarmonicsCount(3);
  src.SetOrderFrequency(50);
  src.SetOrderTracing(otNthPeak);
  src.SetOrderPeakNumber(2);
  src.SetActive(false);
  peaks.Assign(&src);
  EXPECT_EQ(peaks.Interpolation()->Method(), imJain);
  EXPECT_EQ(peaks.Interpolation()->PrecisionFactor(), 1e4);
  EXPECT_TRUE(peaks.Interpolation()->Harmonics());
  EXPECT_EQ(peaks.LargestCount(), 4);
  EXPECT_EQ(peaks.TraceMethod(), ptFreqHarmonics);
  EXPECT_EQ(peaks.TraceInterval(), 12);
  EXPECT_EQ(analyzer.Harmonics(), 3);
  EXPECT_EQ(peaks.OrderFrequency(), 50);
  EXPECT_EQ(peaks.OrderTracing(), otNthPeak);
  EXPECT_EQ(peaks.OrderPeakNumber(), 2);
  EXPECT_TRUE(peaks.Active());  // not among the copied settings
}

TEST(SpectrumPeaksStream, SettingsTravelWithTheAnalyzer) {
  TSpectrumAnalyzer a(nullptr);
  TSpectrumPeaksAnalyzer& p = *a.Peaks();
  p.SetActive(false);
  p.SetLargestCount(5);
  p.SetTraceMethod(ptAmpltHarmonics);
  p.SetTraceInterval(25);
  p.SetHarmonicsCount(4);
  p.SetUseFullBandwidth(false);
  p.SetBandwidthL(10);
  p.SetBandwidthH(90);
  p.SetOrderFrequency(60);
  p.SetOrderTracing(otLargest);
  p.SetOrderPeakNumber(3);
  p.Interpolation()->SetPrecision(ip8);
  p.Interpolation()->SetHarmonics(true);
  TMemoryStream m;
  a.SaveToStream(m);
  m.SetPosition(0);
  TSpectrumAnalyzer b(nullptr);
  b.LoadFromStream(m);
  const TSpectrumPeaksAnalyzer& q = *b.Peaks();
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(q.LargestCount(), 5);
  EXPECT_EQ(q.TraceMethod(), ptAmpltHarmonics);
  EXPECT_EQ(q.TraceInterval(), 25);
  EXPECT_EQ(q.HarmonicsCount(), 4);
  EXPECT_FALSE(q.UseFullBandwidth());
  EXPECT_EQ(q.BandwidthL(), 10);
  EXPECT_EQ(q.BandwidthH(), 90);
  EXPECT_EQ(q.OrderFrequency(), 60);
  EXPECT_EQ(q.OrderTracing(), otLargest);
  EXPECT_EQ(q.OrderPeakNumber(), 3);
  EXPECT_EQ(q.Interpolation()->Precision(), ip8);
  EXPECT_TRUE(q.Interpolation()->Harmonics());
}

// ---- Peak search ----

// Local maxima 1, 5, 3, 4, 2, 1 at bins 1, 3, 5, 7, 9, 11.
TEST_F(HandFilledSpectrum, LargestPeaksKeepTheLargestInAscendingAmplitude) {
  Spectrum({0, 1, 0, 5, 0, 3, 0, 4, 0, 2, 0, 1, 0, 0});
  peaks.SetLargestCount(3);
  peaks.FindLargestPeaks();
  EXPECT_EQ(Amplitudes(), (std::vector<double>{3, 4, 5}));
  EXPECT_EQ(Frequencies(), (std::vector<double>{5, 7, 3}));
  peaks.FindAllPeaks();
  EXPECT_EQ(Amplitudes(), (std::vector<double>{1, 1, 2, 3, 4, 5}));
  peaks.SetLargestCount(0);
  peaks.FindLargestPeaks();
  EXPECT_EQ(Marks().Count(), 0);
}

TEST_F(HandFilledSpectrum, PlateauCountsOnceAtItsLastBin) {
  Spectrum({0, 2, 2, 1, 0, 0});
  peaks.SetLargestCount(5);
  peaks.FindLargestPeaks();
  ASSERT_EQ(Marks().Count(), 1);
  EXPECT_EQ(Mark(0).Frequency, 2);
}

// Find: TraceInterval 10 of a 1024 Hz band is a window of +-51.2 Hz.
TEST_F(HandFedAnalyzer, TrackingWindowMovesAMarkToItsLargestBin) {
  Analyze(Sine(2048, 1, 280, 2048) + Sine(2048, 2, 330, 2048), 2048);
  double f = 250;
  peaks.Find(f);
  EXPECT_EQ(f, 250);  // TraceInterval 0: no window
  peaks.SetTraceInterval(10);
  peaks.Find(f);
  EXPECT_EQ(f, 280);  // 330 lies outside 250 +- 51.2
  Marks().Add({250, 0, 0, 0});
  peaks.SetTraceMethod(ptCurrent);
  peaks.Update();
  EXPECT_EQ(Mark(0).Frequency, 280);
  EXPECT_NEAR(Mark(0).Amplitude, 1, 1e-12);
  f = 5000;  // beyond the band: the last bin
  peaks.Find(f);
  EXPECT_EQ(f, 1023);
  f = -1e300;  // a window whose far edge saturates the bin range
  peaks.Find(f);
  EXPECT_EQ(f, 0);
}

// Only the sine inside the search band 200 .. 400 Hz is found.
TEST_F(HandFedAnalyzer, SearchBandLimitsTheLargestPeaks) {
  Analyze(Sine(1024, 1, 100, 1024) + Sine(1024, 0.5, 300, 1024), 1024);
  peaks.SetUseFullBandwidth(false);
  peaks.SetBandwidthL(200);
  peaks.SetBandwidthH(400);
  peaks.SetTraceMethod(ptLargest);
  analyzer.Update();
  ASSERT_EQ(Marks().Count(), 1);
  EXPECT_EQ(Mark(0).Frequency, 300);
  EXPECT_NEAR(Mark(0).Amplitude, 0.5, 1e-12);
}

// ---- Harmonic series ----

// Fundamental 300 Hz in a 1024 Hz band: harmonics 2 and 3 fit, 4 (1200 Hz) does not.
TEST_F(HandFedAnalyzer, AmplitudeHarmonicsStopAtTheBandEdge) {
  Analyze(Sine(2048, 1, 300, 2048) + Sine(2048, 0.5, 600, 2048) + Sine(2048, 0.25, 900, 2048), 2048);
  peaks.SetHarmonicsCount(5);
  peaks.SetTraceMethod(ptAmpltHarmonics);
  analyzer.Update();
  EXPECT_EQ(Frequencies(), (std::vector<double>{300, 600, 900}));
  EXPECT_NEAR(Mark(1).Amplitude, 0.5, 1e-12);
  EXPECT_NEAR(Mark(2).Amplitude, 0.25, 1e-12);
}

// With the input's lower band edge at 100 Hz the fundamental of 300 Hz shows at 400 Hz; its
// harmonics lie at 100 + h 300 (not h 400 + 100).
TEST_F(HandFedAnalyzer, HarmonicsCountTheLowerBandEdgeOnce) {
  Feed(Sine(2048, 1, 300, 2048) + Sine(2048, 0.5, 600, 2048), 2048);
  signal.SetBandWidthL(100);
  analyzer.Update();
  ASSERT_EQ(analyzer.BandWidthL(), 100);
  peaks.SetHarmonicsCount(3);
  peaks.AmpltHarmonics();
  EXPECT_EQ(Frequencies(), (std::vector<double>{400, 700, 1000}));
  EXPECT_NEAR(Mark(1).Amplitude, 0.5, 1e-12);
  // FreqHarmonics from a mark near the fundamental, tracked onto it.
  Marks().Clear();
  Marks().Add({395, 0, 0, 7});
  peaks.SetTraceInterval(2);
  peaks.FreqHarmonics();
  EXPECT_EQ(Frequencies(), (std::vector<double>{400, 700, 1000}));
  EXPECT_EQ(Mark(2).Time, 7);  // copies of the tracked mark
}

// ---- Interpolation ----

TEST(SpectrumPeaksTau, ClosedForm) {
  // Tau(0) = -(sqrt 6 / 24) ln((1 - sqrt(2/3)) / (1 + sqrt(2/3))); Tau(0.09) from numpy.
  EXPECT_NEAR(TSpectrumPeaksAnalyzer::Tau(0), 0.2339703275, 1e-10);
  EXPECT_NEAR(TSpectrumPeaksAnalyzer::Tau(0.09), 0.310034400042, 1e-11);
  const double r = std::sqrt(2.0 / 3);
  EXPECT_NEAR(TSpectrumPeaksAnalyzer::Tau(1),
              0.25 * std::log(10.0) - std::sqrt(6.0) / 24 * std::log((2 - r) / (2 + r)), 1e-15);
}

// Amplitudes 1, 2, 1.5 around the peak at bin 2.
TEST_F(HandFilledSpectrum, ThreeBinFormulas) {
  Spectrum({0, 1, 2, 1.5, 0, 0});
  struct Case {
    TInterpolationMethod Method;
    double Expected;
  };
  const Case cases[] = {
      {imNone, 2},
      {imBarycentric, 2 + 0.5 / 4.5},               // a ninth of a bin
      {imQuadratic, 2 + 0.5 / (2 * (4 - 1 - 1.5))},  // a sixth
      {imJain, 2 + 0.75 / 1.75},                     // r = 1.5 / 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Method);
    peaks.Interpolation()->SetMethod(c.Method);
    EXPECT_NEAR(peaks.Approximate(2.3), c.Expected, 1e-15);
    EXPECT_NEAR(peaks.Approximate(1.6), c.Expected, 1e-15);  // climbs to the peak first
  }
  // Symmetric neighbours: no shift.
  Spectrum({0, 1, 2, 1, 0, 0});
  peaks.Interpolation()->SetMethod(imBarycentric);
  EXPECT_EQ(peaks.Approximate(2), 2);
}

// A peak at the first or last bin has a neighbour on one side only: it keeps the bin frequency.
TEST_F(HandFilledSpectrum, PeakAtTheEdgeKeepsItsBin) {
  Spectrum({3, 1, 0, 0, 1, 4});
  for (TInterpolationMethod m : {imQuadratic, imBarycentric, imJain}) {
    SCOPED_TRACE(m);
    peaks.Interpolation()->SetMethod(m);
    EXPECT_EQ(peaks.Approximate(0), 0);
    EXPECT_EQ(peaks.Approximate(5), 5);
  }
}

// Off-bin real sines of amplitude 1, N = 1024 at 1024 Hz, rectangular window. Expected frequencies
// from numpy: np.fft.rfft of the block and each method's formula on its bins; imNumeric the maximum
// of |sum x e^{-i 2 pi f k / N}| (ternary search). BinMargin: the error must stay below this share of
// the bin estimate's error; the amplitude is then the estimate at the refined frequency.
TEST_F(HandFedAnalyzer, InterpolationBeatsTheBinOnOffBinSines) {
  struct Case {
    TInterpolationMethod Method;
    double At1003, At20071;  // numpy
    double Tol, BinMargin, AmpTol;
  };
  const Case cases[] = {
      {imQuadratic, 100.073117461672, 200.932322463070, 1e-9, 0.8, 0.09},
      {imBarycentric, 100.118228112022, 200.886790051023, 1e-9, 0.65, 0.06},
      {imJain, 100.299468181947, 200.709576691643, 1e-9, 0.005, 2e-3},
      {imQuinnFirst, 100.299467914899, 200.709579912347, 1e-9, 0.005, 2e-3},
      {imQuinnSecond, 100.299567086948, 200.709665644921, 1e-9, 0.005, 2e-3},
      {imNumeric, 100.299760149686, 200.709844868374, 1e-5, 0.005, 2e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Method);
    peaks.Interpolation()->SetMethod(c.Method);
    for (auto [f, expected] : {std::pair{100.3, c.At1003}, std::pair{200.71, c.At20071}}) {
      SCOPED_TRACE(f);
      Analyze(Sine(1024, 1, f, 1024, 0.4), 1024);
      const double bin = std::round(f);
      const double refined = peaks.Approximate(bin);
      EXPECT_NEAR(refined, expected, c.Tol);
      EXPECT_LT(std::abs(refined - f), c.BinMargin * std::abs(bin - f));
      EXPECT_NEAR(analyzer.AmpltEst(refined), 1, c.AmpTol);
    }
  }
  // The bin estimate itself reads sinc(0.3): 0.859 (numpy: |rfft| 2 / N at bin 100).
  peaks.Interpolation()->SetMethod(imNone);
  Analyze(Sine(1024, 1, 100.3, 1024, 0.4), 1024);
  EXPECT_EQ(peaks.Approximate(100), 100);
  EXPECT_NEAR(analyzer.AmpltEst(100), 0.859050075586, 1e-9);
}

// The formulas assume a rectangular window over an unpadded transform of an amplitude spectrum;
// elsewhere they give way to the numeric estimate, and to the bin where that has no estimates (an
// averaged spectrum). The maximum of |DTFT| of the rectangular block lies at 100.299760 Hz (numpy,
// as above); under a window it moves by less than 1e-3 Hz.
TEST_F(HandFedAnalyzer, FormulasGiveWayToTheNumericEstimateWhereTheirAssumptionsFail) {
  peaks.Interpolation()->SetMethod(imJain);
  const auto x = Sine(1024, 1, 100.3, 1024, 0.4);
  Analyze(x, 1024);
  EXPECT_NEAR(peaks.Approximate(100), 100.3, 1e-3);  // the formula itself
  struct Case {
    int ZeroPadding;
    TSignalWindowType Window;
    TSpectrumType Type;
    double Expected, Tol;
  };
  const Case cases[] = {
      {2, wtRectangular, spAmplt, 100.299760149686, 1e-5},  // was bin 201 of the padded transform, 100.5
      {1, wtHanning, spAmplt, 100.3, 1e-3},
      {1, wtRectangular, spPower, 100.299760149686, 1e-5},
      {1, wtRectangular, spComplex, 100.299760149686, 1e-5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ZeroPadding << " " << c.Window << " " << c.Type);
    analyzer.SetZeroPadding(c.ZeroPadding);
    analyzer.SetWindowType(c.Window);
    analyzer.SetSpectrumType(c.Type);
    Analyze(x, 1024);
    EXPECT_NEAR(peaks.Approximate(100.3), c.Expected, c.Tol);
  }
  // An averaged spectrum has no estimates: the formulas and imNumeric keep the bin.
  analyzer.SetZeroPadding(1);
  analyzer.SetSpectrumType(spAmplt);
  analyzer.SetWindowType(wtHanning);
  analyzer.SetAveraging(avLinearInf);
  for (TInterpolationMethod m : {imJain, imNumeric}) {
    SCOPED_TRACE(m);
    peaks.Interpolation()->SetMethod(m);
    Analyze(x, 1024);
    EXPECT_EQ(peaks.Approximate(100), 100);
  }
}

// ---- Update: main lobe, marks, order tracking ----

TEST_F(HandFedAnalyzer, MainlobeWidthFollowsTheWindow) {
  struct Case {
    TSignalWindowType Window;
    double Att;
    int Width;
  };
  const Case cases[] = {{wtHanning, 120, 6}, {wtKaiser, 40, 6},  {wtKaiser, 56, 8},
                        {wtKaiser, 120, 12}, {wtChebyshev, 250, 23}, {wtKaiser, 230, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Width);
    analyzer.SetWindowType(c.Window);
    analyzer.SetSidelobeAtt(c.Att);
    peaks.Update();
    EXPECT_EQ(analyzer.MainlobeWidth(), c.Width);
  }
}

TEST_F(HandFedAnalyzer, OrderActiveConvertsTheMarks) {
  Marks().Add({150, 1, 0, 0});
  peaks.SetOrderFrequency(50);
  peaks.SetOrderActive(true);
  EXPECT_EQ(Mark(0).Frequency, 3);
  peaks.SetOrderActive(false);
  EXPECT_EQ(Mark(0).Frequency, 150);
  peaks.SetOrderActive(true);
  peaks.SetOrderFrequency(75);  // back to Hz with 50, into orders of 75
  EXPECT_EQ(Mark(0).Frequency, 2);
}

// otFirstPeak: the one mark's frequency becomes the order frequency, so it sits at order 1 and
// the axis reads in orders of 64 Hz; the interpolated estimates follow the axis.
TEST_F(HandFedAnalyzer, OrderTrackingFollowsTheFirstPeak) {
  const auto x = Sine(1024, 1, 64, 1024);
  peaks.SetTraceMethod(ptLargest);
  peaks.SetOrderTracing(otFirstPeak);
  peaks.SetOrderActive(true);
  Analyze(x, 1024);
  EXPECT_EQ(peaks.OrderFrequency(), 64);
  ASSERT_EQ(Marks().Count(), 1);
  EXPECT_EQ(Mark(0).Frequency, 1);
  Analyze(x, 1024);
  EXPECT_DOUBLE_EQ(analyzer.SamplingFrequency(), 16);
  EXPECT_EQ(Mark(0).Frequency, 1);
  EXPECT_NEAR(Mark(0).Amplitude, 1, 1e-12);
  // The maximum of |DTFT| of the real sine lies at 63.997748579 Hz with 1.000008337824 (numpy,
  // ternary search on |sum x e^{-i 2 pi f k / N}| 2 / N): the refined peak becomes order 1.
  peaks.Interpolation()->SetMethod(imNumeric);
  Analyze(x, 1024);
  EXPECT_NEAR(peaks.OrderFrequency(), 63.997748579, 1e-5);
  EXPECT_NEAR(Mark(0).Frequency, 1, 1e-12);
  EXPECT_NEAR(Mark(0).Amplitude, 1.000008337824, 1e-9);
  EXPECT_NEAR(analyzer.AmpltEst(1), 1.000008337824, 1e-9);
}

// An exact harmonic series of 97 Hz at 2048 Hz over 1024 samples: 2 Hz bins, so the fundamental
// lies half-way between two. Harmonic h lies at h times the fundamental (closed form), so with
// otLargest on the fundamental, the marks read orders 1, 2, 3 whatever window a user picks, the
// formula methods included (they give way to the numeric estimate under a window or zero padding).
// On the bins the orders read 194/98 = 1.98 and 290/98 = 2.96. Not the flat-top window: its rippled
// main lobe puts the maximum of the windowed spectrum 0.35 bin off the tone (97.717 Hz for the
// 97 Hz line, numpy: max over f of |sum w x e^{-i 2 pi f k / fs}|), so no peak search finds it.
TEST_F(HandFedAnalyzer, HarmonicsOfAnOffBinFundamentalReadTheirOrders) {
  const auto x = Sine(1024, 1, 97, 2048) + Sine(1024, 0.5, 194, 2048, 0.3) + Sine(1024, 0.25, 291, 2048, 1.1);
  struct Case {
    TSignalWindowType Window;
    int ZeroPadding;
  };
  const Case cases[] = {{wtHanning, 1}, {wtHamming, 1}, {wtBlackman, 1},  {wtBlackmanHarris, 1},
                        {wtKaiser, 1},  {wtHanning, 16}, {wtRectangular, 4}};
  peaks.SetTraceMethod(ptLargest);
  peaks.SetLargestCount(3);
  peaks.SetOrderTracing(otLargest);
  for (const Case& c : cases)
    for (TInterpolationMethod m : {imNumeric, imQuadratic, imBarycentric, imQuinnFirst, imQuinnSecond, imJain}) {
      SCOPED_TRACE(testing::Message() << "window " << c.Window << ", padding " << c.ZeroPadding << ", method " << m);
      peaks.SetOrderActive(false);
      peaks.SetOrderFrequency(1);
      peaks.SetOrderActive(true);
      analyzer.SetWindowType(c.Window);
      analyzer.SetZeroPadding(c.ZeroPadding);
      peaks.Interpolation()->SetMethod(m);
      Analyze(x, 2048);
      EXPECT_NEAR(peaks.OrderFrequency(), 97, 0.1);
      Marks().SortFreq();
      EXPECT_NEAR(analyzer.HzRes(), 2 / (peaks.OrderFrequency() * c.ZeroPadding), 1e-12);
      ASSERT_EQ(Marks().Count(), 3);
      for (int h = 1; h <= 3; ++h) EXPECT_NEAR(Mark(h - 1).Frequency, h, 0.01) << "harmonic " << h;
    }
}

TEST_F(HandFedAnalyzer, OrderTrackingByTheLargestOrTheNthPeak) {
  const auto x = Sine(1024, 0.5, 50, 1024) + Sine(1024, 1, 100, 1024);
  peaks.SetTraceMethod(ptLargest);
  peaks.SetLargestCount(2);
  peaks.SetOrderActive(true);
  peaks.SetOrderTracing(otLargest);
  Analyze(x, 1024);
  EXPECT_EQ(peaks.OrderFrequency(), 100);
  EXPECT_LT(Mark(0).Frequency, Mark(1).Frequency);  // back in frequency order
  peaks.SetOrderTracing(otNthPeak);
  peaks.SetOrderPeakNumber(3);  // no third mark: the sampling frequency
  Analyze(x, 1024);
  EXPECT_EQ(peaks.OrderFrequency(), 1024);
}

// ---- Peak filter ----

TEST_F(HandFedAnalyzer, FilterNeedsTheNumericMethod) {
  Analyze(Sine(1024, 1, 100, 1024), 1024);
  Marks().Add({100, 0, 0, 0});
  EXPECT_EQ(MessageOf([&] { peaks.Filter(0); }), "Not supported with current parameters!");
  peaks.Interpolation()->SetMethod(imNumeric);
  analyzer.SetAveraging(avLinearInf);
  EXPECT_EQ(MessageOf([&] { peaks.Filter(0); }), "Not supported with current parameters!");
}

// The refined peak at 100.3 Hz is subtracted from the input: what stays is the small sine at 300 Hz,
// up to the leakage of a real sine into its estimate (about 1e-3).
TEST_F(HandFedAnalyzer, FilterSubtractsTheDetectedSine) {
  const auto small = Sine(1024, 0.1, 300, 1024);
  peaks.Interpolation()->SetMethod(imNumeric);
  peaks.SetTraceMethod(ptLargest);
  for (TPhaseRange range : {prPiPi, prZeroTwoPi}) {
    SCOPED_TRACE(range);
    analyzer.SetPhaseRange(range);
    Analyze(Sine(1024, 1, 100.3, 1024, 2.5) + small, 1024);
    peaks.Filter(0);
    const double* d = signal.Data()->Values();
    double worst = 0;
    for (size_t k = 0; k < small.size(); ++k) worst = std::max(worst, std::abs(d[k] - small[k]));
    EXPECT_LT(worst, 5e-3);
  }
}

// After FilterAll the spectrum and the marks are those of the filtered input: the 100.3 Hz sine is
// gone from both, and the largest peak is now the small sine at 300 Hz.
TEST_F(HandFedAnalyzer, FilterAllLeavesTheSpectrumAndMarksOfTheFilteredInput) {
  peaks.Interpolation()->SetMethod(imNumeric);
  peaks.SetTraceMethod(ptLargest);
  Analyze(Sine(1024, 1, 100.3, 1024, 2.5) + Sine(1024, 0.1, 300, 1024), 1024);
  ASSERT_NEAR(Mark(0).Frequency, 100.3, 1e-3);
  peaks.FilterAll();
  ASSERT_EQ(Marks().Count(), 1);
  EXPECT_NEAR(Mark(0).Frequency, 300, 1e-3);
  EXPECT_NEAR(Mark(0).Amplitude, 0.1, 5e-3);
  EXPECT_LT(analyzer.Amplt()->Values()[100], 5e-3);
}

// The analyzer's update leaves its largest peaks in ascending amplitude, as the header says.
TEST_F(HandFedAnalyzer, UpdateGivesTheLargestPeaksInAscendingAmplitude) {
  peaks.SetTraceMethod(ptLargest);
  peaks.SetLargestCount(3);
  Analyze(Sine(1024, 0.5, 100, 1024) + Sine(1024, 1, 200, 1024) + Sine(1024, 0.25, 300, 1024) +
              Sine(1024, 0.125, 400, 1024),
          1024);
  EXPECT_EQ(Frequencies(), (std::vector<double>{300, 100, 200}));
  const auto a = Amplitudes();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_NEAR(a[0], 0.25, 1e-12);
  EXPECT_NEAR(a[1], 0.5, 1e-12);
  EXPECT_NEAR(a[2], 1, 1e-12);
}
