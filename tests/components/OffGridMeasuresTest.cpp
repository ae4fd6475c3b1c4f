// The measures of a tone off the bin grid, as most real tones are: 1 kHz at 48 kHz in blocks of
// 4096 samples (85.33 bins), with its 2nd harmonic at -40 dB and its 3rd at -50 dB:
//   THD = 100 sqrt (1e-4 + 1e-5) = 1.0488 % (closed form).
// What a window's leakage makes of the measures comes from numpy/scipy, the spectrum as the analyzer
// scales it (symmetric window, rfft, 2 c |X| / N, c the amplitude correction), the marks at the
// lines, noise outside the main lobes over the window's noise bandwidth c^2 mean(w^2):
//   THD+N (SNR)     on a bin (996.09375 Hz)      off the grid (1000 Hz)
//   rectangular     1.0488 (273 dB)              23.2437 (12.68 dB)
//   Hanning         1.0488 (88.94 dB)            1.8615 (36.26 dB)
//   Blackman-Harris 1.0488 (102.93 dB)           1.1563 (46.25 dB)
//   Kaiser 120 dB   1.0488 (126.37 dB)           1.0488 (124.88 dB)
// and padded (4800 samples to 8192 points, the 1000 Hz tone on a line of the block, main lobes
// 6 x 8192 / 4800 bins): rectangular 18.2769 (14.78 dB), Hanning 1.3034 (42.23 dB), Blackman-Harris
// 1.0527 (60.89 dB). With DCDump on (the analyzer's default) numpy takes the block less its mean and
// leaves the lobe at 0 Hz (bins 0 to 2 for the lobe of 6) out of the noise:
//   THD+N (SNR)     on a bin                     off the grid               padded
//   rectangular     1.0488 (273 dB)              24.6804 (12.16 dB)         19.4499 (14.23 dB)
//   Hanning         1.0488 (87.22 dB)            1.9775 (35.51 dB)          1.5475 (38.88 dB)
//   Blackman-Harris 1.0488 (102.91 dB)           1.1563 (46.25 dB)          1.0777 (52.11 dB)
//   Kaiser 120 dB   1.0488 (125.34 dB)           1.0488 (124.77 dB) THD off the grid, its lines read at h times the largest bin (the defaults):
// 0.6079 rectangular, 0.8180 Hanning, 0.8620 Blackman-Harris (on a bin 1.0488); read at h 1000 Hz
// by the DFT at that frequency (the numeric estimate): 1.2372, 1.0488, 1.0504.
#include "AnalyzerFixture.h"

#include "tests/support/TestSignals.h"

#include <cstdio>

namespace {

constexpr double Fs = 48000;
constexpr int N = 4096;
constexpr double OnBin = 996.09375;  // bin 85 of 4096 points at 48 kHz
const double H2 = 1e-2, H3 = std::pow(10, -50.0 / 20);
const double TrueThd = 100 * std::hypot(H2, H3);  // 1.0488 %

std::vector<double> Tone(double F, int Length = N) {
  return Sine(Length, 1, F, Fs) + Sine(Length, H2, 2 * F, Fs) + Sine(Length, H3, 3 * F, Fs);
}

class OffGridMeasures : public HandFedAnalyzer {
protected:
  // The tone at F analysed with Window, its harmonic marks placed by ptAmpltHarmonics.
  void Harmonics(double F, TSignalWindowType Window, TInterpolationMethod Method, bool Refined) {
    analyzer.SetWindowType(Window);
    peaks.SetTraceMethod(ptAmpltHarmonics);
    peaks.Interpolation()->SetMethod(Method);
    peaks.Interpolation()->SetHarmonics(Refined);
    Analyze(Tone(F), Fs);
    Marks().SortFreq();
  }
  // The three lines of X marked at their frequencies with their true amplitudes.
  void MarkTheLines(const std::vector<double>& X, double F) {
    Analyze(X, Fs);
    Marks().Clear();
    Marks().Add({F, 1, 0, 0});
    Marks().Add({2 * F, H2, 0, 0});
    Marks().Add({3 * F, H3, 0, 0});
  }
};

// Refined harmonic marks stay near their own places h f1: on a clean tone the absent harmonics 4 to
// 10 used to climb the leakage slope onto the 3000 Hz line, which THD then counted 8 times (1.34 %).
TEST_F(OffGridMeasures, RefinedHarmonicMarksStayOnTheirOwnLines) {
  for (TSignalWindowType window : {wtHanning, wtBlackmanHarris})
    for (TInterpolationMethod method : {imNone, imNumeric}) {
      SCOPED_TRACE(testing::Message() << "window " << window << ", method " << method);
      Harmonics(1000, window, method, true);
      ASSERT_EQ(Marks().Count(), 10);
      const double f1 = Mark(0).Frequency;
      EXPECT_NEAR(f1, 1000, method == imNone ? analyzer.HzRes() / 2 : 0.01);
      for (int h = 2; h <= 10; ++h) {
        EXPECT_LT(std::abs(Mark(h - 1).Frequency - h * f1), f1 / 2) << "harmonic " << h;
        EXPECT_GT(Mark(h - 1).Frequency, Mark(h - 2).Frequency) << "harmonic " << h;
      }
      if (method == imNumeric) {
        for (int h = 1; h <= 3; ++h) EXPECT_NEAR(Mark(h - 1).Frequency, 1000.0 * h, 0.01) << "harmonic " << h;
        EXPECT_NEAR(analyzer.THD(), TrueThd, 0.01 * TrueThd);
      }
    }
}

// The defaults (imNone, Harmonics off) read every line at a bin frequency: THD is low off the grid
// (numpy, above) and true on a bin; the numeric estimate reads the truth either way.
TEST_F(OffGridMeasures, DefaultsReadTheLinesAtBinFrequencies) {
  struct Case {
    TSignalWindowType Window;
    double AtBins, Numeric;  // numpy (above)
  };
  for (const Case& c : {Case{wtRectangular, 0.6079, 1.2372}, Case{wtHanning, 0.8180, 1.0488},
                        Case{wtBlackmanHarris, 0.8620, 1.0504}}) {
    SCOPED_TRACE(c.Window);
    Harmonics(1000, c.Window, imNone, false);
    EXPECT_NEAR(analyzer.THD(), c.AtBins, 1e-3);
    Harmonics(OnBin, c.Window, imNone, false);
    EXPECT_NEAR(analyzer.THD(), TrueThd, 1e-3);
    Harmonics(1000, c.Window, imNumeric, false);
    EXPECT_NEAR(analyzer.THD(), c.Numeric, 1e-3);
    if (c.Window == wtRectangular) continue;  // its leakage reaches the harmonics' places
    Harmonics(1000, c.Window, imNumeric, true);
    EXPECT_NEAR(analyzer.THD(), TrueThd, 0.01 * TrueThd);
  }
}

// Whatever of a tone leaks out of its main lobe counts as noise: off the grid the Hanning and
// Blackman-Harris windows (and the rectangular one, on and off) read their leakage, the Kaiser
// window of 120 dB (main lobe 12 bins) reads the truth on and off the grid (numpy, above), with
// DCDump off and with the default DCDump on, whose removed mean leaks by the window too.
TEST_F(OffGridMeasures, LeakageCountsAsNoiseOffTheGrid) {
  struct Case {
    TSignalWindowType Window;
    double F, Thdn, Snr;
    int Block = N;
    bool DCDump = false;
  };
  const Case cases[] = {{wtRectangular, 1000, 23.2437, 12.68},      {wtHanning, 1000, 1.8615, 36.26},
                        {wtBlackmanHarris, 1000, 1.1563, 46.25},    {wtKaiser, 1000, 1.0488, 124.88},
                        {wtRectangular, OnBin, 1.0488, 273},        {wtHanning, OnBin, 1.0488, 88.94},
                        {wtBlackmanHarris, OnBin, 1.0488, 102.93},  {wtKaiser, OnBin, 1.0488, 126.37},
                        {wtRectangular, 1000, 18.2769, 14.78, 4800}, {wtHanning, 1000, 1.3034, 42.23, 4800},
                        {wtBlackmanHarris, 1000, 1.0527, 60.89, 4800},
                        {wtRectangular, 1000, 24.6804, 12.16, N, true},     {wtHanning, 1000, 1.9775, 35.51, N, true},
                        {wtBlackmanHarris, 1000, 1.1563, 46.25, N, true},   {wtKaiser, 1000, 1.0488, 124.77, N, true},
                        {wtRectangular, OnBin, 1.0488, 273, N, true},       {wtHanning, OnBin, 1.0488, 87.22, N, true},
                        {wtBlackmanHarris, OnBin, 1.0488, 102.91, N, true}, {wtKaiser, OnBin, 1.0488, 125.34, N, true},
                        {wtRectangular, 1000, 19.4499, 14.23, 4800, true},  {wtHanning, 1000, 1.5475, 38.88, 4800, true},
                        {wtBlackmanHarris, 1000, 1.0777, 52.11, 4800, true}};
  analyzer.SetSidelobeAtt(120);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.Window << ", " << c.F << " Hz, " << c.Block << " samples, DCDump "
                                    << c.DCDump);
    analyzer.SetDCDump(c.DCDump);
    analyzer.SetWindowType(c.Window);
    MarkTheLines(Tone(c.F, c.Block), c.F);
    EXPECT_EQ(analyzer.MainlobeWidth(), c.Window == wtKaiser ? 12 : 6);
    EXPECT_NEAR(analyzer.THDN(), c.Thdn, 1e-3 * c.Thdn);
    if (c.Snr < 200) EXPECT_NEAR(analyzer.SNR(), c.Snr, 0.05);
    else EXPECT_GT(analyzer.SNR(), 200);
  }
}

// White noise for a true SNR of 77 dB: off the grid the leakage hides it under the Hanning and
// Blackman-Harris windows; the Kaiser and Chebyshev windows of 120 dB read it.
//   true SNR = 10 log10 ((1 + H2^2 + H3^2) / (2 s^2)), s^2 the noise's power (closed form)
TEST_F(OffGridMeasures, OnlyALowLeakageWindowReadsTheNoise) {
  auto noise = Noise(N, 11);
  double mean = 0, power = 0;
  for (double& x : noise) mean += (x *= 1e-4 * std::sqrt(12.0)) / N;
  for (double x : noise) power += (x - mean) * (x - mean) / N;
  const double snr = 10 * std::log10((1 + H2 * H2 + H3 * H3) / (2 * power));
  ASSERT_NEAR(snr, 77.0, 0.1);
  analyzer.SetSidelobeAtt(120);
  for (TSignalWindowType window : {wtKaiser, wtChebyshev}) {
    SCOPED_TRACE(window);
    analyzer.SetWindowType(window);
    MarkTheLines(Tone(1000) + noise, 1000);
    EXPECT_NEAR(analyzer.SNR(), snr, 0.2);
    EXPECT_NEAR(analyzer.THDN(), 100 * std::sqrt(H2 * H2 + H3 * H3 + 2 * power), 1e-3);
  }
  EXPECT_NEAR(analyzer.SINAD(), -20 * std::log10(std::sqrt(H2 * H2 + H3 * H3 + 2 * power)), 0.01);  // 39.6
  // The leakage of the clean tone (numpy, above) with the noise's power added: SINAD 34.6 and 38.7 dB
  // (34.1 dB and 38.7 dB with the default DCDump on).
  struct Case {
    TSignalWindowType Window;
    double Thdn, Snr;
    bool DCDump = false;
  };
  for (const Case& c : {Case{wtHanning, 1.8615, 36.26}, Case{wtBlackmanHarris, 1.1563, 46.25},
                        Case{wtHanning, 1.9775, 35.51, true}, Case{wtBlackmanHarris, 1.1563, 46.25, true}}) {
    SCOPED_TRACE(testing::Message() << "window " << c.Window << ", DCDump " << c.DCDump);
    analyzer.SetDCDump(c.DCDump);
    analyzer.SetWindowType(c.Window);
    MarkTheLines(Tone(1000) + noise, 1000);
    EXPECT_NEAR(analyzer.SNR(), c.Snr, 0.2);
    EXPECT_NEAR(analyzer.SINAD(), -20 * std::log10(std::sqrt(std::pow(c.Thdn / 100, 2) + 2 * power)), 0.05);
  }
}

// With DCDump on, the analyzer's default, the block's mean is removed before the window: off the grid
// a tone's block has a mean, whose removal leaves the window's main lobe at 0 Hz. That lobe is not
// noise. numpy as above on the block less its mean, the 6 bins at 0 Hz left out of the noise: the
// Kaiser window of 120 dB reads THD+N 1.04881 % and SNR 124.773 dB (the side lobes of the removed
// mean, 0.1 dB below the 124.875 dB with DCDump off); counting the lobe gave 1.10187 % and 49.427 dB.
// NF, the mean amplitude of the noise bins over the largest mark (counted as TSpectrum::NF counts
// them): -165.628 dB (-165.590 with DCDump off); counting the lobe gave -107.347 dB.
// White noise for a true SNR of 97 dB reads 97 dB at 4096 and 65536 samples with the Kaiser window;
// the Chebyshev window holds all its side lobes at 120 dB, so its floor rises with the block.
//   true SNR = 10 log10 ((1 + H2^2 + H3^2) / (2 s^2)), s^2 the noise's power (closed form)
TEST_F(OffGridMeasures, TheDefaultDCDumpReadsTheTruthOffTheGrid) {
  analyzer.SetDCDump(true);
  analyzer.SetSidelobeAtt(120);
  analyzer.SetWindowType(wtKaiser);
  MarkTheLines(Tone(1000), 1000);
  EXPECT_NEAR(analyzer.THDN(), 1.04881, 1e-4);
  EXPECT_NEAR(analyzer.SNR(), 124.773, 0.05);
  EXPECT_NEAR(analyzer.NF(), -165.628, 0.1);
  for (int block : {N, 65536}) {
    SCOPED_TRACE(testing::Message() << block << " samples");
    auto noise = Noise(static_cast<size_t>(block), 11);
    double mean = 0, power = 0;
    for (double& x : noise) mean += (x *= 1e-5 * std::sqrt(12.0)) / block;
    for (double x : noise) power += (x - mean) * (x - mean) / block;
    const double snr = 10 * std::log10((1 + H2 * H2 + H3 * H3) / (2 * power));
    ASSERT_NEAR(snr, 97.0, 0.2);
    analyzer.SetWindowType(wtKaiser);
    MarkTheLines(Tone(1000, block) + noise, 1000);
    EXPECT_NEAR(analyzer.SNR(), snr, 0.2);
  }
  // The Chebyshev window's floor: the clean tone reads at least 10 dB less at 65536 samples than at
  // 4096, and below the Kaiser window's at both.
  analyzer.SetWindowType(wtChebyshev);
  double floor[2];
  for (int k : {0, 1}) {
    MarkTheLines(Tone(1000, k == 0 ? N : 65536), 1000);
    floor[k] = analyzer.SNR();
    EXPECT_LT(floor[k], 110);
  }
  EXPECT_LT(floor[1], floor[0] - 10);
}

// The refined reading (imNumeric, Harmonics on) is of one block: it reads the truth without
// averaging only. Averaged over consecutive blocks the marks stay at the largest bins by the lines
// (85, 171, 256) and read the averaged bins, as the header of THD says. numpy, the Hanning spectra of
// 4 consecutive blocks as above: the mean at the bins gives THD 1.056177 %, the maximum 1.056231 %.
TEST_F(OffGridMeasures, TheRefinedReadingHoldsWithoutAveragingOnly) {
  analyzer.SetWindowType(wtHanning);
  peaks.SetTraceMethod(ptAmpltHarmonics);
  peaks.Interpolation()->SetMethod(imNumeric);
  peaks.Interpolation()->SetHarmonics(true);
  const std::vector<double> x = Tone(1000, 4 * N);
  struct Case {
    TAveraging Mode;
    double Thd;
  };
  for (const Case& c : {Case{avNone, TrueThd}, Case{avLinearInf, 1.056177}, Case{avPeakHoldInf, 1.056231}}) {
    SCOPED_TRACE(c.Mode);
    analyzer.SetAveraging(c.Mode);
    analyzer.ResetAveraging();
    for (int block = 0; block < 4; ++block)
      Analyze(std::vector<double>(x.begin() + block * N, x.begin() + (block + 1) * N), Fs);
    Marks().SortFreq();
    ASSERT_GE(Marks().Count(), 3);
    if (c.Mode == avNone) {
      for (int h = 1; h <= 3; ++h) EXPECT_NEAR(Mark(h - 1).Frequency, 1000.0 * h, 0.01) << "harmonic " << h;
    } else {
      const double bins[] = {85, 171, 256};
      for (int h = 1; h <= 3; ++h) EXPECT_NEAR(Mark(h - 1).Frequency / analyzer.HzRes(), bins[h - 1], 1e-9);
    }
    EXPECT_NEAR(analyzer.THD(), c.Thd, 5e-4);
  }
}

// LogType reads the other way round from its names: ltAbsolute gives decibels relative to the
// largest amplitude (the peak reads 0 dB at any level), ltRelative absolute decibels,
// 20 log10 (9990) = 79.9913 dB (closed form).
TEST_F(OffGridMeasures, LogTypeAbsoluteIsRelativeToTheLargestAmplitude) {
  analyzer.SetLogarithmic(true);
  for (double a : {1.0, 9990.0}) {
    SCOPED_TRACE(a);
    analyzer.SetLogType(ltAbsolute);
    Analyze(Sine(N, a, OnBin, Fs), Fs);
    EXPECT_NEAR(analyzer.MaxAmplt(), 0, 1e-9);
    analyzer.SetLogType(ltRelative);
    Analyze(Sine(N, a, OnBin, Fs), Fs);
    EXPECT_NEAR(analyzer.MaxAmplt(), 20 * std::log10(a), 1e-6);
  }
}

}  // namespace
