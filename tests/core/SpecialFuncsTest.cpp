// Complete elliptic integrals and Jacobi elliptic functions.

#include "core/SpecialFuncs.h"

#include "core/ScalarMath.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Equals the double machine epsilon (2^-52), so the tests ask for full double precision.
constexpr double Eps52 = 2.220446049250313e-16;

}  // namespace

TEST(EllipComplete, MatchesReferenceValues) {
  // K(m) and E(m) from scipy.special.ellipk / ellipe (scipy 1.10.1).
  struct Case {
    double m, K, E;
  };
  // Each case is checked to a relative bound; for m = 0.5 the bound on K is 4e-15 * 1.854, about
  // 7.4e-15.
  const Case cases[] = {
      {0.0, PI / 2, PI / 2},
      {0.1, 1.6124413487202192, 1.5307576368977633},
      {0.5, 1.8540746773013719, 1.3506438810476755},
      {0.9, 2.5780921133481733, 1.1047747327040733},
      {0.99, 3.6956373629898747, 1.015993545025224},
      {0.999999, 8.294051463601061, 1.0000038970261722},
  };
  for (const Case& c : cases) {
    double E = 0;
    const double K = EllipComplete(c.m, Eps52, E);
    EXPECT_NEAR(K, c.K, 4e-15 * c.K) << "m = " << c.m;
    EXPECT_NEAR(E, c.E, 4e-15 * c.E) << "m = " << c.m;
    // The one-argument overload must give exactly the same K, bit for bit, as the overload that
    // also returns E.
    EXPECT_EQ(EllipComplete(c.m), K) << "m = " << c.m;
  }
}

TEST(EllipComplete, ParameterOneIsExplicit) {
  // At m = 1, K diverges, so the result is infinite, while E is exactly 1.
  double E = 0;
  EXPECT_EQ(EllipComplete(1.0, Eps52, E), INF);
  EXPECT_EQ(E, 1.0);
}

TEST(EllipComplete, ZeroOrNanToleranceStillEnds) {
  // Zero, negative and NaN tolerances cannot be met by any comparison, yet the call must still
  // return, and with a usable K.
  for (double tol : {0.0, -1.0, NAN}) {
    double E = 0;
    const double K = EllipComplete(0.5, tol, E);
    EXPECT_NEAR(K, 1.8540746773013719, 1e-9) << "tol = " << tol;
  }
  double E = 0;
  // With zero tolerance the result is held to 1e-14 for both K and E, not just to the 1e-9 bound
  // in the loop above.
  EXPECT_NEAR(EllipComplete(0.5, 0.0, E), 1.8540746773013719, 1e-14);
  EXPECT_NEAR(E, 1.3506438810476755, 1e-14);
}

TEST(EllipComplete, RejectsParameterOutsideUnitInterval) {
  // NaN and infinity must fail the range check just as 1.5 and -0.1 do.
  for (double m : {1.5, -0.1, NAN, INF}) {
    double E = 7;
    EXPECT_EQ(MessageOf([&] { EllipComplete(m, Eps52, E); }), "EllipComplete: (m < 0) or (1 < m)");
    // E still holds the 7 it had before the call, so the error is raised before E is written.
    EXPECT_EQ(E, 7.0);
  }
}

TEST(EllipJacoby, MatchesReferenceValues) {
  // sn, cn, dn from scipy.special.ellipj(u, m) (scipy 1.10.1).
  struct Case {
    double U, m, Sn, Cn, Dn;
  };
  const Case cases[] = {
      {0.5, 0.3, 0.47421562271182066, 0.8804087364264624, 0.9656789647459512},
      {1.2, 0.7, 0.8671832932902386, 0.49798909208766423, 0.6881825303557243},
      {2.5, 0.99, 0.9888138084251843, 0.14915512819773527, 0.17895468628959127},
      {-0.8, 0.5, -0.6909348508664388, 0.7229170297192977, 0.8725276591198047},
      {10.0, 0.2, -0.042243319862041315, -0.999107352553785, 0.9998215342676945},
  };
  for (const Case& c : cases) {
    double sn = 0, cn = 0, dn = 0;
    EllipJacoby(c.U, c.m, Eps52, sn, cn, dn);
    EXPECT_NEAR(sn, c.Sn, 1e-13) << "U = " << c.U << ", m = " << c.m;
    EXPECT_NEAR(cn, c.Cn, 1e-13) << "U = " << c.U << ", m = " << c.m;
    EXPECT_NEAR(dn, c.Dn, 1e-13) << "U = " << c.U << ", m = " << c.m;
  }
}

// At m = 0 the functions become sin, cos and exactly 1; at m = 1 they become tanh, sech and sech.
TEST(EllipJacoby, EndsOfTheParameterRange) {
  for (double u : {-2.0, 0.0, 0.7, 3.0}) {
    double sn = 0, cn = 0, dn = 0;
    EllipJacoby(u, 0.0, Eps52, sn, cn, dn);
    EXPECT_NEAR(sn, std::sin(u), 1e-15);
    EXPECT_NEAR(cn, std::cos(u), 1e-15);
    EXPECT_EQ(dn, 1.0);
    EllipJacoby(u, 1.0, Eps52, sn, cn, dn);
    EXPECT_DOUBLE_EQ(sn, std::tanh(u));
    EXPECT_DOUBLE_EQ(cn, 1 / std::cosh(u));
    EXPECT_DOUBLE_EQ(dn, 1 / std::cosh(u));
  }
}

TEST(EllipJacoby, ZeroOrNanToleranceStillAccurate) {
  for (double tol : {0.0, -1.0, NAN}) {
    double sn = 0, cn = 0, dn = 0;
    EllipJacoby(1.2, 0.7, tol, sn, cn, dn);
    EXPECT_NEAR(sn, 0.8671832932902386, 1e-13) << "tol = " << tol;
    EXPECT_NEAR(cn, 0.49798909208766423, 1e-13) << "tol = " << tol;
    EXPECT_NEAR(dn, 0.6881825303557243, 1e-13) << "tol = " << tol;
  }
}

TEST(EllipJacoby, RejectsParameterOutsideUnitInterval) {
  // Values just past either end of [0, 1] must be rejected, including -1e-300, which is almost
  // zero.
  for (double m : {1.0000001, -1e-300, NAN}) {
    double sn = 5, cn = 5, dn = 5;
    EXPECT_EQ(MessageOf([&] { EllipJacoby(0.5, m, Eps52, sn, cn, dn); }), "EllipJacoby: (m < 0) or (1 < m)");
    // sn keeps its value of 5, so the rejection happens before any output is written.
    EXPECT_EQ(sn, 5.0);
  }
}
