// The streaming IIR kernel on an order-8 Butterworth low pass (cut-off 0.2 of the Nyquist frequency)
// over 2^20 samples, as one block and in blocks of 4096, as one numerator and denominator (IirFilter)
// and as four second-order sections (SosFilter). bench/speed_ratios.py sets it beside
// scipy.signal.sosfilt on the same filter and length, where scipy is installed.

#include "routines/IIRFilters.h"
#include "routines/LinearSystems.h"
#include "routines/SignalUtils.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSamples = 1 << 20;

void DesignButter8(TVec& Num, TVec& Den) {
  ButterFilter(8, {0.2}, ftLowPass, false, &Num, &Den, ftZeroPoleDiscrete);
}

void BM_IirButter8(benchmark::State& St) {
  const int block = static_cast<int>(St.range(0));
  TVec num, den, x, y;
  DesignButter8(num, den);
  x.SetIt(false, Noise(kSamples, 5));
  for (auto _ : St) {
    TIirState s;
    IirInit(&num, &den, s, false);
    for (int at = 0; at < kSamples; at += block) {
      x.SetSubRange(at, block);
      IirFilter(&x, &y, s);
      x.SetFullRange();
    }
    IirFree(s);
    benchmark::DoNotOptimize(y.Values());
    benchmark::ClobberMemory();
  }
  St.SetItemsProcessed(St.iterations() * kSamples);
}

void BM_SosButter8(benchmark::State& St) {
  const int block = static_cast<int>(St.range(0));
  TVec z, p, sections, x, y;
  double k = 1;
  ButterFilter(8, {0.2}, ftLowPass, false, &z, &p, k, ftZeroPoleDiscrete);
  ZeroPoleToSos(&sections, &z, &p, k);
  x.SetIt(false, Noise(kSamples, 5));
  for (auto _ : St) {
    TSosState s;
    SosInit(&sections, s, false);
    for (int at = 0; at < kSamples; at += block) {
      x.SetSubRange(at, block);
      SosFilter(&x, &y, s);
      x.SetFullRange();
    }
    benchmark::DoNotOptimize(y.Values());
    benchmark::ClobberMemory();
  }
  St.SetItemsProcessed(St.iterations() * kSamples);
}

}  // namespace

BENCHMARK(BM_IirButter8)->Arg(kSamples)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SosButter8)->Arg(kSamples)->Arg(4096)->Unit(benchmark::kMillisecond);
