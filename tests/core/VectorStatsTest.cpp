// Vector reductions, sorting, median and the random generators.

#include "core/Quorbel.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

}  // namespace

TEST(VectorStats, EmptyVectorResultsDifferOnPurpose) {
  TVec v;
  EXPECT_EQ(v.Mean(), 0.0);
  EXPECT_TRUE(std::isnan(v.Sum()));
  EXPECT_TRUE(std::isnan(v.Max()));
  EXPECT_TRUE(std::isnan(v.Min()));
  EXPECT_TRUE(std::isnan(v.NormL2()));
  EXPECT_TRUE(std::isnan(v.RMS(0, 0)));
  double x = 7;
  int idx = 5;
  v.Max(x, idx);  // left alone
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(idx, 5);
  v.Min(x, idx);
  EXPECT_TRUE(std::isnan(x));
  EXPECT_EQ(idx, 0);
  v.Product(x);
  EXPECT_EQ(x, 1.0);
  TCplx z{5, 5};
  v.Product(z);
  EXPECT_EQ(z.Re, 1.0);
  EXPECT_EQ(z.Im, 0.0);
  x = 3;
  v.Sum(x, 0, 0);
  EXPECT_EQ(x, 3.0);
  v.Mean(x, 0, 0);
  EXPECT_EQ(x, 0.0);
}

TEST(VectorStats, RealReductions) {
  TVec v;
  SetReal(v, {5, 1, 7, 9, 2});
  EXPECT_DOUBLE_EQ(v.Mean(), 4.8);
  EXPECT_DOUBLE_EQ(v.Sum(), 24.0);
  EXPECT_EQ(v.Max(), 9.0);
  EXPECT_EQ(v.Min(), 1.0);
  double x = 0;
  int idx = 0;
  v.Max(x, idx);
  EXPECT_EQ(x, 9.0);
  EXPECT_EQ(idx, 3);
  v.Min(x, idx);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(idx, 1);
  v.Max(x, idx, 2, 3);  // position in the whole vector
  EXPECT_EQ(x, 9.0);
  EXPECT_EQ(idx, 3);
  v.Min(x, idx, 2, 3);
  EXPECT_EQ(x, 2.0);
  EXPECT_EQ(idx, 4);
  v.Max(x, idx, 2, 0);
  EXPECT_TRUE(std::isnan(x));
  EXPECT_EQ(idx, -1);
  v.Sum(x, 1, 3);
  EXPECT_EQ(x, 17.0);
  v.Mean(x, 1, 2);
  EXPECT_EQ(x, 4.0);
  v.Product(x);
  EXPECT_EQ(x, 630.0);
  v.Product(x, 1, 2);
  EXPECT_EQ(x, 7.0);
  v.Product(x, 3, 0);  // an empty product is 1
  EXPECT_EQ(x, 1.0);
  // sqrt((1 + 49) / 2) and sqrt(25 + 1 + 49 + 81 + 4)
  EXPECT_DOUBLE_EQ(v.RMS(1, 2), 5.0);
  EXPECT_DOUBLE_EQ(v.NormL2(), std::sqrt(160.0));
  // divisor n - 1: squared deviations 0.04 + 14.44 + 4.84 + 17.64 + 7.84 = 44.8
  EXPECT_DOUBLE_EQ(v.StdDev(4.8), std::sqrt(44.8 / 4));
}

TEST(VectorStats, ComplexReductions) {
  TVec v;
  v.SetCplx({{3, 4}, {0, 1}, {-1, 0}, {0, -5}});
  TCplx z;
  v.Product(z);  // (3+4i)·i·(-1)·(-5i) = (3+4i)·(-5)
  EXPECT_DOUBLE_EQ(z.Re, -15.0);
  EXPECT_DOUBLE_EQ(z.Im, -20.0);
  v.Mean(z);
  EXPECT_DOUBLE_EQ(z.Re, 0.5);
  EXPECT_DOUBLE_EQ(z.Im, 0.0);
  v.Mean(z, 1, 2);
  EXPECT_DOUBLE_EQ(z.Re, -0.5);
  EXPECT_DOUBLE_EQ(z.Im, 0.5);
  v.Mean(z, -1, 2);
  EXPECT_EQ(z.Re, 0.0);
  // |3+4i| = |-5i| = 5: the quadrant code decides (3+4i in quadrant 3, -5i in quadrant 2).
  EXPECT_EQ(v.Max(z, 0, 4), 0);
  EXPECT_EQ(z.Re, 3.0);
  EXPECT_EQ(v.Min(z, 0, 4), 1);  // i (quadrant 3) is smaller than -1 (quadrant 4)
  EXPECT_EQ(z.Im, 1.0);
  EXPECT_EQ(v.Max(z, 2, 2), 3);
  EXPECT_EQ(v.Max(z, 1, 0), 0);
  EXPECT_TRUE(std::isnan(z.Re));
  EXPECT_DOUBLE_EQ(v.NormL2(), std::sqrt(25.0 + 1 + 1 + 25));
  // about the mean 0.5: |2.5+4i|^2 + |-0.5+i|^2 + |-1.5|^2 + |-0.5-5i|^2 = 22.25+1.25+2.25+25.25
  EXPECT_DOUBLE_EQ(v.StdDev(TCplx{0.5, 0}), std::sqrt(51.0 / 3));
}

TEST(VectorStats, Checks) {
  TVec r, c;
  SetReal(r, {1, 2, 3});
  c.SetCplx({{1, 0}, {2, 0}});
  double x = 0;
  int idx = 0;
  TCplx z;
  struct Case {
    const char* Name;
    std::function<void()> F;
    std::string Msg;
  };
  const std::vector<Case> cases = {
      {"Mean complex", [&] { c.Mean(); }, "Complex = True"},
      {"Sum complex", [&] { c.Sum(); }, "Complex = True"},
      {"Max complex", [&] { c.Max(); }, "Complex = True"},
      {"ranged Max complex first", [&] { c.Max(x, idx, 0, 9); }, "Complex = True"},
      {"ranged Max range", [&] { r.Max(x, idx, 2, 2); }, "Len+Index > Length"},
      {"ranged Max negative index", [&] { r.Max(x, idx, -1, 1); }, "(Index < 0) or (Len < 0)"},
      {"ranged Min negative len", [&] { r.Min(x, idx, 0, -1); }, "(Index < 0) or (Len < 0)"},
      {"RMS range before complex", [&] { c.RMS(0, 9); }, "Len+Index > Length"},
      {"RMS complex", [&] { c.RMS(0, 1); }, "Complex = True"},
      {"ranged Product range", [&] { r.Product(x, 1, 3); }, "Index+Len > Length"},
      {"ranged Mean range", [&] { r.Mean(x, 1, 3); }, "Index+Len > Length"},
      {"ranged Sum range", [&] { r.Sum(x, 3, 1); }, "Index+Len > Length"},
      {"ranged Sum complex", [&] { c.Sum(x, 0, 1); }, "Complex = True"},
      {"complex Mean range", [&] { c.Mean(z, 1, 2); }, "Index + Len > Length"},
      {"complex Mean of real", [&] { r.Mean(z, 0, 1); }, "Complex = False"},
      {"complex Max of real", [&] { r.Max(z, 0, 1); }, "Complex = False"},
      {"complex Max negative", [&] { c.Max(z, -1, 1); }, "(Index < 0) or (Len < 0)"},
      {"Sort range", [&] { r.SortAscend(2, 2); }, "Index+Len > Length"},
      {"Median range", [&] { r.Median(1, 3); }, "(Index + Len) > FLength"},
      {"Median negative index", [&] { r.Median(-1, 1); }, "(Index < 0) or (Len < -1)"},
      {"Median negative len", [&] { r.Median(0, -2); }, "(Index < 0) or (Len < -1)"},
      {"Median complex", [&] { c.Median(0, -1); }, "Vec.Complex <> Complex"},
  };
  for (const Case& k : cases) EXPECT_EQ(MessageOf(k.F), k.Msg) << k.Name;
  // Sum returns silently for a negative Index or Len; without ConditionCheck a complex vector's
  // doubles are summed.
  x = 42;
  r.Sum(x, -1, 2);
  r.Sum(x, 0, -2);
  EXPECT_EQ(x, 42.0);
  c.SetConditionCheck(false);
  c.Sum(x, 0, 2);
  EXPECT_EQ(x, 1.0);  // 1 + 0
}

TEST(VectorSort, RealAndComplexOrder) {
  TVec v;
  SetReal(v, {5, -1, 3, 3, 0, 9, -7, 2});
  v.SortAscend(0, 8);
  const std::vector<double> want = {-7, -1, 0, 2, 3, 3, 5, 9};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], want[static_cast<size_t>(i)]);
  SetReal(v, {4, 3, 2, 1, 0});
  v.SortAscend(1, 3);  // only the range
  EXPECT_EQ(v[0], 4.0);
  EXPECT_EQ(v[1], 1.0);
  EXPECT_EQ(v[3], 3.0);
  EXPECT_EQ(v[4], 0.0);
  v.SortAscend(-1, 3);  // nothing
  v.SortAscend(0, 0);
  EXPECT_EQ(v[0], 4.0);

  TVec c;
  c.SetCplx({{0, 1}, {1, 0}, {0, -2}});
  c.SortAscend(0, 3);
  EXPECT_EQ(c.CValues(0).Re, 1.0);
  EXPECT_EQ(c.CValues(1).Im, 1.0);
  EXPECT_EQ(c.CValues(2).Im, -2.0);
  // Equal magnitudes: quadrant code 1 (Re < 0, Im < 0), 2 (Re >= 0, Im < 0), 3 (Re >= 0, Im >= 0),
  // 4 (Re < 0, Im >= 0).
  c.SetCplx({{-1, 0}, {0.6, 0.8}, {0, -1}, {-0.6, -0.8}, {0.8, 0.6}});
  c.SortAscend(0, 5);
  const std::vector<TCplx> order = {{-0.6, -0.8}, {0, -1}, {0.8, 0.6}, {0.6, 0.8}, {-1, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c.CValues(i).Re, order[static_cast<size_t>(i)].Re) << i;
    EXPECT_EQ(c.CValues(i).Im, order[static_cast<size_t>(i)].Im) << i;
  }
}

// NaN compares neither way; the sort must still end, stay in its range and order the numbers.
TEST(VectorSort, TerminatesInsideTheRangeWithNaN) {
  const double nan = NAN;
  const std::vector<std::vector<double>> inputs = {
      {nan, nan, nan, nan},
      {nan, 3, nan, 1, 2, nan, 0},
      {1, nan, 2, nan, 3, nan, 4, nan, 5},
      {5, 4, 3, nan, 2, 1},
  };
  for (const auto& in : inputs) {
    TVec v;
    const int n = static_cast<int>(in.size());
    v.SetLength(n + 2);
    v[0] = -100;
    v[n + 1] = 100;  // sentinels outside the range
    for (int i = 0; i < n; ++i) v[i + 1] = in[static_cast<size_t>(i)];
    v.SortAscend(1, n);
    EXPECT_EQ(v[0], -100.0);
    EXPECT_EQ(v[n + 1], 100.0);
    int nans = 0;
    for (int i = 1; i <= n; ++i) nans += std::isnan(v[i]) ? 1 : 0;
    EXPECT_EQ(nans, static_cast<int>(std::count_if(in.begin(), in.end(), [](double d) { return std::isnan(d); })));
  }
  // Without NaN, large inputs with many equal keys sort fully.
  TVec v;
  v.SetLength(20000);
  for (int i = 0; i < 20000; ++i) v[i] = (i * 7919) % 13;
  v.SortAscend(0, 20000);
  for (int i = 1; i < 20000; ++i) ASSERT_LE(v[i - 1], v[i]);
  TVec c;
  c.SetLength(5000);
  c.SetComplex(true);
  for (int i = 0; i < 2500; ++i) c.SetCValues(i, {static_cast<double>((i * 31) % 5) - 2, static_cast<double>(i % 3) - 1});
  c.SortAscend(0, 2500);
  for (int i = 1; i < 2500; ++i) ASSERT_FALSE(Smaller(c.CValues(i), c.CValues(i - 1))) << i;
}

TEST(VectorMedian, OddEvenAndRanges) {
  TVec v;
  SetReal(v, {3, 1, 2});
  EXPECT_EQ(v.Median(0, -1), 2.0);
  EXPECT_TRUE(std::isnan(v.Median(0, 0)));
  SetReal(v, {4, 1, 3, 2});
  EXPECT_EQ(v.Median(0, -1), 2.5);
  EXPECT_EQ(v[0], 4.0);  // the vector is not sorted
  EXPECT_EQ(v.Median(1, 2), 2.0);
  EXPECT_EQ(v.Median(2, 1), 3.0);
}

TEST(VectorRandom, ExplicitSeedRepeatsAndContinues) {
  TVec a, b;
  a.SetLength(64);
  b.SetLength(64);
  a.RandUniform(999, 0, 1);
  b.RandUniform(999, 0, 1);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(a[i], b[i]);
  const double first = a[0];
  a.RandUniform(999, 0, 1);  // same seed and range: the sequence goes on
  EXPECT_NE(a[0], first);
  b.RandUniform(998, 0, 1);  // another seed starts over
  EXPECT_NE(b[0], first);
  a.ResetRand();
  a.RandUniform(999, 0, 1);  // after a reset the same seed repeats the start
  EXPECT_EQ(a[0], first);
  for (int i = 0; i < 64; ++i) {
    ASSERT_GE(a[i], 0.0);
    ASSERT_LT(a[i], 1.0);
  }
  TVec g1, g2;
  g1.SetLength(33);
  g2.SetLength(33);
  g1.SetComplex(true);
  g2.SetComplex(true);
  g1.RandGauss(7, 2, 3);
  g2.RandGauss(7, 2, 3);
  for (int i = 0; i < g1.Length(); ++i) {
    ASSERT_EQ(g1.CValues(i).Re, g2.CValues(i).Re);
    ASSERT_EQ(g1.CValues(i).Im, g2.CValues(i).Im);
  }
  TVec e;
  e.RandGauss(1, 0, 1);  // an empty vector stays as it is
  e.RandUniform(0, 1);
  EXPECT_EQ(e.Length(), 0);
  EXPECT_FALSE(e.RandGausInitialized());
}

TEST(VectorRandom, SystemSeedingOnlyWhenNeeded) {
  TVec v;
  v.SetLength(16);
  v.RandGauss(0, 1);
  EXPECT_TRUE(v.RandGausInitialized());
  // The second call continues the sequence: with a fresh vector on the same state it would be equal.
  std::vector<double> first(v.Values(), v.Values() + 16);
  v.RandGauss(0, 1);
  EXPECT_NE(v[0], first[0]);
  v.ResetRand();
  EXPECT_FALSE(v.RandGausInitialized());
  EXPECT_FALSE(v.RandUniInitialized());
  // System seeds differ from call to call, so two fresh vectors give different values.
  TVec a, b;
  a.SetLength(8);
  b.SetLength(8);
  a.RandUniform(0, 1);
  b.RandUniform(0, 1);
  EXPECT_NE(a[0], b[0]);
  a.RandUniform();  // continues with the current range
  for (int i = 0; i < 8; ++i) EXPECT_LT(a[i], 1.0);
  TVec c;
  c.SetLength(8);
  c.RandGauss();  // not initialised: mean 0, deviation 1
  EXPECT_TRUE(c.RandGausInitialized());
}

// Moments of 2^17 draws against the closed forms (normal: mean and deviation as asked; uniform on
// [a, b): mean (a+b)/2, deviation (b-a)/sqrt(12)). The standard error of the mean is sigma/362 and
// that of the deviation about sigma/512; the bounds allow about five of them.
TEST(VectorRandom, Moments) {
  TVec v;
  v.SetLength(1 << 17);
  v.RandGauss(12345, 3, 2);
  const double m = v.Mean();
  EXPECT_NEAR(m, 3.0, 5 * 2.0 / 362);
  EXPECT_NEAR(v.StdDev(m), 2.0, 5 * 2.0 / 362);
  v.RandUniform(54321, -1, 3);
  const double mu = v.Mean();
  EXPECT_NEAR(mu, 1.0, 5 * (4 / std::sqrt(12.0)) / 362);
  EXPECT_NEAR(v.StdDev(mu), 4 / std::sqrt(12.0), 0.01);
  EXPECT_GE(v.Min(), -1.0);
  EXPECT_LT(v.Max(), 3.0);
}
