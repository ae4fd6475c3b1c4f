#include "components/SignalAnalysis.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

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

// An analyzer saved after its second input went still holds the CorrTaps2 it had: its image loads
// back as it was saved (the stream stores the inputs before the lags, and a fresh analyzer has one).
TEST_F(SignalAnalyzerTest, CorrTaps2LoadsBackWhateverTheInputs) {
  TSignalAnalyzer saved(nullptr);
  saved.Inputs()->Add();
  saved.Inputs()->Add();
  saved.SetCorrTaps(20);
  saved.SetCorrTaps2(5);
  saved.Inputs()->Delete(1);
  TMemoryStream m;
  saved.SaveToStream(m);
  m.SetPosition(0);
  TSignalAnalyzer loaded(nullptr);
  loaded.LoadFromStream(m);
  EXPECT_EQ(loaded.CorrTaps2(), 5);
  loaded.SetCorrTaps2(7);
  EXPECT_EQ(loaded.CorrTaps2(), 5) << "one item: code is still ignored";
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
}

// Item 1 may stay empty but for the cross-correlation; the analyzer takes its timing from item 0.
TEST_F(SignalAnalyzerTest, OneConnectedInputDoesButForTheCrossCorrelation) {
  Analyzer.SetCorrTaps(4);
  Analyzer.Inputs()->Add()->SetInput(&A);
  Analyzer.Inputs()->Add();
  for (TTimeTransform t : {ttWindow, ttAutoCorr, ttDct, ttInverseDct, ttRealCepstrum}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(MessageOf([&] { Run(t); }), "");
    EXPECT_EQ(Analyzer.SamplingFrequency(), 100);
  }
  ExpectNear(Run(ttAutoCorr), {23.125, -9.4375, -1.75, 10.375}, 1e-13);  // as with two inputs
  EXPECT_EQ(MessageOf([&] { Run(ttCrossCorr); }), "Ana: Inputs[1] = nil!");
  Analyzer.Inputs()->Items(0)->SetInput(nullptr);
  Analyzer.Inputs()->Items(1)->SetInput(&B);
  EXPECT_EQ(MessageOf([&] { Run(ttWindow); }), "Ana: Inputs[0] = nil!");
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

// ---- Cepstrum ----

namespace {

// Four frames of 64 samples of an echo, x[n] = w[n] + 0.6 w[n - 9] (w = Noise(265, 31), x from
// w[9] on), hand-fed or pulled frame by frame.
std::vector<double> EchoFrame(int Frame) {
  static const std::vector<double> w = Noise(64 * 4 + 9, 31);
  std::vector<double> x(64);
  for (int n = 0; n < 64; ++n) x[n] = w[Frame * 64 + n + 9] + 0.6 * w[Frame * 64 + n];
  return x;
}

// Delivers EchoFrame(0), EchoFrame(1), ... one per update.
class TEchoFrames : public TSignal {
public:
  TEchoFrames() : TSignal(nullptr) {
    SetUsesInputs(false);
    SetSamplingFrequency(100);
  }
  bool InternalUpdate() override {
    Data()->SetIt(false, EchoFrame(FNext++));
    return true;
  }

private:
  int FNext = 0;
};

// The cepstrum of the four echo frames averaged, from numpy/scipy: X_f = fft(x_f - mean(x_f))[:32],
// P = the average of |X_f|^2 over the frames (avLinearInf and avLinear: the mean; avExponentInf:
// P := (4 P + |X_f|^2) / 5 from the first frame on; avCplxLinear: |mean of X_f|^2), L = log(P)
// floored at max(L) - 15, c = scipy.fft.dct(L, norm='ortho'), c[0] = c[1] = 0.
const std::vector<double> EchoCepstrumMean = {
    0.0, 0.0, -2.515321793185196, -3.537359945257008, -3.6741518565627276, -3.4064606515453963,
    -2.6021215169960357, -3.5933456871033527, -2.796033731110828, -0.03981612071893892, -3.567185189992544,
    -3.775466164409397, -3.389350900880566, -1.4789422375258, -2.513205414070066, -3.4186548807531407,
    -3.8880833475774055, -2.631897318443176, -2.7483775815153373, -2.0744540255725425, -2.0202461378036727,
    -1.8697480653015157, -1.3578923942997343, -2.6003463849288213, -1.5683297798780065, -0.2689266053815076,
    -0.7982625040358211, -0.42389250897014974, -0.8456636523595744, 0.1701738725501103, -0.16728174470884905,
    0.4360160626052503};
const std::vector<double> EchoCepstrumExponential = {
    0.0, 0.0, -2.704632734698068, -3.7258648051939844, -3.526750797231557, -3.310343961201919,
    -2.6193169921344337, -4.070773802071967, -2.990865313493018, -0.045598215640157314, -3.171818504504411,
    -3.8558068443428213, -3.2795469959072943, -1.3724109493010563, -2.8789800056988346, -3.145328386570986,
    -3.1944959418598824, -2.4005223919720162, -2.6306147766551433, -1.8673242525857456, -2.007126608531216,
    -2.333768101472312, -1.2389408891266789, -2.443812408900923, -1.2844065798773143, -0.2727740351734673,
    -0.7975117704639013, -0.24895028022865917, -1.1889805942216365, -0.11749494861915677, -0.4146564574430085,
    0.30993535961434504};
const std::vector<double> EchoCepstrumComplexMean = {
    0.0, 0.0, -2.6189707999383134, -4.313653774314405, -2.1531936248522774, -2.8987952624273143,
    -0.5842348092044543, -2.911654179316812, -2.839109084322069, 0.2918428122162069, -3.288306995225746,
    -4.8046664413381475, -5.723569606323331, -1.7836104517567941, -4.086644236170065, -2.7540207973719104,
    -2.318221534974462, -2.2361188392468687, -1.5402381599718509, -1.3493442580851531, -1.2340388899104577,
    -3.474876940129441, -0.2230253406533209, -2.485862504366361, -2.1508557925723446, -1.5191328020727988,
    -0.6267307397050745, 0.3556957876104978, -0.11263387652331303, 1.3891959960718059, 0.3716537131917881,
    1.2940666599672375};

}  // namespace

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

// The cepstrum comes from the spectra averaged by Averaging, whether the program updates the
// analyzer or the chain is pulled; ResetAveraging starts the average anew.
TEST(SignalAnalyzerCepstrum, AveragesTheSpectraByAveraging) {
  struct TCase {
    TAveraging Averaging;
    const std::vector<double>* Want;
  };
  const TCase cases[] = {{avLinearInf, &EchoCepstrumMean},
                         {avLinear, &EchoCepstrumMean},
                         {avExponentInf, &EchoCepstrumExponential},
                         {avCplxLinear, &EchoCepstrumComplexMean}};
  for (const TCase& c : cases) {
    for (bool pulled : {false, true}) {
      SCOPED_TRACE(std::to_string(c.Averaging) + (pulled ? " pulled" : " updated"));
      TSignal fed(nullptr), second(nullptr);
      for (TSignal* s : {&fed, &second}) {
        s->SetUsesInputs(false);
        s->SetSamplingFrequency(100);
      }
      TEchoFrames frames;
      TSignalAnalyzer analyzer(nullptr);
      analyzer.Inputs()->Add()->SetInput(pulled ? static_cast<TSignal*>(&frames) : &fed);
      analyzer.Inputs()->Add()->SetInput(&second);
      analyzer.SetTransform(ttRealCepstrum);
      analyzer.SetAveraging(c.Averaging);
      for (int f = 0; f < 4; ++f) {
        if (pulled) {
          ASSERT_TRUE(analyzer.Pull());
        } else {
          fed.Data()->SetIt(false, EchoFrame(f));
          analyzer.Update();
        }
      }
      ExpectNear(RealOf(*analyzer.Data()), *c.Want, 1e-11);
    }
  }
}

TEST_F(SignalAnalyzerTest, ResetAveragingRestartsTheCepstrumAverage) {
  Connect();
  Analyzer.SetTransform(ttRealCepstrum);
  Analyzer.SetAveraging(avLinearInf);
  for (int f : {3, 2, -1, 0, 1, 2, 3}) {
    if (f < 0) {
      Analyzer.ResetAveraging();
      continue;
    }
    A.Data()->SetIt(false, EchoFrame(f));
    Analyzer.Update();
  }
  ExpectNear(RealOf(*Analyzer.Data()), EchoCepstrumMean, 1e-11);
}

// A block at the scale of a 16-bit recording, x[n] = round(3000 sin(2 pi 5.3 n / 64) + 400
// Noise(64, 5)[n]). numpy/scipy: P = |fft(x - mean(x))[:32]|^2, L = log(P) floored at max(L) - 15,
// c = scipy.fft.dct(L, norm='ortho'), c[0] = c[1] = 0. A logarithm to the base 2.7182818 instead
// of e is 1e-8 off and misses these values by 4e-8.
TEST_F(SignalAnalyzerTest, CepstrumTakesTheNaturalLogInDouble) {
  std::vector<double> x(64);
  const std::vector<double> noise = Noise(64, 5);
  for (int n = 0; n < 64; ++n) x[n] = std::nearbyint(3000 * std::sin(TWOPI * 5.3 * n / 64) + 400 * noise[n]);
  A.Data()->SetIt(false, x);
  Connect();
  ExpectNear(Run(ttRealCepstrum),
             {0.0, 0.0, 0.05521210474549443, -4.346221822929222, -4.891437404317125, -5.043382912443356,
              -5.22195233295257, -3.269043968253188, -2.3494378113697536, -2.790344259539581, 0.019333845475968447,
              -1.1653808263068786, -1.2415435949157614, -1.7654445259282117, -0.8620306825330815,
              -3.3814507340767506, -1.7382467782151585, -2.6507537712484837, -1.8660701476593817,
              -1.3258927882150218, -1.424629597634089, -1.0427750705229946, -0.32987510688637056,
              -0.6615499109481655, -0.7539034606054029, -0.3762498903385443, -0.8230566690942527,
              -0.5222104559088616, -0.9702268462265078, -0.37706416135883014, -1.4174762962851655,
              0.6098217860796775},
             1e-12);
}

// An empty block has no spectrum: the cepstrum refuses it as the autocorrelation does.
TEST_F(SignalAnalyzerTest, EmptyBlockIsRefused) {
  Connect();
  A.Data()->Size(0, false);
  EXPECT_EQ(MessageOf([&] { Run(ttRealCepstrum); }), "Ana: Inputs[0].Length = 0");
  Analyzer.SetCorrTaps(4);
  EXPECT_NE(MessageOf([&] { Run(ttAutoCorr); }), "");
}

// avLinear stops after Averages (30) blocks: later updates show the cepstrum of that average.
TEST_F(SignalAnalyzerTest, CepstrumOfAFinishedAverageStays) {
  Connect();
  Analyzer.SetTransform(ttRealCepstrum);
  Analyzer.SetAveraging(avLinear);
  std::vector<double> finished;
  for (int f = 0; f < 33; ++f) {
    A.Data()->SetIt(false, EchoFrame(f % 4));
    Analyzer.Update();
    if (f == 29) finished = RealOf(*Analyzer.Data());
  }
  EXPECT_EQ(RealOf(*Analyzer.Data()), finished);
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
