// The vector FFTs against executing FFTW's measured plan of the same problem directly, in the same
// run: complex and real forward transforms of N = 2^10, 2^14 and 2^20 values, source to destination,
// on the vectors' own (aligned) storage. The library's side runs the transform once and has its plan
// measured (nspFftFinishPlanning), so the steady state is timed; the ratio shows what the vector layer
// and the library's plan choice cost over the best plan FFTW finds.

#include "core/Quorbel.h"
#include "platform/pellan/Pellan.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstddef>

namespace {

// Measuring overwrites the arrays: plans are made before the data are filled in.
constexpr unsigned kPlanFlags = FFTW_MEASURE;

template <typename F>
void SettlePlans(F&& transform) {
  transform();
  nspFftFinishPlanning();
}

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
  SettlePlans([&] { y.FFT(&x); });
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
  x.Size(n, true);
  y.Size(n, true);
  auto* in = reinterpret_cast<fftw_complex*>(x.Values());
  auto* out = reinterpret_cast<fftw_complex*>(y.Values());
  fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, kPlanFlags);
  FillComplex(x, n);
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
  SettlePlans([&] { y.FFT(&x); });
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
  x.Size(n, false);
  y.Size(n / 2 + 1, true);
  double* in = x.Values();
  auto* out = reinterpret_cast<fftw_complex*>(y.Values());
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, kPlanFlags);
  FillReal(x, n);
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
