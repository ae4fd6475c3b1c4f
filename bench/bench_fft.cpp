// The vector FFTs against executing an FFTW plan of the same problem directly, in the same run:
// complex and real forward transforms of N = 2^10, 2^14 and 2^20 values, source to destination.
// The raw plan is made with the flags of the library's plan cache (FFTW_ESTIMATE | FFTW_UNALIGNED),
// so FFTW picks the same algorithm; what the ratio shows is the cost of the vector layer (checks,
// the cached order, the plan look-up under its lock).

#include "core/Quorbel.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstddef>

namespace {

constexpr unsigned kPlanFlags = FFTW_ESTIMATE | FFTW_UNALIGNED;

void FillComplex(TVec& V, int N) {
  const auto z = CplxNoise(static_cast<size_t>(N), 11);
  V.Size(N, true);
  for (int i = 0; i < N; ++i) V.CValues()[i] = z[static_cast<size_t>(i)];
}

void FillReal(TVec& V, int N) {
  const auto x = Noise(static_cast<size_t>(N), 12);
  V.Size(N, false);
  for (int i = 0; i < N; ++i) V.Values()[i] = x[static_cast<size_t>(i)];
}

void BM_ComplexFFT_Vec(benchmark::State& St) {
  const int n = static_cast<int>(St.range(0));
  TVec x, y;
  FillComplex(x, n);
  for (auto _ : St) {
    y.FFT(&x);
    benchmark::DoNotOptimize(y.Values());
    benchmark::ClobberMemory();
  }
  St.SetItemsProcessed(St.iterations() * n);
}

void BM_ComplexFFT_RawPlan(benchmark::State& St) {
  const int n = static_cast<int>(St.range(0));
  TVec x, y;
  FillComplex(x, n);
  y.Size(n, true);
  auto* in = reinterpret_cast<fftw_complex*>(x.Values());
  auto* out = reinterpret_cast<fftw_complex*>(y.Values());
  fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, kPlanFlags);
  for (auto _ : St) {
    fftw_execute_dft(plan, in, out);
    benchmark::DoNotOptimize(y.Values());
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  St.SetItemsProcessed(St.iterations() * n);
}

void BM_RealFFT_Vec(benchmark::State& St) {
  const int n = static_cast<int>(St.range(0));
  TVec x, y;
  FillReal(x, n);
  for (auto _ : St) {
    y.FFT(&x);
    benchmark::DoNotOptimize(y.Values());
    benchmark::ClobberMemory();
  }
  St.SetItemsProcessed(St.iterations() * n);
}

void BM_RealFFT_RawPlan(benchmark::State& St) {
  const int n = static_cast<int>(St.range(0));
  TVec x, y;
  FillReal(x, n);
  y.Size(n / 2, true);
  double* in = x.Values();
  auto* out = reinterpret_cast<fftw_complex*>(y.Values());
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, kPlanFlags);
  for (auto _ : St) {
    fftw_execute_dft_r2c(plan, in, out);
    benchmark::DoNotOptimize(y.Values());
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  St.SetItemsProcessed(St.iterations() * n);
}

}  // namespace

BENCHMARK(BM_ComplexFFT_Vec)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 20);
BENCHMARK(BM_ComplexFFT_RawPlan)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 20);
BENCHMARK(BM_RealFFT_Vec)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 20);
BENCHMARK(BM_RealFFT_RawPlan)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 20);
