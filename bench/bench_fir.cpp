// The streaming FIR kernels against a plain scalar loop over the same data: a 64-tap filter over
// 2^20 samples in blocks of 4096, real and complex (complex taps on complex data). The routine cases
// run the same filter through FirFilter on vectors (a view of each block in, one output vector), to
// show what the routine layer adds to the kernel.

#include "platform/pellan/Pellan.h"
#include "routines/SignalUtils.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kTaps = 64;
constexpr int kSamples = 1 << 20;
constexpr int kBlock = 4096;

void BM_FirRealPellan(benchmark::State& st) {
  const auto h = Noise(kTaps, 1);
  const auto x = Noise(kSamples, 2);
  std::vector<double> y(kSamples);
  for (auto _ : st) {
    NSPFirState s;
    nspdFirInit(h.data(), kTaps, &s);
    for (int at = 0; at < kSamples; at += kBlock) nspdbFir(&s, x.data() + at, y.data() + at, kBlock);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kSamples);
}

void BM_FirRealNaive(benchmark::State& st) {
  const auto h = Noise(kTaps, 1);
  const auto x = Noise(kSamples, 2);
  std::vector<double> y(kSamples);
  for (auto _ : st) {
    for (int i = 0; i < kSamples; ++i) {
      double acc = 0.0;
      for (int k = 0; k < kTaps && k <= i; ++k) acc += h[k] * x[i - k];
      y[i] = acc;
    }
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kSamples);
}

void BM_FirComplexPellan(benchmark::State& st) {
  const auto h = CplxNoise(kTaps, 3);
  const auto x = CplxNoise(kSamples, 4);
  std::vector<TCplx> y(kSamples);
  for (auto _ : st) {
    NSPFirState s;
    nspzFirInit(h.data(), kTaps, &s);
    for (int at = 0; at < kSamples; at += kBlock) nspzbFir(&s, x.data() + at, y.data() + at, kBlock);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kSamples);
}

void BM_FirComplexNaive(benchmark::State& st) {
  const auto h = CplxNoise(kTaps, 3);
  const auto x = CplxNoise(kSamples, 4);
  std::vector<TCplx> y(kSamples);
  for (auto _ : st) {
    for (int i = 0; i < kSamples; ++i) {
      double re = 0.0, im = 0.0;
      for (int k = 0; k < kTaps && k <= i; ++k) {
        const TCplx a = h[k], b = x[i - k];
        re += a.Re * b.Re - a.Im * b.Im;
        im += a.Re * b.Im + a.Im * b.Re;
      }
      y[i] = TCplx{re, im};
    }
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kSamples);
}

// Streams x through FirFilter block by block, each block a view of x.
void RoutineStream(benchmark::State& st, TVec& taps, TVec& x) {
  TVec y;
  for (auto _ : st) {
    TFirState s;
    FirInit(&taps, s, x.Complex(), 1, 0, 1, 0);
    for (int at = 0; at < kSamples; at += kBlock) {
      x.SetSubRange(at, kBlock);
      FirFilter(&x, &y, s);
      x.SetFullRange();
    }
    FirFree(s);
    benchmark::DoNotOptimize(y.Values());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kSamples);
}

void BM_FirRealRoutine(benchmark::State& st) {
  const auto h = Noise(kTaps, 1);
  const auto x = Noise(kSamples, 2);
  TVec taps, data;
  taps.SetIt(false, std::span<const double>(h));
  data.SetIt(false, std::span<const double>(x));
  RoutineStream(st, taps, data);
}

void BM_FirComplexRoutine(benchmark::State& st) {
  const auto h = CplxNoise(kTaps, 3);
  const auto x = CplxNoise(kSamples, 4);
  TVec taps, data;
  taps.SetCplx(std::span<const TCplx>(h));
  data.SetCplx(std::span<const TCplx>(x));
  RoutineStream(st, taps, data);
}

}  // namespace

BENCHMARK(BM_FirRealPellan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirRealRoutine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirRealNaive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirComplexPellan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirComplexRoutine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirComplexNaive)->Unit(benchmark::kMillisecond);

namespace {

// The one-call FirFilter(Data, Taps) against FirInit and one streaming FirFilter over the same 2^20
// samples; both refill their input first, so the copy is on both sides.
void BM_FirOneCall(benchmark::State& st) {
  const auto x = Noise(kSamples, 2);
  TVec taps, data;
  taps.SetIt(false, std::span<const double>(Noise(kTaps, 1)));
  for (auto _ : st) {
    data.SetIt(false, std::span<const double>(x));
    FirFilter(&data, &taps, 1, 1);
    benchmark::DoNotOptimize(data.Values());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kSamples);
}

void BM_FirInitAndStream(benchmark::State& st) {
  const auto x = Noise(kSamples, 2);
  TVec taps, data, y;
  taps.SetIt(false, std::span<const double>(Noise(kTaps, 1)));
  for (auto _ : st) {
    data.SetIt(false, std::span<const double>(x));
    TFirState s;
    FirInit(&taps, s, false, 1, 0, 1, 0);
    FirFilter(&data, &y, s);
    FirFree(s);
    benchmark::DoNotOptimize(y.Values());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kSamples);
}

// Decimation by 8 with 65 taps against the same filter at full rate, 2^20 inputs in blocks of 4096.
void DecimateBy(benchmark::State& st, int down) {
  const auto h = Noise(65, 6);
  TVec taps, data, y;
  taps.SetIt(false, std::span<const double>(h));
  data.SetIt(false, std::span<const double>(Noise(kSamples, 7)));
  for (auto _ : st) {
    TFirState s;
    FirInit(&taps, s, false, 1, 0, down, 0);
    for (int at = 0; at < kSamples; at += kBlock) {
      data.SetSubRange(at, kBlock);
      FirFilter(&data, &y, s);
      data.SetFullRange();
    }
    FirFree(s);
    benchmark::DoNotOptimize(y.Values());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kSamples);
}

void BM_FirDown8(benchmark::State& st) { DecimateBy(st, 8); }
void BM_FirDown1(benchmark::State& st) { DecimateBy(st, 1); }

}  // namespace

BENCHMARK(BM_FirOneCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirInitAndStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirDown8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirDown1)->Unit(benchmark::kMillisecond);
