// Polynomial roots and the characteristic polynomial of a matrix.

#include "core/Polynoms.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The roots from index From on, in the complex order of (Re, Im) so sets compare.
std::vector<TCplx> SortedRoots(TVec& V, int From = 0) {
  // Reads the values through CValues as TCplx, so V must already be complex. The copy runs from
  // index From to the end of V.
  std::vector<TCplx> r(V.CValues() + From, V.CValues() + V.Length());
  // Real parts within 1e-9 count as equal, so the two members of a conjugate pair are ordered by
  // their imaginary parts even when their computed real parts differ in the last bits. For
  // example, -1.2878-0.8579i comes before -1.2878+0.8579i.
  std::sort(r.begin(), r.end(), [](const TCplx& A, const TCplx& B) {
    return A.Re < B.Re - 1e-9 || (std::abs(A.Re - B.Re) <= 1e-9 && A.Im < B.Im);
  });
  return r;
}

// Only the computed roots are sorted, so Expected must already be listed in (Re, Im) order. From
// skips a prefix of Roots that the caller checks separately.
void ExpectRoots(TVec& Roots, std::vector<TCplx> Expected, double Tol, int From = 0) {
  ASSERT_TRUE(Roots.Complex());
  // ASSERT leaves the helper before the loop can index past a result that is too short.
  ASSERT_EQ(Roots.Length() - From, static_cast<int>(Expected.size()));
  const std::vector<TCplx> got = SortedRoots(Roots, From);
  for (size_t i = 0; i < got.size(); ++i) {
    // Streaming i names the failing position in the sorted order.
    EXPECT_NEAR(got[i].Re, Expected[i].Re, Tol) << i;
    EXPECT_NEAR(got[i].Im, Expected[i].Im, Tol) << i;
  }
}

}  // namespace

// Coefficients run from the highest power down, so {1, -6, 11, -6} is (x-1)(x-2)(x-3). Real
// coefficients still give complex roots, which is why ExpectRoots checks Complex().
TEST(PolyRoots, RealPolynomials) {
  struct Case {
    std::vector<double> Coeffs;
    std::vector<TCplx> Roots;  // in (Re, Im) order
  };
  // numpy.roots
  const Case cases[] = {
      {{1, -6, 11, -6}, {{1, 0}, {2, 0}, {3, 0}}},
      {{1, -3, 2}, {{1, 0}, {2, 0}}},
      {{1, 2, 3, 4, 5},
       {{-1.2878154795576484, -0.8578967583284913},
        {-1.2878154795576484, 0.8578967583284913},
        {0.2878154795576478, -1.416093080171908},
        {0.2878154795576478, 1.416093080171908}}},
      {{0, 1, -1}, {{1, 0}}},  // the leading zero is stripped: one root, nothing undefined after it
      {{0, 0, 2, 4}, {{-2, 0}}},
  };
  for (const Case& c : cases) {
    TVec coeffs, roots;
    // SetIt with false loads the values as a real vector.
    coeffs.SetIt(false, std::span<const double>(c.Coeffs));
    PolyRoots(&roots, &coeffs);
    // A tolerance of 1e-12 is absolute, not relative to the size of the root.
    ExpectRoots(roots, c.Roots, 1e-12);
  }
}

// Each trailing zero coefficient is a factor x. Those roots must come out as exact zeros ahead of
// the computed ones. For example, {1, -6, 11, -6, 0, 0} gives 0, 0 and then 1, 2, 3.
TEST(PolyRoots, ZeroRootsComeFirst) {
  struct Case {
    std::vector<double> Coeffs;
    int Zeros;
    std::vector<TCplx> Others;
  };
  const Case cases[] = {
      {{1, 2, 0}, 1, {{-2, 0}}},
      {{1, 0, 0}, 2, {}},
      {{2, 0}, 1, {}},
      {{5}, 0, {}},
      {{1, -6, 11, -6, 0, 0}, 2, {{1, 0}, {2, 0}, {3, 0}}},
      {{0, 3, 0}, 1, {}},
  };
  for (const Case& c : cases) {
    TVec coeffs, roots;
    coeffs.SetIt(false, std::span<const double>(c.Coeffs));
    PolyRoots(&roots, &coeffs);
    // The count is the degree after stripping leading zeros: {0, 3, 0} is 3x, giving one root, and
    // the constant {5} gives an empty result.
    ASSERT_EQ(roots.Length(), c.Zeros + static_cast<int>(c.Others.size()));
    for (int i = 0; i < c.Zeros; ++i) {
      // Exact equality rather than a tolerance: zero roots are placed directly, not computed.
      EXPECT_EQ(roots.CValues()[i].Re, 0.0);
      EXPECT_EQ(roots.CValues()[i].Im, 0.0);
    }
    // Passing c.Zeros as From compares only the roots after the zero prefix.
    ExpectRoots(roots, c.Others, 1e-12, c.Zeros);
  }
}

// The roots go to coefficients and back. Scaling by 0.5-3i makes the leading coefficient non-unit,
// so the root finder has to normalise, and the result overwrites its own input.
TEST(PolyRoots, ComplexCoefficientsRoundTripInPlace) {
  TVec v;
  v.SetCplx({{1, 2}, {-1, 0}, {0, 0.5}, {2, -1}});
  TVec coeffs;
  // The coefficients come out monic, with a leading 1.
  PolyCoeff(&v, &coeffs);
  coeffs.Scale(Cplx(0.5, -3));  // not monic
  PolyRoots(&coeffs, &coeffs);
  // The expected roots are listed in (Re, Im) order: -1, then 0.5i, 1+2i and 2-i.
  ExpectRoots(coeffs, {{-1, 0}, {0, 0.5}, {1, 2}, {2, -1}}, 1e-12);
}

// All-zero coefficients and an empty vector raise the same message.
TEST(PolyRoots, NoNonZeroCoefficient) {
  TVec coeffs, roots;
  coeffs.SetIt(false, {0, 0, 0});
  EXPECT_EQ(MessageOf([&] { PolyRoots(&roots, &coeffs); }), "Value < 0");
  coeffs.SetLength(0);
  EXPECT_EQ(MessageOf([&] { PolyRoots(&roots, &coeffs); }), "Value < 0");
}

// A real 4x4 matrix gives the five real coefficients of det(xI - A), with a leading 1.
TEST(PolyCoeff, CharacteristicPolynomialOfRealMatrix) {
  // numpy.poly of this matrix
  TZundra a;
  a.SetIt(4, 4, false,
          {0.5, -1.2, 2.0, 0.3, 1.1, 0.7, -0.4, 2.2, -0.6, 1.5, 0.9, -1.0, 0.8, -0.3, 1.4, 0.2});
  TVec c;
  PolyCoeff(&a, &c);
  ASSERT_FALSE(c.Complex());
  const double expected[] = {1.0, -2.3000000000000007, 6.790000000000001, -9.222000000000005, -5.218499999999997};
  ASSERT_EQ(c.Length(), 5);
  // Indexing c directly reads real values, which the ASSERT_FALSE above guarantees.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(c[i], expected[i], 1e-12) << i;
}

TEST(PolyCoeff, CharacteristicPolynomialOfComplexAndEmptyMatrix) {
  // Upper triangular: det(xI - A) = (x - (1+i))(x - 2)
  TZundra a;
  // Values are interleaved (Re, Im) pairs row by row, so this is [[1+i, 5-3i], [0, 2]]. Expanding
  // gives x^2 - (3+i)x + (2+2i).
  a.SetIt(2, 2, true, {1, 1, 5, -3, 0, 0, 2, 0});
  TVec c;
  PolyCoeff(&a, &c);
  ASSERT_TRUE(c.Complex());
  ASSERT_EQ(c.Length(), 3);
  const TCplx expected[] = {{1, 0}, {-3, -1}, {2, 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.CValues()[i].Re, expected[i].Re, 1e-13) << i;
    EXPECT_NEAR(c.CValues()[i].Im, expected[i].Im, 1e-13) << i;
  }
  // An empty matrix gives the constant polynomial 1.
  a.Size(0, 0, false);
  PolyCoeff(&a, &c);
  ASSERT_EQ(c.Length(), 1);
  EXPECT_EQ(c[0], 1.0);
  // A non-square matrix is refused.
  a.Size(2, 3, false);
  EXPECT_EQ(MessageOf([&] { PolyCoeff(&a, &c); }), "Quadratic = False");
}
