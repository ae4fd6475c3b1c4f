// The chirp z-transform (Bluestein through power-of-two FFTs) against its definition evaluated point
// by point, for a zoom of M points into a block of n samples; and the four autoregressive estimates
// of order 16 on 4096 samples.

#include "routines/SignalUtils.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

namespace {

void BM_CztBluestein(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0)), m = n / 4;
  TVec x, dst;
  x.SetIt(false, Noise(n, 3));
  for (auto _ : st) {
    Czt(&x, m, 1000.0, 1500.0, &dst, 8000.0, 1.0, 1.0);
    benchmark::DoNotOptimize(dst.Values());
  }
}
BENCHMARK(BM_CztBluestein)->RangeMultiplier(4)->Range(256, 16384);

void BM_CztDirect(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0)), m = n / 4;
  const auto x = Noise(n, 3);
  std::vector<std::complex<double>> dst(m);
  for (auto _ : st) {
    for (int k = 0; k < m; ++k) {
      const std::complex<double> step = std::polar(1.0, -TWOPI * (1000.0 + 500.0 * k / (m - 1)) / 8000.0);
      std::complex<double> s = 0, z = 1;
      for (int j = 0; j < n; ++j, z *= step) s += x[j] * z;
      dst[k] = s;
    }
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_CztDirect)->RangeMultiplier(4)->Range(256, 16384);

template <int Method>
void BM_ArEstimate(benchmark::State& st) {
  TVec x, a, k;
  x.SetIt(false, Noise(4096, 5));
  double err = 0;
  for (auto _ : st) {
    if constexpr (Method == 0) ArYuleWalker(&x, &a, 16);
    if constexpr (Method == 1) ArBurg(&x, 16, &a, &k, err);
    if constexpr (Method == 2) ArCovariance(&x, 16, &a, err);
    if constexpr (Method == 3) ArMCovariance(&x, 16, &a, err);
    benchmark::DoNotOptimize(a.Values());
  }
}
BENCHMARK(BM_ArEstimate<0>)->Name("BM_ArYuleWalker");
BENCHMARK(BM_ArEstimate<1>)->Name("BM_ArBurg");
BENCHMARK(BM_ArEstimate<2>)->Name("BM_ArCovariance");
BENCHMARK(BM_ArEstimate<3>)->Name("BM_ArMCovariance");

}  // namespace
