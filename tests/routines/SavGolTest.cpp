// Savitzky-Golay designs and smoothing.

#include "core/QuorbelPooled.h"
#include "routines/SignalUtils.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

void ExpectRow(const TZundra& M, int Row, const std::vector<double>& Expected, double Tol) {
  ASSERT_EQ(M.Cols(), static_cast<int>(Expected.size()));
  for (int k = 0; k < M.Cols(); ++k) EXPECT_NEAR(M(Row, k), Expected[k], Tol) << "row " << Row << " col " << k;
}

struct CentreCase {
  int FrameSize, Order;
  std::vector<double> Taps;
};

// Closed forms (the classic smoothing tables), checked against scipy.signal.savgol_coeffs(n, order,
// use='dot') 1.10.1.
const std::vector<CentreCase> CentreCases = {
    {5, 2, {-3 / 35.0, 12 / 35.0, 17 / 35.0, 12 / 35.0, -3 / 35.0}},
    {7, 3, {-2 / 21.0, 3 / 21.0, 6 / 21.0, 7 / 21.0, 6 / 21.0, 3 / 21.0, -2 / 21.0}},
    {11, 4, {18 / 429.0, -45 / 429.0, -10 / 429.0, 60 / 429.0, 120 / 429.0, 143 / 429.0, 120 / 429.0, 60 / 429.0,
             -10 / 429.0, -45 / 429.0, 18 / 429.0}},
    {5, 0, {0.2, 0.2, 0.2, 0.2, 0.2}},
    {1, 0, {1}},
};

TEST(SavGolay, CentreRowMatchesTheClassicTables) {
  for (const auto& c : CentreCases) {
    SCOPED_TRACE(c.FrameSize * 100 + c.Order);
    TPooled<TVec> h;
    SavGolayImpulse(h.Get(), c.FrameSize, c.Order, nullptr);
    ExpectValues(*h.Get(), c.Taps, 1e-13);
  }
}

TEST(SavGolay, LongFrameStaysAccurate) {
  // Taps 0, 25, 50 of the (101, 9) filter by exact rational arithmetic (Python fractions, solving the
  // normal equations); scipy.signal.savgol_coeffs 1.10.1 is off here by about 1e-5 from its unscaled
  // Vandermonde matrix, which is what the scaled positions are for.
  TPooled<TVec> h;
  SavGolayImpulse(h.Get(), 101, 9, nullptr);
  ASSERT_EQ(h->Length(), 101);
  EXPECT_NEAR(h->Values()[0], 0.01571648421317468, 1e-12);
  EXPECT_NEAR(h->Values()[25], -0.01332849255357053, 1e-12);
  EXPECT_NEAR(h->Values()[50], 0.06004905294060896, 1e-12);
  EXPECT_NEAR(h->Values()[100], h->Values()[0], 1e-12);
  double sum = 0;
  for (int k = 0; k < 101; ++k) sum += h->Values()[k];
  EXPECT_NEAR(sum, 1, 1e-11);  // a constant passes unchanged
}

TEST(SavGolay, DiffRowsAreThePolynomialCoefficients) {
  // scipy.signal.savgol_coeffs(5, 2, deriv=p, use='dot') / p!, scipy 1.10.1: (-3,12,17,12,-3)/35,
  // (-2,-1,0,1,2)/10, (2,-1,-2,-1,2)/14.
  TPooled<TZundra> h, diff;
  SavGolayImpulse(h.Get(), diff.Get(), 5, 2, nullptr);
  ASSERT_EQ(diff->Rows(), 3);
  ExpectRow(*diff.Get(), 0, {-3 / 35.0, 12 / 35.0, 17 / 35.0, 12 / 35.0, -3 / 35.0}, 1e-13);
  ExpectRow(*diff.Get(), 1, {-0.2, -0.1, 0, 0.1, 0.2}, 1e-13);
  ExpectRow(*diff.Get(), 2, {1 / 7.0, -1 / 14.0, -1 / 7.0, -1 / 14.0, 1 / 7.0}, 1e-13);
  // Row 0 of H: the fit of a quadratic at x = -2, i.e. (31, 9, -3, -5, 3)/35.
  ASSERT_EQ(h->Rows(), 5);
  ASSERT_EQ(h->Cols(), 5);
  ExpectRow(*h.Get(), 0, {31 / 35.0, 9 / 35.0, -3 / 35.0, -5 / 35.0, 3 / 35.0}, 1e-13);
}

TEST(SavGolay, FullOrderIsTheIdentity) {
  TPooled<TZundra> h, diff;
  SavGolayImpulse(h.Get(), diff.Get(), 7, 6, nullptr);
  for (int r = 0; r < 7; ++r)
    for (int k = 0; k < 7; ++k) EXPECT_NEAR((*h.Get())(r, k), r == k ? 1 : 0, 1e-12) << r << "," << k;
}

TEST(SavGolay, WeightsWeighTheFramePositions) {
  // numpy: A = vander(-2..2, 2, increasing); H = A solve(A' W A, A' W), W = diag(1, 2, 3, 2, 1).
  TPooled<TZundra> h, diff;
  TPooled<TVec> w;
  SetReal(*w.Get(), {1, 2, 3, 2, 1});
  SavGolayImpulse(h.Get(), diff.Get(), 5, 1, w.Get());
  ExpectRow(*h.Get(), 0, {4 / 9.0, 5 / 9.0, 3 / 9.0, -1 / 9.0, -2 / 9.0}, 1e-13);
  ExpectRow(*h.Get(), 2, {1 / 9.0, 2 / 9.0, 3 / 9.0, 2 / 9.0, 1 / 9.0}, 1e-13);
  ExpectRow(*h.Get(), 4, {-2 / 9.0, -1 / 9.0, 3 / 9.0, 5 / 9.0, 4 / 9.0}, 1e-13);
  // The taps alone: the centre row.
  TPooled<TVec> taps;
  SavGolayImpulse(taps.Get(), 5, 1, w.Get());
  ExpectValues(*taps.Get(), {1 / 9.0, 2 / 9.0, 3 / 9.0, 2 / 9.0, 1 / 9.0}, 1e-13);
}

// The longest frame the filter designs, 9999 taps of order 2, costs memory of its length: the taps
// are the closed form of the quadratic fit's centre value (Savitzky and Golay 1964), with m = 4999,
// h_k = 3 (3m^2 + 3m - 1 - 5k^2) / ((2m - 1)(2m + 1)(2m + 3)) for k = -m .. m. The design used to
// build three 9999 x 9999 matrices (2.4 GB); the peak resident size now grows by far less than one.
TEST(SavGolay, LongestFrameTakesMemoryOfItsLength) {
  constexpr int m = 4999;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  TPooled<TVec> h;
  SavGolayImpulse(h.Get(), 2 * m + 1, 2, nullptr);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024) << "kB";
  ASSERT_EQ(h->Length(), 2 * m + 1);
  const double den = (2.0 * m - 1) * (2.0 * m + 1) * (2.0 * m + 3);
  double worst = 0;
  for (int k = -m; k <= m; ++k) {
    const double want = 3 * (3.0 * m * m + 3.0 * m - 1 - 5.0 * k * k) / den;
    worst = std::max(worst, std::abs(h->Values()[k + m] - want));
  }
  EXPECT_LT(worst, 1e-15);
}

TEST(SavGolay, FilterMatchesPolynomialFitsIncludingTheEnds) {
  // scipy.signal.savgol_filter(x, n, order, mode='interp'), scipy 1.10.1.
  const std::vector<double> x = {0.5, -1.25, 2.0, 3.5, -0.75, 1.0, 4.25, -2.5, 0.0, 1.75, 3.0, -1.5};
  struct Case {
    int FrameSize, Order;
    std::vector<double> Expected;
  };
  const std::vector<Case> cases = {
      {5, 2, {-0.6142857142857185, 1.057142857142857, 1.7642857142857136, 2.149999999999999, 0.642857142857142,
              1.5999999999999994, 1.6142857142857134, 0.0071428571428569, -0.878571428571429, 2.221428571428571,
              1.685714285714285, -0.9214285714285806}},
      {7, 3, {-0.422619047619038, 1.1011904761904772, 1.351190476190474, 1.0357142857142865, 2.2857142857142874,
              1.2857142857142865, 0.3809523809523813, 0.5595238095238098, 0.8690476190476195, 1.577380952380938,
              1.3630952380952102, -0.6904761904762258}},
      // The frame as long as the data: every output is an off-centre fit or the centre one.
      {11, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FrameSize);
    TPooled<TZundra> h, diff;
    TPooled<TVec> data;
    SavGolayImpulse(h.Get(), diff.Get(), c.FrameSize, c.Order, nullptr);
    SetReal(*data.Get(), x);
    SavGolayFilter(data.Get(), h.Get());
    if (!c.Expected.empty()) {
      ExpectValues(*data.Get(), c.Expected, 1e-12);
    } else {
      // Order 0 over 11 of 12 samples: the means of the first and of the last 11.
      double first = 0, last = 0;
      for (int k = 0; k < 11; ++k) first += x[k] / 11, last += x[k + 1] / 11;
      for (int k = 0; k < 5; ++k) EXPECT_NEAR(data->Values()[k], first, 1e-13);
      for (int k = 6; k < 12; ++k) EXPECT_NEAR(data->Values()[k], last, 1e-13);
    }
  }
}

TEST(SavGolay, FilterCorrelatesAnUnsymmetricCentreRow) {
  // With H a shift (fit at r = the sample at r+1 for the centre), the middle reads the next sample.
  TPooled<TZundra> h;
  h->SetIt(3, 3, false, {1, 0, 0, 0, 0, 1, 0, 0, 1});
  TPooled<TVec> data;
  SetReal(*data.Get(), {1, 2, 3, 4, 5});
  SavGolayFilter(data.Get(), h.Get());
  ExpectValues(*data.Get(), {1, 3, 4, 5, 5}, 1e-15);
}

TEST(SavGolay, BadInputRaisesAndChangesNothing) {
  TPooled<TZundra> h, diff, empty, wide;
  TPooled<TVec> v, w, cw;
  SetReal(*w.Get(), {1, 2, 0, 2, 1});
  SetReal(*cw.Get(), {1, 2, 3, 2, 1, 0});
  cw->SetComplex(true);
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { SavGolayImpulse(h.Get(), diff.Get(), 4, 2, nullptr); }, "not Odd(FrameSize)!"},
      {[&] { SavGolayImpulse(h.Get(), diff.Get(), 5, 5, nullptr); }, "not CheckRange(0,Order,FrameSize-1)"},
      {[&] { SavGolayImpulse(h.Get(), diff.Get(), 5, -1, nullptr); }, "not CheckRange(0,Order,FrameSize-1)"},
      {[&] { SavGolayImpulse(h.Get(), diff.Get(), -3, 0, nullptr); }, "not CheckRange(0,Order,FrameSize-1)"},
      {[&] { SavGolayImpulse(h.Get(), nullptr, 5, 2, nullptr); }, "Diff = nil"},
      {[&] { SavGolayImpulse(nullptr, diff.Get(), 5, 2, nullptr); }, "H = nil"},
      {[&] { SavGolayImpulse(h.Get(), h.Get(), 5, 2, nullptr); }, "H = Diff"},
      {[&] { SavGolayImpulse(h.Get(), diff.Get(), 7, 2, w.Get()); }, "Weights.Length <> FrameSize!"},
      {[&] { SavGolayImpulse(h.Get(), diff.Get(), 3, 2, cw.Get()); }, "Weights = complex!"},
      {[&] { SavGolayImpulse(h.Get(), diff.Get(), 5, 2, w.Get()); }, "Weights.Min <= 0"},
      {[&] { SavGolayImpulse(static_cast<TVec*>(nullptr), 5, 2, nullptr); }, "H = nil"},
  };
  for (const auto& [call, message] : cases) EXPECT_EQ(MessageOf(call), message);

  SavGolayImpulse(h.Get(), diff.Get(), 5, 2, nullptr);
  wide->Size(5, 4, false);
  const std::vector<double> x = {1, 2, 3, 4};
  SetReal(*v.Get(), x);
  const std::vector<std::pair<std::function<void()>, std::string>> filterCases = {
      {[&] { SavGolayFilter(nullptr, h.Get()); }, "Data = nil"},
      {[&] { SavGolayFilter(v.Get(), nullptr); }, "H = nil"},
      {[&] { SavGolayFilter(v.Get(), empty.Get()); }, "H.Rows*H.Cols = 0"},
      {[&] { SavGolayFilter(v.Get(), wide.Get()); }, "H.Rows <> H.Cols"},
      {[&] { SavGolayFilter(v.Get(), h.Get()); }, "Data.Length < H.Rows"},
  };
  for (const auto& [call, message] : filterCases) EXPECT_EQ(MessageOf(call), message);
  ExpectValues(*v.Get(), x, 0);
}

}  // namespace
