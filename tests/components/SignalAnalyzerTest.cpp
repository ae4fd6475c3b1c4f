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
// floored at max(L) + 2 log(1e-10) (the floor of every cepstrum, a magnitude 1e-10 times the
// largest), c = scipy.fft.dct(L, norm='ortho'), c[0] = c[1] = 0. What the mean's removal leaves at
// 0 Hz (a power 1e-32 times the largest) takes the floor.
const std::vector<double> EchoCepstrumMean = {
    0.0, 0.0, -10.24086665021823, -11.216263463812982, -11.287914885472931, -10.936740968786307,
    -10.03077801770876, -10.902482087104215, -9.968041680607486, -7.057417624367353, -10.41347423110113,
    -10.433949433014028, -9.843987527572917, -7.714182437312775, -8.51402794716784, -9.170603240069502,
    -9.377300585703585, -7.845159430253888, -7.673125361955395, -6.698823325881907, -6.333096447290987,
    -5.860689349810151, -5.01731012671014, -5.919424707396482, -4.539072742007173, -2.8841774271700595,
    -3.0517208171851506, -2.310129535024246, -2.3601352811078176, -0.9688838640865782, -0.9281814993767563,
    0.05510736406207162};
const std::vector<double> EchoCepstrumExponential = {
    0.0, 0.0, -10.430177591731102, -11.40476832374996, -11.14051382614176, -10.840624278442828,
    -10.047973492847158, -11.379910202072828, -10.162873262989674, -7.063199719288571, -10.018107545612995,
    -10.514290112947451, -9.734183622599643, -7.60765114908803, -8.879802538796607, -8.897276745887343,
    -8.68371317998606, -7.613784503782727, -7.555362557095201, -6.491693552895111, -6.3199769180185275,
    -6.324709385980947, -4.898358621537085, -5.762890731368582, -4.255149542006482, -2.8880248569620193,
    -3.0509700836132314, -2.135187306282753, -2.703452222969882, -1.256552685255846, -1.1755562121109149,
    -0.07097333892883295};
const std::vector<double> EchoCepstrumComplexMean = {
    0.0, 0.0, -10.34451565697135, -11.99255729287038, -9.766956653762481, -10.429075579668222,
    -8.01289130991718, -10.220790579317672, -10.011117033818728, -6.7257586914322065, -10.134596036334333,
    -11.463149709942774, -12.178206233015679, -8.018850651543769, -10.087466769267838, -8.50596915668827,
    -7.807438773100643, -7.449380951057578, -6.464985940411911, -5.973713558394517, -5.5468891993977705,
    -7.465818224638076, -3.8824430730637256, -5.804940826834022, -5.12159875470151, -4.134383623861349,
    -2.880189052854405, -1.530541238443595, -1.6271055052715573, 0.2501382594351158, -0.38924604147611674,
    0.9131579614240595};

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
// Noise(64, 5)[n]). numpy/scipy: P = |fft(x - mean(x))[:32]|^2, L = log(P) floored at max(L) +
// 2 log(1e-10) (the exact 0 at 0 Hz takes the floor), c = scipy.fft.dct(L, norm='ortho'),
// c[0] = c[1] = 0. A logarithm to the base 2.7182818 instead of e misses these values by 1.3e-7.
TEST_F(SignalAnalyzerTest, CepstrumTakesTheNaturalLogInDouble) {
  std::vector<double> x(64);
  const std::vector<double> noise = Noise(64, 5);
  for (int n = 0; n < 64; ++n) x[n] = std::nearbyint(3000 * std::sin(TWOPI * 5.3 * n / 64) + 400 * noise[n]);
  A.Data()->SetIt(false, x);
  Connect();
  ExpectNear(Run(ttRealCepstrum),
             {0.0, 0.0, -7.670332752287541, -12.0251253414852, -12.505200433227333, -12.573663229684263,
              -12.650608833665292, -10.578180368254053, -9.521445760866417, -9.807945763187995,
              -6.826955195632619, -7.823864094911508, -7.696180221608115, -8.000684725715187,
              -6.862853215630851, -9.133399093393113, -7.22746401634133, -7.864015883059196,
              -6.790817928099438, -5.950262088524385, -5.737479907121402, -5.033716355031631,
              -3.989292839296777, -3.9806282334158247, -3.724646422734572, -2.9915007121270962,
              -3.076514982243581, -2.4084474819629573, -2.4846984749747527, -1.516121897995517,
              -2.1783760509530694, 0.22891308753649964},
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
