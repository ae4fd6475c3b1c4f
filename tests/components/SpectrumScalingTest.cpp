// The analyzer's power spectrum against scipy's Welch estimate with scaling='spectrum': the factor
// components/SpectrumAnalyzer.h states, 2 (c sum(w) / N)^2 with c the window's fixed correction.
#include "components/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace {

constexpr int N = 64;       // block length = scipy's nperseg
constexpr int Blocks = 4;   // consecutive blocks = scipy's segments with noverlap=0
constexpr std::array<int, 4> Bins = {3, 6, 17, 26};

// x[i] = sin(2 pi 0.1 i) + 0.5 cos(2 pi 0.27 i + 0.3) + 0.25 sin(2 pi 0.4 i) + 0.1, i = 0 .. 255.
std::vector<double> Signal() {
  std::vector<double> x(N * Blocks);
  for (int i = 0; i < N * Blocks; ++i)
    x[static_cast<size_t>(i)] = std::sin(2 * M_PI * 0.1 * i) + 0.5 * std::cos(2 * M_PI * 0.27 * i + 0.3) +
                                0.25 * std::sin(2 * M_PI * 0.4 * i) + 0.1;
  return x;
}

struct TWelchCase {
  const char* Name;
  TSignalWindowType Window;
  double Correction;  // c as the header's table gives it
  double SumW;        // sum(w) of the 64-point window
  std::array<double, 4> Welch;  // P[3], P[6], P[17], P[26]
  double WelchDc;               // P[0]: the analyzer halves its 0 Hz term, so half the factor holds there
};

// Reference: scipy 1.10.1,
//   f, P = scipy.signal.welch(x, fs=1.0, window=w, nperseg=64, noverlap=0, detrend='constant',
//                             scaling='spectrum')
// with w = numpy.ones(64), scipy.signal.windows.hann(64, sym=True), hamming(64, sym=True),
// blackman(64, sym=True), and general_cosine(64, a, sym=True) with a = [0.2810639, 0.5208972,
// 0.1980399] (flat top) and [0.42323, 0.49755, 0.07922] (Blackman-Harris): the analyzer's windows.
// P[0] of the rectangular window is 3.3e-34 there: 0 up to rounding.
const TWelchCase Cases[] = {
    {"Rectangular", wtRectangular, 1, 64,
     {0.004838320365451437, 0.2890602449659402, 0.0899471982985447, 0.0185132265083288}, 0},
    {"Hanning", wtHanning, 2, 31.5,
     {3.441389426472116e-05, 0.40853009687750436, 0.11336146202376714, 0.02553309917766976},
     0.001302433809346159},
    {"Hamming", wtHamming, 1.85185185, 34.1,
     {3.775296280170819e-05, 0.38918044500099214, 0.10957470626416028, 0.024306960807144225},
     0.0009406838016656215},
    {"Blackman", wtBlackman, 2.38095238, 26.46,
     {3.994579431691149e-07, 0.4275845184424228, 0.11583241574331782, 0.026723970614699895},
     0.0012730293989824174},
    {"FlatTop", wtFlatTop, 3.55790978, 17.6652323,
     {2.6277417192292268e-05, 0.5030692791456279, 0.1267260879023664, 0.03148913450492337},
     0.0016027744693448925},
    {"BlackmanHarris", wtBlackmanHarris, 2.362782, 26.66839,
     {8.329352553910777e-08, 0.4256793952055469, 0.11548579880733681, 0.026602508581142565},
     0.0012434312323459074},
};

}  // namespace

TEST(SpectrumScaling, PowerSpectrumIsWelchSpectrumTimesTheStatedFactor) {
  const std::vector<double> x = Signal();
  for (const TWelchCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TSignal signal(nullptr);
    signal.SetUsesInputs(false);
    TSpectrumAnalyzer analyzer(nullptr);
    analyzer.SetInput(&signal);
    analyzer.SetWindowType(c.Window);
    analyzer.SetSpectrumType(spPower);
    analyzer.SetAveraging(avLinearInf);  // the mean of the block powers, as Welch averages
    ASSERT_TRUE(analyzer.DCDump()) << "the default, as detrend='constant'";
    for (int b = 0; b < Blocks; ++b) {
      signal.Data()->SetIt(false, std::span<const double>(x.data() + b * N, N));
      signal.SetSamplingFrequency(1);
      analyzer.Update();
    }
    EXPECT_DOUBLE_EQ(analyzer.WindowScaleFactor(), c.Correction);
    const double factor = 2 * std::pow(c.Correction * c.SumW / N, 2);
    for (size_t i = 0; i < Bins.size(); ++i) {
      const double expected = factor * c.Welch[i];
      EXPECT_NEAR(analyzer.Amplt()->Values()[Bins[i]], expected, 1e-9 * expected + 1e-15) << "bin " << Bins[i];
    }
    // After the constant detrend the rectangular window leaves 0 at 0 Hz (up to rounding).
    EXPECT_NEAR(analyzer.Amplt()->Values()[0], factor / 2 * c.WelchDc, 1e-9 * c.WelchDc + 1e-15) << "bin 0";
  }
}
