#include "components/SignalAnalysis.h"
#include "tests/components/AnalyzerFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include "core/ScalarMath.h"
#include "routines/SignalUtils.h"
#include "platform/vcl/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Cx = std::complex<double>;
constexpr double Pi = 3.14159265358979323846;

// A hand-filled signal feeding an analyzer, updated directly.
class AnalyzerTest : public ::testing::Test {
protected:
  TSignal signal{nullptr};
  TSpectrumAnalyzer analyzer{nullptr};

  void SetUp() override {
    signal.SetName("Signal");
    signal.SetUsesInputs(false);  // filled by hand
    analyzer.SetName("Analyzer");
    analyzer.SetInput(&signal);
  }
  void Feed(const std::vector<double>& x, double fs) {
    signal.Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
    signal.SetSamplingFrequency(fs);
  }
  void FeedComplex(const std::vector<Cx>& x, double fs) {
    std::vector<TCplx> c(x.size());
    for (size_t i = 0; i < x.size(); ++i) c[i] = TCplx{x[i].real(), x[i].imag()};
    signal.Data()->SetCplx(std::span<const TCplx>(c.data(), c.size()));
    signal.SetSamplingFrequency(fs);
  }
  double A(int i) const { return analyzer.Amplt()->Values()[i]; }
  double Ph(int i) const { return analyzer.Phase()->Values()[i]; }
};

}  // namespace

// ---- Settings, names, list, registration ----

TEST(SpectrumAnalyzerSettings, DefaultsClampsAndNames) {
  TSpectrumAnalyzer a(nullptr);
  EXPECT_EQ(a.Method(), smFFT);
  EXPECT_EQ(a.AROrder(), 100);
  EXPECT_EQ(a.SidelobeAtt(), 40);
  EXPECT_EQ(a.ExpWindow(), 0.01);
  EXPECT_TRUE(a.DCDump());
  EXPECT_EQ(a.Averages(), 30u);
  EXPECT_EQ(a.LogSpan(), ls120);
  EXPECT_EQ(a.RunningPhase(), rpConstPhase);
  EXPECT_EQ(a.EditorClass(), "TSpectrumAnaForm");
  a.SetSidelobeAtt(5);
  EXPECT_EQ(a.SidelobeAtt(), 13);
  a.SetSidelobeAtt(1000);
  EXPECT_EQ(a.SidelobeAtt(), 300);
  a.SetExpDecay(-3);
  EXPECT_EQ(a.ExpDecay(), 1);
  a.SetExpWindow(0);
  EXPECT_EQ(a.ExpWindow(), MINNUM);
  EXPECT_EQ(SpectrumMethodToString(smBurg), "Burg");
  EXPECT_EQ(SpectrumMethodToString(smCZT), "Chirp-Z transform");
  EXPECT_EQ(SpectrumMethodToString(smRealCepstrum), "Real cepstrum");
}

TEST(SpectrumAnalyzerSettings, CztRangeKeepsItsOrder) {
  TSpectrumAnalyzer a(nullptr);
  TSpectrumCZT& c = *a.CZT();
  c.SetStartFrequency(0.7);
  EXPECT_EQ(c.StopFrequency(), 0.7);
  c.SetStopFrequency(0.2);
  EXPECT_EQ(c.StartFrequency(), 0.2);
  c.SetFrequencyStep(-1);
  EXPECT_EQ(c.FrequencyStep(), 0);
  c.SetStartRadius(-1);
  EXPECT_EQ(c.StartRadius(), 0);
  c.SetStopRadius(-2);
  EXPECT_EQ(c.StopRadius(), -2);
}

TEST(SpectrumAnalyzerSettings, ListMakesAnalyzersAndRegistryKnowsTheClass) {
  TSpectrumAnalyzerList list(nullptr);
  list.SetCount(2);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_NE(list.Items(1), nullptr);
  EXPECT_EQ(MessageOf([&] { list.SetItems(0, nullptr); }), "Operation not supported!");
  EXPECT_EQ(FindClass("tspectrumanalyzer"), &TSpectrumAnalyzer::StaticClass());
}

// ---- Amplitude scaling ----

// A = 1 at 64 Hz, N = 1024, fs = 1024: bin 64 of a real spectrum. The rectangular window reads 1
// exactly. The other windows read their correction times the window's mean, which for the fixed
// corrections (2 for the symmetric Hann, whose mean is (N-1)/(2N), and so on) is within 0.3 %; the
// mean-based corrections (cosine taper, Kaiser, Chebyshev, exponential) read 1 up to the leakage of
// the negative frequency (through the Chebyshev window's -40 dB side lobes: up to 0.01).
TEST_F(AnalyzerTest, BinCentredSineReadsItsAmplitudeForEveryWindow) {
  struct Case {
    TSignalWindowType Window;
    double Tol;
  };
  const Case cases[] = {{wtRectangular, 1e-12}, {wtHanning, 3e-3},        {wtHamming, 3e-3},
                        {wtFlatTop, 3e-3},      {wtBartlet, 3e-3},        {wtBlackman, 3e-3},
                        {wtBlackmanHarris, 3e-3}, {wtBlackmanExact, 3e-3}, {wtCosineTappered, 1e-4},
                        {wtKaiser, 1e-4},       {wtChebyshev, 1e-2},      {wtExponent, 3e-3}};
  Feed(Sine(1024, 1, 64, 1024), 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(SignalWindowToString(c.Window));
    analyzer.SetWindowType(c.Window);
    analyzer.Update();
    ASSERT_EQ(analyzer.Length(), 512);
    EXPECT_NEAR(analyzer.HzRes(), 1, 1e-15);
    EXPECT_NEAR(A(64), 1, c.Tol);
    EXPECT_EQ(analyzer.MaxFreqIndex(), 64);
  }
}

TEST_F(AnalyzerTest, ExponentWindowFollowsItsFinalValue) {
  Feed(Sine(1024, 1, 64, 1024), 1024);
  analyzer.SetWindowType(wtExponent);
  for (double final : {0.01, 0.1, 0.5}) {
    SCOPED_TRACE(final);
    analyzer.SetExpWindow(final);
    analyzer.Update();
    EXPECT_NEAR(A(64), 1, 3e-3);
  }
}

TEST_F(AnalyzerTest, SpectrumTypesScaleTheSine) {
  Feed(Sine(1024, 1, 64, 1024), 1024);
  struct Case {
    TSpectrumType Type;
    double Expected;
  };
  for (const Case& c : {Case{spAmplt, 1}, Case{spRMS, std::sqrt(2.0) / 2}, Case{spPower, 1}, Case{spPeakPeak, 2}}) {
    analyzer.SetSpectrumType(c.Type);
    analyzer.Update();
    EXPECT_NEAR(A(64), c.Expected, 1e-12) << c.Type;
  }
  // sin = (e^{i w k} - e^{-i w k}) / 2i: the scaled term at bin 64 is -i.
  analyzer.SetSpectrumType(spComplex);
  analyzer.Update();
  EXPECT_NEAR(A(64), 0, 1e-12);
  EXPECT_NEAR(Ph(64), -1, 1e-12);
}

// Bin 0 of a one-sided spectrum has no negative-frequency twin: a constant c reads c (its mean),
// while a sine of amplitude 1 beside it still reads 1. Expected values: the closed forms c, c^2, 1.
TEST_F(AnalyzerTest, ZeroHertzReadsTheMean) {
  std::vector<double> x = Sine(1024, 1, 64, 1024);
  for (double& v : x) v += 3;
  Feed(x, 1024);
  analyzer.SetDCDump(false);
  struct Case {
    const char* Name;
    TSpectrumType Type;
    bool Extend;
    TSpectrumMethod Method;
    double Dc, Sine;
    int SineBin;
  };
  const Case cases[] = {
      {"amplitude", spAmplt, false, smFFT, 3, 1, 64},
      {"power", spPower, false, smFFT, 9, 1, 64},
      {"two-sided (each side of the sine 1/2)", spAmplt, true, smFFT, 3, 0.5, 64},
      {"chirp-z from 0 Hz", spAmplt, false, smCZT, 3, 1, 64},
  };
  analyzer.CZT()->SetStopFrequency(512);
  analyzer.CZT()->SetFrequencyStep(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    analyzer.SetSpectrumType(c.Type);
    analyzer.SetConjExtend(c.Extend);
    analyzer.SetMethod(c.Method);
    analyzer.Update();
    EXPECT_NEAR(A(0), c.Dc, 1e-10);  // the chirp-z transform gives about 1e-12
    EXPECT_NEAR(A(c.SineBin), c.Sine, 1e-10);
  }
}

// Interleaved stereo analysed as one signal puts every tone at a wrong bin: the analyzer refuses it,
// on its Input and on its Output.
TEST_F(AnalyzerTest, MultiChannelBlocksRaise) {
  const auto stereo = Sine(512, 1, 16, 256);
  TSignal mono(nullptr);
  mono.Data()->SetIt(false, std::span<const double>(stereo.data(), stereo.size()));
  mono.SetSamplingFrequency(256);
  for (bool onOutput : {false, true}) {
    SCOPED_TRACE(onOutput ? "Output" : "Input");
    Feed(stereo, 256);
    signal.SetChannelCount(onOutput ? 1 : 2);
    mono.SetChannelCount(onOutput ? 2 : 1);
    analyzer.SetOutput(&mono);
    const std::string message = MessageOf([&] { analyzer.Update(); });
    EXPECT_EQ(message.rfind("Analyzer: ChannelCount = 2: demultiplex first", 0), 0u) << message;
  }
  analyzer.SetOutput(nullptr);
  signal.SetChannelCount(1);
  EXPECT_NO_THROW(analyzer.Update());
}

// An Output of another length than Input: each keeps its own window, so the averaging runs on.
TEST_F(AnalyzerTest, OutputOfAnotherLengthKeepsAveraging) {
  const auto x = Noise(256, 8);
  Feed(x, 256);
  TSignal out(nullptr);
  out.Data()->SetIt(false, std::span<const double>(x.data(), 200));
  out.SetSamplingFrequency(256);
  analyzer.SetOutput(&out);
  analyzer.SetWindowType(wtHanning);
  analyzer.SetAveraging(avLinearInf);
  analyzer.Update();
  const std::vector<double> first(analyzer.Amplt()->Values(), analyzer.Amplt()->Values() + analyzer.Length());
  for (int k = 0; k < 2; ++k) {
    signal.Update();  // the same values as a new block of the signal
    analyzer.Update();
  }
  EXPECT_EQ(analyzer.Averaged(), 3u);
  // The average of three equal blocks is the block.
  for (int i = 0; i < analyzer.Length(); ++i) ASSERT_NEAR(A(i), first[static_cast<size_t>(i)], 1e-12 * (1 + first[static_cast<size_t>(i)])) << i;
  out.Data()->SetIt(false, std::span<const double>(x.data(), 100));  // the Output's length changes
  analyzer.Update();
  EXPECT_EQ(analyzer.Averaged(), 1u);
}

// Averaged power spectra of 50 % overlapping Hann frames equal scipy's welch on the same frames:
// scipy 1.10.1, signal.welch(x, fs=256, window=numpy.hanning(256), nperseg=256, noverlap=128,
// scaling='spectrum', detrend='constant') of x[k] = sin(2 pi 0.1 k) + 0.5 cos(2 pi 0.37 k + 0.3) +
// 0.25 sin(0.001 k^2) + 0.75, k = 0 .. 4095. welch scales |X|^2 by 2 / S1^2 (S1 = sum of the window,
// 127.5) for a sine's mean square; the analyzer by (2 R / (n/2))^2 = 16 / n^2 for its squared
// amplitude, and bin 0 by a quarter of that: the analyzer reads welch times 8 S1^2 / n^2 (bin 0:
// 4 S1^2 / n^2).
TEST_F(AnalyzerTest, AveragedPowerEqualsWelch) {
  std::vector<double> x(4096);
  for (size_t k = 0; k < x.size(); ++k) {
    const double t = static_cast<double>(k);
    x[k] = std::sin(2 * Pi * 0.1 * t) + 0.5 * std::cos(2 * Pi * 0.37 * t + 0.3) + 0.25 * std::sin(0.001 * t * t) + 0.75;
  }
  analyzer.SetWindowType(wtHanning);
  analyzer.SetSpectrumType(spPower);
  analyzer.SetPhaseMode(pmIgnore);
  analyzer.SetAveraging(avLinearInf);
  for (size_t at = 0; at + 256 <= x.size(); at += 128) {
    Feed(std::vector<double>(x.begin() + static_cast<std::ptrdiff_t>(at), x.begin() + static_cast<std::ptrdiff_t>(at) + 256), 256);
    analyzer.Update();
  }
  ASSERT_EQ(analyzer.Averaged(), 31u);
  ASSERT_EQ(analyzer.Length(), 128);
  const double s1 = 127.5, n = 256, factor = 8 * s1 * s1 / (n * n);
  const std::pair<int, double> welch[] = {{0, 9.718266780857826e-05},  {1, 0.0004805654389860472},
                                          {10, 0.0003914020113350178}, {26, 0.4011572571545882},
                                          {60, 0.0004381693526212706}, {95, 0.11200969604802215},
                                          {127, 0.00021140966333505203}};
  for (const auto& [bin, p] : welch) {
    const double want = p * (bin == 0 ? factor / 2 : factor);
    EXPECT_NEAR(A(bin), want, 1e-12 * want + 1e-16) << bin;
  }
}

TEST_F(AnalyzerTest, ComplexToneReadsItsAmplitudeAtItsFrequency) {
  std::vector<Cx> x(256);
  for (int k = 0; k < 256; ++k) x[static_cast<size_t>(k)] = 0.5 * std::exp(Cx(0, 2 * Pi * 32 * k / 256.0));
  FeedComplex(x, 256);
  analyzer.SetConjFlip(false);
  analyzer.Update();
  ASSERT_EQ(analyzer.Length(), 256);
  EXPECT_NEAR(A(32), 0.5, 1e-12);
  analyzer.SetConjFlip(true);  // zero frequency in the middle
  analyzer.Update();
  EXPECT_EQ(analyzer.BandWidthL(), -128);
  EXPECT_NEAR(A(128 + 32), 0.5, 1e-12);
}

// A complex tone of amplitude 0.5 at 64 Hz over the offset 3 - 4i, windowed: with DCDump the mean of
// each part is removed, so 0 Hz reads only the tone's leakage through the window (about 1e-7 for Hann,
// none for the rectangle) and the tone its amplitude; without it 0 Hz reads the offset's magnitude 5
// (up to the window's correction, which its mean makes exact for the rectangle).
TEST_F(AnalyzerTest, ComplexOffsetIsRemovedPartByPart) {
  std::vector<Cx> x(1024);
  for (int k = 0; k < 1024; ++k)
    x[static_cast<size_t>(k)] = Cx(3, -4) + 0.5 * std::exp(Cx(0, 2 * Pi * 64 * k / 1024.0));
  FeedComplex(x, 1024);
  analyzer.SetConjFlip(false);
  struct Case {
    TSignalWindowType Window;
    double Tol;   // of the read amplitudes, relative
    double Leak;  // at 0 Hz without the offset
  };
  for (const Case& c : {Case{wtRectangular, 1e-12, 1e-12}, Case{wtHanning, 3e-3, 1e-6}, Case{wtBlackman, 3e-3, 1e-6}}) {
    SCOPED_TRACE(SignalWindowToString(c.Window));
    analyzer.SetWindowType(c.Window);
    analyzer.SetDCDump(true);
    analyzer.Update();
    EXPECT_NEAR(A(0), 0, c.Leak);
    EXPECT_NEAR(A(64), 0.5, 0.5 * c.Tol);
    analyzer.SetDCDump(false);
    analyzer.Update();
    EXPECT_NEAR(A(0), 5, 5 * c.Tol);
    EXPECT_NEAR(A(64), 0.5, 0.5 * c.Tol);
  }
}

TEST_F(AnalyzerTest, ZeroPaddingLengthensTheTransform) {
  Feed(Noise(1000, 3), 1000);
  analyzer.SetZeroPadding(2);
  analyzer.Update();
  EXPECT_EQ(analyzer.Length(), 1024);
  EXPECT_DOUBLE_EQ(analyzer.TransformRatio(), 2048.0 / 1000);
  EXPECT_DOUBLE_EQ(analyzer.SamplingFrequency(), 1000);
  // The padded sine still reads its amplitude at its bin.
  Feed(Sine(1024, 1, 64, 1024), 1024);
  analyzer.Update();
  EXPECT_NEAR(A(128), 1, 1e-12);
}

TEST_F(AnalyzerTest, ShortTargetLengthRaises) {
  Feed(Noise(64, 1), 1);
  TVec dst;
  EXPECT_EQ(MessageOf([&] { analyzer.ApplySpectrumMethod(32, &dst); }), "TargetLength < Input.Length");
}

// ---- Averaging over hand-fed blocks ----
// Three blocks of a bin-centred sine with amplitudes 1, 2, 4, the second one negated (phase + pi).

TEST_F(AnalyzerTest, AmplitudeAveragingModes) {
  analyzer.SetPhaseMode(pmIgnore);
  struct Case {
    TAveraging Mode;
    double Expected;  // at bin 64 after the three blocks
    const char* Source;
  };
  const Case cases[] = {
      {avLinearInf, 7.0 / 3, "(1 + 2 + 4) / 3"},
      {avPeakHold, 4, "max(1, 2, 4)"},
      {avExponentInf, 1.76, "ExpDecay 5: 1, (1*4 + 2)/5 = 1.2, (1.2*4 + 4)/5"},
      {avCplxLinearInf, 1, "|-i (1 - 2 + 4)| / 3: the scaled complex terms average before the magnitude"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Source);
    analyzer.SetAveraging(c.Mode);
    for (double a : {1.0, -2.0, 4.0}) {
      Feed(Sine(256, a, 16, 256), 256);
      analyzer.Update();
    }
    EXPECT_EQ(analyzer.Averaged(), 3u);
    EXPECT_NEAR(A(16), c.Expected, 1e-12);
    analyzer.SetAveraging(avNone);
  }
}

// The default phase (degrees) averages with the amplitudes: the bin of a sine a sin(...) has the
// angle -90 for a > 0 and +90 for a < 0, so (-90 + 90 - 90) / 3 = -30. A handler on OnAfterAverage
// sees each new block before the result becomes the average, and the averages come out the same,
// bit for bit, with and without it; the phase extremes are those of the averaged phases.
TEST_F(AnalyzerTest, PhaseAveragesWithTheAmplitudesWhateverOnAfterAverageReads) {
  auto run = [&](bool handler, std::vector<double>& Seen) {
    analyzer.SetAveraging(avNone);
    analyzer.SetAveraging(avLinearInf);
    analyzer.OnAfterAverage = nullptr;
    if (handler) analyzer.OnAfterAverage = [&](TObject*) { Seen.push_back(A(16)); };
    for (double a : {1.0, -2.0, 4.0}) {
      Feed(Sine(256, a, 16, 256), 256);
      analyzer.Update();
    }
    analyzer.OnAfterAverage = nullptr;
    std::vector<double> result(analyzer.Amplt()->Values(), analyzer.Amplt()->Values() + analyzer.Length());
    result.insert(result.end(), analyzer.Phase()->Values(), analyzer.Phase()->Values() + analyzer.Length());
    return result;
  };
  std::vector<double> seen;
  const std::vector<double> plain = run(false, seen);
  EXPECT_NEAR(A(16), 7.0 / 3, 1e-12);
  EXPECT_NEAR(Ph(16), -30, 1e-9);
  const double* ph = analyzer.Phase()->Values();
  EXPECT_EQ(analyzer.MaxPhase(), *std::max_element(ph, ph + analyzer.Length()));
  EXPECT_EQ(analyzer.MinPhase(), *std::min_element(ph, ph + analyzer.Length()));
  const std::vector<double> watched = run(true, seen);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NEAR(seen[0], 1, 1e-12);
  EXPECT_NEAR(seen[1], 2, 1e-12);
  EXPECT_NEAR(seen[2], 4, 1e-12);
  ASSERT_EQ(watched.size(), plain.size());
  EXPECT_EQ(std::memcmp(watched.data(), plain.data(), plain.size() * sizeof(double)), 0);
}

TEST_F(AnalyzerTest, FiniteAveragingFreezesUntilReset) {
  analyzer.SetAveraging(avLinear);
  analyzer.SetAverages(3);
  for (double a : {1.0, 2.0, 3.0, 10.0}) {
    Feed(Sine(256, a, 16, 256), 256);
    analyzer.Update();
  }
  EXPECT_EQ(analyzer.Averaged(), 3u);
  EXPECT_NEAR(A(16), 2, 1e-12);  // (1 + 2 + 3) / 3; the fourth block is not taken
  analyzer.ResetAveraging();
  analyzer.Update();
  EXPECT_NEAR(A(16), 10, 1e-12);
}

TEST_F(AnalyzerTest, RunningStandardDeviation) {
  analyzer.SetAveraging(avLinearInf);
  analyzer.SetCalcStdDev(true);
  for (double a : {1.0, 2.0, 4.0}) {
    Feed(Sine(256, a, 16, 256), 256);
    analyzer.Update();
  }
  ASSERT_NE(analyzer.StdDev(), nullptr);
  // numpy.std([1, 2, 4], ddof=1)
  EXPECT_NEAR(analyzer.StdDev()->Amplt()->Values()[16], 1.5275252316519465, 1e-12);
  analyzer.SetAveraging(avNone);
  analyzer.Update();
  EXPECT_EQ(analyzer.StdDev(), nullptr);
}

TEST_F(AnalyzerTest, AveragingRestartsWhenTheShapeChanges) {
  Feed(Sine(256, 1, 16, 256), 256);
  analyzer.SetAveraging(avLinearInf);
  analyzer.SetPhaseMode(pmIgnore);
  analyzer.Update();
  signal.Update();  // a second block (of the same values)
  analyzer.Update();
  EXPECT_EQ(analyzer.Averaged(), 2u);
  analyzer.SetPhaseMode(pm360);  // the phases come back
  analyzer.Update();
  EXPECT_EQ(analyzer.Averaged(), 1u);
  Feed(Sine(512, 1, 16, 256), 256);  // a longer block
  analyzer.Update();
  EXPECT_EQ(analyzer.Averaged(), 1u);
}

// ---- Decibels ----

TEST_F(AnalyzerTest, DecibelsRelativeToTheLargestBin) {
  Feed(Noise(512, 9), 512);
  analyzer.SetLogarithmic(true);
  analyzer.SetLogSpan(ls60);
  analyzer.Update();
  EXPECT_NEAR(analyzer.MaxAmplt(), 0, 1e-12);
  EXPECT_GE(analyzer.MinAmplt(), -60);
}

TEST_F(AnalyzerTest, DecibelStepNeverRunsTwice) {
  Feed(Noise(512, 9), 512);
  analyzer.SetLogType(ltRelative);
  analyzer.SetLogarithmic(true);
  analyzer.Update();
  std::vector<double> db(analyzer.Amplt()->Values(), analyzer.Amplt()->Values() + analyzer.Length());
  analyzer.SetLogarithmic(false);  // no average: the decibels stay until the next update
  analyzer.SetLogarithmic(true);
  for (int i = 0; i < analyzer.Length(); ++i) ASSERT_EQ(A(i), db[static_cast<size_t>(i)]) << i;
  // With an average, switching off gives back the linear values.
  analyzer.SetAveraging(avLinearInf);
  analyzer.Update();
  analyzer.SetLogarithmic(false);
  EXPECT_NEAR(A(5), std::pow(10, db[5] / 20), 1e-9);
}

// ---- Chirp z-transform ----

// Bin i holds the DFT term at start + i * step, computed here as a direct sum, times S = 2/L.
TEST_F(AnalyzerTest, CztMatchesADirectSum) {
  const auto x = Noise(64, 5);
  Feed(x, 100);
  analyzer.SetDCDump(false);
  analyzer.SetMethod(smCZT);
  analyzer.CZT()->SetStopFrequency(30);
  analyzer.CZT()->SetStartFrequency(10);
  analyzer.CZT()->SetFrequencyStep(1);
  analyzer.Update();
  ASSERT_EQ(analyzer.Length(), 20);
  EXPECT_DOUBLE_EQ(analyzer.BandWidthL(), 10);
  EXPECT_DOUBLE_EQ(analyzer.HzRes(), 1);
  for (int i = 0; i < 20; ++i) {
    const double f = analyzer.BandWidthL() + i * analyzer.HzRes();
    Cx sum = 0;
    for (int k = 0; k < 64; ++k) sum += x[static_cast<size_t>(k)] * std::exp(Cx(0, -2 * Pi * f * k / 100));
    EXPECT_NEAR(A(i), std::abs(sum) * 2 / 64, 1e-10) << i;
  }
}

TEST_F(AnalyzerTest, CztBandAndZeroStep) {
  Feed(Noise(512, 5), 1000);
  analyzer.SetMethod(smCZT);
  analyzer.CZT()->SetStopFrequency(200);
  analyzer.CZT()->SetStartFrequency(100);
  analyzer.CZT()->SetFrequencyStep(1);
  analyzer.Update();
  EXPECT_EQ(analyzer.Length(), 100);
  EXPECT_DOUBLE_EQ(analyzer.BandWidthL(), signal.BandWidthL() + 100);
  analyzer.CZT()->SetFrequencyStep(0);
  EXPECT_EQ(MessageOf([&] { analyzer.Update(); }), "Analyzer: CZT.FrequencyStep = 0");
}

// Radii whose factors r^-j leave 1e+-100 for the block, or whose ratio swings Bluestein's chirp
// beyond 1e9, are refused before the transform, by name and with the range of this block: 64
// samples allow 10^(+-100/63) = 0.0258642 .. 38.6635, and 20 points a ratio within
// exp(+-2 ln(1e9) 19 / 63^2) = 0.820035 .. 1.21946 (values from python3's math module). Radii
// inside give the z-transform on their spiral, a direct sum here, to 1e-6.
TEST_F(AnalyzerTest, CztRadiiOutsideWhatTheBlockKeepsFiniteAreRefused) {
  const auto x = Noise(64, 5);
  Feed(x, 100);
  analyzer.SetDCDump(false);
  analyzer.SetMethod(smCZT);
  TSpectrumCZT& czt = *analyzer.CZT();
  czt.SetStopFrequency(30);
  czt.SetStartFrequency(10);
  czt.SetFrequencyStep(1);
  const std::string radii = "Analyzer: CZT.StartRadius and CZT.StopRadius must lie in 0.0258642 .. 38.6635 for a block of 64 samples";
  const std::string ratio = "Analyzer: CZT.StopRadius / CZT.StartRadius must lie in 0.820035 .. 1.21946 for 20 points of a block of 64 samples";
  const struct {
    double Start, Stop;
    std::string Message;
  } refused[] = {{1e300, 1e300, radii}, {1e-300, 1e-300, radii}, {1, 1e300, radii}, {0, 1, radii},
                 {40, 40, radii},       {0.8, 1, ratio},        {1.25, 1, ratio}};
  for (const auto& r : refused) {
    czt.SetStartRadius(r.Start);
    czt.SetStopRadius(r.Stop);
    EXPECT_EQ(MessageOf([&] { analyzer.Update(); }), r.Message) << r.Start << " " << r.Stop;
  }
  for (const auto& [r1, r2] : {std::pair{1.5, 1.5}, std::pair{0.92, 1.08}, std::pair{0.03, 0.03}, std::pair{30.0, 30.0}}) {
    czt.SetStartRadius(r1);
    czt.SetStopRadius(r2);
    analyzer.Update();
    ASSERT_EQ(analyzer.Length(), 20);
    for (int i = 0; i < 20; ++i) {
      const double f = 10 + i;
      const double r = r1 * std::pow(r2 / r1, i / 19.0);
      Cx sum = 0;
      for (int k = 0; k < 64; ++k) sum += x[static_cast<size_t>(k)] * std::pow(r, -k) * std::exp(Cx(0, -2 * Pi * f * k / 100));
      EXPECT_NEAR(A(i) / (std::abs(sum) * 2 / 64), 1, 1e-6) << r1 << " " << r2 << " " << i;
    }
  }
}

// ---- Autoregressive estimates ----

namespace {

// Solves the p x p system M a = b by Gaussian elimination with partial pivoting.
std::vector<double> Solve(std::vector<std::vector<double>> M, std::vector<double> b) {
  const size_t p = b.size();
  for (size_t c = 0; c < p; ++c) {
    size_t piv = c;
    for (size_t r = c + 1; r < p; ++r)
      if (std::abs(M[r][c]) > std::abs(M[piv][c])) piv = r;
    std::swap(M[c], M[piv]);
    std::swap(b[c], b[piv]);
    for (size_t r = c + 1; r < p; ++r) {
      const double f = M[r][c] / M[c][c];
      for (size_t k = c; k < p; ++k) M[r][k] -= f * M[c][k];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> a(p);
  for (size_t i = p; i-- > 0;) {
    double s = b[i];
    for (size_t k = i + 1; k < p; ++k) s -= M[i][k] * a[k];
    a[i] = s / M[i][i];
  }
  return a;
}

// Burg's recursion (Kay, Modern Spectral Estimation, 7.3): A = [1, a1 .. ap] and the error power Err,
// sum of x^2 / N times the product of (1 - k^2).
std::vector<double> Burg(const std::vector<double>& x, int p, double& Err) {
  std::vector<double> f(x), b(x), a{1};
  Err = 0;
  for (double v : x) Err += v * v / static_cast<double>(x.size());
  for (int m = 1; m <= p; ++m) {
    double num = 0, den = 0;
    for (size_t n = static_cast<size_t>(m); n < x.size(); ++n) {
      num += f[n] * b[n - 1];
      den += f[n] * f[n] + b[n - 1] * b[n - 1];
    }
    const double k = -2 * num / den;
    Err *= 1 - k * k;
    std::vector<double> next(a.size() + 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i) next[i] += a[i];
    for (size_t i = 0; i < a.size(); ++i) next[a.size() - i] += k * a[i];
    a = next;
    for (size_t n = x.size(); n-- > static_cast<size_t>(m);) {
      const double fn = f[n] + k * b[n - 1];
      b[n] = b[n - 1] + k * f[n];
      f[n] = fn;
    }
  }
  return a;
}

// The analyzer's AR amplitude at bin j of a block of N samples: sqrt(N Err) / |A(e^{2 pi i j/n})|
// times the amplitude scale R / (n/2) with R = n / N, that is 2 sqrt(Err / N) / |A|, on
// n = LargestExp2(4 (p+1)) points.
double ArAmplitude(const std::vector<double>& A, int j, double Err, int N) {
  const int count = static_cast<int>(A.size());
  int n = 2;
  while (n < 4 * count) n *= 2;
  Cx sum = 0;
  for (int m = 0; m < count; ++m) sum += A[static_cast<size_t>(m)] * std::exp(Cx(0, -2 * Pi * j * m / n));
  return 2 * std::sqrt(Err / N) / std::abs(sum);
}

}  // namespace

// Yule-Walker: the biased autocorrelation's Toeplitz system R a = -r solved directly.
TEST_F(AnalyzerTest, YuleWalkerMatchesAToeplitzSolve) {
  const int p = 4, L = 256;
  const auto x = Noise(L, 21);
  Feed(x, 1);
  analyzer.SetDCDump(false);
  analyzer.SetMethod(smYuleWalker);
  analyzer.SetAROrder(p);
  analyzer.Update();
  const size_t order = p;
  std::vector<double> r(order + 1, 0.0);
  for (size_t k = 0; k <= order; ++k)
    for (size_t n = 0; n + k < x.size(); ++n) r[k] += x[n + k] * x[n] / L;
  std::vector<std::vector<double>> R(order, std::vector<double>(order));
  std::vector<double> rhs(order);
  for (size_t i = 0; i < order; ++i) {
    for (size_t j = 0; j < order; ++j) R[i][j] = r[i > j ? i - j : j - i];
    rhs[i] = -r[i + 1];
  }
  std::vector<double> coeffs{1};
  for (double a : Solve(R, rhs)) coeffs.push_back(a);
  double err = 0;  // the prediction error power r0 + sum of a_k r_k
  for (size_t k = 0; k <= order; ++k) err += coeffs[k] * r[k];
  ASSERT_EQ(analyzer.Length(), 16);  // LargestExp2(4 * 5) / 2
  for (int j = 0; j < 16; ++j) EXPECT_NEAR(A(j), ArAmplitude(coeffs, j, err, L), 1e-9) << j;
}

TEST_F(AnalyzerTest, BurgMatchesTheTextbookRecursion) {
  const int p = 6, L = 128;
  const auto x = Noise(L, 33);
  Feed(x, 1);
  analyzer.SetDCDump(false);
  analyzer.SetMethod(smBurg);
  analyzer.SetAROrder(p);
  analyzer.Update();
  double err = 0;
  const auto coeffs = Burg(x, p, err);
  ASSERT_EQ(analyzer.Length(), 16);  // LargestExp2(4 * 7) / 2
  for (int j = 0; j < 16; ++j) EXPECT_NEAR(A(j), ArAmplitude(coeffs, j, err, L), 1e-9) << j;
}

TEST_F(AnalyzerTest, YuleWalkerPadsTo512On1000Samples) {
  Feed(Noise(1000, 4), 1);
  analyzer.SetMethod(smYuleWalker);
  analyzer.Update();
  EXPECT_EQ(analyzer.Length(), 256);
  EXPECT_DOUBLE_EQ(analyzer.TransformRatio(), 512.0 / 1000);  // the transform over the input length
}

// An AR(2) process x[k] = 1.8 cos(2 pi 0.1) x[k-1] - 0.81 x[k-2] + e[k] with white e of variance 1
// (uniform noise times sqrt 12) has the spectrum 1 / |A(f)|^2, A(f) = 1 - 1.8 cos(0.2 pi) e^{-i w}
// + 0.81 e^{-2 i w}. The FFT method's amplitude of a block of N samples (rectangular window) has
// the expected square 4 |DFT|^2 / N^2 = 4 / (N |A|^2); every autoregressive method of order 2 reads
// that level, within 1 dB, on a long block.
TEST_F(AnalyzerTest, AutoregressiveLevelsFollowTheTrueSpectrum) {
  const int N = 65536;
  const double a1 = -1.8 * std::cos(0.2 * Pi), a2 = 0.81;
  const auto e = Noise(N + 1000, 17);
  std::vector<double> x(static_cast<size_t>(N));
  double x1 = 0, x2 = 0;
  for (int k = 0; k < N + 1000; ++k) {  // the first 1000 values let the start die away
    const double v = std::sqrt(12.0) * e[static_cast<size_t>(k)] - a1 * x1 - a2 * x2;
    x2 = x1;
    x1 = v;
    if (k >= 1000) x[static_cast<size_t>(k - 1000)] = v;
  }
  Feed(x, 1);
  analyzer.SetAROrder(2);
  analyzer.SetZeroPadding(64);  // 1024 points: 512 bins
  for (TSpectrumMethod method : {smYuleWalker, smBurg, smCov, smMCov}) {
    SCOPED_TRACE(SpectrumMethodToString(method));
    analyzer.SetMethod(method);
    analyzer.Update();
    ASSERT_EQ(analyzer.Length(), 512);
    double worst = 0;
    for (int j = 0; j < 512; ++j) {
      const Cx z = std::exp(Cx(0, -2 * Pi * j / 1024.0));
      const double truth = 2 / std::sqrt(double(N)) / std::abs(1.0 + a1 * z + a2 * z * z);
      worst = std::max(worst, std::abs(20 * std::log10(A(j) / truth)));
    }
    EXPECT_LT(worst, 1.0);
  }
}

// ---- Phase and delays ----

// A unit impulse at sample d of L = 64 samples (fs 1000, no DC removal): bin i has the phase
// -2 pi i d / n. ComputePhaseDelay unwraps it with rpConstPhase and R = n / L, which adds
// e = pi / R per bin (PhaseUnwrap: e = P / (2 Param)), giving -2 pi i (d - L/2) / n; divided by
// -2 pi HzRes i (HzRes = fs / n) the delay is (d - L/2) / fs at every bin from 1 on: the delay
// measured from the block's centre, here (8 - 32) / 1000 s.
TEST_F(AnalyzerTest, PhaseDelayOfADelayedImpulseFromTheBlockCentre) {
  std::vector<double> x(64, 0.0);
  x[8] = 1;
  Feed(x, 1000);
  analyzer.SetDCDump(false);
  analyzer.SetPhaseMode(pmPhaseDelay);
  for (TPhaseUnits units : {puRad, puDeg}) {
    for (int z : {1, 2}) {
      SCOPED_TRACE(z);
      analyzer.SetPhaseUnits(units);
      analyzer.SetZeroPadding(z);
      analyzer.Update();
      ASSERT_EQ(analyzer.Phase()->Length(), 32 * z);
      EXPECT_EQ(Ph(0), 0);
      for (int i = 1; i < 32 * z; ++i) ASSERT_NEAR(Ph(i), -0.024, 1e-12) << i;
    }
  }
}

TEST_F(AnalyzerTest, GroupDelayHasOneValuePerBin) {
  std::vector<double> x(64, 0.0);
  x[5] = 1;
  Feed(x, 1000);
  analyzer.SetDCDump(false);
  analyzer.SetPhaseMode(pmGroupDelay);
  analyzer.Update();
  ASSERT_EQ(analyzer.Phase()->Length(), analyzer.Amplt()->Length());
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(Ph(i), 5, 1e-9) << i;  // an impulse at 5 delays by 5 samples
}

// Off a bin, the Goertzel estimate gives the tone's own phase (Tone convention: sin(2 pi f k + p),
// complex exp(i (2 pi f k + p - pi/2))), and the result stays in -pi .. pi.
TEST_F(AnalyzerTest, PhaseEstimateOfAnOffBinTone) {
  analyzer.Peaks()->Interpolation()->SetMethod(imNumeric);
  analyzer.SetDCDump(false);
  analyzer.SetPhaseUnits(puRad);
  for (double p : {-3.0, 0.7, 3.0}) {
    SCOPED_TRACE(p);
    std::vector<Cx> c(1024);
    for (int k = 0; k < 1024; ++k) c[static_cast<size_t>(k)] = std::exp(Cx(0, 2 * Pi * 64.3 * k / 1024 + p - Pi / 2));
    FeedComplex(c, 1024);
    analyzer.Update();
    EXPECT_NEAR(analyzer.PhaseEst(64.3), p, 1e-9);
    EXPECT_NEAR(analyzer.AmpltEst(64.3), 1, 1e-9);
    // A real sine through a Hann window: the negative frequency leaks below 1e-5.
    analyzer.SetWindowType(wtHanning);
    Feed(Sine(1024, 1, 64.3, 1024, p), 1024);
    analyzer.Update();
    EXPECT_NEAR(analyzer.PhaseEst(64.3), p, 1e-5);
    analyzer.SetPhaseUnits(puDeg);
    analyzer.SetPhaseRange(prZeroTwoPi);
    EXPECT_NEAR(analyzer.PhaseEst(64.3), p * 180 / Pi + 180, 1e-3);
    analyzer.SetPhaseUnits(puRad);
    analyzer.SetPhaseRange(prPiPi);
    analyzer.SetWindowType(wtRectangular);
  }
}

// The phases in degrees are the angles of the analyzer's complex spectrum as std::atan2 gives them,
// within a few ulp, and exactly so where the spectrum lies on the real axis (bin 0 of a block with a
// negative mean): there the sign of a zero imaginary part decides between 180 and -180. Bin 3 (-cos)
// lies beside the cut. The same holds after the 0 .. 360 range and after unwrapping (the same routine
// run on the reference).
TEST_F(AnalyzerTest, PhasesAreTheAnglesOfTheComplexSpectrumAtTheCutToo) {
  const int n = 64;
  std::vector<double> x(n);
  for (int k = 0; k < n; ++k) x[k] = -0.75 - std::cos(2 * Pi * 3 * k / n) + 0.25 * std::sin(2 * Pi * 7 * k / n + 0.3);
  analyzer.SetDCDump(false);
  Feed(x, n);
  TVec spectrum;
  analyzer.OnAfterComplexSpectrum = [&](TObject*) { spectrum.Copy(const_cast<TVec*>(analyzer.WorkSpectrum())); };
  struct Setting {
    TPhaseRange range;
    bool unwrap;
  };
  for (Setting setting : {Setting{prPiPi, false}, Setting{prZeroTwoPi, false}, Setting{prPiPi, true}}) {
    SCOPED_TRACE(setting.range * 10 + setting.unwrap);
    analyzer.SetPhaseRange(setting.range);
    analyzer.SetUnwrapPhase(setting.unwrap);
    analyzer.Update();
    const int bins = spectrum.Length();
    ASSERT_EQ(analyzer.Phase()->Length(), bins);
    TVec want;
    want.Size(bins, false);
    for (int i = 0; i < bins; ++i) want.Values()[i] = std::atan2(spectrum.CValues()[i].Im, spectrum.CValues()[i].Re) * (180 / PI);
    if (setting.unwrap) PhaseUnwrap(&want, &want, rpConstPhase, n / (n - 1.0), false, 180);
    if (setting.range == prZeroTwoPi) want.Offset(180);
    int onAxis = 0;
    for (int i = 0; i < bins; ++i) {
      SCOPED_TRACE(i);
      const double w = want.Values()[i];
      if (spectrum.CValues()[i].Im == 0) {
        EXPECT_EQ(Ph(i), w);
        EXPECT_EQ(std::signbit(Ph(i)), std::signbit(w));
        ++onAxis;
      } else {
        EXPECT_NEAR(Ph(i), w, 1e-13 * std::max(1.0, std::abs(w)));
      }
    }
    EXPECT_GE(onAxis, 1);  // bin 0 at least
    if (!setting.unwrap) {
      EXPECT_EQ(std::abs(Ph(0) - (setting.range == prZeroTwoPi ? 180 : 0)), 180);
    }
  }
}

TEST_F(AnalyzerTest, EstimatesWithoutInterpolationReadTheStoredBin) {
  Feed(Sine(1024, 1, 64, 1024), 1024);
  analyzer.Update();
  TCplx c{1, 1};
  analyzer.ComplexEst(c, 64);
  EXPECT_EQ(c.Re, 0);
  EXPECT_EQ(c.Im, 0);
  EXPECT_NEAR(analyzer.AmpltEst(64.2), 1, 1e-12);   // nearest bin 64
  EXPECT_EQ(analyzer.AmpltEst(-50), A(0));          // clamped to the band
  EXPECT_EQ(analyzer.AmpltEst(5000), A(511));
}

// ---- Output: transfer function and cross spectrum ----

TEST_F(AnalyzerTest, OutputOfTheSameBlock) {
  const auto x = Noise(256, 8);
  Feed(x, 256);
  analyzer.Update();
  std::vector<double> single(analyzer.Amplt()->Values(), analyzer.Amplt()->Values() + 128);
  TSignal out(nullptr);
  out.Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
  out.SetSamplingFrequency(256);
  analyzer.SetOutput(&out);
  analyzer.Update();
  for (int i = 1; i < 128; ++i) ASSERT_NEAR(A(i), 1, 1e-12) << i;  // bin 0 is 0/0: the DC was removed
  analyzer.SetCrossSpectral(true);
  analyzer.Update();
  for (int i = 0; i < 128; ++i) {
    const double a = single[static_cast<size_t>(i)];
    ASSERT_NEAR(A(i), a * a, 1e-12) << i;
  }
}

// Process(Num, Den) gives Num(e^{iw}) / Den(e^{iw}) at w = 2 pi k / n, n = LargestExp2(2) * 16.
TEST(SpectrumAnalyzerProcess, FrequencyResponseOfNumOverDen) {
  TSpectrumAnalyzer a(nullptr);
  a.SetDCDump(false);
  a.SetZeroPadding(16);
  a.SetPhaseUnits(puRad);
  TVec num, den, amplt, phase;
  num.SetIt(false, {1, 0.5});
  den.SetIt(false, {1, -0.3});
  a.Process(&num, &den, &amplt, &phase, 1);
  ASSERT_EQ(amplt.Length(), 16);
  for (int k = 0; k < 16; ++k) {
    const Cx z = std::exp(Cx(0, -2 * Pi * k / 32));
    const Cx h = (1.0 + 0.5 * z) / (1.0 - 0.3 * z);
    EXPECT_NEAR(amplt.Values()[k], std::abs(h), 1e-12) << k;
    EXPECT_NEAR(phase.Values()[k], std::arg(h), 1e-12) << k;
  }
  // Without a second signal the spectrum is Num's again, not the old quotient.
  a.Process(&num, nullptr, &amplt, nullptr, 1);
  EXPECT_EQ(a.Output(), nullptr);
}

// ---- AutoCalculate and streaming ----

TEST_F(AnalyzerTest, AutoCalculateRecomputesOnAScaleChange) {
  Feed(Sine(256, 1, 16, 256), 256);
  analyzer.Update();
  analyzer.SetAutoCalculate(true);
  analyzer.SetScaleFactor(3);
  EXPECT_NEAR(A(16), 3, 1e-12);
}

TEST(SpectrumAnalyzerStream, ConfiguredAnalyzerRoundTrips) {
  TSpectrumAnalyzer a(nullptr);
  a.SetMethod(smBurg);
  a.SetAROrder(12);
  a.SetWindowType(wtKaiser);
  a.SetSidelobeAtt(60);
  a.SetExpWindow(0.05);
  a.SetDCDump(false);
  a.SetSpectrumType(spRMS);
  a.SetScaleFactor(2);
  a.SetIntegration(diffOnce);
  a.SetAveraging(avExponentInf);
  a.SetAverages(7);
  a.SetExpDecay(3);
  a.SetCalcStdDev(true);
  a.SetLogType(ltRelative);
  a.SetLogSpan(ls60);
  a.SetUnwrapPhase(true);
  a.SetRunningPhase(rpIntegerLag);
  a.SetPhaseRange(prZeroTwoPi);
  a.SetRealCepstrum(true);
  a.SetConjFlip(false);
  a.SetConjExtend(true);
  a.SetCrossSpectral(true);
  a.SetZeroPadding(4);
  a.CZT()->SetStopFrequency(0.3);
  a.CZT()->SetStartFrequency(0.1);
  a.CZT()->SetFrequencyStep(0.01);
  a.CZT()->SetStopRadius(0.9);
  a.Peaks()->Interpolation()->SetMethod(imQuinnSecond);
  a.Peaks()->SetTraceMethod(ptLargest);
  TMemoryStream m;
  a.SaveToStream(m);
  m.SetPosition(0);
  TSpectrumAnalyzer b(nullptr);
  b.LoadFromStream(m);
  EXPECT_EQ(b.Method(), smBurg);
  EXPECT_EQ(b.AROrder(), 12);
  EXPECT_EQ(b.Window(), wtKaiser);
  EXPECT_EQ(b.SidelobeAtt(), 60);
  EXPECT_EQ(b.ExpWindow(), 0.05);
  EXPECT_FALSE(b.DCDump());
  EXPECT_EQ(b.SpectrumType(), spRMS);
  EXPECT_EQ(b.ScaleFactor(), 2);
  EXPECT_EQ(b.Integration(), diffOnce);
  EXPECT_EQ(b.Averaging(), avExponentInf);
  EXPECT_EQ(b.Averages(), 7u);
  EXPECT_EQ(b.ExpDecay(), 3);
  EXPECT_TRUE(b.CalcStdDev());
  EXPECT_EQ(b.LogType(), ltRelative);
  EXPECT_EQ(b.LogSpan(), ls60);
  EXPECT_TRUE(b.UnwrapPhase());
  EXPECT_EQ(b.RunningPhase(), rpIntegerLag);
  EXPECT_EQ(b.PhaseRange(), prZeroTwoPi);
  EXPECT_TRUE(b.RealCepstrum());
  EXPECT_FALSE(b.ConjFlip());
  EXPECT_TRUE(b.ConjExtend());
  EXPECT_TRUE(b.CrossSpectral());
  EXPECT_EQ(b.ZeroPadding(), 4);
  EXPECT_EQ(b.CZT()->StartFrequency(), 0.1);
  EXPECT_EQ(b.CZT()->StopFrequency(), 0.3);
  EXPECT_EQ(b.CZT()->FrequencyStep(), 0.01);
  EXPECT_EQ(b.CZT()->StopRadius(), 0.9);
  EXPECT_EQ(b.Peaks()->Interpolation()->Method(), imQuinnSecond);
  EXPECT_EQ(b.Peaks()->TraceMethod(), ptLargest);
}

// ---- Every method, two-sided forms ----

TEST_F(AnalyzerTest, EveryMethodGivesAFiniteSpectrumOfItsLength) {
  Feed(Noise(256, 17), 256);
  analyzer.SetAROrder(8);
  struct Case {
    TSpectrumMethod Method;
    int Length;  // bins of a real input
  };
  // FFT 256 / 2; AR: LargestExp2(4 * 9) / 2; CZT: (0.5 - 0) / 0.0078125 points; cepstrum: 128 log
  // magnitudes padded to 128 and transformed, 64 bins.
  const Case cases[] = {{smFFT, 128},  {smYuleWalker, 32}, {smBurg, 32},        {smCov, 32},
                        {smMCov, 32}, {smCZT, 64},        {smRealCepstrum, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(SpectrumMethodToString(c.Method));
    analyzer.SetMethod(c.Method);
    analyzer.Update();
    ASSERT_EQ(analyzer.Length(), c.Length);
    for (int i = 0; i < c.Length; ++i) ASSERT_TRUE(std::isfinite(A(i))) << i;
  }
}

// The real cepstrum floors the log of its spectrum by the rule of every cepstrum, relative to the
// largest magnitude: a block of integers of sum 0 (an exact 0 at 0 Hz) and the same block 1000 times
// louder give the same cepstrum once the mean log level is removed (DCDump). With ln 0 taken as 0 the
// zero stood at a fixed level and the two differed.
TEST_F(AnalyzerTest, RealCepstrumOfExactZerosDoesNotDependOnTheLevel) {
  std::vector<double> x(256);
  for (int n = 0; n < 128; ++n) {
    x[n] = (n * 37) % 11 - 5;
    x[n + 128] = -x[n];  // sum 0
  }
  analyzer.SetMethod(smRealCepstrum);
  analyzer.SetWindowType(wtRectangular);
  std::vector<double> levels[2];
  for (int i = 0; i < 2; ++i) {
    std::vector<double> y = x;
    for (double& v : y) v *= i == 0 ? 1 : 1000;
    Feed(y, 256);
    analyzer.Update();
    levels[i] = RealOf(*analyzer.Amplt());
  }
  ASSERT_EQ(levels[0].size(), 64u);
  ExpectNear(levels[1], levels[0], 1e-9);
}

// ConjExtend: the real sine's half spectrum becomes two-sided at twice the sampling frequency, each
// side holding half the amplitude; without ConjFlip the zero frequency moves to the middle.
TEST_F(AnalyzerTest, ConjExtendGivesBothSides) {
  Feed(Sine(1024, 1, 64, 1024), 1024);
  analyzer.SetConjExtend(true);
  analyzer.Update();
  ASSERT_EQ(analyzer.Length(), 1024);
  EXPECT_DOUBLE_EQ(analyzer.HzRes(), 1);
  EXPECT_NEAR(A(64), 0.5, 1e-12);
  EXPECT_NEAR(A(1024 - 64), 0.5, 1e-12);
  analyzer.SetConjFlip(false);
  analyzer.Update();
  EXPECT_DOUBLE_EQ(analyzer.BandWidthL(), -512);
  EXPECT_NEAR(A(512 + 64), 0.5, 1e-12);
  EXPECT_NEAR(A(512 - 64), 0.5, 1e-12);
}

// ---- Peak helpers ----

TEST_F(AnalyzerTest, ConvergeToMaximumClimbsTheMainLobe) {
  Feed(Sine(1024, 1, 64, 1024), 1024);
  analyzer.SetWindowType(wtHanning);
  analyzer.Update();
  EXPECT_EQ(analyzer.ConvergeToMaximum(62.6), 64);
  EXPECT_EQ(analyzer.ConvergeToMaximum(65.4), 64);
}

TEST_F(AnalyzerTest, InitPeakAnalysisPreparesTheTransformLength) {
  Feed(Noise(1000, 2), 1000);
  analyzer.InitPeakAnalysis();
  EXPECT_EQ(analyzer.Length(), 512);  // LargestExp2(1000) / 2 bins of a real input
}

// With interpolation the linear estimate is converted as the decibel step would: 20 log10 of the
// value over the largest amplitude, floored at -span (ltAbsolute), or 20 log10 of the value floored
// at the maximum's level minus the span (ltRelative).
TEST_F(AnalyzerTest, AmpltLogEstConvertsTheEstimate) {
  Feed(Sine(1024, 2, 64, 1024), 1024);
  analyzer.Peaks()->Interpolation()->SetMethod(imNumeric);
  analyzer.SetLogSpan(ls60);
  analyzer.SetLogarithmic(true);
  analyzer.Update();  // the largest amplitude is 2
  double v = 0.2;
  analyzer.AmpltLogEst(v, 64);
  EXPECT_NEAR(v, -20, 1e-9);
  v = 1e-6;
  analyzer.AmpltLogEst(v, 64);
  EXPECT_NEAR(v, -60, 1e-9);
  analyzer.SetLogType(ltRelative);
  analyzer.Update();
  v = 0.2;
  analyzer.AmpltLogEst(v, 64);
  EXPECT_NEAR(v, 20 * std::log10(0.2), 1e-9);
  v = 1e-6;
  analyzer.AmpltLogEst(v, 64);
  EXPECT_NEAR(v, 20 * std::log10(2.0) - 60, 1e-9);
}

// The road of one request: a pull of the analyzer takes the hand-filled block and notifies once.
TEST_F(AnalyzerTest, PullComputesAndNotifies) {
  Feed(Sine(512, 1, 32, 512), 512);
  int notified = 0;
  analyzer.OnNotifyUpdate = [&](TObject*) { ++notified; };
  EXPECT_TRUE(analyzer.Pull());
  EXPECT_EQ(notified, 1);
  EXPECT_NEAR(A(32), 1, 1e-12);
  EXPECT_FALSE(analyzer.Dirty());
}
