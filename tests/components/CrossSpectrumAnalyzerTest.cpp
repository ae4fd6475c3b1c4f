#include "components/SignalAnalysis.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace {

// x[k] = sin(0.9k) + 0.5 sin(2.1k + 0.4) + 0.2 cos(0.05k^2) and
// y[k] = 0.8 x[k] - 0.3 x[k-1] + 0.25 sin(1.3k + 0.1k^2), k = 0 .. n-1.
void TestPair(int n, std::vector<double>& x, std::vector<double>& y) {
  x.assign(static_cast<size_t>(n), 0.0);
  y.assign(static_cast<size_t>(n), 0.0);
  for (int k = 0; k < n; ++k) {
    const double d = k;
    x[static_cast<size_t>(k)] = std::sin(0.9 * d) + 0.5 * std::sin(2.1 * d + 0.4) + 0.2 * std::cos(0.05 * d * d);
  }
  for (int k = 0; k < n; ++k) {
    const double d = k, prev = k > 0 ? x[static_cast<size_t>(k - 1)] : 0.0;
    y[static_cast<size_t>(k)] = 0.8 * x[static_cast<size_t>(k)] - 0.3 * prev + 0.25 * std::sin(1.3 * d + 0.1 * d * d);
  }
}

// Two hand-filled signals feeding a cross analyzer, updated directly.
class CrossTest : public ::testing::Test {
protected:
  TSignal input{nullptr};
  TSignal output{nullptr};
  TCrossSpectrumAnalyzer analyzer{nullptr};

  void SetUp() override {
    input.SetName("In");
    output.SetName("Out");
    input.SetUsesInputs(false);
    output.SetUsesInputs(false);
    analyzer.SetName("Cross");
    analyzer.SetInput(&input);
    analyzer.SetOutput(&output);
  }
  static void Fill(TSignal& s, const std::vector<double>& v, size_t from, size_t len, double fs) {
    s.Data()->SetIt(false, std::span<const double>(v.data() + from, len));
    s.SetSamplingFrequency(fs);
  }
  // Updates once per block of Len samples of x and y.
  void FeedBlocks(const std::vector<double>& x, const std::vector<double>& y, size_t len, double fs = 1) {
    for (size_t from = 0; from + len <= x.size(); from += len) {
      Fill(input, x, from, len, fs);
      Fill(output, y, from, len, fs);
      analyzer.Update();
    }
  }
  TCrossAnalyzer& Cross() { return *analyzer.CrossAnalyzer(); }
};

}  // namespace

TEST(CrossSpectrumNames, TransformNamesAndDefaults) {
  EXPECT_EQ(CrossTransformToString(ctInputSpectrum), "Input spectrum");
  EXPECT_EQ(CrossTransformToString(ctCoherence), "Coherernce");
  EXPECT_EQ(CrossTransformToString(ctTransferFunction), "Transfer function");
  TCrossSpectrumAnalyzer a(nullptr);
  EXPECT_EQ(a.Averaging(), avLinearInf);
  EXPECT_FALSE(a.InterpolatedEstimates());
  EXPECT_TRUE(a.CrossAnalyzer()->Recursive());
  EXPECT_EQ(a.CrossAnalyzer()->Analysis(), (TCrossAnalysisSet{caCoherence, caTransferFunction}));
  EXPECT_EQ(a.EditorClass(), "TCrossSpectrumAnaForm");
  EXPECT_NE(FindClass("tcrossspectrumanalyzer"), nullptr);
}

// scipy.signal.coherence(x, y, fs=1.0, window='boxcar', nperseg=16, noverlap=0, detrend='constant')
// over the 64 samples of TestPair; bins 1..7 (the DC bin is 0/0 after the constant detrend).
TEST_F(CrossTest, CoherenceMatchesTheReferenceEstimate) {
  const std::vector<double> expected = {0.7094059626144281, 0.9837548693060499, 0.857230703804691,
                                        0.6397038189510629, 0.9390440459143946, 0.9448370181675061,
                                        0.77049949422231};
  std::vector<double> x, y;
  TestPair(64, x, y);
  FeedBlocks(x, y, 16);
  EXPECT_EQ(analyzer.Averaged(), 4u);
  const TVec& c = *Cross().Coherence();
  ASSERT_GE(c.Length(), 8);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(c.Values()[i + 1], expected[i], 1e-10) << "bin " << i + 1;
}

TEST_F(CrossTest, DoubledOutputGivesTransferTwoAndCoherenceOne) {
  std::vector<double> x, y;
  TestPair(64, x, y);
  for (size_t i = 0; i < x.size(); ++i) y[i] = 2 * x[i];
  FeedBlocks(x, y, 16);
  const TSpectrum& h = *Cross().TransferFunction();
  for (int i = 1; i < 8; ++i) {
    EXPECT_NEAR(Cross().Coherence()->Values()[i], 1, 1e-12) << i;
    EXPECT_NEAR(h.Amplt()->Values()[i], 2, 1e-12) << i;
    EXPECT_NEAR(h.Phase()->Values()[i], 0, 1e-9) << i;
  }
  Cross().SetCrossTransform(ctTransferFunction);
  analyzer.BrowseCrossSpectrum();
  EXPECT_NEAR(analyzer.Amplt()->Values()[3], 2, 1e-12);
}

// Output a pure delay of one sample of a tone at bin 2 of 16: H = exp(-i 2 pi 2/16), a phase of -45 deg.
TEST_F(CrossTest, TransferPhaseIsOutputAgainstInput) {
  std::vector<double> x(17), y(16);
  for (int k = 0; k < 17; ++k) x[static_cast<size_t>(k)] = std::cos(2 * 3.14159265358979323846 * 2 * (k - 1) / 16.0);
  for (int k = 0; k < 16; ++k) y[static_cast<size_t>(k)] = x[static_cast<size_t>(k)];
  x.erase(x.begin());
  FeedBlocks(x, y, 16);
  const TSpectrum& h = *Cross().TransferFunction();
  EXPECT_NEAR(h.Amplt()->Values()[2], 1, 1e-12);
  EXPECT_NEAR(h.Phase()->Values()[2], -45, 1e-9);
}

TEST_F(CrossTest, RecursiveAndSummedRunsAgree) {
  std::vector<double> x, y;
  TestPair(64, x, y);
  FeedBlocks(x, y, 16);
  const std::vector<double> coherence = RealOf(*Cross().Coherence());
  const std::vector<double> transfer = RealOf(*Cross().TransferFunction()->Amplt());

  TCrossSpectrumAnalyzer& a = analyzer;
  a.SetAveraged(0);
  Cross().SetRecursive(false);
  int heard = 0;
  a.OnNotifyUpdate = [&heard](TObject*) { ++heard; };
  FeedBlocks(x, y, 16);
  EXPECT_EQ(heard, 0);
  EXPECT_TRUE(static_cast<bool>(a.OnNotifyUpdate));
  EXPECT_EQ(a.Averaged(), 4u);
  // Two Updates give the same means: the sums are kept apart from them.
  Cross().Update();
  Cross().Update();
  ExpectNear(RealOf(*Cross().Coherence()), coherence, 1e-12);
  ExpectNear(RealOf(*Cross().TransferFunction()->Amplt()), transfer, 1e-12);
  Cross().SetCrossTransform(ctCoherence);
  a.UpdateSpectrum();
  EXPECT_EQ(heard, 1);
  ExpectNear(RealOf(*a.Amplt()), coherence, 1e-12);
}

TEST_F(CrossTest, FailuresNameTheAnalyzerAndRestoreTheListener) {
  std::vector<double> x, y;
  TestPair(32, x, y);
  Fill(input, x, 0, 16, 1);
  Fill(output, y, 0, 8, 1);
  ExpectRaise([&] { analyzer.Update(); }, "Cross: Input.Length <> Output.Length");
  Fill(output, y, 0, 16, 2);
  ExpectRaise([&] { analyzer.Update(); }, "Cross: Input.SamplingFrequency <> Output.SamplingFrequency");
  Fill(output, y, 0, 16, 1);
  analyzer.SetMethod(smBurg);
  Cross().SetRecursive(false);
  int heard = 0;
  analyzer.OnNotifyUpdate = [&heard](TObject*) { ++heard; };
  ExpectRaise([&] { analyzer.Update(); }, "Cross: not ((Method = smfFFT) or (Method = smfCZT))");
  ASSERT_TRUE(static_cast<bool>(analyzer.OnNotifyUpdate));
  analyzer.UpdateNotify();
  EXPECT_EQ(heard, 1);
  analyzer.SetOutput(nullptr);
  analyzer.SetMethod(smFFT);
  ExpectRaise([&] { analyzer.Update(); }, "Cross: Output = nil!");
}

TEST_F(CrossTest, ViewsOfTheSameOutputAsInput) {
  std::vector<double> x, y;
  TestPair(16, x, y);
  analyzer.SetAveraging(avNone);
  FeedBlocks(x, x, 16);
  for (int i = 1; i < 8; ++i) EXPECT_NEAR(Cross().Coherence()->Values()[i], 1, 1e-12) << i;
  // The amplitude view of the input spectrum is |X|; the power view |X|^2.
  Cross().SetCrossTransform(ctInputSpectrum);
  analyzer.BrowseCrossSpectrum();
  const std::vector<double> amplitude = RealOf(*analyzer.Amplt());
  analyzer.SetSpectrumType(spPower);
  analyzer.BrowseCrossSpectrum();
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(analyzer.Amplt()->Values()[i], amplitude[static_cast<size_t>(i)] * amplitude[static_cast<size_t>(i)], 1e-12);
  // The cross spectrum of a signal with itself is |X|^2: its amplitude view is |X| again.
  analyzer.SetSpectrumType(spAmplt);
  Cross().SetCrossTransform(ctCrossSpectrum);
  analyzer.BrowseCrossSpectrum();
  ExpectNear(RealOf(*analyzer.Amplt()), amplitude, 1e-12);
}
