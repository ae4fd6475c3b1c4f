#include "components/SignalAnalysis.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::vector<double> X = {1.0, -2.0, 3.5, 0.5, -1.0, 2.0, 0.25, -0.75};
const std::vector<double> Y = {0.5, 1.5, -1.0, 2.0, 0.0, -0.5, 1.0, 0.25};

// An analyzer over two hand-filled signals, holding X and Y at 100 Hz.
class SignalAnalyzerTest : public ::testing::Test {
protected:
  SignalAnalyzerTest() {
    for (TSignal* s : {&A, &B}) {
      s->SetUsesInputs(false);
      s->SetSamplingFrequency(100);
    }
    A.Data()->SetIt(false, X);
    B.Data()->SetIt(false, Y);
    Analyzer.SetName("Ana");
  }

  void Connect() {
    Analyzer.Inputs()->Add()->SetInput(&A);
    Analyzer.Inputs()->Add()->SetInput(&B);
  }

  std::vector<double> Run(TTimeTransform Transform) {
    Analyzer.SetTransform(Transform);
    Analyzer.Update();
    return RealOf(*Analyzer.Data());
  }

  TSignal A{nullptr};
  TSignal B{nullptr};
  TSignalAnalyzer Analyzer{nullptr};
};

std::vector<double> Scaled(std::vector<double> V, const std::vector<double>& Factors) {
  for (size_t i = 0; i < V.size(); ++i) V[i] *= Factors[i];
  return V;
}

}  // namespace

// ---- Settings ----

TEST_F(SignalAnalyzerTest, NewAnalyzerHoldsTheInitialSettings) {
  EXPECT_TRUE(Analyzer.MultiChannel());
  EXPECT_EQ(Analyzer.CorrTaps1(), 100);
  EXPECT_EQ(Analyzer.CorrTaps2(), 0);
  EXPECT_EQ(Analyzer.Averages(), 30);
  EXPECT_EQ(Analyzer.SidelobeAtt(), 40);
  EXPECT_EQ(Analyzer.ExpWindow(), 0.01);
  EXPECT_EQ(Analyzer.Transform(), ttWindow);
  EXPECT_EQ(Analyzer.Window(), wtRectangular);
  EXPECT_EQ(Analyzer.AutoCorrType(), ctNormal);
  ASSERT_NE(GetClass("TSignalAnalyzer"), nullptr);
}

TEST_F(SignalAnalyzerTest, CorrelationTapsKeepTheirOrder) {
  Analyzer.SetCorrTaps(1);
  EXPECT_EQ(Analyzer.CorrTaps1(), 2);
  Analyzer.Inputs()->Add();
  Analyzer.SetCorrTaps2(5);
  EXPECT_EQ(Analyzer.CorrTaps2(), 0) << "one item: ignored";
  Analyzer.Inputs()->Add();
  Analyzer.SetCorrTaps(10);
  Analyzer.SetCorrTaps2(5);
  Analyzer.SetCorrTaps(4);
  EXPECT_EQ(Analyzer.CorrTaps1(), 4);
  EXPECT_EQ(Analyzer.CorrTaps2(), 3);
  // Negative lags reach a second signal that lags the first: down to -CorrTaps1.
  Analyzer.SetCorrTaps2(-2);
  EXPECT_EQ(Analyzer.CorrTaps2(), -2);
  Analyzer.SetCorrTaps2(-9);
  EXPECT_EQ(Analyzer.CorrTaps2(), -4);
  Analyzer.SetCorrTaps(2);
  EXPECT_EQ(Analyzer.CorrTaps2(), -2);
}

TEST_F(SignalAnalyzerTest, AveragesOnlyReset) {
  Analyzer.SetAverages(10);
  EXPECT_EQ(Analyzer.Averages(), 30);
  Analyzer.SetAverages(0);
  EXPECT_EQ(Analyzer.Averages(), 0);
  Analyzer.SetSidelobeAtt(5);
  EXPECT_EQ(Analyzer.SidelobeAtt(), 13);
  Analyzer.SetSidelobeAtt(500);
  EXPECT_EQ(Analyzer.SidelobeAtt(), 300);
}

TEST_F(SignalAnalyzerTest, EveryTransformNeedsExactlyTwoInputs) {
  Analyzer.Inputs()->Add()->SetInput(&A);
  for (TTimeTransform t : {ttWindow, ttAutoCorr, ttDct})
    EXPECT_EQ(MessageOf([&] { Run(t); }), "Ana: Inputs.Count <> 2");
  Analyzer.Inputs()->Add();
  EXPECT_EQ(MessageOf([&] { Run(ttWindow); }), "Ana: Inputs[1] = nil!");
}

// ---- Window ----

TEST_F(SignalAnalyzerTest, WindowTransformScalesAndCopiesTiming) {
  Connect();
  Analyzer.SetScaleFactor(2);
  ExpectNear(Run(ttWindow), Scaled(X, std::vector<double>(8, 2.0)), 0);
  EXPECT_EQ(Analyzer.SamplingFrequency(), 100);
  EXPECT_EQ(Analyzer.MaxValue(), 7);
  EXPECT_EQ(Analyzer.MinValue(), -4);
}

// Reference: scipy.signal.windows.hann(8, sym=True) * X.
TEST_F(SignalAnalyzerTest, WindowChosenBeforeTheInputsApplies) {
  Analyzer.SetWindow(wtHanning);
  Connect();
  ExpectNear(Run(ttWindow), {0, -0.3765101981412666, 2.1394116344235505, 0.47524221697560476, -0.9504844339512095,
                             1.2225209339563146, 0.04706377476765833, 0},
             1e-14);
  A.Data()->SetIt(false, {1, 1, 1});
  ExpectNear(Run(ttWindow), {0, 1, 0}, 1e-15);  // rebuilt for the new length
}

TEST_F(SignalAnalyzerTest, PreprocessingRemovesTheMeanAndZeroesTheStart) {
  Connect();
  Analyzer.SetIntegration(diffOnce);
  const auto out = Run(ttWindow);
  EXPECT_EQ(Slice(out, 0, 2), std::vector<double>({0, 0}));
  EXPECT_EQ(Slice(out, 2, 6), Slice(X, 2, 6));
  Analyzer.SetIntegration(inTwice);
  Analyzer.SetRemoveDC(true);
  std::vector<double> centred = X;
  for (double& v : centred) v -= 0.4375;  // the mean of X
  ExpectNear(Run(ttWindow), centred, 1e-15);
}

// ---- Correlations and transforms against numpy / scipy ----

// Reference: numpy.correlate(X, X, 'full')[7:11]; biased / 8, unbiased / (8 - k).
TEST_F(SignalAnalyzerTest, AutocorrelationsMatchNumpy) {
  Connect();
  Analyzer.SetCorrTaps(4);
  const std::vector<double> full = {23.125, -9.4375, -1.75, 10.375};
  ExpectNear(Run(ttAutoCorr), full, 1e-13);
  Analyzer.SetAutoCorrType(ctBiased);
  ExpectNear(Run(ttAutoCorr), {23.125 / 8, -9.4375 / 8, -1.75 / 8, 10.375 / 8}, 1e-13);
  Analyzer.SetAutoCorrType(ctUnbiased);
  ExpectNear(Run(ttAutoCorr), {23.125 / 8, -9.4375 / 7, -1.75 / 6, 10.375 / 5}, 1e-13);
}

// Reference: numpy.correlate(X, Y, 'full')[7 + k] for the lags k = 0 .. 3 (sum of X[n+k] Y[n]).
TEST_F(SignalAnalyzerTest, CrossCorrelationMatchesNumpy) {
  Connect();
  Analyzer.SetCorrTaps(3);
  ExpectNear(Run(ttCrossCorr), {-5.9375, 0.875, 7.875, -2.75}, 1e-13);
  Analyzer.SetCorrTaps2(1);
  ExpectNear(Run(ttCrossCorr), {0.875, 7.875, -2.75}, 1e-13);
  // numpy.correlate(X, Y, 'full')[7 + k] for k = -3 .. 3: the lags of a Y that lags X.
  Analyzer.SetCorrTaps2(-3);
  ExpectNear(Run(ttCrossCorr), {0.5, -5.75, 13.0625, -5.9375, 0.875, 7.875, -2.75}, 1e-13);
}

// Reference: scipy.fft.dct(X, norm='ortho') and scipy.fft.idct(X, norm='ortho').
TEST_F(SignalAnalyzerTest, CosineTransformPairMatchesScipy) {
  Connect();
  const std::vector<double> dct = {1.2374368670764582,  0.485779222789261,  -1.0407726176317178, -0.20525411203425303,
                                   -1.414213562373095,  2.359427345084791,  3.492569592490323,   0.6837337928356506};
  ExpectNear(Run(ttDct), dct, 1e-13);
  ExpectNear(Run(ttInverseDct), {1.3741180958763481, -0.3913707895659133, -0.7645816196061848, -0.7993433987576604,
                                 -2.5299058231231157, 1.070373051829287, 2.914006482089001, 1.9551311260044282},
             1e-13);
  A.Data()->SetIt(false, dct);
  ExpectNear(Run(ttInverseDct), X, 1e-13);
}

TEST_F(SignalAnalyzerTest, CepstrumStartsWithTwoZeros) {
  std::vector<double> x(64);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.7 * i) + 0.5 * std::sin(1.9 * i) + 0.01 * (i % 3);
  A.Data()->SetIt(false, x);
  Connect();
  const auto out = Run(ttRealCepstrum);
  ASSERT_EQ(out.size(), 32u);  // the DCT of the 32 bins of the power spectrum
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  for (double v : out) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(Analyzer.Averages(), 30);
}

// ---- Searches ----

TEST_F(SignalAnalyzerTest, SearchesWalkToTheNearestExtremeAndCrossing) {
  Connect();
  Run(ttWindow);  // Data = X, Dt = 0.01
  double t = 0.031;
  Analyzer.NearestMaximum(t);
  EXPECT_NEAR(t, 0.02, 1e-15);
  t = 0.01;
  Analyzer.NearestMinimum(t);
  EXPECT_NEAR(t, 0.01, 1e-15);
  double x = 0.4, y = 99;
  Analyzer.ZeroCrossing(x, y);
  EXPECT_NEAR(x, 1.0 / 3, 1e-15);  // between 1 and -2
  EXPECT_EQ(y, 0);
}

TEST(SignalAnalyzerList, ItemsAreAnalyzersOwnedByTheList) {
  TSignalAnalyzerList list(nullptr);
  list.SetCount(2);
  EXPECT_EQ(list[1]->ClassName(), "TSignalAnalyzer");
  EXPECT_EQ(MessageOf([&] { list.SetItems(0, nullptr); }), "Operation not supported!");
}

// A saved analyzer loads into a new one with the same settings, whatever differs from what a new
// analyzer holds: a ScaleFactor of 0 (or the smallest SidelobeAtt and an ExpWindow of 0) included.
TEST(SignalAnalyzerStream, SettingsAwayFromANewAnalyzersComeBack) {
  struct TCase {
    double ScaleFactor, SidelobeAtt, ExpWindow;
  };
  for (const TCase& c : {TCase{0, 13, 0}, TCase{-2.5, 300, 0.5}, TCase{1, 40, 0.01}}) {
    TSignalAnalyzer saved(nullptr);
    saved.SetScaleFactor(c.ScaleFactor);
    saved.SetSidelobeAtt(c.SidelobeAtt);
    saved.SetExpWindow(c.ExpWindow);
    TMemoryStream m;
    saved.SaveToStream(m);
    m.SetPosition(0);
    TSignalAnalyzer loaded(nullptr);
    loaded.LoadFromStream(m);
    EXPECT_EQ(loaded.ScaleFactor(), c.ScaleFactor);
    EXPECT_EQ(loaded.SidelobeAtt(), c.SidelobeAtt);
    EXPECT_EQ(loaded.ExpWindow(), c.ExpWindow);
  }
}

// ---- Lags a block can use ----

// The cross-correlation of the 8-sample X and Y takes at most their whole correlation's 15 lags:
// CorrTaps1 7 down to CorrTaps2 -7 gives numpy.correlate(X, Y, 'full') (numpy 1.24.2); one lag more is
// refused before anything is allocated, naming the settings and the blocks.
TEST_F(SignalAnalyzerTest, CrossCorrelationTakesTheLagsTheBlocksReach) {
  Connect();
  Analyzer.SetCorrTaps(7);
  Analyzer.SetCorrTaps2(-7);
  ExpectNear(Run(ttCrossCorr),
             {0.25, 0.5, -1.625, 4.625, 0.5, -5.75, 13.0625, -5.9375, 0.875, 7.875, -2.75, 0.75, 2.125, -1.0, -0.375},
             1e-13);
  Analyzer.SetCorrTaps(8);
  EXPECT_EQ(MessageOf([&] { Run(ttCrossCorr); }),
            "Ana: CorrTaps1 = 8 and CorrTaps2 = -7 ask for 16 lags; the cross-correlation of blocks of 8 and 8 samples "
            "has 15");
  EXPECT_EQ(Analyzer.Data()->Length(), 15) << "the last result stays";
}

// The 196-byte template of a cross-correlating analyzer whose CorrTaps1 is 2^28 (one block of 1024
// samples used to take 2.1 GB and 11 s, and 2^30 - 1 threw std::bad_alloc) loads, keeps what it
// stored and refuses the update with the settings and the blocks named; lags the blocks reach work.
TEST_F(SignalAnalyzerTest, AStoredCorrTaps1Of2Pow28IsRefusedByTheUpdateNotByMemory) {
  const char* const hex =
      "0f000000545369676e616c416e616c797a6572545046300f545369676e616c416e616c797a6572000852656d6f7665444308"
      "0c4175746f436f727254797065070863744e6f726d616c09436f72725461707331040000001009436f727254617073320200"
      "09417665726167696e67070661764e6f6e65084176657261676573021e0657696e646f77070d777452656374616e67756c61"
      "72095472616e73666f726d070b747443726f7373436f72720b496e746567726174696f6e0706696e4e6f6e650000";
  std::string bytes;
  for (const char* p = hex; p[0] && p[1]; p += 2) bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  m.SetPosition(0);
  Analyzer.LoadFromStream(m);
  EXPECT_EQ(Analyzer.CorrTaps1(), 1 << 28);
  EXPECT_EQ(Analyzer.Transform(), ttCrossCorr);
  Connect();
  std::vector<double> x(1024);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.1 * static_cast<double>(i));
  A.Data()->SetIt(false, x);
  B.Data()->SetIt(false, x);
  EXPECT_EQ(MessageOf([&] { Analyzer.Update(); }),
            "Ana: CorrTaps1 = 268435456 and CorrTaps2 = 0 ask for 268435457 lags; the cross-correlation of blocks of "
            "1024 and 1024 samples has 2047");
  Analyzer.SetCorrTaps(INT32_MAX);  // CorrTaps2 may then reach -INT32_MAX: the count needs 64 bits
  Analyzer.SetCorrTaps2(-INT32_MAX);
  EXPECT_EQ(MessageOf([&] { Analyzer.Update(); }),
            "Ana: CorrTaps1 = 2147483647 and CorrTaps2 = -2147483647 ask for 4294967295 lags; the cross-correlation of "
            "blocks of 1024 and 1024 samples has 2047");
  Analyzer.SetCorrTaps(1023);
  Analyzer.SetCorrTaps2(-1023);
  ASSERT_EQ(MessageOf([&] { Analyzer.Update(); }), "");
  ASSERT_EQ(Analyzer.Data()->Length(), 2047);
  double energy = 0;
  for (double v : x) energy += v * v;
  EXPECT_NEAR(Analyzer.Data()->Values()[1023], energy, 1e-9 * energy);  // lag 0: the energy of the block
}
