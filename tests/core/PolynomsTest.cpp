// Polynomial coefficients from roots, evaluation and zero stripping.

#include "core/Polynoms.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

}  // namespace

// Coefficients come out real and highest power first. No roots give the constant {1}, and a double
// zero gives {1, 0, 0}.
TEST(PolyCoeff, FromRealRoots) {
  struct Case {
    std::vector<double> Roots, Coeffs;
  };
  // numpy.poly
  const Case cases[] = {
      {{}, {1}},
      {{1, 2}, {1, -3, 2}},
      {{1, 2, 3}, {1, -6, 11, -6}},
      {{0, 0}, {1, 0, 0}},
      {{-0.5, 2, 4, 0.25}, {1, -5.75, 6.375, 2.75, -1}},
  };
  for (const Case& c : cases) {
    TVec roots, coeffs;
    roots.SetIt(false, std::span<const double>(c.Roots));
    PolyCoeff(&roots, &coeffs);
    EXPECT_FALSE(coeffs.Complex());
    // Exact equality holds because every product of these dyadic roots is exact in double.
    EXPECT_EQ(RealOf(coeffs), c.Coeffs);
  }
}

TEST(PolyCoeff, FromComplexRootsAndInPlace) {
  // (x - (1+2i))(x - (1-2i))(x - i) = x^3 - (2+i)x^2 + (5+2i)x - 5i
  TVec v;
  v.SetCplx({{1, 2}, {1, -2}, {0, 1}});
  // Source and destination are the same vector. Its length grows from three roots to four
  // coefficients.
  PolyCoeff(&v, &v);
  ASSERT_TRUE(v.Complex());
  ASSERT_EQ(v.Length(), 4);
  const TCplx expected[] = {{1, 0}, {-2, -1}, {5, 2}, {0, -5}};
  for (int i = 0; i < 4; ++i) {
    // DOUBLE_EQ allows four units in the last place; the products here are small integers.
    EXPECT_DOUBLE_EQ(v.CValues()[i].Re, expected[i].Re) << i;
    EXPECT_DOUBLE_EQ(v.CValues()[i].Im, expected[i].Im) << i;
  }
}

TEST(PolyEval, RealAndComplex) {
  // numpy.polyval
  TVec x, c, y;
  // This is 2x^3 - 3x^2 + 0.5x + 1. At 0 it gives 1, and at -1 it gives -2 - 3 - 0.5 + 1 = -4.5.
  c.SetIt(false, {2, -3, 0.5, 1});
  x.SetIt(false, {1.7, 0, -1});
  PolyEval(&x, &c, &y);
  // Real coefficients at real points keep the result real.
  ASSERT_FALSE(y.Complex());
  ASSERT_EQ(y.Length(), 3);
  EXPECT_NEAR(y[0], 3.0059999999999993, 1e-14);
  EXPECT_EQ(y[1], 1.0);
  EXPECT_EQ(y[2], -4.5);

  x.SetCplx({{-0.4, 0.9}});
  PolyEval(&x, &c, &y);  // real coefficients at a complex point
  // One complex point is enough to make the result complex.
  ASSERT_TRUE(y.Complex());
  EXPECT_NEAR(y.CValues()[0].Re, 4.566, 1e-14);
  EXPECT_NEAR(y.CValues()[0].Im, 2.016, 1e-14);

  c.SetCplx({{1, 2}, {-1, 0}, {0, 0.5}});
  x.SetIt(false, {2});
  PolyEval(&x, &c, &y);  // complex coefficients at a real point: 4(1+2i) - 2 + 0.5i
  EXPECT_DOUBLE_EQ(y.CValues()[0].Re, 2);
  EXPECT_DOUBLE_EQ(y.CValues()[0].Im, 8.5);
  x.SetCplx({{0.3, -1.1}});
  // x is both the point and the result, so the value must be fully read before the write.
  PolyEval(&x, &c, &x);  // in place
  EXPECT_NEAR(x.CValues()[0].Re, -0.10000000000000017, 1e-14);
  EXPECT_NEAR(x.CValues()[0].Im, -1.3000000000000003, 1e-14);
}

TEST(PolyEval, EmptyInputs) {
  TVec x, c, y;
  x.SetIt(false, {1, 2});
  PolyEval(&x, &c, &y);  // no coefficients: the zero polynomial
  EXPECT_EQ(RealOf(y), (std::vector<double>{0, 0}));
  // With no points, the result is empty whatever the coefficients.
  x.SetLength(0);
  c.SetIt(false, {1});
  PolyEval(&x, &c, &y);
  EXPECT_EQ(y.Length(), 0);
}

// Zeros go from both ends, and First and Last give the kept span as indices into Src. When nothing
// is kept, First is the length and Last is -1: {0, 0} gives 2 and -1, and an empty source gives 0
// and -1.
TEST(StripZerosRange, Cases) {
  struct Case {
    std::vector<double> Src, Dst;
    int First, Last;
  };
  const Case cases[] = {
      {{0, 1, 2, 0}, {1, 2}, 1, 2},
      {{3, 0, 4}, {3, 0, 4}, 0, 2},
      {{NAN, 0, 5, NAN}, {5}, 2, 2},  // a NaN counts as zero
      {{0, 0}, {}, 2, -1},
      {{}, {}, 0, -1},
  };
  for (const Case& c : cases) {
    TVec src, dst;
    src.SetIt(false, std::span<const double>(c.Src));
    // The -7 starting values show that both outputs are written in every case.
    int first = -7, last = -7;
    StripZerosRange(&src, &dst, first, last);
    EXPECT_EQ(RealOf(dst), c.Dst);
    EXPECT_EQ(first, c.First);
    EXPECT_EQ(last, c.Last);
  }
}

// 0+1i is kept because only a value with both parts zero counts as zero.
TEST(StripZerosRange, ComplexValueIsZeroOnlyWhenBothPartsAre) {
  TVec v;
  v.SetCplx({{0, 0}, {0, 1}, {2, 0}, {0, 0}});
  int first = 0, last = 0;
  // Stripping in place shortens v to the kept span.
  StripZerosRange(&v, &v, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  ASSERT_TRUE(v.Complex());
  ASSERT_EQ(v.Length(), 2);
  EXPECT_EQ(v.CValues()[0].Im, 1.0);
  EXPECT_EQ(v.CValues()[1].Re, 2.0);
}

// Only leading zeros are removed. An all-zero input leaves an empty destination.
TEST(StripLeadZeros, KeepsTrailingZeros) {
  TVec src, dst;
  src.SetIt(false, {0, 0, 2, 0, 1, 0});
  StripLeadZeros(&src, &dst);
  EXPECT_EQ(RealOf(dst), (std::vector<double>{2, 0, 1, 0}));
  src.SetCplx({{0, 0}, {0, -3}, {0, 0}});
  // In place on complex values: the leading 0+0i goes and -3i becomes the first value.
  StripLeadZeros(&src, &src);
  ASSERT_EQ(src.Length(), 2);
  EXPECT_EQ(src.CValues()[0].Im, -3.0);
  src.SetIt(false, {0, 0});
  StripLeadZeros(&src, &dst);
  EXPECT_EQ(dst.Length(), 0);
}

TEST(Polynoms, NilArguments) {
  TVec v;
  // The cast selects the vector overload, because PolyCoeff also accepts a matrix. Each message
  // names the null argument.
  EXPECT_EQ(MessageOf([&] { PolyCoeff(static_cast<TVec*>(nullptr), &v); }), "Roots = nil");
  EXPECT_EQ(MessageOf([&] { PolyEval(&v, nullptr, &v); }), "Coeffs = nil");
  EXPECT_EQ(MessageOf([&] { StripLeadZeros(&v, nullptr); }), "Dst = nil");
}
