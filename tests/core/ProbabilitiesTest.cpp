// Normal distribution function and density.

#include "core/Probabilities.h"

#include "core/ScalarMath.h"

#include <gtest/gtest.h>

#include <cmath>

// The tolerance is relative to the expected value, so the far tail at x = -10 is held as tightly
// as the centre. A negative standard deviation must give exactly the CDF of its absolute value.
TEST(Normal, AgainstReference) {
  // scipy.stats.norm.cdf / norm.pdf (scipy 1.10.1)
  struct Case {
    double x, Mean, StdDev, Cdf, Pdf;
  };
  const Case cases[] = {
      {0, 0, 1, 0.5, 0.3989422804014327},
      {1.5, 0, 1, 0.9331927987311419, 0.12951759566589174},
      {-2, 1, 0.5, 9.865876450376946e-10, 1.2151765699646572e-08},
      {3, 2, 2, 0.6914624612740131, 0.17603266338214973},
      {-10, 0, 1, 7.61985302416047e-24, 7.69459862670642e-23},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(NormalCDF(c.x, c.Mean, c.StdDev), c.Cdf, 1e-13 * c.Cdf) << c.x;
    EXPECT_NEAR(NormalPDF(c.x, c.Mean, c.StdDev), c.Pdf, 1e-13 * c.Pdf) << c.x;
    EXPECT_DOUBLE_EQ(NormalCDF(c.x, c.Mean, -c.StdDev), NormalCDF(c.x, c.Mean, c.StdDev));
  }
}

// A zero standard deviation turns the distribution into a step at the mean: the CDF is 0 below, 1
// above and 0.5 at the mean. The PDF is 0 away from the mean and INF at it, and a NaN x stays NaN.
TEST(Normal, ZeroStandardDeviationGivesTheLimits) {
  EXPECT_EQ(NormalCDF(1, 2, 0), 0.0);
  EXPECT_EQ(NormalCDF(3, 2, 0), 1.0);
  EXPECT_EQ(NormalCDF(2, 2, 0), 0.5);
  EXPECT_EQ(NormalPDF(1, 2, 0), 0.0);
  EXPECT_EQ(NormalPDF(2, 2, 0), INF);
  EXPECT_TRUE(std::isnan(NormalPDF(NAN, 2, 0)));
  EXPECT_TRUE(std::isnan(NormalCDF(NAN, 0, 1)));
}
