// Updates without a new block: a settings change never averages the same block twice.
#include "AnalyzerFixture.h"

#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

namespace {

class AveragingUpdates : public HandFedAnalyzer {
protected:
  static constexpr int N = 1024;
  static constexpr double Fs = 8000;
  std::vector<std::vector<double>> blocks;

  void SetUp() override {
    HandFedAnalyzer::SetUp();
    for (uint32_t b = 0; b < 3; ++b) blocks.push_back(Sine(N, 1 + b, 1000, Fs) + Noise(N, 7 + b));
  }
  // The mean of the blocks' amplitude spectra, each computed alone (the reference).
  std::vector<double> MeanSpectrum(TSignalWindowType Window) {
    TSignal s(nullptr);
    s.SetUsesInputs(false);
    TSpectrumAnalyzer single(nullptr);
    single.SetInput(&s);
    single.SetDCDump(false);
    single.SetWindowType(Window);
    std::vector<double> mean;
    for (const auto& x : blocks) {
      s.Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
      s.SetSamplingFrequency(Fs);
      single.Update();
      mean.resize(static_cast<size_t>(single.Amplt()->Length()));
      for (size_t i = 0; i < mean.size(); ++i) mean[i] += single.Amplt()->Values()[i] / blocks.size();
    }
    return mean;
  }
  std::vector<double> Shown() {
    return {analyzer.Amplt()->Values(), analyzer.Amplt()->Values() + analyzer.Amplt()->Length()};
  }
};

// Three blocks, then display settings changed and pushed as the editor window does (and as the
// demos used to, with an Update of their own after it): Averaged stays 3 and the spectrum is the
// mean of the three blocks. Logarithmic off and on used to move Averaged from 2 to 4.
TEST_F(AveragingUpdates, DisplayChangesShowTheAverageHeld) {
  analyzer.SetAveraging(avLinearInf);
  analyzer.SetWindowType(wtHanning);
  for (const auto& x : blocks) Analyze(x, Fs);
  ASSERT_EQ(analyzer.Averaged(), 3u);
  const auto mean = MeanSpectrum(wtHanning);
  ExpectNear(Shown(), mean, 1e-12);
  int notified = 0;
  analyzer.OnNotifyUpdate = [&](TObject*) { ++notified; };
  analyzer.SetLogarithmic(true);
  analyzer.ParamUpdate(nullptr);
  analyzer.SetLogarithmic(false);
  analyzer.ParamUpdate(nullptr);
  analyzer.Update();
  analyzer.SetLogSpan(ls60);
  analyzer.SetLogarithmic(true);
  analyzer.SetLogarithmic(false);
  analyzer.ParamUpdate(nullptr);
  EXPECT_EQ(analyzer.Averaged(), 3u);
  EXPECT_EQ(notified, 4) << "each push and update tells the charts";
  ExpectNear(Shown(), mean, 1e-12);
  // A new block is averaged as before.
  blocks.push_back(Sine(N, 0.5, 1000, Fs));
  Analyze(blocks.back(), Fs);
  EXPECT_EQ(analyzer.Averaged(), 4u);
  ExpectNear(Shown(), MeanSpectrum(wtHanning), 1e-12);
}

// A setting that shapes the spectrum restarts the average with the block at hand.
TEST_F(AveragingUpdates, AnalysisChangesRestartWithTheCurrentBlock) {
  analyzer.SetAveraging(avLinearInf);
  for (const auto& x : blocks) Analyze(x, Fs);
  analyzer.SetWindowType(wtHanning);
  analyzer.ParamUpdate(nullptr);
  EXPECT_EQ(analyzer.Averaged(), 1u);
  blocks = {blocks.back()};
  ExpectNear(Shown(), MeanSpectrum(wtHanning), 1e-12);
  analyzer.SetScaleFactor(2);
  analyzer.Update();
  EXPECT_EQ(analyzer.Averaged(), 1u);
}

// A block whose values repeat but whose signal updated again is a new block (a generator of whole
// periods).
TEST_F(AveragingUpdates, AnUpdatedSignalBringsANewBlockEvenWithTheSameValues) {
  analyzer.SetAveraging(avLinearInf);
  for (int k = 0; k < 3; ++k) {
    Feed(blocks[0], Fs);
    signal.Update();
    analyzer.Update();
  }
  EXPECT_EQ(analyzer.Averaged(), 3u);
}

}  // namespace
