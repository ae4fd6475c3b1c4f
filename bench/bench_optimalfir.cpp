// Whole equiripple designs (grid, exchange, taps) of typical filters, grid density 16. The same
// designs by scipy.signal.remez: bench/remez_scipy.py (compare CPU times).
#include "routines/OptimalFIR.h"

#include <benchmark/benchmark.h>

namespace {

void RunDesign(benchmark::State& state, int Taps, const TSampleArray& W, TFilterType Kind) {
  TVec h;
  h.Size(Taps, false);
  bool converged = false;
  for (auto _ : state) {
    converged = RemezImpulse(&h, W, Kind, 1, 1);
    benchmark::DoNotOptimize(h.Values());
  }
  state.counters["converged"] = converged ? 1 : 0;
}

void BM_OptimalFirLowPass101(benchmark::State& state) { RunDesign(state, 101, {0.2, 0.22}, ftLowPass); }
BENCHMARK(BM_OptimalFirLowPass101)->Unit(benchmark::kMicrosecond);

void BM_OptimalFirBandPass255(benchmark::State& state) {
  RunDesign(state, 255, {0.1, 0.12, 0.3, 0.32}, ftBandPass);
}
BENCHMARK(BM_OptimalFirBandPass255)->Unit(benchmark::kMicrosecond);

// Wide transition bands: the evenly spread start has a delta far below rounding level.
void BM_OptimalFirBandPass255Wide(benchmark::State& state) {
  RunDesign(state, 255, {0.1, 0.15, 0.3, 0.35}, ftBandPass);
}
BENCHMARK(BM_OptimalFirBandPass255Wide)->Unit(benchmark::kMicrosecond);

}  // namespace
