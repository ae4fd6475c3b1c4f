// Polynomial evaluation, coefficients from roots and the Levinson solver, real and complex.

#include "core/Polynoms.h"
#include "core/Toeplitz.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The 4096 points lie on the unit circle at angles 0 to about 4.095 radians, so every power of a
// point keeps modulus 1 and evaluations of order 8 and 32 stay on the same scale.
void BM_PolyEvalComplexPoints(benchmark::State& State) {
  const int order = static_cast<int>(State.range(0));
  TVec x, c, y;
  c.SetIt(false, Noise(order + 1, 3));
  x.Size(4096, true);
  for (int i = 0; i < 4096; ++i) x.CValues()[i] = {std::cos(i * 0.001), std::sin(i * 0.001)};
  for (auto _ : State) {
    PolyEval(&x, &c, &y);
    benchmark::DoNotOptimize(y.Values());
  }
}
BENCHMARK(BM_PolyEvalComplexPoints)->Arg(8)->Arg(32);

// Builds the coefficients of the polynomial whose roots are n complex noise values; only PolyCoeff
// is timed.
void BM_PolyCoeffFromRoots(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  TVec r, c;
  r.SetCplx(CplxNoise(n, 5));
  for (auto _ : State) {
    PolyCoeff(&r, &c);
    benchmark::DoNotOptimize(c.Values());
  }
}
BENCHMARK(BM_PolyCoeffFromRoots)->Arg(16)->Arg(128);

// An autocorrelation of noise, so the Toeplitz matrix is positive definite.
void AutoCorr(TVec& R, int Lags, bool Complex) {
  TVec x;
  if (Complex)
    x.SetCplx(CplxNoise(4096, 9));
  else
    x.SetIt(false, Noise(4096, 9));
  R.AutoCorrBiased(&x, Lags);
}

// Args gives the order p as range(0) and the complex flag as range(1); the autocorrelation is
// taken once with p + 1 lags, and only Levinson is timed.
void BM_Levinson(benchmark::State& State) {
  const int p = static_cast<int>(State.range(0));
  TVec r, a;
  AutoCorr(r, p + 1, State.range(1) != 0);
  for (auto _ : State) {
    Levinson(&r, &a);
    benchmark::DoNotOptimize(a.Values());
  }
}
BENCHMARK(BM_Levinson)->Args({16, 0})->Args({128, 0})->Args({16, 1})->Args({128, 1});

}  // namespace
