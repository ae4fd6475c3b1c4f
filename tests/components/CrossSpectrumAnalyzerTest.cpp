#include "components/FileSignal.h"
#include "components/SignalAnalysis.h"
#include "components/SignalProcessing.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"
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

// A stereo ".dat" file of one record at Fs: channel 0 holds X, channel 1 holds Y (doubles,
// interleaved).
std::string StereoFile(const TempFolder& Temp, const std::vector<double>& X, const std::vector<double>& Y, double Fs) {
  std::string bytes = DatHeader(static_cast<int32_t>(2 * X.size()), Fs, prDouble, 0, 2);
  for (size_t i = 0; i < X.size(); ++i) bytes += Bytes(X[i]) + Bytes(Y[i]);
  const std::string name = Temp.File("stereo.dat");
  WriteBytes(name, bytes);
  return name;
}

// A reader of a stereo file split by two demultiplexers, channel 0 and channel 1.
struct StereoChain {
  TSignalRead reader{nullptr};
  TSignalDemux left{nullptr};
  TSignalDemux right{nullptr};
  StereoChain(const std::string& FileName, int Samples) {
    reader.SetFileName(FileName);
    reader.SetLength(2 * Samples);  // both channels' values of Samples samples
    left.SetInput(&reader);
    right.SetInput(&reader);
    right.SetChannel(1);
  }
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

// Scale factors whose sixth power leaves 1e+-180 are refused, 0 too; at the ends of the range every
// view stays finite and coherence and transfer function stay what they are at scale 1.
TEST_F(CrossTest, ScaleFactorsBeyondTheFiniteRangeAreRefusedAndItsEndsStayExact) {
  for (double bad : {1e300, -1e300, 1e31, -1.1e30, 9e-31, -1e-300, 0.0}) {
    EXPECT_EQ(MessageOf([&] { analyzer.SetScaleFactor(bad); }), "ScaleFactor must be between 1e-30 and 1e30 in magnitude")
        << bad;
    EXPECT_EQ(analyzer.ScaleFactor(), 1);
  }
  std::vector<double> x, y;
  TestPair(64, x, y);
  for (size_t i = 0; i < x.size(); ++i) y[i] = 2 * x[i];
  for (double scale : {1e30, -1e30, 1e-30, -1e-30}) {
    SCOPED_TRACE(scale);
    analyzer.SetScaleFactor(scale);
    analyzer.SetAveraged(0);
    FeedBlocks(x, y, 16);
    for (TCrossTransform view : {ctInputSpectrum, ctOutputSpectrum, ctCrossSpectrum, ctCoherence, ctTransferFunction}) {
      for (TSpectrumType type : {spAmplt, spPower}) {
        Cross().SetCrossTransform(view);
        analyzer.SetSpectrumType(type);
        analyzer.BrowseCrossSpectrum();
        for (int i = 0; i < analyzer.Length(); ++i) EXPECT_TRUE(std::isfinite(analyzer.Amplt()->Values()[i])) << view << " " << i;
      }
    }
    for (int i = 1; i < 8; ++i) {
      EXPECT_NEAR(Cross().Coherence()->Values()[i], 1, 1e-12) << i;
      EXPECT_NEAR(Cross().TransferFunction()->Amplt()->Values()[i], 2, 1e-12) << i;
    }
  }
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

// The natural chain for two signals: a stereo file read once, split by two demultiplexers into Input
// and Output. Every pull of the analyzer reads one frame and hands both channels of it to the
// analysis, so PullUntilEnd averages the same segments as
//   f, P = scipy.signal.csd(x, y, fs=1000, window=scipy.signal.windows.hann(256, sym=True),
//                           nperseg=256, noverlap=0, detrend='constant', scaling='spectrum')
//   f, C = scipy.signal.coherence(x, y, <the same>)
// over the 2048 samples of TestPair (scipy 1.10). scipy's P is conj(X) Y / sum(w)^2, doubled for one
// side; the analyzer's cross spectrum is X conj(Y) with X scaled by 2 (the Hanning correction) / 128,
// so CrossSpectrum = conj(P) (2/128)^2 sum(w)^2 / 2 with sum(w) = 127.5 (bins 1 .. 127).
TEST(CrossSpectrumChain, PullReachesBothChannelsOfOneStereoSource) {
  struct Bin {
    int Index;
    double Re, Im, Coherence;
  };
  const Bin expected[] = {
      {1, 0.00010842421962164561, -5.509570138829084e-06, 0.11859285870850603},
      {10, 0.0001157075956720918, 8.488578522330723e-05, 0.19543163352696732},
      {20, 0.0001242208947512315, 2.5533507585220064e-06, 0.2758773487361301},
      {37, 0.26285559647465884, 0.09463529408003786, 0.9978080292377967},
      {50, 0.0001471627677464978, -3.933136111629947e-05, 0.20498944516487375},
      {86, 0.08980116412760436, 0.027920526133540867, 0.9965337301745282},
      {100, 0.0001903181308645486, 6.985270699219201e-05, 0.3434471154037464},
      {127, 0.000244693898991745, 3.3603844227763784e-05, 0.35653157218066733},
  };
  std::vector<double> x, y;
  TestPair(2048, x, y);
  TempFolder temp;
  StereoChain chain(StereoFile(temp, x, y, 1000), 256);
  TCrossSpectrumAnalyzer analyzer(nullptr);
  analyzer.SetName("Cross");
  analyzer.SetInput(&chain.left);
  analyzer.SetOutput(&chain.right);
  analyzer.SetWindowType(wtHanning);
  EXPECT_FALSE(analyzer.PullUntilEnd());
  EXPECT_EQ(analyzer.Averaged(), 8u);
  const TCrossAnalyzer& c = *analyzer.CrossAnalyzer();
  const double factor = std::pow(2.0 / 128, 2) * 127.5 * 127.5 / 2;
  for (const Bin& b : expected) {
    const TCplx z = c.CrossSpectrum()->CValues()[b.Index];
    EXPECT_NEAR(z.Re, b.Re * factor, 1e-12) << b.Index;
    EXPECT_NEAR(z.Im, -b.Im * factor, 1e-12) << b.Index;
    EXPECT_NEAR(c.Coherence()->Values()[b.Index], b.Coherence, 1e-10) << b.Index;
  }
}

// The spectrum analyzer's Output is pulled the same way: channel 1 = 2 x channel 0 gives the transfer
// function Input / Output = 1/2 in every bin of every frame.
TEST(CrossSpectrumChain, SpectrumAnalyzerPullsItsOutputChainToo) {
  std::vector<double> x, y;
  TestPair(1024, x, y);
  for (size_t i = 0; i < x.size(); ++i) y[i] = 2 * x[i];
  TempFolder temp;
  StereoChain chain(StereoFile(temp, x, y, 1000), 128);
  TSpectrumAnalyzer analyzer(nullptr);
  analyzer.SetInput(&chain.left);
  analyzer.SetOutput(&chain.right);
  int frames = 0;
  while (analyzer.Pull()) {
    ++frames;
    EXPECT_EQ(chain.left.Length(), 128);
    for (int i = 1; i < analyzer.Amplt()->Length(); ++i) ASSERT_NEAR(analyzer.Amplt()->Values()[i], 0.5, 1e-12) << frames;
  }
  EXPECT_EQ(frames, 8);
}

// A signal filled by the program has no input: the pull leaves it as it is (its UsesInputs would
// raise "Input = nil!" on an update). An Output that holds no data yet says so, not that the
// sampling frequencies differ.
TEST_F(CrossTest, OutputWithoutAnInputIsNotPulledAndAnEmptyOneIsNamed) {
  std::vector<double> x, y;
  TestPair(16, x, y);
  Fill(input, x, 0, 16, 1000);
  Fill(output, y, 0, 16, 1000);
  output.SetUsesInputs(true);  // an update of Output would fail
  int outputUpdates = 0;
  output.OnAfterUpdate = [&outputUpdates](TObject*) { ++outputUpdates; };
  EXPECT_TRUE(analyzer.Pull());
  EXPECT_EQ(outputUpdates, 0);
  EXPECT_EQ(analyzer.Averaged(), 1u);
  TSignal empty(nullptr);
  empty.SetUsesInputs(false);
  empty.SetLength(0);
  analyzer.SetOutput(&empty);
  ExpectRaise([&] { analyzer.Update(); }, "Cross: Output holds no data yet");
  // A branch of a chain never updated: created with 128 zeros at 1 Hz.
  TSignalDemux branch(nullptr);
  branch.SetInput(&input);
  analyzer.SetOutput(&branch);
  ExpectRaise([&] { analyzer.Update(); }, "Cross: Output holds no data yet");
  EXPECT_TRUE(analyzer.Pull());  // the pull updates the branch first
  ExpectRaise([&] {
    branch.SetSamplingFrequency(500);  // now a real mismatch
    analyzer.Update();
  }, "Cross: Input.SamplingFrequency <> Output.SamplingFrequency");
}
