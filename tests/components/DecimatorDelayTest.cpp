// The decimator's delay, as components/SignalMultiRate.h states it: a slow cosine comes out as the
// same cosine D input samples later, D = the sum over the stages of 2^k (L_k - 1) / 2.
#include "components/SignalMultiRate.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct TDelayCase {
  int Factor;
  double Delay;  // input samples at the default Ripple, as the header's table gives it
};

// The stage cascade's delay from the filter lengths: stage k runs at the input rate / 2^k, its
// linear-phase filter delays by (L - 1) / 2 of its own samples.
double CascadeDelay(const TSignalDecimator& D) {
  double delay = 0;
  for (int k = 0; k < D.StageCount(); ++k) {
    const int length = k == D.StageCount() - 1 ? D.SharpFilter()->Length() : D.WideFilter()->Length();
    delay += std::ldexp((length - 1) / 2.0, k);
  }
  return delay;
}

}  // namespace

TEST(DecimatorDelay, ASlowCosineComesOutDelayedByTheStatedInputSamples) {
  const TDelayCase cases[] = {{2, 45}, {4, 97}, {8, 201}, {16, 409}, {64, 1657}};
  constexpr double f = 0.005;  // cycles per input sample: inside every stage's pass band
  constexpr int block = 256, blocks = 32;
  for (const TDelayCase& c : cases) {
    SCOPED_TRACE(c.Factor);
    TSignalDecimator d(nullptr);
    d.SetFactor(c.Factor);
    TVec src, dst;
    std::vector<double> y;
    for (int b = 0; b < blocks; ++b) {
      std::vector<double> x(block);
      for (int i = 0; i < block; ++i) x[static_cast<size_t>(i)] = std::cos(2 * M_PI * f * (b * block + i));
      SetReal(src, x);
      d.Process(&src, &dst);
      const std::vector<double> part = RealOf(dst);
      y.insert(y.end(), part.begin(), part.end());
    }
    const double delay = CascadeDelay(d);
    EXPECT_DOUBLE_EQ(delay, c.Delay);
    // Output sample m is input time Factor m - delay; the first outputs still hold the filters' start.
    double worst = 0;
    for (size_t m = 0; m < y.size(); ++m) {
      const double t = c.Factor * static_cast<double>(m) - delay;
      if (t < 2 * delay) continue;
      worst = std::max(worst, std::fabs(y[m] - std::cos(2 * M_PI * f * t)));
    }
    EXPECT_LT(worst, 1e-3);
    // One input sample off would be 2 pi f = 0.031 off at the steepest point.
    EXPECT_GT(y.size() * c.Factor, 4 * delay);
  }
}
