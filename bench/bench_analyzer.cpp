// The spectrum analyzer on 2^16 samples in 1024-point frames (Hann window, 50 % overlap, linear
// averaging of amplitude and phase) against the same work done by calling the routines directly:
// copy, DC removal, window, FFT, amplitude and phase, scaling, running averages, extremes.
// Reported per run of all frames: frames per second, and the heap allocations per frame once the
// first pass has sized everything (counted by the global operator new of this program).

#include "components/SignalAnalysis.h"
#include "routines/SignalUtils.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> Allocations{0};
}  // namespace

// GCC takes the replaced pair for a mismatch of new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t Size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
#pragma GCC diagnostic pop

namespace {

constexpr int Samples = 1 << 16;
constexpr int Frame = 1024;
constexpr int Hop = Frame / 2;
constexpr int Frames = (Samples - Frame) / Hop + 1;

const std::vector<double>& Data() {
  static const std::vector<double> data = Noise(Samples, 11);
  return data;
}

// Runs Body over all frames once per iteration; the first pass sizes everything.
template <class Body>
void RunFrames(benchmark::State& st, Body&& body) {
  for (int f = 0; f < Frames; ++f) body(f);
  long iterations = 0, allocations = 0;
  for (auto _ : st) {
    const long before = Allocations.load();
    for (int f = 0; f < Frames; ++f) body(f);
    allocations += Allocations.load() - before;
    ++iterations;
  }
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(Frames) * iterations, benchmark::Counter::kIsRate);
  st.counters["allocs/frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max(1L, iterations * Frames));
}

void BM_Analyzer(benchmark::State& st) {
  TSignal signal(nullptr);
  TSpectrumAnalyzer analyzer(nullptr);
  analyzer.SetInput(&signal);
  analyzer.SetWindowType(wtHanning);
  analyzer.SetAveraging(avLinearInf);
  signal.SetLength(Frame);
  signal.SetSamplingFrequency(Frame);
  const double* x = Data().data();
  RunFrames(st, [&](int f) {
    std::copy_n(x + f * Hop, Frame, signal.Data()->Values());
    analyzer.Update();
    benchmark::DoNotOptimize(analyzer.Amplt()->Values());
  });
}
BENCHMARK(BM_Analyzer)->Unit(benchmark::kMicrosecond);

void BM_RoutinesLoop(benchmark::State& st) {
  TVec work, window, amplt, phase, avgAmplt, avgPhase;
  window.Size(Frame, false);
  window.SetVal(1);
  Hanning(&window);
  const double scale = 2.0 / (Frame / 2);  // Hann correction 2, R 1, N/2 bins
  const double* x = Data().data();
  int count = 0;
  RunFrames(st, [&](int f) {
    work.Size(Frame, false);
    std::copy_n(x + f * Hop, Frame, work.Values());
    RemoveDC(&work, 0, Frame);
    work.Mul(&window);
    work.FFT();
    work.CartToPolar(&amplt, &phase);
    amplt.Scale(scale);
    phase.Scale(180 / PI);
    RunningAverage(&avgAmplt, &amplt, count, 0);
    RunningAverage(&avgPhase, &phase, count, 0);
    ++count;
    amplt.Copy(&avgAmplt);
    phase.Copy(&avgPhase);
    benchmark::DoNotOptimize(amplt.Max() + amplt.Min() + phase.Max() + phase.Min());
  });
}
BENCHMARK(BM_RoutinesLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
