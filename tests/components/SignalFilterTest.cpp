#include "components/SignalProcessing.h"
#include "tests/components/FirwinReference.h"
#include "tests/components/SavedFilterTemplates.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr TBandFilterRecord Pass(double Start, double End, double Ripple = 1) { return {Start, End, 1, Ripple, 0, true}; }
constexpr TBandFilterRecord Stop(double Start, double End, double Att = 60) { return {Start, End, 0, Att, 0, true}; }

// A deterministic test signal: two tones and a ramp, n samples.
std::vector<double> TestSignal(int N) {
  std::vector<double> x(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) x[i] = std::sin(0.05 * i) + 0.5 * std::cos(1.3 * i + 0.2) + 0.001 * i;
  return x;
}

// A filter fed by a hand-filled source signal.
class SignalFilterTest : public ::testing::Test {
protected:
  SignalFilterTest() {
    Source.SetUsesInputs(false);
    Filter.SetInput(&Source);
    SetSource(TestSignal(256), 1000);
  }

  void SetSource(const std::vector<double>& X, double Fs) {
    Source.Data()->SetIt(false, X);
    Source.SetSamplingFrequency(Fs);
  }

  // A new template holding Bands, made current.
  void SetBands(const std::vector<TBandFilterRecord>& Bands) {
    Filter.Filters()->AddTemplate("Template " + std::to_string(Filter.Filters()->Templates()->Count()));
    for (const TBandFilterRecord& b : Bands) Filter.Filters()->Template()->Add(b);
    Filter.SetPrepared(false);
  }

  // Filters X in one block and answers the output.
  std::vector<double> Run(const std::vector<double>& X) {
    SetSource(X, Source.SamplingFrequency());
    Filter.Update();
    return RealOf(*Filter.Data());
  }

  TSignal Source{nullptr};
  TSignalFilter Filter{nullptr};
};

}  // namespace

// ---- Pass-through and setters ----

TEST_F(SignalFilterTest, NewFilterCopiesItsInputAtItsRate) {
  EXPECT_EQ(Filter.Response(), rstUnit);
  EXPECT_EQ(Filter.EditorClass(), "TFIRDesignForm");
  EXPECT_EQ(Run(TestSignal(100)), TestSignal(100));
  EXPECT_TRUE(Filter.Prepared());
  EXPECT_DOUBLE_EQ(Filter.SamplingFrequency(), 1000);
}

TEST_F(SignalFilterTest, SettersClampAsTheContractSays) {
  Filter.SetDownSample(8);
  Filter.SetDownDelay(5);
  Filter.SetDownSample(3);
  EXPECT_EQ(Filter.DownDelay(), 2);
  Filter.SetDownSample(1);
  Filter.SetDownDelay(5);
  EXPECT_EQ(Filter.DownDelay(), 0);
  Filter.SetUpSample(-2);
  EXPECT_EQ(Filter.UpSample(), 0);
  Filter.SetFirLength(20000);
  EXPECT_EQ(Filter.FirLength(), 10000);
  Filter.SetOrder(70);
  EXPECT_EQ(Filter.Order(), 50);
  Filter.SetOrder(-3);
  EXPECT_EQ(Filter.Order(), 1);
}

TEST_F(SignalFilterTest, SavitzkyGolayKeepsAnOddLengthAndAnOrderBelowIt) {
  Filter.SetResponse(rstSavGolay);
  Filter.SetFirLength(10);
  EXPECT_EQ(Filter.FirLength(), 11);
  Filter.SetOrder(20);
  EXPECT_EQ(Filter.Order(), 10);
  Filter.SetFirLength(10000);
  EXPECT_EQ(Filter.FirLength(), 9999);
}

// A Savitzky-Golay template whose FirLength is 2^31 - 1 (clamped to 9999, order 0: the moving average
// of 9999 samples) designs its taps in memory of its length (it used to take 2.36 GB) and filters a
// block: each tap 1/9999, a constant input of 2 comes out as 2 once the taps have filled.
TEST_F(SignalFilterTest, SavitzkyGolayTemplateOfTheLongestLengthDesignsAndRuns) {
  const char* const hex =
      "0d000000545369676e616c46696c746572545046300d545369676e616c46696c746572001946696c746572732e54656d706c"
      "617465732e537472696e67730106026c70002246696c746572732e54656d706c617465732e53747265616d42696e61727944"
      "6174610a7f0000007b0000000000000000000040000000000000000000000000000000000000000000000000000000000000"
      "00000000000000000000000000000000005940000000000000f03f9a9999999999b93f0000000000000000010000000000c0"
      "62400000000000407f4000000000000000000000000000004e400000000000000000011546696c746572732e54656d706c61"
      "7465496e64657802001446696c746572732e54656d706c6174654e616d6506026c7008557053616d706c6502010755704465"
      "6c617902000a446f776e53616d706c65020109446f776e44656c617902000c45787465726e616c5461707308094669724d65"
      "74686f64070966696d57696e646f77094969724d6574686f64070966696d4275747465720657696e646f77070d7774526563"
      "74616e67756c617208526573706f6e7365070b727374536176476f6c61790b4772696444656e736974790210165573654e6f"
      "726d616c697a65644672657175656e6379080f4175746f46696c7465724f7264657208094669724c656e67746804ffffff7f"
      "0949676e6f72654174740807576176656c6574070677744861617209576176656c65745031020009576176656c6574503202"
      "000d576176656c65744465636f6d70070f7774417070726f78696d6174696f6e0000";
  std::string bytes;
  for (const char* p = hex; p[0] && p[1]; p += 2) bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  m.SetPosition(0);
  Filter.LoadFromStream(m);
  ASSERT_EQ(Filter.Response(), rstSavGolay);
  EXPECT_EQ(Filter.FirLength(), 9999);
  EXPECT_EQ(Filter.Order(), 0);
  const std::vector<double> y = Run(std::vector<double>(12000, 2.0));
  ASSERT_EQ(Filter.Taps()->Length(), 9999);
  for (int k : {0, 4999, 9998}) EXPECT_NEAR(Filter.Taps()->Values()[k], 1.0 / 9999, 1e-18) << k;
  ASSERT_EQ(y.size(), 12000u);
  EXPECT_NEAR(y[11999], 2, 1e-12);
}

TEST_F(SignalFilterTest, WritingTheListsRaises) {
  EXPECT_EQ(MessageOf([&] { Filter.Filters()->Template()->SetItems(0, Pass(0, 1)); }), "Operation not supported");
  EXPECT_EQ(MessageOf([&] { Filter.Filters()->SetTemplate(nullptr); }), "Operation not supported!");
  TSignalFilterList list(nullptr);
  list.SetCount(2);
  EXPECT_EQ(list.Items(1)->ClassName(), "TSignalFilter");
  EXPECT_EQ(MessageOf([&] { list.SetItems(0, nullptr); }), "Operation not supported!");
}

// ---- Designs against references ----

// Reference: scipy.signal.firwin(31, 0.25, window='boxcar', scale=False), the ideal low pass cut to
// 31 taps. The window method does not normalise the DC gain (scale=True would divide by 0.95257);
// the cutoff is the middle of the transition band [0.2, 0.3] relative to Fd / 2 = 1.
TEST_F(SignalFilterTest, WindowMethodLowPassMatchesTheReferenceTaps) {
  const std::vector<double> firwin = {
      -0.015005271935951789, -0.022736420441699334, -0.017313775310713587, 9.7454295812984387e-18,
      0.020461734458116079,  0.031830988618379068,  0.025008786559919609,  -9.7454295812984387e-18,
      -0.032154154148468082, -0.053051647697298449, -0.045015815807855304, 9.7454295812984387e-18,
      0.075026359679758861,  0.15915494309189535,   0.22507907903927654,   0.25,
      0.22507907903927654,   0.15915494309189535,   0.075026359679758861,  9.7454295812984387e-18,
      -0.045015815807855304, -0.053051647697298449, -0.032154154148468082, -9.7454295812984387e-18,
      0.025008786559919609,  0.031830988618379068,  0.020461734458116079,  9.7454295812984387e-18,
      -0.017313775310713587, -0.022736420441699334, -0.015005271935951789};
  SetBands({Stop(0.3, 1), Pass(0, 0.2)});  // the design sorts them
  Filter.SetResponse(rstFIR);
  Filter.SetAutoFilterOrder(false);
  Filter.SetFirLength(31);
  Filter.ApplyChanges();
  ExpectNear(RealOf(*Filter.Taps()), firwin, 1e-15);
  EXPECT_DOUBLE_EQ(Filter.Filters()->Template()->Items(0).Start, 0);

  // The streaming filter answers an impulse with its taps.
  std::vector<double> impulse(40, 0.0);
  impulse[0] = 1;
  const std::vector<double> y = Run(impulse);
  ASSERT_TRUE(Filter.Prepared());
  ExpectNear(std::vector<double>(y.begin(), y.begin() + 31), firwin, 1e-15);
}

namespace {

// scipy.signal.butter(4, 0.2): numerator and denominator.
const std::vector<double> Butter4B = {0.0048243433577162308, 0.019297373430864923, 0.028946060146297387,
                                      0.019297373430864923, 0.0048243433577162308};
const std::vector<double> Butter4A = {1, -2.3695130071820376, 2.31398841441588, -1.0546654058785676,
                                      0.18737949236818488};

// The taps of an IIR design (numerator, then denominator) divided by a0, checked against
// scipy.signal.butter(4, 0.2).
std::vector<double> ExpectButter4(const TVec& Taps) {
  std::vector<double> taps = RealOf(Taps);
  EXPECT_EQ(taps.size(), 10u);
  if (taps.size() != 10u) return taps;
  const double a0 = taps[5];
  for (double& t : taps) t /= a0;
  ExpectNear(std::vector<double>(taps.begin(), taps.begin() + 5), Butter4B, 1e-12);
  ExpectNear(std::vector<double>(taps.begin() + 5, taps.end()), Butter4A, 1e-12);
  return taps;
}

}  // namespace

// Reference: scipy.signal.butter(4, 0.2) (cutoff End0 = 0.2 of Nyquist without AutoFilterOrder); the
// output is checked against the textbook direct form I difference equation on the designed taps.
TEST_F(SignalFilterTest, ButterworthOrderFourMatchesTheReferenceFilter) {
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetResponse(rstIIR);
  Filter.SetAutoFilterOrder(false);
  Filter.SetOrder(4);
  const std::vector<double> x = TestSignal(300);
  const std::vector<double> y = Run(x);
  ASSERT_TRUE(Filter.Prepared());

  const std::vector<double> taps = ExpectButter4(*Filter.Taps());
  ASSERT_EQ(taps.size(), 10u);

  std::vector<double> expected(x.size(), 0.0);
  for (size_t n = 0; n < x.size(); ++n) {
    double acc = 0;
    for (size_t k = 0; k < 5 && k <= n; ++k) acc += taps[k] * x[n - k] - (k > 0 ? taps[5 + k] * expected[n - k] : 0);
    expected[n] = acc;
  }
  ExpectNear(y, expected, 1e-12);
}

TEST_F(SignalFilterTest, AutomaticIirOrderComesFromTheTemplate) {
  // Butterworth: 1 dB at 0.2, 40 dB at 0.3 (of Nyquist) needs order 12 (scipy.signal.buttord).
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetResponse(rstIIR);
  Filter.ApplyChanges();
  EXPECT_EQ(Filter.Order(), 12);
  EXPECT_EQ(Filter.Taps()->Length(), 26);
}

TEST_F(SignalFilterTest, MovingAverageAveragesFirLengthSamples) {
  Filter.SetResponse(rstMovingAverage);
  Filter.SetFirLength(4);
  const std::vector<double> y = Run({4, 8, 12, 16, 20, 24});
  EXPECT_EQ(RealOf(*Filter.Taps()), std::vector<double>(4, 0.25));
  // Closed form: the mean of the last four samples, zeros before the start.
  ExpectNear(y, {1, 3, 6, 10, 14, 18}, 1e-14);
}

// The Savitzky-Golay smoother streams as an FIR: the fit at the centre of the last FirLength
// samples, so it lags by (FirLength - 1) / 2. Reference (SciPy 1.10.1), x = Noise(24, 8) behind
// three zeros: scipy.signal.savgol_filter(r_[zeros(3), x], 7, 2, mode='constant')[:24].
TEST_F(SignalFilterTest, SavitzkyGolayIsTheCentredFitDelayedByHalfItsLength) {
  Filter.SetResponse(rstSavGolay);
  Filter.SetFirLength(7);
  Filter.SetOrder(2);
  ExpectNear(Run(Noise(24, 8)),
             {0.02484110991160076, 0.00995766832714988, -0.12603803475697847, -0.301763591312227,
              -0.25200156654630407, -0.09297588609513789, 0.09936768384206872, 0.24935040303639025,
              0.32484814950398067, 0.3023728699911211, 0.19770982435771411, 0.07728125367845814,
              -0.14626848981494003, -0.2804177971113298, -0.24069805372329006, 0.00024927797771633065,
              -0.03667526869546803, 0.12280620279766273, 0.10469259534563348, 0.11583375930786143,
              0.18763710771288208, 0.20599578959601278, -0.11083390031542106, -0.15853489012945277},
             1e-13);
}

TEST_F(SignalFilterTest, EquirippleLowPassMeetsItsTemplate) {
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetResponse(rstFIR);
  Filter.SetFirMethod(fimParksMcClellan);
  Filter.ApplyChanges();
  const int n = Filter.Taps()->Length();
  EXPECT_EQ(n, Filter.FirLength());
  EXPECT_GE(n, 20);
  // Gain at DC within the 1 dB ripple, at 0.4 of Nyquist below -35 dB.
  double dc = 0, stop = 0, stopIm = 0;
  for (int k = 0; k < n; ++k) {
    const double h = Filter.Taps()->Values()[k];
    dc += h;
    stop += h * std::cos(0.4 * M_PI * k);
    stopIm += h * std::sin(0.4 * M_PI * k);
  }
  EXPECT_NEAR(dc, 1, 0.06);
  EXPECT_LT(std::hypot(stop, stopIm), 0.018);
}

TEST_F(SignalFilterTest, OneBandDesignsNeedATemplate) {
  Filter.SetResponse(rstHilbert);
  EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), "Filters.Templates.Count < 1");
  SetBands({});
  EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), "Filters.Template.Count < 1");
}

// Reference: the ideal Hilbert transformer 2/(pi n) for odd n, 0 for even n (no window).
TEST_F(SignalFilterTest, WindowedHilbertIsTheIdealTransformer) {
  SetBands({Pass(0, 1)});
  Filter.SetResponse(rstHilbert);
  Filter.SetAutoFilterOrder(false);
  Filter.SetFirLength(11);
  Filter.ApplyChanges();
  ASSERT_EQ(Filter.Taps()->Length(), 11);
  for (int k = 0; k < 11; ++k) {
    const int n = k - 5;
    EXPECT_NEAR(Filter.Taps()->Values()[k], n % 2 != 0 ? 2 / (M_PI * n) : 0, 1e-15) << k;
  }
}

// ---- Streaming ----

struct SplitCase {
  const char* Name;
  TResponseType Response;
  int FirLength;
  int DownSample;
};

class SignalFilterSplit : public SignalFilterTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SignalFilterSplit, SplitBlocksEqualOneBlock) {
  const SplitCase& c = GetParam();
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetResponse(c.Response);
  Filter.SetAutoFilterOrder(false);
  Filter.SetOrder(4);
  Filter.SetFirLength(c.FirLength);
  Filter.SetDownSample(c.DownSample);
  const std::vector<double> x = TestSignal(1200);
  const std::vector<double> whole = Run(x);
  ASSERT_TRUE(Filter.Prepared());

  Filter.SetPrepared(false);  // starts the state again
  std::vector<double> joined;
  size_t at = 0;
  for (size_t len : {100u, 300u, 2u, 398u, 400u}) {
    const std::vector<double> part = Run(std::vector<double>(x.begin() + at, x.begin() + at + len));
    joined.insert(joined.end(), part.begin(), part.end());
    at += len;
  }
  EXPECT_EQ(joined, whole);
}

INSTANTIATE_TEST_SUITE_P(Responses, SignalFilterSplit,
                         ::testing::Values(SplitCase{"WindowFir", rstFIR, 31, 1}, SplitCase{"Iir", rstIIR, 1, 1},
                                           SplitCase{"Median", rstMedian, 5, 1},
                                           SplitCase{"MovingAverage", rstMovingAverage, 7, 1},
                                           SplitCase{"Decimating", rstFIR, 31, 2},
                                           SplitCase{"Envelope", rstEnvelope, 2, 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SignalFilterTest, ProcessSampleRunsTheResponsesOwnState) {
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetAutoFilterOrder(false);
  Filter.SetOrder(4);
  Filter.SetFirLength(5);
  const std::vector<double> x = TestSignal(50);
  for (TResponseType r : {rstFIR, rstIIR, rstMedian}) {
    SCOPED_TRACE(r);
    Filter.SetResponse(r);
    Filter.SetPrepared(false);
    const std::vector<double> block = Run(x);
    Filter.SetPrepared(false);
    std::vector<double> samples;
    for (double v : x) samples.push_back(Filter.ProcessSample(v));
    ExpectNear(samples, block, 1e-13);
  }
}

TEST_F(SignalFilterTest, ProcessSampleRefusesComplexTaps) {
  Filter.SetResponse(rstFIR);
  Filter.SetExternalTaps(true);
  Filter.Taps()->SetCplx({{1, 0}, {0, 1}});
  EXPECT_EQ(MessageOf([&] { Filter.ProcessSample(1); }), "FirState.ComplexImpulse = True!");
  EXPECT_TRUE(Filter.Prepared());  // FirInit takes complex taps on real data
}

// ---- Failures, rates and the mended faults ----

TEST_F(SignalFilterTest, FilterThatCannotRunRaisesInsteadOfCopying) {
  SetBands({Pass(0, 0.5)});
  Filter.SetResponse(rstFIR);
  const std::string why = "Windowed filter design: 2 or 3 bands required!";
  EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), why);
  TVec src, dst;
  src.SetIt(false, {1, 2, 3});
  dst.SetIt(false, {7});
  EXPECT_EQ(MessageOf([&] { Filter.Process(&src, &dst); }), why);
  EXPECT_EQ(RealOf(dst), std::vector<double>{7});
  EXPECT_EQ(MessageOf([&] { Filter.ProcessSample(1); }), why);
  EXPECT_NE(MessageOf([&] { Filter.Update(); }).find(why), std::string::npos);
  EXPECT_FALSE(Filter.Prepared());
  Filter.Prepare();  // tells through Prepared alone
  EXPECT_FALSE(Filter.Prepared());

  Filter.SetExternalTaps(true);  // no taps to run
  EXPECT_EQ(MessageOf([&] { Filter.Process(&src, &dst); }), "Taps.Length = 0");
}

TEST_F(SignalFilterTest, FailedDesignKeepsThePreviousTaps) {
  SetBands({Pass(0, 0.2), Stop(0.3, 1)});
  Filter.SetResponse(rstFIR);
  Filter.SetAutoFilterOrder(false);
  Filter.SetFirLength(21);
  Filter.ApplyChanges();
  const std::vector<double> taps = RealOf(*Filter.Taps());
  Filter.Filters()->Template()->Delete(1);
  EXPECT_NE(MessageOf([&] { Filter.ApplyChanges(); }), "");
  EXPECT_EQ(RealOf(*Filter.Taps()), taps);
  EXPECT_EQ(Filter.FirLength(), 21);
}

TEST_F(SignalFilterTest, EachResponseSetsItsRealOutputRate) {
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetAutoFilterOrder(false);
  Filter.SetOrder(2);
  Filter.SetFirLength(4);
  Filter.SetDownSample(2);
  struct Case {
    TResponseType Response;
    double Rate;
  };
  for (const Case& c : {Case{rstFIR, 500}, Case{rstMovingAverage, 500}, Case{rstIIR, 1000}, Case{rstMedian, 1000},
                        Case{rstUnit, 1000}, Case{rstEnvelope, 250}}) {
    SCOPED_TRACE(c.Response);
    Filter.SetResponse(c.Response);
    Run(TestSignal(64));
    EXPECT_TRUE(Filter.Prepared());
    EXPECT_DOUBLE_EQ(Filter.SamplingFrequency(), c.Rate);
  }
  Filter.SetResponse(rstFIR);
  Filter.SetUpSample(3);
  Filter.SetPrepared(false);
  Run(TestSignal(64));
  EXPECT_DOUBLE_EQ(Filter.SamplingFrequency(), 1500);
  EXPECT_EQ(Filter.Length(), 96);
}

// Up-sampling puts UpSample - 1 zeros between the samples, so taps of gain 1 give 1/UpSample of the
// level, and a pass-band Gain of UpSample keeps it. scipy.signal.upfirdn([0.25, 0.5, 0.25],
// np.ones(8), up=2)[:16] = [0.25, 0.5, 0.5, ..., 0.5]; resample_poly, which scales the taps by up,
// gives 1.
TEST_F(SignalFilterTest, UpSamplingGivesOneUpSampleOfTheLevel) {
  Filter.SetResponse(rstFIR);
  Filter.SetExternalTaps(true);
  Filter.SetUpSample(2);
  Filter.Taps()->SetIt(false, {0.25, 0.5, 0.25});
  std::vector<double> expected(16, 0.5);
  expected[0] = 0.25;
  ExpectNear(Run(std::vector<double>(8, 1)), expected, 1e-15);
  // A designed low pass with UpSample 3: a 20 Hz tone of amplitude 1 at 1000 Hz comes out at 1/3
  // with the pass-band Gain 1, and at 1 with the Gain 3.
  Filter.SetExternalTaps(false);
  Filter.SetFirMethod(fimParksMcClellan);
  Filter.SetUpSample(3);
  Filter.SetUseNormalizedFrequency(false);
  std::vector<double> tone(600);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = std::sin(2 * M_PI * 20 * static_cast<double>(i) / 1000);
  for (double gain : {1.0, 3.0}) {
    SCOPED_TRACE(gain);
    SetBands({{0, 100, gain, 0.01, 0, true}, Stop(200, 1500)});
    const std::vector<double> y = Run(tone);
    ASSERT_EQ(y.size(), 1800u);
    const double peak = *std::max_element(y.begin() + 600, y.end());
    EXPECT_NEAR(peak, gain / 3, 0.01);
  }
}

TEST_F(SignalFilterTest, DefaultFirLengthGivesTheShortestWindowDesign) {
  SetBands({Pass(0, 0.2), Stop(0.3, 1)});
  Filter.SetResponse(rstFIR);
  Filter.SetAutoFilterOrder(false);
  Run(TestSignal(16));
  EXPECT_TRUE(Filter.Prepared());
  EXPECT_EQ(Filter.Taps()->Length(), 4);
  EXPECT_EQ(Filter.FirLength(), 4);
}

TEST_F(SignalFilterTest, ResamplingFirIsDesignedAtTheInputRate) {
  // Edges in Hz at the input rate 1000: the same taps as the normalised design at Fd 1000.
  SetBands({Pass(0, 100), Stop(150, 500)});
  Filter.SetResponse(rstFIR);
  Filter.SetAutoFilterOrder(false);
  Filter.SetFirLength(21);
  Filter.SetNormalizedFrequency(1000);
  Filter.ApplyChanges();
  const std::vector<double> expected = RealOf(*Filter.Taps());

  Filter.SetUseNormalizedFrequency(false);
  Filter.SetNormalizedFrequency(2);
  Filter.SetDownSample(2);
  Filter.SetPrepared(false);
  Run(TestSignal(64));
  Run(TestSignal(64));  // the output rate is 500 now; the design must still use 1000
  Filter.SetPrepared(false);
  Run(TestSignal(64));
  EXPECT_EQ(RealOf(*Filter.Taps()), expected);
}

TEST_F(SignalFilterTest, IirEdgesInHzAreTakenRelativeToHalfTheRate) {
  SetBands({Pass(0, 100, 1), Stop(150, 500, 40)});
  Filter.SetResponse(rstIIR);
  Filter.SetAutoFilterOrder(false);
  Filter.SetOrder(4);
  Filter.SetUseNormalizedFrequency(false);
  Filter.ApplyChanges();
  EXPECT_NEAR(Filter.Taps()->Values()[0] / Filter.Taps()->Values()[5], 0.0048243433577162308, 1e-12);
}

TEST_F(SignalFilterTest, WaveletWithoutInputStaysUnprepared) {
  Filter.SetInput(nullptr);
  Filter.SetResponse(rstWavelet);
  Filter.SetOrder(1);
  Filter.SetWaveletP1(1);
  Filter.Prepare();
  EXPECT_FALSE(Filter.Prepared());
  Filter.SetInput(&Source);
  Filter.Data()->SetIt(false, {7, 8});
  Run(TestSignal(64));
  EXPECT_TRUE(Filter.Prepared());
  EXPECT_EQ(RealOf(*Filter.Data()), (std::vector<double>{7, 8}));  // a wavelet filter writes nothing
}

TEST_F(SignalFilterTest, ParamUpdateDesignsAgain) {
  Filter.SetResponse(rstMovingAverage);
  Filter.SetFirLength(2);
  Run(TestSignal(8));
  Filter.SetFirLength(4);
  Run(TestSignal(8));
  EXPECT_EQ(Filter.Taps()->Length(), 2);
  Filter.ParamUpdate(nullptr);
  EXPECT_FALSE(Filter.Prepared());
  Run(TestSignal(8));
  EXPECT_EQ(Filter.Taps()->Length(), 4);
}

// ---- Band lists ----

struct CheckCase {
  const char* Name;
  std::vector<TBandFilterRecord> Bands;
  TFilterError Error;
  int BandIndex;
};

class BandCheck : public SignalFilterTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(BandCheck, CheckFilterFindsTheFirstFaultInRuleOrder) {
  const CheckCase& c = GetParam();
  SetBands(c.Bands);
  int index = -7;
  EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), c.Error);
  EXPECT_EQ(index, c.BandIndex);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BandCheck,
    ::testing::Values(CheckCase{"Good", {Pass(0, 0.2), Stop(0.3, 1)}, ferNone, -7},
                      CheckCase{"ConsecutiveStops", {Pass(0, 0.2), Stop(0.3, 0.5), Stop(0.6, 1)}, ferConsecutiveStopBands, 1},
                      CheckCase{"StopsWinOverInvalid", {Stop(0, 0.2), Stop(0.5, 0.3)}, ferConsecutiveStopBands, 0},
                      CheckCase{"Invalid", {Pass(0, 0.2), Stop(0.5, 0.5)}, ferInvalidBand, 1},
                      CheckCase{"Overlapping", {Pass(0, 0.3), Stop(0.2, 1)}, ferOverlappingBands, 1},
                      CheckCase{"GainRippleBeatsOverlap", {Pass(0, 0.3, 3), Stop(0.2, 1)}, ferGainRipple, 0},
                      CheckCase{"StopWithoutAttenuation", {Pass(0, 0.2), Stop(0.3, 1, 1)}, ferGainRipple, 1},
                      CheckCase{"NegativeEnd", {Stop(-0.5, -0.1), Pass(0, 0.2), Stop(0.3, 1)}, ferRangeError, 0},
                      CheckCase{"StartAboveNyquist", {Pass(0, 0.2), Stop(1.2, 1.5)}, ferRangeError, 1},
                      CheckCase{"EndAboveNyquist", {Pass(0, 0.2), Stop(0.6, 1.5)}, ferRangeError, 1},
                      CheckCase{"SortedFirst", {Stop(0.3, 1), Pass(0, 0.3)}, ferOverlappingBands, 1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SignalFilterTest, CheckFilterChecksTheSavedTemplateOnly) {
  int index = -1;
  EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferNone);
  SetBands({Pass(0, 0.2), Stop(0.3, 1)});
  Filter.SetNormalizedFrequency(1);  // Fn 0.5: the stop band ends above it
  EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferRangeError);
  EXPECT_EQ(index, 1);
  TBandFilterList alone;
  EXPECT_EQ(MessageOf([&] { alone.CheckFilter(index); }), "Filter = nil");
}

TEST(BandFilterList, DeleteOverlapingBandsKeepsTheLowerBand) {
  TBandFilterList list;
  for (const TBandFilterRecord& b : {Stop(0.5, 1), Pass(0, 0.3), Stop(0.2, 0.4), Stop(0.45, 0.5)}) list.Add(b);
  EXPECT_TRUE(list.DeleteOverlapingBands());
  ASSERT_EQ(list.Count(), 2);
  EXPECT_DOUBLE_EQ(list.Items(0).Start, 0);
  EXPECT_DOUBLE_EQ(list.Items(1).Start, 0.45);
  EXPECT_FALSE(list.DeleteOverlapingBands());
}

TEST(BandFilterList, AddPointerKeepsTheCallersRecord) {
  TBandFilterRecord mine = Pass(0, 0.1);
  {
    TBandFilterList list;
    list.AddPointer(&mine);
    list.Add(Stop(0.2, 1));
    list.Items(0).Gain = 2;
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
  }
  EXPECT_DOUBLE_EQ(mine.Gain, 2);
  TBandFilterList list;
  EXPECT_EQ(MessageOf([&] { list.AddPointer(nullptr); }), "Rec = nil");
}

// Two bands stream as three 41-byte records: the count in the first 8 bytes, then each band's five
// doubles and its Active byte.
TEST(BandFilterList, TwoBandsStreamAs123Bytes) {
  TBandFilterList list;
  list.Add({0, 0.2, 1, 0.5, 7, true});
  list.Add({0.3, 1, 0, 60, 0, false});
  TMemoryStream stream;
  list.SaveToStream(stream);
  ASSERT_EQ(stream.Size(), 123);
  const std::string expected = Bytes(2.0) + std::string(33, '\0') + Bytes(0.0) + Bytes(0.2) + Bytes(1.0) +
                               Bytes(0.5) + Bytes(7.0) + std::string(1, '\1') + Bytes(0.3) + Bytes(1.0) +
                               Bytes(0.0) + Bytes(60.0) + Bytes(0.0) + std::string(1, '\0');
  EXPECT_EQ(Contents(stream), expected);

  stream.SetPosition(0);
  TBandFilterList loaded;
  loaded.LoadFromStream(stream);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_DOUBLE_EQ(loaded.Items(0).Reserved, 7);
  EXPECT_TRUE(loaded.Items(0).Active);
  EXPECT_FALSE(loaded.Items(1).Active);
  TMemoryStream again;
  loaded.SaveToStream(again);
  EXPECT_EQ(Contents(again), expected);
}

TEST(BandFilterList, DamagedStreamRaisesAndKeepsTheList) {
  for (double count : {-1.0, 2.0, NAN, 1e300}) {
    SCOPED_TRACE(count);
    TMemoryStream stream;
    const std::string image = Bytes(count) + std::string(33, '\0') + std::string(41, '\0');
    stream.WriteBuffer(image.data(), static_cast<int>(image.size()));
    stream.SetPosition(0);
    TBandFilterList list;
    list.Add(Pass(0, 0.1));
    EXPECT_EQ(MessageOf([&] { list.LoadFromStream(stream); }), "Invalid stream format");
    EXPECT_EQ(list.Count(), 1);
  }
}

// ---- Component stream ----

TEST_F(SignalFilterTest, StreamRoundTripKeepsSettingsAndTemplates) {
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 50)});
  SetBands({Stop(0, 0.1), Pass(0.2, 0.4), Stop(0.5, 1)});
  Filter.Filters()->SetTemplateIndex(0);
  Filter.SetResponse(rstSavGolay);
  Filter.SetFirLength(11);
  Filter.SetOrder(3);
  Filter.SetWindow(wtKaiser);
  Filter.SetIirMethod(fimElliptic);
  Filter.SetIIRFrequencyTransform(ftZeroPoleDiscrete);
  Filter.SetBeta(6.5);
  Filter.SetDownSample(4);
  Filter.SetDownDelay(3);
  Filter.SetWavelet(wtCoiflet);
  Filter.SetUseNormalizedFrequency(false);
  Filter.Taps()->SetIt(false, {1, 2, 3});
  TMemoryStream stream;
  Filter.SaveToStream(stream);

  stream.SetPosition(0);
  TSignalFilter loaded(nullptr);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.Response(), rstSavGolay);
  EXPECT_EQ(loaded.FirLength(), 11);
  EXPECT_EQ(loaded.Order(), 3);
  EXPECT_EQ(loaded.Window(), wtKaiser);
  EXPECT_EQ(loaded.IirMethod(), fimElliptic);
  EXPECT_EQ(loaded.IIRFrequencyTransform(), ftZeroPoleDiscrete);
  EXPECT_DOUBLE_EQ(loaded.Beta(), 6.5);
  EXPECT_EQ(loaded.DownDelay(), 3);
  EXPECT_EQ(loaded.Wavelet(), wtCoiflet);
  EXPECT_FALSE(loaded.UseNormalizedFrequency());
  EXPECT_EQ(RealOf(*loaded.Taps()), (std::vector<double>{1, 2, 3}));
  ASSERT_EQ(loaded.Filters()->Templates()->Count(), 2);
  EXPECT_EQ(loaded.Filters()->TemplateIndex(), 0);
  ASSERT_EQ(loaded.Filters()->Template()->Count(), 2);
  EXPECT_DOUBLE_EQ(loaded.Filters()->Template()->Items(1).AttRipple, 50);
  loaded.Filters()->SetTemplateIndex(1);
  EXPECT_EQ(loaded.Filters()->Template()->Count(), 3);

  loaded.Filters()->SetTemplateIndex(0);
  TMemoryStream again;
  loaded.SaveToStream(again);
  EXPECT_EQ(Contents(again), Contents(stream));
}

TEST_F(SignalFilterTest, FilterClassIsRegisteredForStreaming) {
  EXPECT_NE(GetClass("TSignalFilter"), nullptr);
}

TEST_F(SignalFilterTest, AssignCopiesSettingsAndTemplates) {
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 50)});
  Filter.SetResponse(rstIIR);
  Filter.SetOrder(6);
  TSignalFilter copy(nullptr);
  copy.Assign(&Filter);
  EXPECT_EQ(copy.Response(), rstIIR);
  EXPECT_EQ(copy.Order(), 6);
  ASSERT_EQ(copy.Filters()->Templates()->Count(), 1);
  ASSERT_EQ(copy.Filters()->Template()->Count(), 2);
  EXPECT_DOUBLE_EQ(copy.Filters()->Template()->Items(1).AttRipple, 50);
}

// Order 0 (a new filter's) is the declared default, which SetOrder would clamp to 1: Assign copies
// it as stored, into a new filter and over one with another order alike, and the copy streams as
// the source does.
TEST_F(SignalFilterTest, AssignCopiesOrderZeroAsStored) {
  TSignalFilter source(nullptr);
  ASSERT_EQ(source.Order(), 0);
  for (int before : {0, 1, 7}) {
    SCOPED_TRACE(before);
    TSignalFilter copy(nullptr);
    if (before > 0) copy.SetOrder(before);
    copy.Assign(&source);
    EXPECT_EQ(copy.Order(), 0);
    TMemoryStream a, b;
    source.SaveToStream(a);
    copy.SaveToStream(b);
    EXPECT_EQ(Contents(b), Contents(a));
  }
}

// Every one-band equiripple design runs with an automatic, odd length (the type III kinds).
TEST_F(SignalFilterTest, OneBandEquirippleDesignsPrepareWithOddLengths) {
  SetBands({Pass(0.05, 0.9, 0.5)});
  Filter.SetFirMethod(fimParksMcClellan);
  for (TResponseType r : {rstDifferentiator, rstDoubleDifferentiator, rstIntegrator, rstDoubleIntegrator, rstHilbert}) {
    SCOPED_TRACE(r);
    Filter.SetResponse(r);
    Run(TestSignal(64));
    EXPECT_TRUE(Filter.Prepared());
    EXPECT_EQ(Filter.Taps()->Length(), Filter.FirLength());
    EXPECT_EQ(Filter.FirLength() % 2, 1);
    // Antisymmetric taps, h[k] = -h[n-1-k], for the imaginary responses; symmetric ones for the real
    // responses of the second derivative and the double integral.
    const double sign = r == rstDoubleDifferentiator || r == rstDoubleIntegrator ? 1 : -1;
    const std::vector<double> h = RealOf(*Filter.Taps());
    for (size_t k = 0; k < h.size(); ++k)
      EXPECT_NEAR(h[k], sign * h[h.size() - 1 - k], 1e-9 * (1 + std::fabs(h[k])));
  }
}

// A sine through the second derivative comes out as the sine scaled by -w^2 (the closed form
// d2/dt2 sin(w t) = -w^2 sin(w t)), through the double integral scaled by -1/w^2, after the
// filter's delay of (N-1)/2 samples and within the template's pass-band deviation; not as a cosine.
TEST_F(SignalFilterTest, DoubleDerivativeAndIntegralOfASineAreNegativeSines) {
  struct Case {
    TResponseType response;
    TBandFilterRecord band;
    double f;
  };
  const double fs = 1000;
  for (const Case& c : {Case{rstDoubleDifferentiator, Pass(0, 300, 1), 60}, Case{rstDoubleDifferentiator, Pass(0, 300, 1), 250},
                        Case{rstDoubleIntegrator, Pass(50, 400, 1), 120}}) {
    SCOPED_TRACE(std::to_string(c.response) + " at " + std::to_string(c.f) + " Hz");
    Filter.SetUseNormalizedFrequency(false);
    Filter.SetFirMethod(fimParksMcClellan);
    Filter.SetResponse(c.response);
    SetBands({c.band});
    const double w = TWOPI * c.f;
    std::vector<double> x(1024);
    for (size_t n = 0; n < x.size(); ++n) x[n] = std::sin(w * n / fs);
    SetSource(x, fs);
    const std::vector<double> y = Run(x);
    ASSERT_TRUE(Filter.Prepared());
    const int delay = (Filter.FirLength() - 1) / 2;
    ASSERT_EQ(Filter.FirLength() % 2, 1);
    const double scale = c.response == rstDoubleDifferentiator ? -w * w : -1 / (w * w);
    const double deviation = (1 - std::pow(10.0, -1.0 / 20)) / 2;
    for (size_t n = Filter.FirLength(); n < y.size(); ++n)
      ASSERT_NEAR(y[n], scale * x[n - delay], deviation * std::abs(scale)) << "sample " << n;
  }
}

TEST_F(SignalFilterTest, EquirippleWithFixedLengthMakesAHighPassOdd) {
  SetBands({Stop(0, 0.2, 60), Pass(0.3, 1, 1)});
  Filter.SetResponse(rstFIR);
  Filter.SetFirMethod(fimParksMcClellan);
  Filter.SetAutoFilterOrder(false);
  Filter.SetFirLength(40);
  Filter.ApplyChanges();
  EXPECT_EQ(Filter.Taps()->Length(), 41);
}

// Two filters designing on two threads with grid densities 8 and 64: each gets the taps it gets
// alone. The density once went through one process-wide setting that each filter wrote just before
// it designed, so a design now and then ran on the other's grid (and ThreadSanitizer reported it).
TEST(SignalFilterThreads, EquirippleDesignsOnTwoThreadsKeepTheirOwnGridDensity) {
  constexpr int Designs = 100;
  struct TDesigner {
    explicit TDesigner(int Density) {
      Filter.Filters()->AddTemplate("Template 0");
      Filter.Filters()->Template()->Add(Pass(0, 0.2, 1));
      Filter.Filters()->Template()->Add(Stop(0.3, 1, 40));
      Filter.SetResponse(rstFIR);
      Filter.SetFirMethod(fimParksMcClellan);
      Filter.SetAutoFilterOrder(false);
      Filter.SetFirLength(31);
      Filter.SetGridDensity(Density);
    }
    std::vector<double> Design() {
      Filter.SetPrepared(false);
      Filter.ApplyChanges();
      return RealOf(*Filter.Taps());
    }
    TSignalFilter Filter{nullptr};
    std::vector<double> Alone;
    int Differing = 0;
  };
  TDesigner coarse(8), fine(64);
  coarse.Alone = coarse.Design();
  fine.Alone = fine.Design();
  ASSERT_NE(coarse.Alone, fine.Alone);  // the density shows in the taps
  auto run = [](TDesigner* D) {
    for (int i = 0; i < Designs; ++i)
      if (D->Design() != D->Alone) ++D->Differing;
  };
  std::thread a(run, &coarse), b(run, &fine);
  a.join();
  b.join();
  EXPECT_EQ(coarse.Differing, 0);
  EXPECT_EQ(fine.Differing, 0);
}

// ---- IIR designs run as second-order sections ----

// Reference: scipy.signal.ellip(4, 1, 40, 0.2) (scipy 1.10). The discrete zero-pole route sets the
// gain at DC to 1 where the others keep the prototype's 1/sqrt(1 + eps^2) = 10^(-1/20) of an even
// order, so its taps are the reference's times 10^(1/20).
TEST_F(SignalFilterTest, EllipticDesignsTheReferenceOnEveryRoute) {
  const std::vector<double> b = {0.019674359744325104, -0.01713698420597406, 0.033289895940996836,
                                 -0.017136984205974058, 0.019674359744325104};
  const std::vector<double> a = {1.0, -3.0330095394988, 3.8117951737434783, -2.2910967316076407, 0.5553569393096014};
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetResponse(rstIIR);
  Filter.SetIirMethod(fimElliptic);
  for (TIirFrequencyTransform route : {ftStateSpaceAnalog, ftZeroPoleAnalog, ftZeroPoleDiscrete}) {
    SCOPED_TRACE(route);
    Filter.SetIIRFrequencyTransform(route);
    Filter.ApplyChanges();
    EXPECT_EQ(Filter.Order(), 4);
    const std::vector<double> taps = RealOf(*Filter.Taps());
    ASSERT_EQ(taps.size(), 10u);
    const double gain = route == ftZeroPoleDiscrete ? std::pow(10.0, 1.0 / 20) : 1.0;
    std::vector<double> want = b;
    for (double& v : want) v *= gain;
    ExpectNear(std::vector<double>(taps.begin(), taps.begin() + 5), want, 1e-10);
    ExpectNear(std::vector<double>(taps.begin() + 5, taps.end()), a, 1e-9);
  }
}

struct SectionCase {
  const char* Name;
  std::vector<TBandFilterRecord> Bands;
  TIirFilterMethod Method;
  int Order;  // 0: automatic
  double Fs;  // 0: edges relative to the Nyquist frequency
  int TapCount;
  std::vector<double> Impulse;  // at ImpulseAt
};

const int ImpulseAt[] = {0, 5, 20, 60, 150, 400, 1000, 2500};

class IirSections : public SignalFilterTest, public ::testing::WithParamInterface<SectionCase> {};

// References: scipy.signal.sosfilt (scipy 1.10) of the same designs in second-order sections, on a
// unit impulse of 3000 samples: butter(43, Wn) with the order and cutoff that meet 50 dB at 3500 Hz
// exactly (WA = tan(pi 3500/48000) / tan(pi 3000/48000), order ceil(log10((10^5 - 1) / (10^0.05 - 1))
// / (2 log10 WA)) = 43, Wn = (2/pi) atan(tan(pi 3000/48000) WA / (10^5 - 1)^(1/86)) =
// 0.1280832760143482; the roots of its one numerator and denominator reach magnitude 1.85),
// cheby1(15, 0.5, 0.2) and butter(20, [0.25, 0.35], 'bandpass').
TEST_P(IirSections, ImpulseResponseMatchesTheReferenceSections) {
  const SectionCase& c = GetParam();
  SetBands(c.Bands);
  Filter.SetResponse(rstIIR);
  Filter.SetIirMethod(c.Method);
  Filter.SetAutoFilterOrder(c.Order == 0);
  Filter.SetOrder(c.Order);
  if (c.Fs > 0) {
    Source.SetSamplingFrequency(c.Fs);
    Filter.SetUseNormalizedFrequency(false);
  }
  std::vector<double> impulse(3000, 0.0);
  impulse[0] = 1;
  const std::vector<double> y = Run(impulse);
  EXPECT_EQ(Filter.Taps()->Length(), c.TapCount);  // numerator, then denominator
  double peak = 0;
  for (double v : y) peak = std::max(peak, std::fabs(v));
  for (size_t i = 0; i < c.Impulse.size(); ++i)
    EXPECT_NEAR(y[ImpulseAt[i]], c.Impulse[i], 1e-11 * peak) << ImpulseAt[i];
}

INSTANTIATE_TEST_SUITE_P(
    Designs, IirSections,
    ::testing::Values(
        SectionCase{"ButterworthOrder43", {Pass(0, 3000, 0.5), Stop(3500, 24000, 50)}, fimButter, 0, 48000, 88,
                    {7.861731125535933e-33, 1.4980003288849825e-25, 6.392441602468057e-14, 0.01809333100997825,
                     0.007600059759587351, 0.0003065510064323554, -7.321564569014886e-08, -3.5132774728047336e-17}},
        SectionCase{"ChebyshevIOrder15", {Pass(0, 0.2, 0.5), Stop(0.3, 1, 60)}, fimChebyshevI, 15, 0, 32,
                    {3.970136533293294e-12, 5.185190073131127e-07, 0.08270023304396572, 0.02705447389963567,
                     0.00203049931175665, 0.0006009356046788004, 1.0597224501198305e-05, 9.844366303374434e-11}},
        SectionCase{"ButterworthBandPassOrder20", {Stop(0, 0.2), Pass(0.25, 0.35), Stop(0.4, 1)}, fimButter, 20, 0, 82,
                    {1.3182164400170731e-17, 2.10426166498286e-14, -2.945895055930626e-08, 0.004252200201660746,
                     -0.009608760820808988, -0.0007552189321657765, -6.735144793541829e-07, -2.874141422171517e-15}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SignalFilterTest, OrderAboveFiftyIsNamedNotClamped) {
  // scipy.signal.buttord(3000/24000, 3500/24000, 0.5, 60) needs order 51.
  SetBands({Pass(0, 3000, 0.5), Stop(3500, 24000, 60)});
  Filter.SetResponse(rstIIR);
  Filter.SetUseNormalizedFrequency(false);
  Source.SetSamplingFrequency(48000);
  const std::string why = "IIR filter design: the template needs order 51, above the largest order 50!";
  EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), why);
  EXPECT_EQ(Filter.Order(), 0);
  EXPECT_EQ(Filter.Taps()->Length(), 0);
  EXPECT_NE(MessageOf([&] { Filter.Update(); }).find(why), std::string::npos);
}

// Reference: scipy.signal.cheby2(4, 40, 0.3): the cutoff of Chebyshev II is its stop-band edge.
TEST_F(SignalFilterTest, ChebyshevIIWithAFixedOrderStartsItsStopBandAtTheStopEdge) {
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetResponse(rstIIR);
  Filter.SetIirMethod(fimChebyshevII);
  Filter.SetAutoFilterOrder(false);
  Filter.SetOrder(4);
  Filter.ApplyChanges();
  EXPECT_NEAR(Filter.Taps()->Values()[0], 0.018267424020139672, 1e-11);
  EXPECT_NEAR(Filter.Taps()->Values()[1], -0.009311100530913257, 1e-11);
}

// Reference: the impulse response of scipy.signal.butter(4, 0.2) through scipy.signal.lfilter.
TEST_F(SignalFilterTest, ProcessWithoutInputFiltersSrc) {
  const std::vector<double> h = {0.004824343357716231, 0.0307287177680858, 0.09059468195488292, 0.16794482184473725,
                                 0.22464127134402817,  0.23345718786760045, 0.19351255216280505, 0.12376524357101498};
  TSignalFilter filter(nullptr);
  filter.Filters()->AddTemplate("Low pass");
  filter.Filters()->Template()->Add(Pass(0, 100, 1));
  filter.Filters()->Template()->Add(Stop(150, 500, 40));
  filter.SetResponse(rstIIR);
  filter.SetAutoFilterOrder(false);
  filter.SetOrder(4);
  filter.SetUseNormalizedFrequency(false);
  filter.SetSamplingFrequency(1000);  // the design rate without an input
  TVec src, dst;
  src.SetIt(false, {1, 0, 0, 0, 0, 0, 0, 0});
  filter.Process(&src, &dst);
  ExpectNear(RealOf(dst), h, 1e-13);

  // A complex block: real and imaginary parts filtered alike.
  filter.SetPrepared(false);
  src.SetCplx({{1, -2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
  filter.Process(&src, &dst);
  ASSERT_TRUE(dst.Complex());
  std::vector<TCplx> want;
  for (double v : h) want.push_back({v, -2 * v});
  ExpectNear(CplxOf(dst), want, 1e-13);
}

struct RateCase {
  const char* Name;
  int UpSample;
  int DownSample;
  double DesignRate;  // the rate the taps run at, for an input at 1000 Hz
};

class FirDesignRate : public SignalFilterTest, public ::testing::WithParamInterface<RateCase> {};

// Edges in Hz: the taps are those of the normalised design at the rate they run at.
TEST_P(FirDesignRate, TapsAreDesignedAtTheRateTheyRunAt) {
  const RateCase& c = GetParam();
  SetBands({Pass(0, 100), Stop(150, 500)});
  Filter.SetResponse(rstFIR);
  Filter.SetAutoFilterOrder(false);
  Filter.SetFirLength(21);
  Filter.SetNormalizedFrequency(c.DesignRate);
  Filter.ApplyChanges();
  const std::vector<double> expected = RealOf(*Filter.Taps());

  Filter.SetUseNormalizedFrequency(false);
  Filter.SetNormalizedFrequency(2);
  Filter.SetUpSample(c.UpSample);
  Filter.SetDownSample(c.DownSample);
  Filter.SetPrepared(false);
  Run(TestSignal(60));
  Run(TestSignal(60));  // the output rate differs now; the design must not follow it
  Filter.SetPrepared(false);
  Run(TestSignal(60));
  EXPECT_EQ(RealOf(*Filter.Taps()), expected);
}

INSTANTIATE_TEST_SUITE_P(Factors, FirDesignRate,
                         ::testing::Values(RateCase{"DownSampling", 1, 2, 1000}, RateCase{"UpSampling", 3, 1, 3000},
                                           RateCase{"Both", 3, 2, 3000}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Non-finite bands ----

struct BadBandCase {
  const char* Name;
  TBandFilterRecord Band;  // the stop band of a low pass
  TFilterError Error;
  std::string Value = "";  // what the design adds to the check's message: the value at fault
};

class NonFiniteBand : public SignalFilterTest, public ::testing::WithParamInterface<BadBandCase> {};

TEST_P(NonFiniteBand, IsRefusedWhereSetOrLoadedAndNeverDesigned) {
  const BadBandCase& c = GetParam();
  const std::string refused = "Filter band: Start, End, Gain and AttRipple must be finite";
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  TBandFilterList& bands = *Filter.Filters()->Template();
  EXPECT_EQ(MessageOf([&] { bands.Add(c.Band); }), refused);
  TBandFilterRecord mine = c.Band;
  EXPECT_EQ(MessageOf([&] { bands.AddPointer(&mine); }), refused);
  EXPECT_EQ(bands.Count(), 2);

  // A stream holding the band: the load raises and keeps the list.
  TBandFilterList other;
  other.AddPointer(&bands.Items(0));
  TBandFilterRecord raw = Pass(0, 1);
  other.AddPointer(&raw);
  raw = c.Band;
  TMemoryStream stream;
  other.SaveToStream(stream);
  stream.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { bands.LoadFromStream(stream); }), refused);
  EXPECT_EQ(bands.Count(), 2);

  // Written in place: the check reports it and the design raises the check's message.
  bands.Items(1) = c.Band;
  int index = -1;
  EXPECT_EQ(bands.CheckFilter(index), c.Error);
  EXPECT_EQ(index, 1);
  for (TResponseType r : {rstFIR, rstIIR}) {
    SCOPED_TRACE(r);
    Filter.SetResponse(r);
    EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), FilterErrorMessage(c.Error, 1) + c.Value);
    EXPECT_NE(MessageOf([&] { Run(TestSignal(16)); }), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Values, NonFiniteBand,
                         ::testing::Values(BadBandCase{"NanEdge", {0.3, NAN, 0, 40, 0, true}, ferInvalidBand},
                                           BadBandCase{"InfiniteEdge", {0.3, INFINITY, 0, 40, 0, true}, ferRangeError},
                                           BadBandCase{"InfiniteGain", {0.3, 1, INFINITY, 0.5, 0, true}, ferGainRipple,
                                                       " Filter band 2: its gain INF is not finite."},
                                           BadBandCase{"NanAttenuation", {0.3, 1, 0, NAN, 0, true}, ferGainRipple,
                                                       " Filter band 2: its attenuation NAN dB is outside what a "
                                                       "stop band takes, above 1 dB up to 300 dB."}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SignalFilterTest, DesignFromBandsThatFailTheCheckRaisesItsMessage) {
  SetBands({Pass(0, 0.3), Stop(0.2, 1)});
  Filter.SetResponse(rstIIR);
  EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), "End of filter band 1 overlaps start of filter band 2!");
  EXPECT_EQ(Filter.Taps()->Length(), 0);
}

// Finite band values beyond what a design of Doubles can meet (found among damaged templates):
// every design that reads them refuses them, naming the band and the value, and every design
// filters to finite values. Before, a Kaiser or Chebyshev window, Butterworth, Chebyshev II and
// Bessel designed NaN taps and filtered every value to NaN, and a negative ripple was taken. A
// design that does not read a value designs as it would with any other (a fixed window of 31 taps
// reads neither, a fixed order of Butterworth and Bessel neither, of Chebyshev I only the ripple, of
// Chebyshev II only the attenuation).
TEST_F(SignalFilterTest, ExtremeFiniteBandValuesAreRefusedOrFilterToFiniteValues) {
  struct Design {
    const char* Name;
    TResponseType Response;
    TFirFilterMethod Fir;
    TSignalWindowType Window;
    TIirFilterMethod Iir;
    bool FixedReadsRipple, FixedReadsAttenuation, AutomaticReads;
  };
  const Design designs[] = {{"Kaiser", rstFIR, fimWindow, wtKaiser, fimButter, true, true, true},
                            {"Chebyshev window", rstFIR, fimWindow, wtChebyshev, fimButter, true, true, true},
                            {"Hamming", rstFIR, fimWindow, wtHamming, fimButter, false, false, false},
                            {"equiripple", rstFIR, fimParksMcClellan, wtRectangular, fimButter, true, true, true},
                            {"Butterworth", rstIIR, fimWindow, wtRectangular, fimButter, false, false, true},
                            {"Chebyshev I", rstIIR, fimWindow, wtRectangular, fimChebyshevI, true, false, true},
                            {"Chebyshev II", rstIIR, fimWindow, wtRectangular, fimChebyshevII, false, true, true},
                            {"Elliptic", rstIIR, fimWindow, wtRectangular, fimElliptic, true, true, true},
                            {"Bessel", rstIIR, fimWindow, wtRectangular, fimBessel, false, false, true}};
  const std::string rippleRule = " dB is outside what a pass band takes, 1E-15 dB up to 1 dB.";
  const std::string attRule = " dB is outside what a stop band takes, above 1 dB up to 300 dB.";
  struct Case {
    const char* Name;
    std::vector<TBandFilterRecord> Bands;
    std::string Refusal;  // "" where a design may go ahead (its output must then be finite)
    bool Ripple;          // the refused value is a ripple, else an attenuation
  };
  const Case cases[] = {
      {"tiny ripple", {Pass(0, 0.2, 1e-300), Stop(0.3, 1, 40)},
       "Gain or att./ripple of filter band 1 is out of range! Filter band 1: its ripple 1E-300" + rippleRule, true},
      {"negative ripple", {Pass(0, 0.2, -1.8e307), Stop(0.3, 1, 40)},
       "Gain or att./ripple of filter band 1 is out of range! Filter band 1: its ripple -1.8E307" + rippleRule, true},
      {"zero ripple", {Pass(0, 0.2, 0), Stop(0.3, 1, 40)},
       "Gain or att./ripple of filter band 1 is out of range! Filter band 1: its ripple 0" + rippleRule, true},
      {"huge attenuation", {Pass(0, 0.2, 1), Stop(0.3, 1, 126976)},
       "Gain or att./ripple of filter band 2 is out of range! Filter band 2: its attenuation 126976" + attRule, false},
      {"attenuation just above the limit", {Stop(0, 0.2, 300.5), Pass(0.3, 1, 1)},
       "Gain or att./ripple of filter band 1 is out of range! Filter band 1: its attenuation 300.5" + attRule, false},
      {"the limits themselves", {Pass(0, 0.2, 1e-15), Stop(0.3, 1, 300)}, "", true},
      {"tiny edge", {Pass(0, 5.6e-307, 1), Stop(0.3, 1, 40)}, "", true},
      {"tiny stop edge", {Stop(0, 5.6e-307, 40), Pass(0.3, 1, 1)}, "", true},
  };
  for (const Design& d : designs)
    for (const Case& c : cases)
      for (bool automatic : {true, false}) {
        SCOPED_TRACE(testing::Message() << d.Name << ", " << c.Name << (automatic ? ", automatic" : ", fixed"));
        SetBands(c.Bands);
        Filter.SetAutoFilterOrder(automatic);
        Filter.SetFirLength(31);
        Filter.SetOrder(4);
        Filter.SetResponse(d.Response);
        Filter.SetFirMethod(d.Fir);
        Filter.SetWindow(d.Window);
        Filter.SetIirMethod(d.Iir);
        Filter.SetPrepared(false);
        std::vector<double> y;
        const std::string message = MessageOf([&] { y = Run(TestSignal(256)); });
        const bool reads = automatic ? d.AutomaticReads : c.Ripple ? d.FixedReadsRipple : d.FixedReadsAttenuation;
        if (!c.Refusal.empty() && reads) {
          EXPECT_EQ(message, c.Refusal);
          continue;
        }
        if (!c.Refusal.empty()) {
          EXPECT_EQ(message, "");  // designs as with any value
        }
        // Refused for a reason the message names (the template is not met, the order is too high,
        // the equations are singular, the taps are not finite), or finite output.
        if (!message.empty()) continue;
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](double v) { return std::isfinite(v); }));
        EXPECT_EQ(y.size(), 256u);
      }
  // An edge at 5.6e-307 Hz: the elliptic design of order 4 computes NaN taps; they are refused and
  // the design in force stays.
  SetBands({Pass(0, 5.6e-307, 1), Stop(0.3, 1, 40)});
  Filter.SetResponse(rstIIR);
  Filter.SetIirMethod(fimElliptic);
  Filter.SetAutoFilterOrder(false);
  Filter.SetOrder(4);
  Filter.SetPrepared(false);
  const int kept = Filter.Taps()->Length();
  EXPECT_EQ(MessageOf([&] { Run(TestSignal(256)); }), "Filter design: the template gives taps that are not finite!");
  EXPECT_EQ(Filter.Taps()->Length(), kept);
}

// A stored Kaiser template whose stop band asks for 126,976 dB (a damaged file: 100 Hz pass band of
// 0.1 dB, stop band from 150 Hz, 41 taps, edges in Hz) loads as it was stored; its design is refused
// by name and value, and the filter writes nothing instead of NaN.
TEST_F(SignalFilterTest, AStoredTemplateAskingTooMuchLoadsAndItsDesignIsRefused) {
  TSignalFilter stored(nullptr);
  stored.Filters()->AddTemplate("lp");
  stored.Filters()->Template()->Add({0, 100, 1, 0.1, 0, true});
  stored.Filters()->Template()->Add({150, 500, 0, 126976, 0, false});
  stored.SetResponse(rstFIR);
  stored.SetWindow(wtKaiser);
  stored.SetUseNormalizedFrequency(false);
  stored.SetFirLength(41);
  TMemoryStream bytes;
  stored.SaveTemplateToStream(bytes);
  bytes.SetPosition(0);
  TSignalFilter loaded(nullptr);
  ASSERT_EQ(MessageOf([&] { loaded.LoadTemplateFromStream(bytes); }), "");
  EXPECT_EQ(loaded.Filters()->Template()->Items(1).AttRipple, 126976);
  loaded.SetInput(&Source);
  EXPECT_EQ(MessageOf([&] { loaded.Update(); }),
            "Gain or att./ripple of filter band 2 is out of range! Filter band 2: its attenuation 126976 dB is "
            "outside what a stop band takes, above 1 dB up to 300 dB.");
  EXPECT_FALSE(loaded.Prepared());
}

// Band values a design does not read are not checked against what a design can meet: templates
// saved before that check came in design the taps they designed then. Bytes as the library saved
// them then (SavedFilterTemplates.h): a fixed 101-tap Hamming low pass with a pass ripple of 0 dB and a stop band of 320 dB,
// and a Butterworth low pass of order 4 (AutoFilterOrder off) with a stop band of 320 dB (bands
// [0, 0.2] and [0.3, 1]). Both were refused with "Gain or att./ripple of filter band 1 (2) is out
// of range!". Where the design reads the value (the Kaiser and Chebyshev windows, the equiripple
// weights, the automatic order, the Rs of Chebyshev II) it is still refused, naming band and value.
TEST_F(SignalFilterTest, TemplatesSavedBeforeTheValueLimitsDesignTheTapsTheyDesigned) {
  auto load = [this](const std::string& Bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(Bytes.data(), static_cast<int>(Bytes.size()));
    stream.SetPosition(0);
    Filter.LoadTemplateFromStream(stream);
    Filter.SetInput(&Source);
    Filter.SetPrepared(false);  // the next block designs
  };
  // Reference: scipy.signal.firwin(101, 0.25, window='hamming', scale=False).
  load(HammingTemplate);
  ASSERT_EQ(Filter.Filters()->Template()->Items(0).AttRipple, 0);
  ASSERT_EQ(Filter.Filters()->Template()->Items(1).AttRipple, 320);
  int index = -1;
  EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferNone);
  ASSERT_EQ(MessageOf([&] { Filter.Update(); }), "");
  std::vector<double> firwin = HammingFirwin101Half;
  firwin.insert(firwin.end(), HammingFirwin101Half.rbegin() + 1, HammingFirwin101Half.rend());
  ExpectNear(RealOf(*Filter.Taps()), firwin, 1e-15);
  // Reference: scipy.signal.butter(4, 0.2); Bessel reads no band value, Chebyshev I only the pass
  // band's ripple (1 dB).
  for (TIirFilterMethod method : {fimBessel, fimChebyshevI, fimButter}) {
    SCOPED_TRACE(method);
    load(ButterworthTemplate);
    Filter.SetIirMethod(method);
    EXPECT_EQ(MessageOf([&] { Filter.Update(); }), "");
    EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferNone);
  }
  ExpectButter4(*Filter.Taps());

  // Designs that read the values refuse them.
  const std::string ripple0 = "Gain or att./ripple of filter band 1 is out of range! Filter band 1: its ripple 0 dB "
                              "is outside what a pass band takes, 1E-15 dB up to 1 dB.";
  const std::string att320 = "Gain or att./ripple of filter band 2 is out of range! Filter band 2: its attenuation "
                             "320 dB is outside what a stop band takes, above 1 dB up to 300 dB.";
  struct TReading {
    const char* Name;
    const std::string& Bytes;
    std::function<void()> Change;
    const std::string& Refusal;
  };
  const TReading reading[] = {
      {"Kaiser", HammingTemplate, [this] { Filter.SetWindow(wtKaiser); }, ripple0},
      {"Kaiser of a fixed length", HammingTemplate,
       [this] {
         Filter.SetWindow(wtKaiser);
         Filter.SetAutoFilterOrder(false);
       },
       ripple0},
      {"Chebyshev window", HammingTemplate, [this] { Filter.SetWindow(wtChebyshev); }, ripple0},
      {"equiripple", HammingTemplate, [this] { Filter.SetFirMethod(fimParksMcClellan); }, ripple0},
      {"automatic order", ButterworthTemplate, [this] { Filter.SetAutoFilterOrder(true); }, att320},
      {"Chebyshev II", ButterworthTemplate, [this] { Filter.SetIirMethod(fimChebyshevII); }, att320},
      {"elliptic", ButterworthTemplate, [this] { Filter.SetIirMethod(fimElliptic); }, att320}};
  for (const TReading& r : reading) {
    SCOPED_TRACE(r.Name);
    load(r.Bytes);
    r.Change();
    EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), r.Refusal);
    EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferGainRipple);
  }
}

// The Kaiser taps by the window method are not scipy's firwin: this library's Kaiser window is 0 at
// both ends, so the end taps are 0 where firwin's are not, and the taps inside are firwin's.
// Reference: scipy.signal.firwin(21, 0.25, window=('kaiser', 5.0), scale=False), scipy 1.10.1.
TEST_F(SignalFilterTest, KaiserWindowTapsAreFirwinsInsideAndZeroAtTheEnds) {
  const std::vector<double>& firwin = KaiserFirwin21;
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 60)});
  Filter.SetResponse(rstFIR);
  Filter.SetWindow(wtKaiser);
  Filter.SetIgnoreAtt(true);
  Filter.SetBeta(5);
  Filter.SetAutoFilterOrder(false);
  Filter.SetFirLength(21);
  Filter.ApplyChanges();
  const std::vector<double> taps = RealOf(*Filter.Taps());
  ASSERT_EQ(taps.size(), 21u);
  EXPECT_EQ(taps.front(), 0);
  EXPECT_EQ(taps.back(), 0);
  ExpectNear(std::vector<double>(taps.begin() + 1, taps.end() - 1),
             std::vector<double>(firwin.begin() + 1, firwin.end() - 1), 1e-14);
}

// ---- Loads that fail ----

TEST_F(SignalFilterTest, FailedLoadKeepsTheOrder) {
  for (int order : {0, 7}) {
    SCOPED_TRACE(order);
    TSignalFilter filter(nullptr);
    if (order > 0) filter.SetOrder(order);
    TMemoryStream empty;
    EXPECT_NE(MessageOf([&] { filter.LoadFromStream(empty); }), "");
    EXPECT_EQ(filter.Order(), order);
  }
}

// ---- Automatic lengths meet the template ----

namespace {

// |H(f)| by the direct sum, f in the unit of Fd.
double MagnitudeAt(const std::vector<double>& H, double F, double Fd) {
  double re = 0, im = 0;
  for (size_t n = 0; n < H.size(); ++n) {
    re += H[n] * std::cos(TWOPI * F / Fd * n);
    im -= H[n] * std::sin(TWOPI * F / Fd * n);
  }
  return std::hypot(re, im);
}

// The largest pass-band error and stop-band magnitude of H over bands [0, 0.2] and [0.3, 1] (Fd 2).
void ScanLowPass(const std::vector<double>& H, double& PassError, double& StopPeak) {
  PassError = StopPeak = 0;
  for (int i = 0; i <= 400; ++i) {
    PassError = std::max(PassError, std::abs(MagnitudeAt(H, 0.2 * i / 400, 2) - 1));
    StopPeak = std::max(StopPeak, MagnitudeAt(H, 0.3 + 0.7 * i / 400, 2));
  }
}

}  // namespace

// A 1 dB / 40 dB low pass with "Auto length" meets its template with every window that reaches 40 dB
// and with the equiripple method: pass band within (1 - 10^(-1/20))/2, stop band below 10^(-40/20).
// (With the Hamming window the length used to stay at 4 taps, -8.5 dB in the stop band.) For scale:
// scipy.signal.firwin(N, 0.25, window='hamming') reaches 40 dB over [0.3, 1] from N = 35 on.
TEST_F(SignalFilterTest, AutomaticLengthMeetsTheTemplateForEveryWindow) {
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetResponse(rstFIR);
  struct Case {
    TFirFilterMethod method;
    TSignalWindowType window;
  };
  for (const Case& c : {Case{fimWindow, wtHamming}, Case{fimWindow, wtHanning}, Case{fimWindow, wtKaiser},
                        Case{fimWindow, wtBlackmanHarris}, Case{fimWindow, wtFlatTop}, Case{fimWindow, wtBartlet},
                        Case{fimWindow, wtChebyshev}, Case{fimParksMcClellan, wtRectangular}}) {
    SCOPED_TRACE(std::to_string(c.method) + " " + SignalWindowToString(c.window));
    Filter.SetFirMethod(c.method);
    Filter.SetWindow(c.window);
    Filter.SetFirLength(1);  // a new filter: a fixed window takes the automatic length only then
    int index = -1;
    EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferNone);
    Filter.ApplyChanges();
    const std::vector<double> h = RealOf(*Filter.Taps());
    double passError = 0, stopPeak = 0;
    ScanLowPass(h, passError, stopPeak);
    EXPECT_GT(h.size(), 8u);
    EXPECT_LE(passError, (1 - std::pow(10.0, -1.0 / 20)) / 2);
    EXPECT_LE(stopPeak, 0.01);
  }
  // The Hamming design is no longer than twice what firwin needs.
  Filter.SetFirMethod(fimWindow);
  Filter.SetWindow(wtHamming);
  Filter.SetFirLength(1);
  Filter.ApplyChanges();
  EXPECT_LE(Filter.FirLength(), 70);
}

// A window whose side lobes stay above the template's attenuation at any length is named by the
// filter's check, and the design raises its message instead of designing less.
TEST_F(SignalFilterTest, AWindowThatCannotReachTheTemplateIsNamedByTheCheck) {
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetResponse(rstFIR);
  for (TSignalWindowType w : {wtRectangular, wtCosineTappered}) {
    Filter.SetWindow(w);
    int index = -1;
    EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferWindowAttenuation);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), "The window cannot reach the att./ripple of filter band 2!");
  }
  // Hanning reaches 44 dB: 60 dB is out of its reach, 40 dB is not; a fixed length is the user's.
  Filter.SetWindow(wtHanning);
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 60)});
  int index = -1;
  EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferWindowAttenuation);
  Filter.SetAutoFilterOrder(false);
  EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferNone);
  // Kaiser with a fixed beta of 2 reaches about 29 dB.
  Filter.SetAutoFilterOrder(true);
  Filter.SetWindow(wtKaiser);
  Filter.SetIgnoreAtt(true);
  Filter.SetBeta(2);
  EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferWindowAttenuation);
  Filter.SetIgnoreAtt(false);
  EXPECT_EQ(Filter.Filters()->Template()->CheckFilter(index), ferNone);
}

// The window-method Hilbert transformer and differentiator (Hamming) with "Auto length": within the
// band's deviation of the ideal g and g*2*pi*f over the band (they used to get 4 or 5 taps).
TEST_F(SignalFilterTest, WindowedOneBandDesignsMeetTheirBand) {
  SetBands({Pass(0.1, 0.8, 0.5)});
  Filter.SetWindow(wtHamming);
  const double d = (1 - std::pow(10.0, -0.5 / 20)) / 2;
  for (TResponseType r : {rstHilbert, rstDifferentiator}) {
    SCOPED_TRACE(r);
    Filter.SetResponse(r);
    Filter.SetFirLength(1);  // a new filter: a fixed window takes the automatic length only then
    Filter.ApplyChanges();
    const std::vector<double> h = RealOf(*Filter.Taps());
    EXPECT_GT(h.size(), 9u);
    for (int i = 0; i <= 200; ++i) {
      const double f = 0.1 + 0.7 * i / 200;
      const double ideal = r == rstHilbert ? 1 : TWOPI * f;
      EXPECT_LE(std::abs(MagnitudeAt(h, f, 2) / ideal - 1), d) << "f " << f;
    }
  }
}

// The equiripple estimate falls a little short of some templates (1.02-1.19 dB against 1 dB,
// 38.0-39.5 dB against 40 dB); taps are added until the template is met.
TEST_F(SignalFilterTest, EquirippleAutomaticLengthMeetsTheTemplate) {
  Filter.SetResponse(rstFIR);
  Filter.SetFirMethod(fimParksMcClellan);
  for (double edge : {0.22, 0.25, 0.28, 0.3, 0.35, 0.4}) {
    SCOPED_TRACE(edge);
    SetBands({Pass(0, 0.2, 1), Stop(edge, 1, 40)});
    Filter.ApplyChanges();
    const std::vector<double> h = RealOf(*Filter.Taps());
    double passError = 0, stopPeak = 0;
    for (int i = 0; i <= 400; ++i) {
      passError = std::max(passError, std::abs(MagnitudeAt(h, 0.2 * i / 400, 2) - 1));
      stopPeak = std::max(stopPeak, MagnitudeAt(h, edge + (1 - edge) * i / 400, 2));
    }
    EXPECT_LE(passError, (1 - std::pow(10.0, -1.0 / 20)) / 2 * (1 + 1e-6));
    EXPECT_LE(stopPeak, 0.01 * (1 + 1e-6));
  }
}

// Another current template is designed at the next block without an unprepare (a new template used
// to be ignored until the filter was unprepared); bands edited in place wait for ParamUpdate.
TEST_F(SignalFilterTest, ANewTemplateIsDesignedAtTheNextBlock) {
  // The Kaiser window: its automatic length follows every template (a fixed window keeps its length).
  Filter.SetResponse(rstFIR);
  Filter.SetWindow(wtKaiser);
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  SetBands({Stop(0, 0.5, 40), Pass(0.6, 1, 1)});
  TSignalFilter reference(nullptr);
  reference.SetResponse(rstFIR);
  reference.SetWindow(wtKaiser);
  reference.Filters()->AddTemplate("Low");
  reference.Filters()->Template()->Add(Pass(0, 0.2, 1));
  reference.Filters()->Template()->Add(Stop(0.3, 1, 40));
  reference.ApplyChanges();
  const std::vector<double> lowPass = RealOf(*reference.Taps());

  Run(TestSignal(64));
  const std::vector<double> highPass = RealOf(*Filter.Taps());
  Filter.Filters()->SetTemplateIndex(0);
  Run(TestSignal(64));
  EXPECT_TRUE(Filter.Prepared());
  EXPECT_EQ(RealOf(*Filter.Taps()), lowPass);

  Filter.Filters()->Template()->Items(1).Start = 0.4;  // a wider transition needs fewer taps
  Run(TestSignal(64));
  EXPECT_EQ(RealOf(*Filter.Taps()), lowPass);
  Filter.ParamUpdate(nullptr);
  Run(TestSignal(64));
  EXPECT_LT(Filter.Taps()->Length(), static_cast<int>(lowPass.size()));
  Filter.Filters()->SetTemplateIndex(1);
  Run(TestSignal(64));
  EXPECT_EQ(RealOf(*Filter.Taps()), highPass);
}

// What the header says of the gain units and the IIR taps. The differentiator's response is
// g * 2 pi f with f in the unit of Fd: with Fd the sampling frequency the output is g times the
// derivative per second (closed form: d/dt sin(2 pi 50 t) = 2 pi 50 cos(2 pi 50 t)).
TEST_F(SignalFilterTest, GainUnitsAndIirTapsAsTheHeaderDescribesThem) {
  const double fs = 1000, f = 50, g = 0.5;
  std::vector<double> x(512);
  for (size_t n = 0; n < x.size(); ++n) x[n] = std::sin(TWOPI * f * n / fs);
  SetSource(x, fs);
  SetBands({{0, 300, g, 0.1, 0, true}});
  Filter.SetUseNormalizedFrequency(false);
  Filter.SetFirMethod(fimParksMcClellan);
  Filter.SetResponse(rstDifferentiator);
  std::vector<double> y = Run(x);
  int delay = (Filter.FirLength() - 1) / 2;
  for (size_t n = Filter.FirLength(); n < y.size(); ++n)
    ASSERT_NEAR(y[n], g * TWOPI * f * std::cos(TWOPI * f * (n - delay) / fs), 0.01 * g * TWOPI * f) << n;
  // The integrator likewise: g times the integral over seconds, -cos(2 pi 50 t) / (2 pi 50).
  Filter.Filters()->Template()->Items(0).Start = 20;
  Filter.Filters()->Template()->Items(0).End = 480;
  Filter.SetResponse(rstIntegrator);
  y = Run(x);
  delay = (Filter.FirLength() - 1) / 2;
  for (size_t n = Filter.FirLength(); n < y.size(); ++n)
    ASSERT_NEAR(y[n], -g * std::cos(TWOPI * f * (n - delay) / fs) / (TWOPI * f), 0.01 * g / (TWOPI * f)) << n;

  // IIR taps: the numerator, then the denominator, Order + 1 values each for a low pass, 2 Order + 1
  // for a band pass.
  Filter.SetUseNormalizedFrequency(true);
  Filter.SetResponse(rstIIR);
  Filter.SetAutoFilterOrder(false);
  Filter.SetOrder(4);
  SetBands({Pass(0, 0.2), Stop(0.3, 1)});
  Filter.ApplyChanges();
  EXPECT_EQ(Filter.Taps()->Length(), 2 * 5);
  EXPECT_DOUBLE_EQ(Filter.Taps()->Values()[5], 1);  // the denominator starts with 1
  SetBands({Stop(0, 0.2), Pass(0.3, 0.5), Stop(0.6, 1)});
  Filter.ApplyChanges();
  EXPECT_EQ(Filter.Taps()->Length(), 2 * 9);
  EXPECT_DOUBLE_EQ(Filter.Taps()->Values()[9], 1);
}

// ---- Stored lengths, Blackman's Beta, the zeros of a kind ----

namespace {

// A settings file written before fixed windows designed their stored length again: the stream of a
// filter with a low pass at 8 kHz (pass 0 .. 1000 Hz, ripple 1 dB; stop 1500 .. 4000 Hz, 40 dB),
// rstFIR by the window method, the rectangular window, FirLength 31 and AutoFilterOrder on (as every
// stored filter has it), saved by the stream writer of that time.
const char* const StoredRectangularLowPass =
    "0d000000545369676e616c46696c746572545046300d545369676e616c46696c746572001153616d706c696e674672657175"
    "656e63790500000000000000fa0b401946696c746572732e54656d706c617465732e537472696e67730106084c6f77207061"
    "7373002246696c746572732e54656d706c617465732e53747265616d42696e617279446174610a7f0000007b000000000000"
    "0000000040000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00408f40000000000000f03f000000000000f03f0000000000000000010000000000709740000000000040af400000000000"
    "00000000000000000044400000000000000000011546696c746572732e54656d706c617465496e64657802001446696c7465"
    "72732e54656d706c6174654e616d6506084c6f7720706173730c546170732e436f6d706c65780813546170732e436f6e6469"
    "74696f6e436865636b090b546170732e4c656e677468020008546170732e54616702000f546170732e4461746156616c7565"
    "730a300000000000000000000000000000000000803f0000000000001643000000410000000000137a470000000000000000"
    "0000000008557053616d706c65020107557044656c617902000a446f776e53616d706c65020109446f776e44656c61790200"
    "0c45787465726e616c5461707308094669724d6574686f64070966696d57696e646f77094969724d6574686f64070966696d"
    "4275747465720657696e646f77070d777452656374616e67756c617208526573706f6e736507067273744649520b47726964"
    "44656e736974790210165573654e6f726d616c697a65644672657175656e6379080f4175746f46696c7465724f7264657209"
    "094669724c656e677468021f0949676e6f72654174740807576176656c6574070677744861617209576176656c6574503102"
    "0009576176656c6574503202000d576176656c65744465636f6d70070f7774417070726f78696d6174696f6e105369676e61"
    "6c42696e617279446174610a5004000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000043000000000000803f0000000000001643000000410000000000137a47";
// The stream ends with 1038 zero bytes more (the signal's data).
constexpr size_t StoredZeroBytes = 1038;

// The stored stream with another window: its name replaces "wtRectangular" (a length byte and the
// name, as the stream writes an enumeration).
std::string StoredLowPass(const std::string& Window) {
  std::string bytes;
  const auto append = [&bytes](const std::string& Hex) {
    for (size_t i = 0; i + 1 < Hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(Hex.substr(i, 2), nullptr, 16)));
  };
  append(StoredRectangularLowPass);
  bytes.append(StoredZeroBytes, '\0');
  const std::string stored = std::string(1, '\x0d') + "wtRectangular";
  const size_t at = bytes.find(stored);
  if (at == std::string::npos) return "";
  return bytes.replace(at, stored.size(), std::string(1, static_cast<char>(Window.size())) + Window);
}

}  // namespace

// The stored low pass designs its 31 taps with each fixed window, "Auto length" or not: the ideal
// response cut at 1250 Hz times the window, which scipy 1.10.1 gives as signal.firwin(31, 1250,
// window=W, scale=False, fs=8000) for W = 'boxcar', 'hamming', 'hann' (taps 0, 5, 10, 14, 15). The
// rectangular window used to raise "The window cannot reach the att./ripple of filter band 2!", the
// Hamming window to design 68 taps and the Hanning window 64.
TEST_F(SignalFilterTest, StoredFixedWindowFilterDesignsItsStoredLength) {
  struct Case {
    const char* Window;
    TSignalWindowType Type;
    double Taps[5];
  };
  const Case cases[] = {
      {"wtRectangular", wtRectangular, {0.0176443331772, -0.0121811919801, -0.0624387301952, 0.264664997657, 0.3125}},
      {"wtHamming", wtHamming, {0.00141154665417, -0.00377616951382, -0.0480778222503, 0.262004557665, 0.3125}},
      {"wtHanning", wtHanning, {0, -0.00304529799501, -0.0468290476464, 0.261773215057, 0.3125}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Window);
    const std::string bytes = StoredLowPass(c.Window);
    ASSERT_FALSE(bytes.empty());
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    stream.SetPosition(0);
    TSignalFilter loaded(nullptr);
    loaded.LoadFromStream(stream);
    ASSERT_EQ(loaded.Window(), c.Type);
    ASSERT_EQ(loaded.FirLength(), 31);
    ASSERT_TRUE(loaded.AutoFilterOrder());
    EXPECT_FALSE(loaded.AutoLengthApplies());
    int index = -1;
    EXPECT_EQ(loaded.Filters()->Template()->CheckFilter(index), ferNone);
    TVec src, dst;
    src.Size(64, false);
    src.SetZero();
    src.Values()[0] = 1;
    loaded.Process(&src, &dst);
    ASSERT_EQ(loaded.Taps()->Length(), 31);
    EXPECT_EQ(loaded.FirLength(), 31);
    const int at[5] = {0, 5, 10, 14, 15};
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(loaded.Taps()->Values(at[k]), c.Taps[k], 1e-12) << at[k];
      EXPECT_NEAR(dst.Values(at[k]), c.Taps[k], 1e-12) << "the impulse comes out as the taps";
    }
  }
}

// A new filter (FirLength 1, which no design takes) with a fixed window starts from the automatic
// length, which meets its bands; the design stores that length, and from then on the window keeps
// it. Without AutoFilterOrder the new filter designs the 4 taps of the shortest design.
TEST_F(SignalFilterTest, NewFixedWindowFilterStartsFromTheAutomaticLengthThenKeepsIt) {
  SetBands({Pass(0, 0.2, 1), Stop(0.3, 1, 40)});
  Filter.SetResponse(rstFIR);
  Filter.SetWindow(wtHamming);
  ASSERT_EQ(Filter.FirLength(), 1);
  EXPECT_TRUE(Filter.AutoLengthApplies());
  Filter.ApplyChanges();
  const int designed = Filter.FirLength();
  EXPECT_GT(designed, 30);  // scipy.signal.firwin(N, 0.25, window='hamming') reaches 40 dB from N = 35 on
  EXPECT_EQ(Filter.Taps()->Length(), designed);
  EXPECT_FALSE(Filter.AutoLengthApplies());
  SetBands({Pass(0, 0.2, 1), Stop(0.22, 1, 40)});  // a narrower transition: the stored length stays
  Filter.ApplyChanges();
  EXPECT_EQ(Filter.FirLength(), designed);
  Filter.SetFirLength(1);
  Filter.SetAutoFilterOrder(false);
  Filter.ApplyChanges();
  EXPECT_EQ(Filter.FirLength(), 4);
  // The Kaiser window and the equiripple method keep their automatic length.
  Filter.SetAutoFilterOrder(true);
  for (TFirFilterMethod m : {fimWindow, fimParksMcClellan}) {
    Filter.SetFirMethod(m);
    Filter.SetWindow(m == fimWindow ? wtKaiser : wtHamming);
    EXPECT_TRUE(Filter.AutoLengthApplies()) << m;
  }
}

// Beta is the Blackman window's alpha, -0.25 .. 0.75. 61 taps, low pass 0 .. 1000 Hz / 1500 .. 4000 Hz
// at 8 kHz: with Beta -0.16 the taps are scipy 1.10.1 signal.firwin(61, 1250, window='blackman',
// scale=False, fs=8000) (taps 1, 10, 20, 29, 30), whose stop band from 1500 Hz peaks at -35.54 dB. A
// Beta outside the range, the default 4 (a Kaiser value) first, designs those same taps; it used to
// raise "Windowed filter design: Beta 4 gives no Blackman window; ...". Alpha 0.3, which the "Window
// based filters" demo draws, designs with it: numpy 1.24.2, 0.3125 * sinc(0.3125 * (n - 30)) * (0.65 -
// 0.5 cos(2 pi n / 60) - 0.15 cos(4 pi n / 60)).
TEST_F(SignalFilterTest, BlackmanBetaOutsideItsRangeDesignsTheClassicBlackman) {
  Filter.SetUseNormalizedFrequency(false);
  Source.SetSamplingFrequency(8000);
  SetBands({{0, 1000, 1, 1, 0, true}, {1500, 4000, 0, 40, 0, true}});
  Filter.SetResponse(rstFIR);
  Filter.SetWindow(wtBlackman);
  Filter.SetFirLength(61);
  const int at[5] = {1, 10, 20, 29, 30};
  const double classic[5] = {-2.12177982649e-06, 0.00146301401376, -0.00767415094743, 0.263477381166, 0.3125};
  const double alpha03[5] = {-1.2884320802078643e-05, 0.005345628127182817, -0.011876662180554024, 0.2648076011626316,
                             0.3125};
  auto expectTaps = [&](const double (&Want)[5]) {
    const std::vector<double> h = RealOf(*Filter.Taps());
    ASSERT_EQ(h.size(), 61u);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(h[at[k]], Want[k], 1e-12) << at[k];
  };
  ASSERT_DOUBLE_EQ(Filter.Beta(), 4);
  for (double beta : {4.0, -0.26, 0.76, 1e300, -1e300, ClassicBlackmanBeta}) {
    SCOPED_TRACE(beta);
    Filter.SetBeta(beta);
    ASSERT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), "");
    expectTaps(classic);
    EXPECT_EQ(Filter.Beta(), beta) << "Beta is kept";
  }
  const std::vector<double> h = RealOf(*Filter.Taps());
  double peak = 0;
  for (int i = 0; i <= 2500; ++i) peak = std::max(peak, MagnitudeAt(h, 1500 + i, 8000));
  EXPECT_NEAR(20 * std::log10(peak), -35.537, 0.01);
  Filter.SetBeta(0.3);
  Filter.ApplyChanges();
  expectTaps(alpha03);
  for (double beta : {-0.25, 0.75}) {  // the ends of the range design with their own alpha
    Filter.SetBeta(beta);
    Filter.ApplyChanges();
    EXPECT_GT(std::abs(Filter.Taps()->Values()[10] - classic[1]), 1e-4) << beta;
  }
}

// A filter stored before Blackman took only a Blackman Beta (bytes below, written by SaveTemplateToStream
// of that time): the Blackman window with the default Beta 4 (not stored), a new filter's FirLength 1
// and AutoFilterOrder, rstFIR by the window method, low pass 0 .. 1000 Hz (1 dB) / 1500 .. 4000 Hz
// (40 dB) at 8 kHz. It loads and designs the classic Blackman window at the automatic length: 66 taps,
// scipy 1.10.1 signal.firwin(66, 1250, window='blackman', scale=False, fs=8000) (taps 1, 10, 20, 32,
// 33), the shortest firwin meeting the template (64 taps peak at -38.37 dB in the stop band, 66 at
// -40.38 dB). The search used to stop at 60 taps, "the template is not met with 60 taps!".
namespace {
const char* const StoredBlackmanLowPass =
    "0d000000545369676e616c46696c746572545046300d545369676e616c46696c746572001153616d706c696e674672657175"
    "656e63790500000000000000fa0b401946696c746572732e54656d706c617465732e537472696e67730106026c7000224669"
    "6c746572732e54656d706c617465732e53747265616d42696e617279446174610a7f0000007b000000000000000000004000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000408f400000"
    "00000000f03f000000000000f03f0000000000000000010000000000709740000000000040af400000000000000000000000"
    "00000044400000000000000000011546696c746572732e54656d706c617465496e64657802001446696c746572732e54656d"
    "706c6174654e616d6506026c700c546170732e436f6d706c65780813546170732e436f6e646974696f6e436865636b090b54"
    "6170732e4c656e677468020008546170732e54616702000f546170732e4461746156616c7565730a30000000000000000000"
    "0000000000000000803f0000000000001643000000410000000000137a4700000000000000000000000008557053616d706c"
    "65020107557044656c617902000a446f776e53616d706c65020109446f776e44656c617902000c45787465726e616c546170"
    "7308094669724d6574686f64070966696d57696e646f77094969724d6574686f64070966696d4275747465720657696e646f"
    "77070a7774426c61636b6d616e08526573706f6e736507067273744649520b4772696444656e736974790210165573654e6f"
    "726d616c697a65644672657175656e6379080f4175746f46696c7465724f7264657209094669724c656e6774680201094967"
    "6e6f72654174740807576176656c6574070677744861617209576176656c65745031020009576176656c6574503202000d57"
    "6176656c65744465636f6d70070f7774417070726f78696d6174696f6e0000";
}  // namespace

TEST_F(SignalFilterTest, StoredBlackmanFilterDesignsTheClassicWindowAtALengthThatMeetsItsTemplate) {
  std::string bytes;
  for (const char* p = StoredBlackmanLowPass; p[0] && p[1]; p += 2)
    bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  m.SetPosition(0);
  Filter.LoadTemplateFromStream(m);
  EXPECT_EQ(Filter.Window(), wtBlackman);
  EXPECT_EQ(Filter.Beta(), 4);
  Source.SetSamplingFrequency(8000);
  ASSERT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), "");
  const std::vector<double> h = RealOf(*Filter.Taps());
  ASSERT_EQ(h.size(), 66u);
  EXPECT_EQ(Filter.FirLength(), 66);
  const int at[5] = {1, 10, 20, 32, 33};
  const double want[5] = {-4.019406456682554e-06, -0.00014920343554008676, -0.003972641094287361, 0.2998131803527958,
                          0.2998131803527958};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(h[at[k]], want[k], 1e-12) << at[k];
  const double passDeviation = (1 - std::pow(10.0, -1 / 20.0)) / 2;
  for (int i = 0; i <= 1000; ++i) EXPECT_LE(std::abs(MagnitudeAt(h, i, 8000) - 1), passDeviation) << i;
  for (int i = 0; i <= 2500; ++i) EXPECT_LE(MagnitudeAt(h, 1500 + i, 8000), 0.01) << 1500 + i;
}

// Every fixed window reaches a template its side lobes allow: a new low pass (FirLength 1, automatic
// length) at 8 kHz, pass 0 .. 1000 Hz (1 dB), stop from 1500 Hz (att dB), meets its bands for each
// window and attenuation below the window's reach. The Blackman window used to give up after 12
// small steps from the Kaiser estimate (60 taps at 40 dB).
TEST_F(SignalFilterTest, AutomaticLengthOfEveryFixedWindowMeetsAReachableTemplate) {
  Filter.SetUseNormalizedFrequency(false);
  Source.SetSamplingFrequency(8000);
  Filter.SetResponse(rstFIR);
  Filter.SetBeta(ClassicBlackmanBeta);
  struct Case {
    TSignalWindowType Window;
    double Att;
  };
  const Case cases[] = {{wtBlackman, 40}, {wtBlackman, 60}, {wtBlackman, 70}, {wtHamming, 50},
                        {wtHanning, 40},  {wtBlackmanHarris, 80}, {wtFlatTop, 55}, {wtBartlet, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Window) + " at " + std::to_string(c.Att) + " dB");
    Filter.SetWindow(c.Window);
    Filter.SetFirLength(1);
    SetBands({{0, 1000, 1, 1, 0, true}, {1500, 4000, 0, c.Att, 0, true}});
    ASSERT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), "");
    const std::vector<double> h = RealOf(*Filter.Taps());
    double passError = 0, stopPeak = 0;
    for (int i = 0; i <= 1000; ++i) passError = std::max(passError, std::abs(MagnitudeAt(h, i, 8000) - 1));
    for (int i = 0; i <= 2500; ++i) stopPeak = std::max(stopPeak, MagnitudeAt(h, 1500 + i, 8000));
    EXPECT_LE(passError, (1 - std::pow(10.0, -1 / 20.0)) / 2);
    EXPECT_LE(stopPeak, std::pow(10.0, -c.Att / 20));
  }
}

// A Hilbert transformer by the window method whose band starts at 0 Hz cannot follow it there (its
// antisymmetric taps are 0 at 0 Hz): with the automatic length the design says so, as the equiripple
// design does, where it used to search to "the template is not met with N taps!". A band from above
// 0 is met; a fixed length designs the band from 0 (WindowedHilbertIsTheIdealTransformer).
TEST_F(SignalFilterTest, WindowedHilbertFromZeroHzSaysWhyItIsNotMet) {
  Filter.SetResponse(rstHilbert);
  Filter.SetWindow(wtKaiser);
  SetBands({Pass(0, 0.9, 0.5)});
  EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }),
            "Windowed filter design: a Hilbert transformer is 0 at 0 Hz (antisymmetric taps); its band must start "
            "above 0!");
  EXPECT_EQ(Filter.Taps()->Length(), 0) << "nothing designed";
  SetBands({Pass(0.1, 0.9, 0.5)});
  EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), "");
}

// A one-band template whose band passes over [0.1, 0.9] (ripple 0.005 dB) by the equiripple method
// with the automatic length: the estimate 3 becomes the shortest design's 4 taps, and a last band
// that passes takes odd lengths, so 5: scipy 1.10.1 signal.remez(5, [0.1, 0.9], [1], fs=2) is the
// delay of 2 samples, [0, 0, 1, 0, 0]. (It used to grow 4, 6, ... 28 and fail.)
TEST_F(SignalFilterTest, EquirippleLengthGrowsThroughTheLengthsTheBandsTake) {
  SetBands({Pass(0.1, 0.9, 0.005)});
  Filter.SetResponse(rstFIR);
  Filter.SetFirMethod(fimParksMcClellan);
  Filter.ApplyChanges();
  const std::vector<double> h = RealOf(*Filter.Taps());
  ASSERT_EQ(h.size(), 5u);
  const double want[5] = {0, 0, 1, 0, 0};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(h[k], want[k], 1e-9) << k;
  // A fixed even length of such bands is made odd.
  Filter.SetAutoFilterOrder(false);
  Filter.SetFirLength(10);
  Filter.ApplyChanges();
  EXPECT_EQ(Filter.Taps()->Length(), 11);
}

// A kind whose taps vanish by their symmetry at 0 or Fd/2 refuses a band that passes there, saying
// where and how the band may end; the same band stopped short is designed. Fixed lengths; Fd 2.
TEST_F(SignalFilterTest, OneBandDesignRefusesABandThatPassesWhereItsTapsVanish) {
  struct Case {
    TResponseType Response;
    TFirFilterMethod Method;  // the window method windows the ideal over the whole band: not refused
    int Length;
    TBandFilterRecord Band;
    const char* Message;
  };
  const Case cases[] = {
      {rstDoubleIntegrator, fimParksMcClellan, 102, Pass(0.05, 1),
       "Equiripple design: a double integrator of even length is 0 at FS/2 = 1; its band must end below 1, or the "
       "length be odd!"},
      {rstDoubleDifferentiator, fimParksMcClellan, 30, Pass(0, 1),
       "Equiripple design: a second derivative of even length is 0 at FS/2 = 1; its band must end below 1, or the "
       "length be odd!"},
      {rstIntegrator, fimParksMcClellan, 31, Pass(0.05, 1),
       "Equiripple design: an integrator of odd length is 0 at FS/2 = 1; its band must end below 1, or the length "
       "be even!"},
      {rstDifferentiator, fimParksMcClellan, 31, Pass(0, 1),
       "Equiripple design: a differentiator of odd length is 0 at FS/2 = 1; its band must end below 1, or the "
       "length be even!"},
      {rstHilbert, fimParksMcClellan, 30, Pass(0, 0.9),
       "Equiripple design: a Hilbert transformer is 0 at 0 Hz (antisymmetric taps); its band must start above 0!"},
      {rstIntegrator, fimParksMcClellan, 30, Pass(0, 0.9),
       "Equiripple design: an integrator is 0 at 0 Hz (antisymmetric taps); its band must start above 0!"},
      {rstHilbert, fimWindow, 11, Pass(0, 1), ""},
  };
  Filter.SetAutoFilterOrder(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    Filter.SetResponse(c.Response);
    Filter.SetFirMethod(c.Method);
    Filter.SetFirLength(c.Length);
    SetBands({c.Band});
    EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), c.Message);
    // The band the kind can follow: off 0 and below Fd/2.
    SetBands({Pass(std::max(c.Band.Start, 0.05), std::min(c.Band.End, 0.95))});
    EXPECT_EQ(MessageOf([&] { Filter.ApplyChanges(); }), "");
    EXPECT_EQ(Filter.FirLength(), c.Length);
  }
}

// The double integrator of even length (102 taps, symmetric) over [0.05, 0.95] follows the closed
// form 1/(2 pi f)^2 within 1e-3 of it from 0.1 to 0.9 (over [0.05, 1] it used to be 22 to 72 % off).
// With the automatic length a band that ends at Fd/2 takes the lengths that follow it there: even
// ones for the antisymmetric taps of the Hilbert transformer and the integrator.
TEST_F(SignalFilterTest, OneBandKindsFollowTheirBandUpToFsHalf) {
  Filter.SetResponse(rstDoubleIntegrator);
  Filter.SetFirMethod(fimParksMcClellan);
  Filter.SetAutoFilterOrder(false);
  Filter.SetFirLength(102);
  SetBands({Pass(0.05, 0.95, 0.01)});
  Filter.ApplyChanges();
  std::vector<double> h = RealOf(*Filter.Taps());
  ASSERT_EQ(h.size(), 102u);
  for (int i = 0; i <= 400; ++i) {
    const double f = 0.1 + 0.8 * i / 400, ideal = 1 / (TWOPI * f * TWOPI * f);
    EXPECT_LE(std::abs(MagnitudeAt(h, f, 2) / ideal - 1), 1e-3) << f;
  }
  Filter.SetAutoFilterOrder(true);
  struct Case {
    TResponseType Response;
    int Parity;
  };
  for (const Case& c : {Case{rstHilbert, 0}, Case{rstIntegrator, 0}}) {
    SCOPED_TRACE(c.Response);
    Filter.SetResponse(c.Response);
    SetBands({Pass(0.1, 1, 0.1)});
    Filter.ApplyChanges();
    EXPECT_EQ(Filter.FirLength() % 2, c.Parity);
    h = RealOf(*Filter.Taps());
    const double ideal = c.Response == rstHilbert ? 1 : 1 / (TWOPI * 0.99);
    EXPECT_NEAR(MagnitudeAt(h, 0.99, 2) / ideal, 1, (1 - std::pow(10.0, -0.1 / 20)) / 2 * 1.01) << "near Fd/2";
  }
}
