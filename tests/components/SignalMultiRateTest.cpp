#include "components/SignalAnalysis.h"
#include "components/SignalProcessing.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A pull-driven source: every update writes the next block of a sum of sines (frequencies in Hz).
class TToneSource : public TSignal {
public:
  TToneSource(double Fs, int BlockLength, std::vector<double> Freqs)
      : TSignal(nullptr), FFreqs(std::move(Freqs)), FBlock(BlockLength) {
    SetUsesInputs(false);
    SetSamplingFrequency(Fs);
    SetLength(BlockLength);
  }
  bool InternalUpdate() override {
    std::vector<double> x(static_cast<size_t>(FBlock));
    for (int i = 0; i < FBlock; ++i) {
      const double t = static_cast<double>(FNext + i) / SamplingFrequency();
      for (double f : FFreqs) x[static_cast<size_t>(i)] += f == 0 ? 1.0 : std::sin(2 * std::numbers::pi * f * t);
    }
    FNext += FBlock;
    const double fs = SamplingFrequency();
    Data()->SetIt(false, x);
    SetSamplingFrequency(fs);
    return true;
  }

private:
  std::vector<double> FFreqs;
  int FBlock;
  int64_t FNext = 0;
};

// Updates the source and Component Blocks times and answers the outputs joined.
std::vector<double> Stream(TToneSource& Source, TSignal& Component, int Blocks) {
  Component.SetInput(&Source);
  std::vector<double> out;
  for (int b = 0; b < Blocks; ++b) {
    Source.Update();
    Component.Update();
    const std::vector<double> y = RealOf(*Component.Data());
    out.insert(out.end(), y.begin(), y.end());
  }
  return out;
}

// Peak amplitude of a sine from the RMS of X after Skip settling values.
double Amplitude(const std::vector<double>& X, size_t Skip) {
  double s = 0;
  for (size_t i = Skip; i < X.size(); ++i) s += X[i] * X[i];
  return std::sqrt(2 * s / static_cast<double>(X.size() - Skip));
}

// The largest magnitude of H's response over normalised frequencies From .. 1 (1 = Nyquist).
double StopbandPeak(const TVec* H, double From) {
  double peak = 0;
  for (double f = From; f <= 1.0; f += 0.001) {
    double re = 0, im = 0;
    for (int k = 0; k < H->Length(); ++k) {
      re += H->Values(k) * std::cos(std::numbers::pi * f * k);
      im -= H->Values(k) * std::sin(std::numbers::pi * f * k);
    }
    peak = std::max(peak, std::hypot(re, im));
  }
  return peak;
}

}  // namespace

// ---- Setters ----

TEST(SignalMultiRateTest, FactorsRoundToPowersOfTwoAndTheEnvelopeFollows) {
  TSignalDecimator d(nullptr);
  EXPECT_EQ(d.Factor(), 2);
  EXPECT_DOUBLE_EQ(d.Ripple(), 0.0001);
  struct Case {
    int Asked, Stored;
  };
  for (const Case c : {Case{3, 4}, Case{1, 1}, Case{0, 1}, Case{-4, 1}, Case{8, 8}, Case{9, 16}}) {
    d.SetFactor(c.Asked);
    EXPECT_EQ(d.Factor(), c.Stored) << c.Asked;
  }
  d.SetFactor(4);
  d.SetEnvelopeFactor(16);
  EXPECT_EQ(d.Factor(), 16);
  EXPECT_EQ(d.EnvelopeFactor(), 16);
  d.SetFactor(2);
  EXPECT_EQ(d.EnvelopeFactor(), 2);
  // 1 rectifies at the input, 0 switches the envelope off again (a negative value too).
  d.SetEnvelopeFactor(1);
  EXPECT_EQ(d.EnvelopeFactor(), 1);
  EXPECT_EQ(d.Factor(), 2);
  d.SetEnvelopeFactor(5);
  EXPECT_EQ(d.EnvelopeFactor(), 8);
  d.SetEnvelopeFactor(0);
  EXPECT_EQ(d.EnvelopeFactor(), 0);
  d.SetEnvelopeFactor(1);
  d.SetEnvelopeFactor(-3);
  EXPECT_EQ(d.EnvelopeFactor(), 0);
  d.SetFactor(1);
  d.SetEnvelopeFactor(1);
  EXPECT_EQ(d.Factor(), 1);  // the envelope needs no stage
  EXPECT_EQ(d.EnvelopeFactor(), 1);
}

TEST(SignalMultiRateTest, StreamingRegistersTheComponents) {
  for (const char* name : {"TSignalDecimator", "TSignalInterpolator", "TSignalDemodulator"})
    EXPECT_NE(FindClass(name), nullptr) << name;
}

// ---- Decimator ----

TEST(SignalDecimatorTest, Factor8Turns1024SamplesAt8000HzInto128At1000) {
  TToneSource dc(8000, 1024, {0});
  TSignalDecimator d(nullptr);
  d.SetFactor(8);
  const std::vector<double> y = Stream(dc, d, 4);
  EXPECT_EQ(d.StageCount(), 3);
  EXPECT_EQ(d.Length(), 128);
  EXPECT_DOUBLE_EQ(d.SamplingFrequency(), 1000);
  // DC gain 1: each half-band stage sums to 1.
  for (size_t i = 256; i < y.size(); ++i) ASSERT_NEAR(y[i], 1.0, 1e-3) << i;
}

TEST(SignalDecimatorTest, EveryStageStopsItsBand) {
  TSignalDecimator probe(nullptr);
  probe.SetFactor(8);
  TToneSource warm(8000, 1024, {0});
  Stream(warm, probe, 1);
  const double wideStop = StopbandPeak(probe.WideFilter(), 0.75);
  // 700 Hz passes the first two stages and is stopped by the sharp last stage (0.55 .. 1 of its
  // Nyquist frequency of 1000 Hz), at least 75 dB down.
  {
    TToneSource tone(8000, 1024, {700});
    TSignalDecimator d(nullptr);
    d.SetFactor(8);
    EXPECT_LT(Amplitude(Stream(tone, d, 16), 256), std::pow(10.0, -75.0 / 20));
  }
  // 3700 Hz lies in the first stage's stop band (above 3000 Hz), 1800 Hz in the second's (above
  // 1500 Hz): each comes out no louder than its stage's designed stop band allows.
  for (double f : {3700.0, 1800.0}) {
    TToneSource tone(8000, 1024, {f});
    TSignalDecimator d(nullptr);
    d.SetFactor(8);
    EXPECT_LT(Amplitude(Stream(tone, d, 16), 256), 1.01 * wideStop) << f;
  }
  EXPECT_LT(wideStop, 1e-3);
}

TEST(SignalDecimatorTest, SplitBlocksEqualOneBlock) {
  TToneSource a(8000, 256, {300, 1234});
  TToneSource b(8000, 1024, {300, 1234});
  TSignalDecimator da(nullptr), db(nullptr);
  da.SetFactor(8);
  db.SetFactor(8);
  ExpectNear(Stream(a, da, 8), Stream(b, db, 2), 1e-12);
}

TEST(SignalDecimatorTest, FactorOneCopiesAndTheEnvelopeIsNonNegative) {
  TToneSource tone(1000, 64, {50});
  TSignalDecimator d(nullptr);
  d.SetFactor(1);
  Stream(tone, d, 1);
  EXPECT_EQ(d.StageCount(), 0);
  ExpectNear(RealOf(*d.Data()), RealOf(*tone.Data()), 0);
  EXPECT_DOUBLE_EQ(d.SamplingFrequency(), 1000);

  TSignalDecimator e(nullptr);
  e.SetFactor(4);
  e.SetEnvelopeFactor(4);
  const std::vector<double> y = Stream(tone, e, 4);
  EXPECT_EQ(e.Length(), 16);
  for (double v : y) EXPECT_GE(v, 0);
  // A 50 Hz sine of amplitude 1 rectified: mean 2/pi, what the last stage leaves.
  EXPECT_GT(y.back(), 0.1);
}

// An amplitude-modulated carrier (1 + 0.5 sin(2 pi 16 t)) sin(2 pi 1024 t) at 8192 Hz, decimated 64
// times with EnvelopeFactor 1: the rectified carrier, 8 samples a period, has the mean
// m = (0 + 2 sin(pi/4) + 1) / 4 = (1 + sqrt 2) / 4 (|sin| at k pi/4), so the output follows
// m (1 + 0.5 sin(2 pi 16 t)), never below 0 once the filters have settled, and its spectrum (mean
// removed) peaks at 16 Hz with the amplitude 0.5 m. Without the envelope the carrier is stopped
// and nothing is left but ripple around 0.
TEST(SignalDecimatorTest, EnvelopeFactorOneRectifiesAtTheInput) {
  const double fs = 8192, carrier = 1024, modulation = 16;
  const int block = 1024, blocks = 64;
  for (int factor : {64, 1}) {
    SCOPED_TRACE(factor);
    TSignal source(nullptr);
    source.SetUsesInputs(false);
    TSignalDecimator d(nullptr);
    d.SetInput(&source);
    d.SetEnvelopeFactor(1);
    d.SetFactor(factor);
    std::vector<double> out;
    for (int b = 0; b < blocks; ++b) {
      std::vector<double> x(static_cast<size_t>(block));
      for (int i = 0; i < block; ++i) {
        const double t = (static_cast<double>(b) * block + i) / fs;
        x[static_cast<size_t>(i)] = (1 + 0.5 * std::sin(2 * std::numbers::pi * modulation * t)) *
                                    std::sin(2 * std::numbers::pi * carrier * t);
      }
      source.Data()->SetIt(false, x);
      source.SetSamplingFrequency(fs);
      d.Update();
      const std::vector<double> y = RealOf(*d.Data());
      out.insert(out.end(), y.begin(), y.end());
    }
    EXPECT_EQ(d.EnvelopeFactor(), 1);
    EXPECT_DOUBLE_EQ(d.SamplingFrequency(), fs / factor);
    // The linear-phase stages ring before the onset of the signal (a step from rest): from the
    // third output block on they have settled.
    for (size_t i = static_cast<size_t>(2 * block / factor); i < out.size(); ++i) ASSERT_GE(out[i], 0) << i;
    if (factor == 1) continue;  // the rectified input itself
    // The last 512 values (4 s at 128 Hz, 64 periods of the modulation) through the analyzer.
    TSignal envelope(nullptr);
    envelope.SetUsesInputs(false);
    envelope.Data()->SetIt(false, std::vector<double>(out.end() - 512, out.end()));
    envelope.SetSamplingFrequency(fs / factor);
    TSpectrumAnalyzer a(nullptr);
    a.SetInput(&envelope);
    a.Update();
    EXPECT_DOUBLE_EQ(a.MaxFreqIndex() * a.HzRes(), modulation);
    EXPECT_NEAR(a.Amplt()->Values(a.MaxFreqIndex()), 0.5 * (1 + std::sqrt(2.0)) / 4, 1e-3);
  }
}

TEST(SignalDecimatorTest, TwoChannelsAndNoInputRaise) {
  TSignalDecimator d(nullptr);
  ExpectRaise([&] { d.ApplyDecimation(nullptr); }, "Src = nil");
  TSignal two(nullptr);
  two.SetUsesInputs(false);
  two.SetChannelCount(2);
  d.SetInput(&two);
  ExpectRaise([&] { d.Initialize(); }, "MultiRate: Input.ChannelCount > 1 not supported!");
}

TEST(SignalDecimatorTest, ProcessFiltersAPlainVectorAndRestoresTheInput) {
  TSignalDecimator d(nullptr);
  d.SetFactor(2);
  TSignal other(nullptr);
  d.SetInput(&other);
  TVec src, dst;
  src.Size(64, false);
  src.SetVal(1);
  d.Process(&src, &dst);
  EXPECT_EQ(dst.Length(), 32);
  EXPECT_EQ(d.Input(), &other);
}

// ---- Interpolator ----

TEST(SignalInterpolatorTest, Factor4Turns256SamplesInto1024AtFourTimesTheRate) {
  TToneSource tone(1000, 256, {50});
  TSignalInterpolator ip(nullptr);
  ip.SetFactor(4);
  const std::vector<double> y = Stream(tone, ip, 4);
  EXPECT_EQ(ip.StageCount(), 2);
  EXPECT_EQ(ip.Length(), 1024);
  EXPECT_DOUBLE_EQ(ip.SamplingFrequency(), 4000);
  EXPECT_NEAR(Amplitude(y, 512), 1.0, 1e-3);

  TToneSource dc(1000, 256, {0});
  TSignalInterpolator one(nullptr);
  one.SetFactor(4);
  const std::vector<double> z = Stream(dc, one, 2);
  for (size_t i = 512; i < z.size(); ++i) ASSERT_NEAR(z[i], 1.0, 1e-3) << i;
}

// The delay of the interpolator in output samples: each stage k (at 2^k times the input rate) delays
// by (L - 1) / 2 of its samples, L the length of its filter (the sharp one at the first stage), so
// D = sum over k of (L_k - 1) / 2 * Factor / 2^k (45, 97 and 201 for 2, 4 and 8 at the default
// ripple). Measured as the phase lag of a tone: 62.5 Hz (whole periods in the sum) gives it to a
// fraction of a sample modulo its period, 2 Hz (a period longer than the delay) picks the period.
TEST(SignalInterpolatorTest, DelayIsHalfOfEachStagesFilter) {
  auto delay = [](int Factor, double F, int Blocks) {
    TToneSource tone(1000, 256, {F});
    TSignalInterpolator ip(nullptr);
    ip.SetFactor(Factor);
    const std::vector<double> y = Stream(tone, ip, Blocks);
    const double w = 2 * std::numbers::pi * F / (1000.0 * Factor);
    double s = 0, c = 0;
    for (size_t m = y.size() / 2; m < y.size(); ++m) {
      s += y[m] * std::sin(w * static_cast<double>(m));
      c += y[m] * std::cos(w * static_cast<double>(m));
    }
    double expected = 0;
    for (int k = 1; (1 << k) <= Factor; ++k) {
      const int taps = (k == 1 ? ip.SharpFilter() : ip.WideFilter())->Length();
      expected += (taps - 1) / 2.0 * Factor / (1 << k);
    }
    return std::pair{-std::atan2(c, s) / w, expected};  // y[m] = sin(w (m - D))
  };
  for (int factor : {2, 4, 8}) {
    SCOPED_TRACE(factor);
    const auto [coarse, expected] = delay(factor, 2, 8);
    EXPECT_NEAR(coarse, expected, 5);
    const auto [fine, unused] = delay(factor, 62.5, 4);
    const double period = 16.0 * factor;
    EXPECT_NEAR(fine + period * std::round((coarse - fine) / period), expected, 0.05);
  }
}

// ---- Demodulator ----

TEST(SignalDemodulatorTest, SubBandSetsTheFactorAndTheBand) {
  TSignalDemodulator dm(nullptr);
  EXPECT_EQ(dm.Factor(), 1);
  dm.SetSubBandFrequency(0.1);
  dm.SetSubBandWidth(0.1);
  EXPECT_EQ(dm.Factor(), 8);
  dm.SetFactor(2);
  dm.SetEnvelopeFactor(4);
  EXPECT_EQ(dm.Factor(), 8);
  EXPECT_EQ(dm.EnvelopeFactor(), 0);
  dm.SetSubBandWidth(0.9);
  EXPECT_DOUBLE_EQ(dm.SubBandWidth(), 0.5);

  TSignalDemodulator high(nullptr);
  high.SetSubBandFrequency(0.45);
  high.SetSubBandWidth(0.1);
  EXPECT_EQ(high.Factor(), 1);
  TToneSource tone(8000, 64, {300});
  Stream(tone, high, 1);
  ExpectNear(RealOf(*high.Data()), RealOf(*tone.Data()), 0);
}

TEST(SignalDemodulatorTest, MovesTheSubBandToAQuarterOfTheOutputRate) {
  // Sub-band 800 .. 1800 Hz at 8000 Hz: centre 1300 Hz goes to 0, then to 500 Hz at 2000 Hz, so a
  // 1200 Hz tone comes out at 400 Hz with its amplitude; 3000 Hz lies outside and is stopped.
  TToneSource tone(8000, 1024, {1200});
  TSignalDemodulator dm(nullptr);
  dm.SetSubBandFrequency(0.1);
  dm.SetSubBandWidth(0.1);
  const std::vector<double> y = Stream(tone, dm, 8);
  EXPECT_EQ(dm.Length(), 256);
  EXPECT_DOUBLE_EQ(dm.SamplingFrequency(), 2000);
  EXPECT_DOUBLE_EQ(dm.BandWidthL(), 800);
  EXPECT_NEAR(Amplitude(y, 512), 1.0, 1e-2);
  // 400 Hz at 2000 Hz: a period of 5 samples.
  for (size_t i = 512; i + 5 < y.size(); ++i) ASSERT_NEAR(y[i + 5], y[i], 1e-2) << i;

  TToneSource outside(8000, 1024, {3000});
  TSignalDemodulator dm2(nullptr);
  dm2.SetSubBandFrequency(0.1);
  dm2.SetSubBandWidth(0.1);
  EXPECT_LT(Amplitude(Stream(outside, dm2, 8), 512), 1e-3);
}

TEST(SignalDemodulatorTest, OddBlockRaises) {
  TToneSource tone(8000, 63, {100});
  TSignalDemodulator dm(nullptr);
  dm.SetSubBandFrequency(0.1);
  dm.SetSubBandWidth(0.1);
  dm.SetInput(&tone);
  tone.Update();
  ExpectRaise([&] { dm.InternalUpdate(); }, "(Input.Length mod 2) <> 0");
}

// ---- A chain pulled end to end ----

TEST(SignalMultiRateTest, GeneratorFilterDecimatorAnalyzerChainPulls) {
  // 125 Hz passes everything; 3700 Hz is stopped by the first stage. 128 samples at 1000 Hz give
  // 64 lines 7.8125 Hz apart, so 125 Hz sits on line 16.
  auto sine = [](double F) {
    TFuncSignalRecord r;
    r.Active = true;
    r.OpType = optFunction;
    r.FuncType = funSine;
    r.Continuous = true;
    r.Params[0] = F;
    r.Params[2] = 1;
    return r;
  };
  TFuncSignalRecord plus;
  plus.Active = true;
  plus.OpType = optOperator;
  plus.OperType = StringToOp("+");
  TSignalGenerator generator(nullptr);
  generator.SetSamplingFrequency(8000);
  generator.SetLength(1024);
  generator.Sounds()->AddTemplate("Two tones");
  for (const TFuncSignalRecord& line : {sine(125), sine(3700), plus}) generator.Sounds()->Template()->Add(line);
  TSignalFilter filter(nullptr);
  filter.SetInput(&generator);
  TSignalDecimator decimator(nullptr);
  decimator.SetInput(&filter);
  decimator.SetFactor(8);
  TSpectrumAnalyzer analyzer(nullptr);
  analyzer.SetInput(&decimator);
  for (int p = 0; p < 4; ++p) ASSERT_TRUE(analyzer.Pull());
  EXPECT_EQ(generator.Length(), 1024);
  EXPECT_EQ(decimator.Length(), 128);
  EXPECT_DOUBLE_EQ(analyzer.SamplingFrequency(), 1000);
  const TVec* a = analyzer.Amplt();
  int peak = 0;
  for (int i = 1; i < a->Length(); ++i)
    if (a->Values(i) > a->Values(peak)) peak = i;
  EXPECT_EQ(peak, 16);
  EXPECT_NEAR(peak * analyzer.HzRes(), 125, 1e-9);
  // The decimated block is the 125 Hz sine alone (3700 Hz would alias to 300 Hz).
  EXPECT_NEAR(Amplitude(RealOf(*decimator.Data()), 0), 1.0, 1e-2);
}

TEST(SignalMultiRateTest, ARippleOtherThanTheInitialOneIsStoredAndLoadsBack) {
  // A stream that left it out would load the 0.0001 of a new component. (0, which no design takes,
  // is refused by the setter.)
  for (bool interpolator : {false, true}) {
    std::unique_ptr<TSignalMultiRate> a, b;
    if (interpolator) {
      a = std::make_unique<TSignalInterpolator>(nullptr);
      b = std::make_unique<TSignalInterpolator>(nullptr);
    } else {
      a = std::make_unique<TSignalDecimator>(nullptr);
      b = std::make_unique<TSignalDecimator>(nullptr);
    }
    a->SetRipple(0.25);
    TMemoryStream s;
    a->SaveToStream(s);
    s.SetPosition(0);
    b->LoadFromStream(s);
    EXPECT_EQ(b->Ripple(), 0.25) << interpolator;
  }
}
