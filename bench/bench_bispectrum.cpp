// The bicoherence of 64 frames of 256 samples over the whole plane: the bispectrum analyzer against a
// plain triple loop (frame, row, column) over the same FFT frames.

#include "components/BiSpectrumAnalyzer.h"
#include "core/Quorbel.h"
#include "core/ScalarGeneric.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int Frames = 64;
constexpr int Samples = 256;

// The complex spectra of Frames blocks of a fixed pseudo-random real signal.
std::vector<std::vector<TCplx>> FftFrames() {
  std::vector<std::vector<TCplx>> frames;
  uint32_t seed = 1;
  for (int f = 0; f < Frames; ++f) {
    TVec v;
    v.Size(Samples, false);
    for (int k = 0; k < Samples; ++k) {
      seed = seed * 1664525u + 1013904223u;
      v.Values()[k] = (seed >> 8) / 16777216.0 - 0.5;
    }
    v.FFT();
    frames.emplace_back(v.CValues(), v.CValues() + v.Length());
  }
  return frames;
}

const std::vector<std::vector<TCplx>>& Spectra() {
  static const std::vector<std::vector<TCplx>> frames = FftFrames();
  return frames;
}

// The same whole-plane bicoherence |sum B|^2 / (m sum |B|^2), element by element with the row folding
// of the analyzer's layout decided in the innermost loop.
void PlainLoop(std::vector<TCplx>& sum, std::vector<double>& power, std::vector<double>& result) {
  const auto& frames = Spectra();
  const int L = static_cast<int>(frames[0].size()), h = L / 2, rows = h + 1, cols = h;
  sum.assign(static_cast<size_t>(rows * cols), C_ZERO);
  power.assign(sum.size(), 0.0);
  result.resize(sum.size());
  for (const auto& x : frames) {
    for (int b = 0; b < rows; ++b) {
      for (int c = 0; c < cols; ++c) {
        const int first = b == h ? b : b + 1;
        const int pivot = c < first ? b : (b == h ? b + h : b + h + 1);
        const int k = c < first ? c : c - first;
        if (pivot + k >= L) continue;
        using namespace scalar_generic;  // inline arithmetic, as the analyzer's loop has
        const TCplx v = Mul(Mul(x[static_cast<size_t>(pivot)], x[static_cast<size_t>(k)]),
                            ConjOf(x[static_cast<size_t>(pivot + k)]));
        const size_t at = static_cast<size_t>(b * cols + c);
        sum[at] = Add(sum[at], v);
        power[at] += v.Re * v.Re + v.Im * v.Im;
      }
    }
  }
  for (size_t i = 0; i < sum.size(); ++i)
    result[i] = (sum[i].Re * sum[i].Re + sum[i].Im * sum[i].Im) / Frames / power[i];
}

void BM_BicoherenceAnalyzer(benchmark::State& state) {
  const auto& frames = Spectra();
  TSignal signal(nullptr);
  signal.SetUsesInputs(false);
  signal.Data()->Size(Samples, false);
  signal.SetSamplingFrequency(Samples);
  TBiSpectrumAnalyzer a(nullptr);
  a.SetInput(&signal);
  a.BiAnalyzer()->SetRecursive(state.range(0) != 0);
  size_t frame = 0;
  a.OnGetSpectrum = [&](TObject*, TVec* X) {
    const auto& x = frames[frame];
    X->Size(static_cast<int>(x.size()), true);
    std::copy(x.begin(), x.end(), X->CValues());
  };
  for (auto _ : state) {
    for (frame = 0; frame < frames.size(); ++frame) a.Update();
    if (state.range(0) == 0) a.BiAnalyzer()->Update();
    benchmark::DoNotOptimize(a.BiAnalyzer()->Bispectrum()->Values());
  }
  // Both sides compute the same matrix.
  std::vector<TCplx> sum;
  std::vector<double> power, result;
  PlainLoop(sum, power, result);
  const TZundra& m = *a.BiAnalyzer()->Bispectrum();
  if (m.DoubleCount() != static_cast<int64_t>(result.size())) return state.SkipWithError("size differs");
  for (size_t i = 0; i < result.size(); ++i)
    if (std::isfinite(result[i]) && std::fabs(m.Values()[i] - result[i]) > 1e-9 * (1 + result[i]))
      return state.SkipWithError("values differ from the plain loop");
}
BENCHMARK(BM_BicoherenceAnalyzer)->Arg(0)->Arg(1)->ArgNames({"recursive"})->Unit(benchmark::kMillisecond);

void BM_BicoherencePlainLoop(benchmark::State& state) {
  std::vector<TCplx> sum;
  std::vector<double> power, result;
  for (auto _ : state) {
    PlainLoop(sum, power, result);
    benchmark::DoNotOptimize(result.data());
  }
}
BENCHMARK(BM_BicoherencePlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
