// Brent's one-dimensional minimiser and the Nelder-Mead simplex.

#include "core/Optimization.h"

#include "core/ScalarMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// An objective that records every point it is called at and the value it gave.
struct TRecorder {
  explicit TRecorder(std::function<double(std::span<const double>)> AF) : F(std::move(AF)) {}
  std::function<double(std::span<const double>)> F;
  std::vector<std::vector<double>> Points;
  std::vector<double> Values;

  TOptFunction Fun() {
    return [this](std::span<const double> P, std::span<const double>, std::span<TObject* const>) {
      Points.emplace_back(P.begin(), P.end());
      Values.push_back(F(P));
      return Values.back();
    };
  }
};

double Rosenbrock(std::span<const double> P) {
  return 100 * (P[1] - P[0] * P[0]) * (P[1] - P[0] * P[0]) + (1 - P[0]) * (1 - P[0]);
}

}  // namespace

TEST(Optimization, DefaultToleranceIsTheSeventhRootRule) {
  EXPECT_DOUBLE_EQ(DefaultTolerance, 0.25 * std::pow(std::ldexp(1.0, -52), 1.0 / 7));
  EXPECT_EQ(DefaultTolerance, 0.0014511662979853012);
}

TEST(MinBrent, FindsMinimumEitherWayRound) {
  TRecorder r{[](std::span<const double> P) { return (P[0] - 2) * (P[0] - 2); }};
  const double tol = 1e-6;
  double x1 = 0, x2 = 0;
  const int it1 = MinBrent(0, 5, r.Fun(), {}, {}, x1, 100, tol, nullptr);
  // One call at the golden-section point, then one per iteration.
  EXPECT_EQ(static_cast<int>(r.Values.size()), it1 + 1);
  EXPECT_NEAR(r.Points[0][0], 0.38196601125010515 * 5, 1e-15);
  const int it2 = MinBrent(5, 0, r.Fun(), {}, {}, x2, 100, tol, nullptr);
  EXPECT_NEAR(x1, 2, tol);
  EXPECT_EQ(x1, x2);
  EXPECT_EQ(it1, it2);
  EXPECT_LT(it1, 10);  // a parabola is found by the first parabolic steps
}

TEST(MinBrent, NonQuadraticObjectiveAndPassThroughArguments) {
  // -sin(x - c) has its minimum at c + pi/2; c and an object come through Consts and ObjConst.
  TObject* objects[] = {nullptr};
  const double consts[] = {0.3};
  int calls = 0;
  TOptFunction f = [&](std::span<const double> P, std::span<const double> C, std::span<TObject* const> O) {
    ++calls;
    EXPECT_EQ(C.data(), consts);
    EXPECT_EQ(O.size(), 1u);
    return -std::sin(P[0] - C[0]);
  };
  double x = 0;
  const int it = MinBrent(0, 3, f, consts, objects, x, 100, 1e-8, nullptr);
  EXPECT_NEAR(x, 0.3 + PI / 2, 1e-7);
  EXPECT_EQ(calls, it + 1);
}

TEST(MinBrent, IterationLimit) {
  TRecorder r{[](std::span<const double> P) { return std::exp(P[0]) - 3 * P[0]; }};
  double x = 0;
  EXPECT_EQ(MinBrent(0, 5, r.Fun(), {}, {}, x, 0, 1e-10, nullptr), 1);
  EXPECT_EQ(r.Values.size(), 2u);
  r.Values.clear();
  EXPECT_EQ(MinBrent(0, 5, r.Fun(), {}, {}, x, 3, 1e-10, nullptr), 4);
  EXPECT_EQ(r.Values.size(), 5u);
}

TEST(MinBrent, LogLines) {
  TStringList log;
  TRecorder r{[](std::span<const double> P) { return (P[0] - 2) * (P[0] - 2); }};
  double x = 0;
  const int it = MinBrent(0, 5, r.Fun(), {}, {}, x, 100, 1e-4, &log);
  ASSERT_EQ(log.Count(), it + 2);
  EXPECT_EQ(log.Strings(0), "MinBrent");
  EXPECT_EQ(log.Strings(1), "Iteration x");
  // x = 1.9098... rounded to one significant digit, four decimals from the tolerance.
  EXPECT_EQ(log.Strings(2), "0002      2.0000");
  EXPECT_EQ(log.Strings(log.Count() - 1).substr(0, 10), std::string("000") + std::to_string(it + 1) + "      ");
}

TEST(MinBrent, LogOfTinyAndZeroTolerance) {
  TRecorder r{[](std::span<const double> P) { return (P[0] - 0.03) * (P[0] - 0.03); }};
  TStringList log;
  double x = 0;
  MinBrent(0, 0.1, r.Fun(), {}, {}, x, 2, 1e-3, &log);
  EXPECT_EQ(log.Strings(2), "0002      0.040");  // 0.0382 to one digit, three decimals
  log.Clear();
  MinBrent(0, 0.1, r.Fun(), {}, {}, x, 2, 0.0, &log);
  EXPECT_EQ(log.Strings(2), "0002      0.040000000000000000");  // 18 decimals for a zero tolerance
  log.Clear();
  MinBrent(10, 20, r.Fun(), {}, {}, x, 2, 1e-2, &log);
  EXPECT_EQ(log.Strings(2), "0002      1E1");  // more integer digits than the precision
}

TEST(MinBrent, ObjectiveExceptionPropagates) {
  TOptFunction f = [](std::span<const double>, std::span<const double>, std::span<TObject* const>) -> double {
    throw std::runtime_error("boom");
  };
  double x = 0;
  EXPECT_THROW(MinBrent(0, 1, f, {}, {}, x, 10, 1e-6, nullptr), std::runtime_error);
}

TEST(Simplex, InitialVertices) {
  struct Case {
    std::vector<double> Start;
    std::vector<std::vector<double>> Vertices;
  };
  const Case cases[] = {
      {{0, 0}, {{0.0025, 0}, {0, 0.0025}, {0, 0}}},
      {{2, -4}, {{2.1, -4}, {2, -4.2}, {2, -4}}},
      {{1}, {{1.05}, {1}}},
  };
  for (const Case& c : cases) {
    TRecorder r{[](std::span<const double> P) { return P[0] * P[0]; }};
    std::vector<double> pars = c.Start;
    double fmin = 0;
    TOptStopReason reason = osNotStopped;
    Simplex(r.Fun(), pars, {}, {}, fmin, reason, 0, 1e-9, nullptr);
    for (size_t i = 0; i < c.Vertices.size(); ++i) {
      ASSERT_EQ(r.Points[i].size(), c.Vertices[i].size());
      for (size_t k = 0; k < c.Vertices[i].size(); ++k) EXPECT_DOUBLE_EQ(r.Points[i][k], c.Vertices[i][k]);
    }
  }
}

TEST(Simplex, ConvergesAndStopsOnSize) {
  TRecorder r{Rosenbrock};
  std::vector<double> pars{-1.2, 1};
  double fmin = 0;
  TOptStopReason reason = osNotStopped;
  const double tol = 1e-9;
  const int it = Simplex(r.Fun(), pars, {}, {}, fmin, reason, 10000, tol, nullptr);
  EXPECT_EQ(reason, osSimplexSize);
  EXPECT_EQ(static_cast<int>(reason), 7);
  EXPECT_LT(it, 10000);
  EXPECT_NEAR(pars[0], 1, 1e-6);
  EXPECT_NEAR(pars[1], 1, 1e-6);
  EXPECT_EQ(fmin, Rosenbrock(pars));
  EXPECT_EQ(fmin, *std::min_element(r.Values.begin(), r.Values.end()));
}

TEST(Simplex, IterationLimit) {
  TRecorder r{Rosenbrock};
  std::vector<double> pars{-1.2, 1};
  double fmin = 0;
  TOptStopReason reason = osNotStopped;
  EXPECT_EQ(Simplex(r.Fun(), pars, {}, {}, fmin, reason, 5, 1e-12, nullptr), 6);
  EXPECT_EQ(reason, osMaxIterations);
  EXPECT_EQ(static_cast<int>(reason), 6);
}

TEST(Simplex, ReturnsTheBestVertexAlsoAfterShrinks) {
  // The last step often finds a new best vertex, which the answer must be; on this ring the simplex
  // also shrinks, after which the vertex values are computed again. So the answer is always the
  // lowest value the objective ever gave, at the vertex returned.
  const int n = 2;
  TRecorder r{[](std::span<const double> P) {
    const double s = P[0] * P[0] + P[1] * P[1] - 1;
    return s * s;
  }};
  for (int maxIter : {3, 7, 20, 60}) {
    r.Values.clear();
    std::vector<double> pars(n, 0.5);
    double fmin = 0;
    TOptStopReason reason = osNotStopped;
    const int it = Simplex(r.Fun(), pars, {}, {}, fmin, reason, maxIter, 1e-12, nullptr);
    EXPECT_EQ(fmin, r.F(pars)) << maxIter;
    EXPECT_EQ(fmin, *std::min_element(r.Values.begin(), r.Values.end())) << maxIter;
    EXPECT_EQ(it, maxIter + 1);
  }
}

TEST(Simplex, ShrinkComputesTheVertexValuesAgain) {
  // Start (1, 1): vertices (1.05, 1) -> 1, (1, 1.05) -> 2 (worst), (1, 1) -> 0 (best). Reflection and
  // contraction land where the value is 10, so the simplex shrinks toward (1, 1); the shrunk vertex
  // (1.025, 1) is lower than the old best and must be the answer.
  auto at = [](std::span<const double> P, double X, double Y) {
    return std::fabs(P[0] - X) < 1e-12 && std::fabs(P[1] - Y) < 1e-12;
  };
  TRecorder r{[&](std::span<const double> P) {
    if (at(P, 1.05, 1)) return 1.0;
    if (at(P, 1, 1.05)) return 2.0;
    if (at(P, 1, 1)) return 0.0;
    if (at(P, 1.025, 1)) return -1.0;
    return 10.0;
  }};
  std::vector<double> pars{1, 1};
  double fmin = 0;
  TOptStopReason reason = osNotStopped;
  EXPECT_EQ(Simplex(r.Fun(), pars, {}, {}, fmin, reason, 0, 1e-9, nullptr), 1);
  EXPECT_EQ(reason, osMaxIterations);
  EXPECT_EQ(r.Values.size(), 7u);  // 3 vertices, reflection, contraction, 2 shrunk vertices
  EXPECT_EQ(fmin, -1.0);
  EXPECT_NEAR(pars[0], 1.025, 1e-12);
  EXPECT_EQ(pars[1], 1.0);
}

TEST(Simplex, LogLines) {
  TStringList log;
  TRecorder r{[](std::span<const double> P) { return (P[0] - 1) * (P[0] - 1) + (P[1] - 2) * (P[1] - 2); }};
  std::vector<double> pars{0, 0};
  double fmin = 0;
  TOptStopReason reason = osNotStopped;
  const int it = Simplex(r.Fun(), pars, {}, {}, fmin, reason, 4, 1e-4, &log);
  ASSERT_EQ(log.Count(), it + 2);
  EXPECT_EQ(log.Strings(0), "Simplex");
  EXPECT_EQ(log.Strings(1), "Iteration Fun");
  EXPECT_EQ(log.Strings(2), "0000      5.0000");  // best start value 4.990..., one significant digit
  EXPECT_EQ(log.Strings(6).substr(0, 10), "0004      ");
}

TEST(Simplex, NoVariables) {
  int calls = 0;
  TOptFunction f = [&](std::span<const double> P, std::span<const double>, std::span<TObject* const>) {
    ++calls;
    EXPECT_TRUE(P.empty());
    return 3.0;
  };
  std::vector<double> pars;
  double fmin = 0;
  TOptStopReason reason = osNotStopped;
  EXPECT_EQ(Simplex(f, pars, {}, {}, fmin, reason, 10, 1e-6, nullptr), 1);
  EXPECT_EQ(reason, osSimplexSize);
  EXPECT_EQ(fmin, 3.0);
}
