// The distortion measures and the RMS of an analysed spectrum against closed forms: a sine of
// amplitude 1 with a 2nd harmonic at -40 dB and a 3rd at -50 dB, in white noise of known power.
//   true SNR   = 10 log10 ((1 + 1e-4 + 1e-5) / (2 s^2))    (squared amplitude of a sine = 2 x power)
//   true SINAD = -20 log10 (THD+N / 100)
//   true RMS   = sqrt (1/2 + ...) of a sine of amplitude 1 = sqrt(2)/2
#include "AnalyzerFixture.h"

#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <functional>
#include <numeric>

namespace {

constexpr double Fs = 48000;
const double H2 = std::pow(10, -40.0 / 20), H3 = std::pow(10, -50.0 / 20);

// White noise of standard deviation Sigma (the uniform test sequence scaled to it).
std::vector<double> WhiteNoise(int N, double Sigma, uint32_t Seed) {
  auto v = Noise(static_cast<size_t>(N), Seed);
  for (double& x : v) x *= Sigma * std::sqrt(12.0);
  return v;
}

double Power(const std::vector<double>& X) {
  const double mean = std::accumulate(X.begin(), X.end(), 0.0) / static_cast<double>(X.size());
  double s = 0;
  for (double x : X) s += (x - mean) * (x - mean);
  return s / static_cast<double>(X.size());
}

class DistortionMeasures : public HandFedAnalyzer {
protected:
  // A sine at F with its 2nd and 3rd harmonics plus Noise, analysed with Window; the three lines
  // are marked at their frequencies with their true amplitudes.
  void AnalyzeTone(int N, double F, TSignalWindowType Window, const std::vector<double>& Noise) {
    analyzer.SetWindowType(Window);
    Analyze(Sine(N, 1, F, Fs) + Sine(N, H2, 2 * F, Fs) + Sine(N, H3, 3 * F, Fs) + Noise, Fs);
    Marks().Clear();
    Marks().Add({F, 1, 0, 0});
    Marks().Add({2 * F, H2, 0, 0});
    Marks().Add({3 * F, H3, 0, 0});
  }
};

// 996.09375 Hz lies on bin 85 of 4096 points at 48 kHz, and on a bin of every longer power of two.
// The windows' main lobes lie within the default MainlobeWidth of 8 lines (the flat top's does not).
TEST_F(DistortionMeasures, SnrAndSinadSumPowersForEveryBlockLengthAndWindow) {
  for (TSignalWindowType window : {wtRectangular, wtHanning, wtBlackmanHarris})
    for (int n : {4096, 16384, 65536}) {
      SCOPED_TRACE(std::to_string(window) + " " + std::to_string(n));
      const auto noise = WhiteNoise(n, 1e-4, 11);
      AnalyzeTone(n, 996.09375, window, noise);
      const double snr = 10 * std::log10((1 + H2 * H2 + H3 * H3) / (2 * Power(noise)));
      ASSERT_NEAR(snr, 77.0, 0.1);
      EXPECT_NEAR(analyzer.SNR(), snr, 0.5);
      const double thdn = analyzer.THDN();
      EXPECT_NEAR(thdn, 100 * std::sqrt(H2 * H2 + H3 * H3 + 2 * Power(noise)), 0.005);
      EXPECT_NEAR(analyzer.SINAD(), -20 * std::log10(thdn / 100), 1e-9);
    }
}

// A 4800-point block is padded to 8192 points: the main lobes widen with the transform ratio, so
// the lobes of a clean tone do not count as noise. Between the lines of the block the padded
// spectrum shows the window's side lobes, which do count: Hann's (-31 dB and falling) add about
// 0.25 % to a THD+N of 1 %, Blackman-Harris' (-92 dB) less than 0.01 %.
TEST_F(DistortionMeasures, PaddedBlocksWidenTheLobes) {
  const int n = 4800;
  const double thd = 100 * std::hypot(H2, H3);
  AnalyzeTone(n, 1000, wtBlackmanHarris, WhiteNoise(n, 1e-6, 3));
  ASSERT_NEAR(analyzer.TransformRatio(), 8192.0 / 4800, 1e-12);
  EXPECT_NEAR(analyzer.THDN(), thd, 0.01);
  EXPECT_NEAR(analyzer.SINAD(), -20 * std::log10(thd / 100), 0.1);
  AnalyzeTone(n, 1000, wtHanning, WhiteNoise(n, 1e-6, 3));
  EXPECT_NEAR(analyzer.THDN(), thd, 0.5);
}

// A sine of amplitude 1 reads sqrt(2)/2 and white noise its standard deviation, under every
// window (the window's noise bandwidth divided out). Not the Chebyshev window at this length: its
// weight gathers in the two end samples, so the sum weighs two samples rather than the block.
TEST_F(DistortionMeasures, RmsIsTheSignalsForEveryWindow) {
  const int n = 65536;
  const auto noise = WhiteNoise(n, 0.5, 5);
  for (TSignalWindowType window :
       {wtRectangular, wtHanning, wtHamming, wtFlatTop, wtBlackman, wtBlackmanHarris, wtBlackmanExact, wtKaiser, wtCosineTappered}) {
    SCOPED_TRACE(window);
    analyzer.SetWindowType(window);
    Analyze(Sine(n, 1, 1000, Fs), Fs);
    Marks().Add({1000, 1, 0, 0});
    EXPECT_NEAR(analyzer.RMS(), std::sqrt(0.5), 0.01 * std::sqrt(0.5));
    Analyze(noise, Fs);
    Marks().Add({1000, 1, 0, 0});
    EXPECT_NEAR(analyzer.RMS(), std::sqrt(Power(noise)), 0.01 * std::sqrt(Power(noise)));
  }
}

// RMS reads no mark: with the defaults (Peaks.TraceMethod ptNone, so no marks; DCDump on) it
// reads the block's RMS, and the same with marks. numpy: x = 2 sin(2 pi 996.09375 k / 48000) +
// 0.5 sin(2 pi 3000 k / 48000), k = 0 .. 4095 (bins 85 and 256), np.sqrt(np.mean(x**2)) =
// 1.4577379737113252.
TEST_F(DistortionMeasures, RmsReadsTheWholeSpectrumWithoutMarks) {
  analyzer.SetDCDump(true);
  Analyze(Sine(4096, 2, 996.09375, Fs) + Sine(4096, 0.5, 3000, Fs), Fs);
  ASSERT_EQ(Marks().Count(), 0);
  EXPECT_NEAR(analyzer.RMS(), 1.4577379737113252, 1e-9);
  Marks().Add({3000, 0.5, 0, 0});
  EXPECT_NEAR(analyzer.RMS(), 1.4577379737113252, 1e-9);
}

// Every measure reads a spectrum in its own type as the amplitude spectrum of the same block: a tone
// off the grid with harmonics and noise, its marks found by the analyzer (at the largest bins, and
// refined by the Goertzel estimate, which gives each type's value too).
TEST_F(DistortionMeasures, EveryTypeReadsAsTheAmplitudeSpectrum) {
  const int n = 4096;
  const std::vector<double> x = Sine(n, 1, 1000, Fs) + Sine(n, H2, 2000, Fs) + Sine(n, H3, 3000, Fs) +
                                WhiteNoise(n, 1e-3, 7);
  analyzer.SetWindowType(wtHanning);
  peaks.SetTraceMethod(ptAmpltHarmonics);
  peaks.SetHarmonicsCount(3);
  const auto measures = [&] {
    return std::vector<double>{analyzer.SNR(), analyzer.SINAD(), analyzer.THD(), analyzer.THDN(),
                               analyzer.SFDR(), analyzer.NF(),   analyzer.RMS()};
  };
  for (TInterpolationMethod method : {imNone, imNumeric}) {
    peaks.Interpolation()->SetMethod(method);
    analyzer.SetSpectrumType(spAmplt);
    Analyze(x, Fs);
    ASSERT_EQ(Marks().Count(), 3);
    const std::vector<double> amplitudes = measures();
    ASSERT_GT(amplitudes[0], 30);
    for (TSpectrumType type : {spRMS, spPower, spPeakPeak}) {
      SCOPED_TRACE(testing::Message() << "method " << method << ", type " << type);
      analyzer.SetSpectrumType(type);
      Analyze(x, Fs);
      ASSERT_EQ(Marks().Count(), 3);
      const std::vector<double> read = measures();
      for (size_t k = 0; k < read.size(); ++k) EXPECT_NEAR(read[k], amplitudes[k], 1e-9 * std::abs(amplitudes[k])) << k;
    }
  }
}

// Averaged amplitude spectra read the noise low: a noise bin's mean magnitude is sqrt(pi)/2 of its
// RMS, so the noise power reads pi/4 of its own and SNR 10 log10(4/pi) = 1.05 dB high (closed form,
// for many blocks; (pi/4 + (1 - pi/4)/32) of it over 32 blocks, 1.01 dB). Averaged powers read the
// truth; the complex modes average the noise itself away, 10 log10(32) = 15.05 dB over 32 blocks.
// NF, the mean magnitude of the noise bins, reads as one block does with averaged amplitudes and
// the RMS of the bins (1.05 dB more) with averaged powers. The truth: 10 log10(1 / (2 s^2)), s^2
// the noise's power over the blocks read.
TEST_F(DistortionMeasures, AveragedPowersReadTheTruthAveragedAmplitudesReadItHigh) {
  analyzer.SetDCDump(true);
  analyzer.SetWindowType(wtHanning);
  peaks.SetTraceMethod(ptLargest);
  const int n = 4096, blocks = 32;
  struct Case {
    TSpectrumType Type;
    TAveraging Mode;
    double Snr, Nf;  // the reading less the truth, the NF less one block's (dB)
  };
  double blockNf = 0;
  for (const Case& c : {Case{spAmplt, avNone, 0, 0}, Case{spAmplt, avLinearInf, 1.01, 0},
                        Case{spPower, avLinearInf, 0, 1.05}, Case{spPower, avExponentInf, 0, 1.05},
                        Case{spAmplt, avCplxLinearInf, 15.05, -15.05}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.Type << ", averaging " << c.Mode);
    analyzer.SetSpectrumType(c.Type);
    analyzer.SetAveraging(c.Mode);
    analyzer.ResetAveraging();
    double power = 0;
    for (int b = 0; b < blocks; ++b) {
      const auto noise = WhiteNoise(n, 1e-3, 100 + b);
      power = c.Mode == avNone ? Power(noise) : power + Power(noise) / blocks;
      Analyze(Sine(n, 1, 996.09375, Fs) + noise, Fs);
    }
    ASSERT_EQ(Marks().Count(), 1);
    EXPECT_NEAR(analyzer.SNR() - 10 * std::log10(1 / (2 * power)), c.Snr, 0.2);
    if (c.Mode == avNone) blockNf = analyzer.NF();
    EXPECT_NEAR(analyzer.NF() - blockNf, c.Nf, 0.2);
  }
}

// Real and imaginary parts and decibels hold no amplitudes: every measure refuses them, naming why.
TEST_F(DistortionMeasures, MeasuresRefuseSpectraWithoutAmplitudes) {
  peaks.SetTraceMethod(ptLargest);
  const std::vector<std::function<double()>> measures = {
      [&] { return analyzer.SNR(); },  [&] { return analyzer.SINAD(); }, [&] { return analyzer.THD(); },
      [&] { return analyzer.THDN(); }, [&] { return analyzer.SFDR(); },  [&] { return analyzer.NF(); },
      [&] { return analyzer.RMS(); }};
  struct Case {
    TSpectrumType Type;
    bool Logarithmic;
    const char* Message;
  };
  for (const Case& c : {Case{spComplex, false, "SpectrumType spComplex: the measures read amplitudes, not real and imaginary parts"},
                        Case{spAmplt, true, "Logarithmic: the measures read linear amplitudes, not decibels"},
                        Case{spPower, true, "Logarithmic: the measures read linear amplitudes, not decibels"}}) {
    SCOPED_TRACE(c.Message);
    analyzer.SetSpectrumType(c.Type);
    analyzer.SetLogarithmic(c.Logarithmic);
    Analyze(Sine(4096, 1, 1000, Fs), Fs);
    for (const auto& measure : measures) EXPECT_EQ(MessageOf([&] { measure(); }), c.Message);
  }
  // Back to linear amplitudes, the measures read again.
  analyzer.SetSpectrumType(spAmplt);
  analyzer.SetLogarithmic(false);
  Analyze(Sine(4096, 1, 1000, Fs), Fs);
  EXPECT_NEAR(analyzer.RMS(), std::sqrt(0.5), 1e-3);
}

}  // namespace

namespace {

// A mark reads the phase p of the sine sin(2 pi f t + p) it found, whichever interpolation found
// it: the stored bin (no interpolation) and the Goertzel estimate agree.
TEST_F(HandFedAnalyzer, AMarksPhaseIsTheSinesWhicheverInterpolationFindsIt) {
  const double p = 60;
  peaks.SetTraceMethod(ptLargest);
  for (TSignalWindowType window : {wtRectangular, wtHanning})
    for (int m = imNone; m <= imJain; ++m)
      for (TPhaseRange range : {prPiPi, prZeroTwoPi}) {
        SCOPED_TRACE(std::to_string(window) + " " + std::to_string(m) + " " + std::to_string(range));
        analyzer.SetWindowType(window);
        analyzer.SetPhaseRange(range);
        peaks.Interpolation()->SetMethod(static_cast<TInterpolationMethod>(m));
        Analyze(Sine(4096, 1, 996.09375, 48000, p * M_PI / 180), 48000);
        ASSERT_EQ(Marks().Count(), 1);
        EXPECT_NEAR(Mark(0).Frequency, 996.09375, 0.02);  // the hill climb on leaky sidelobes: 0.008
        EXPECT_NEAR(Mark(0).Phase, range == prPiPi ? p : p + 180, 0.5);
      }
}

}  // namespace
