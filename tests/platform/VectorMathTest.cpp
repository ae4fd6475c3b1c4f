/*
 * Tests the VD routines, each given a count, source arrays and a destination, against closed-form
 * results. ExpectSameValues asks for NaN where NaN is expected and exactly the same infinities.
 * Other values may differ by 1e-15 relative to the expected value, or 1e-15 absolute when its size
 * is below 1. Each unary routine is also run in place and with counts of 0 and -3. VDDIV, VDSINCOS
 * and VDPACKI each get their own test.
 */
#include "platform/lapack/VectorMath.h"

#include "platform/vcl/SysUtils.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using UnaryFn = void (*)(const int&, const double*, double*);

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectSameValues(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(got[i])) << got[i];
    else if (std::isinf(want[i]))
      EXPECT_EQ(got[i], want[i]);
    else
      EXPECT_NEAR(got[i], want[i], 1e-15 * std::max(1.0, std::abs(want[i])));
  }
}

}  // namespace

// Expected values are closed forms (exact roots, logarithms of powers, angles of the unit
// circle, sinh/cosh of ln 2 = 3/4 and 5/4) and IEEE rules for the edge values.
TEST(VectorMath, UnaryFunctionsMatchClosedForms) {
  using std::numbers::pi;
  using std::numbers::e;
  const double ln2 = std::numbers::ln2;
  struct Case {
    const char* name;
    UnaryFn fn;
    std::vector<double> in, out;
  };
  // The edge values follow IEEE arithmetic: the square root of -1 is NaN, the log of 0 is -inf,
  // and the inverse of 0 is +inf.
  const Case cases[] = {
      {"VDSQRT", VDSQRT, {4, 0, 2.25, -1, kInf}, {2, 0, 1.5, kNaN, kInf}},
      {"VDEXP", VDEXP, {0, 1, -kInf, ln2}, {1, e, 0, 2}},
      {"VDLN", VDLN, {1, e, 0, -1, 8}, {0, 1, -kInf, kNaN, 3 * ln2}},
      {"VDLOG10", VDLOG10, {1000, 0.01, 0}, {3, -2, -kInf}},
      {"VDSIN", VDSIN, {0, pi / 6, -pi / 2}, {0, 0.5, -1}},
      {"VDCOS", VDCOS, {0, pi / 3, pi}, {1, 0.5, -1}},
      {"VDTAN", VDTAN, {0, pi / 4, -pi / 4}, {0, 1, -1}},
      {"VDSINH", VDSINH, {0, ln2, -ln2}, {0, 0.75, -0.75}},
      {"VDCOSH", VDCOSH, {0, ln2, -ln2}, {1, 1.25, 1.25}},
      {"VDINV", VDINV, {4, -0.5, 0, kInf}, {0.25, -2, kInf, 0}},
      {"VDCBRT", VDCBRT, {27, -8, 0, 0.001}, {3, -2, 0, 0.1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.in.size());
    // Starting from -7 shows any element the routine did not write.
    std::vector<double> out(c.in.size(), -7);
    c.fn(n, c.in.data(), out.data());
    ExpectSameValues(out, c.out);
    std::vector<double> inPlace = c.in;
    c.fn(n, inPlace.data(), inPlace.data());
    ExpectSameValues(inPlace, c.out);
    // A count below 1 touches nothing.
    std::vector<double> untouched(c.in.size(), -7);
    c.fn(0, c.in.data(), untouched.data());
    c.fn(-3, c.in.data(), untouched.data());
    EXPECT_EQ(untouched, std::vector<double>(c.in.size(), -7));
  }
}

TEST(VectorMath, DivideHasNoThreshold) {
  const std::vector<double> num = {1, -6, 1, 0};
  const std::vector<double> den = {4, 3, 0, 0};
  std::vector<double> r(4);
  VDDIV(4, num.data(), den.data(), r.data());
  // 1/0 gives +inf and 0/0 gives NaN; no small denominator is replaced by another value.
  ExpectSameValues(r, {0.25, -2, kInf, kNaN});
}

TEST(VectorMath, SinCosFillsBothDestinations) {
  using std::numbers::pi;
  const std::vector<double> a = {0, pi / 6, pi / 2};
  std::vector<double> s(3), c(3);
  VDSINCOS(3, a.data(), s.data(), c.data());
  ExpectSameValues(s, {0, 0.5, 1});
  ExpectSameValues(c, {1, std::sqrt(3.0) / 2, 0});
}

TEST(VectorMath, PackGathersEveryStrideThValue) {
  const std::vector<double> a = {0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<double> r(3, -1);
  // A count of 3 with stride 3 takes a[0], a[3] and a[6].
  VDPACKI(3, a.data(), 3, r.data());
  EXPECT_EQ(r, (std::vector<double>{0, 3, 6}));
  VDPACKI(2, a.data(), 1, r.data());
  // Only the first two elements are written; r[2] keeps the 6 from the call before.
  EXPECT_EQ(r, (std::vector<double>{0, 1, 6}));
  // A stride of 0 or below raises Exception with this message.
  ExpectRaise([&] { VDPACKI(2, a.data(), 0, r.data()); }, "VDPACKI: stride < 1");
  EXPECT_THROW(VDPACKI(2, a.data(), -1, r.data()), Exception);
}
