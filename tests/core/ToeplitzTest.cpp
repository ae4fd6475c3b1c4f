// Levinson solver of the Yule-Walker equations.

#include "core/Toeplitz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Levinson, SmallCases) {
  struct Case {
    std::vector<double> R, A;
  };
  const Case cases[] = {
      {{1, 0.5}, {1, -0.5}},
      {{2, 1, 0.5}, {1, -0.5, 0}},
      {{4, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    TVec r, a;
    r.SetIt(false, std::span<const double>(c.R));
    // The coefficients start with 1 and have as many entries as R. For R = (2, 1, 0.5), the first
    // step gives -1/2 = -0.5 with error 2*(1 - 0.25) = 1.5, and the second gives -(0.5 -
    // 0.5*1)/1.5 = 0.
    Levinson(&r, &a);
    ASSERT_FALSE(a.Complex());
    ASSERT_EQ(a.Length(), static_cast<int>(c.A.size()));
    for (size_t i = 0; i < c.A.size(); ++i) EXPECT_DOUBLE_EQ(a[static_cast<int>(i)], c.A[i]) << i;
  }
}

TEST(Levinson, RealAgainstToeplitzSolve) {
  // scipy.linalg.solve_toeplitz((r[:-1], r[:-1]), -r[1:]) for r = (4, 2, -1, 0.5, 0.25)
  TVec r, a;
  r.SetIt(false, {4, 2, -1, 0.5, 0.25});
  // The same vector may be passed as input and output, and r is overwritten by the coefficients.
  Levinson(&r, &r);  // in place
  const double x[] = {1, 1.730769230769231, -2.5384615384615388, 2.7115384615384617, -2.2692307692307696};
  ASSERT_EQ(r.Length(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(r[i], x[i], 3e-14) << i;
}

TEST(Levinson, ComplexAgainstToeplitzSolve) {
  // scipy.linalg.solve_toeplitz((c, conj(c)), -r[1:]) for r = (3, 1+i, -0.5+0.25i, 0.2-0.4i), c = r[:-1]
  TVec r, a;
  r.SetCplx({{3, 0}, {1, 1}, {-0.5, 0.25}, {0.2, -0.4}});
  Levinson(&r, &a);
  ASSERT_TRUE(a.Complex());
  ASSERT_EQ(a.Length(), 4);
  const TCplx x[] = {{1, 0},
                     {-0.5219917012448132, -0.27966804979253107},
                     {0.3381742738589211, 0.10477178423236512},
                     {-0.25477178423236513, -0.017427385892116145}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(a.CValues()[i].Re, x[i].Re, 1e-14) << i;
    EXPECT_NEAR(a.CValues()[i].Im, x[i].Im, 1e-14) << i;
  }
}

TEST(Levinson, ShortOrDegenerateInput) {
  TVec r, a;
  // A is filled beforehand so that an untouched A can be told apart.
  a.SetIt(false, {7, 8});
  r.SetIt(false, {5});
  Levinson(&r, &a);  // one value: A untouched
  EXPECT_EQ(a.Length(), 2);
  EXPECT_EQ(a[0], 7.0);
  r.SetIt(false, {0, 1, 0.5});
  Levinson(&r, &a);  // r0 = 0: no exception, the values are not finite
  // The leading coefficient is 1 even when r0 is zero.
  EXPECT_EQ(a[0], 1.0);
  EXPECT_FALSE(std::isfinite(a[1]) && std::isfinite(a[2]));
}
