// The spectrum analyzer on 2^16 samples in 1024-point frames (Hann window, 50 % overlap, linear
// averaging of amplitude and phase) against the same work done by calling the routines directly:
// copy, DC removal, window, FFT, amplitude and phase, scaling, running averages, extremes.
// Reported per run of all frames: frames per second, and the heap allocations per frame once the
// first pass has sized everything (counted by the global operator new of this program).
//
// BM_AnalyzerWelch/type:0 (amplitude) and type:1 (power): the same 2^16 samples, 1024-point Hann frames
// at 50 % overlap, averaged, the work scipy.signal.welch does on that signal (bench/speed_ratios.py
// times welch beside it); phase:1 with the analyzer's default phase (degrees in -180 .. 180, averaged
// with the amplitudes), what a user gets, phase:0 with PhaseMode pmIgnore. BM_FileChainHour: one hour
// of 48 kHz mono 16-bit ".wav" read by TSignalRead in blocks of 4096, through a 64-tap FIR
// (TSignalFilter) into the analyzer (4096-point Hann frames, power, linear averaging; phase:1 the
// default phase, phase:0 pmIgnore); its CPU time is one core's, and "peak MB" the process' largest
// resident size, the same at the end as half-way: flat in the file's length. The file is written once
// under the temporary directory (ZUNDRA_BENCH_WAV names another path) and kept for later runs. Both
// measure the plan of their transform before they time it.

#include "components/SignalRead.h"
#include "components/SignalWrite.h"
#include "components/SignalAnalysis.h"
#include "components/SignalProcessing.h"
#include "platform/pellan/Pellan.h"
#include "routines/SignalUtils.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>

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

// Measures the plan of the analyzer's transform of Length samples (what a program asks for with
// nspFftFinishPlanning, or finds in the wisdom file), so that the timed runs use it whatever earlier
// programs left in that file.
void MeasurePlans(int Length) {
  TSignal signal(nullptr);
  signal.SetUsesInputs(false);
  signal.SetLength(Length);
  TSpectrumAnalyzer analyzer(nullptr);
  analyzer.SetInput(&signal);
  analyzer.SetWindowType(wtHanning);
  analyzer.Update();
  nspFftFinishPlanning();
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

// ---- The analyzer beside scipy.signal.welch ----

// Averaged amplitude (type 0) or power (type 1) spectrum of the whole signal, with the default phase
// (phase 1) or none (phase 0).
void BM_AnalyzerWelch(benchmark::State& st) {
  TSignal signal(nullptr);
  signal.SetUsesInputs(false);
  TSpectrumAnalyzer analyzer(nullptr);
  analyzer.SetInput(&signal);
  analyzer.SetWindowType(wtHanning);
  if (st.range(1) == 0) analyzer.SetPhaseMode(pmIgnore);
  analyzer.SetSpectrumType(st.range(0) == 0 ? spAmplt : spPower);
  analyzer.SetAveraging(avLinearInf);
  signal.SetLength(Frame);
  signal.SetSamplingFrequency(Frame);
  const double* x = Data().data();
  auto all = [&] {
    analyzer.SetAveraged(0);
    for (int f = 0; f < Frames; ++f) {
      std::copy_n(x + f * Hop, Frame, signal.Data()->Values());
      analyzer.Update();
    }
    benchmark::DoNotOptimize(analyzer.Amplt()->Values());
  };
  static const bool planned = (MeasurePlans(Frame), true);
  benchmark::DoNotOptimize(planned);
  all();
  for (auto _ : st) all();
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(Frames) * st.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyzerWelch)
    ->ArgNames({"type", "phase"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// ---- One hour of a ".wav" file through a FIR into the analyzer ----

constexpr int HourRate = 48000;
constexpr int HourBlock = 4096;
constexpr int64_t HourSamples = int64_t{HourRate} * 3600;

void PutLe(std::FILE* F, uint32_t V, int Bytes) {
  for (int i = 0; i < Bytes; ++i) std::fputc(static_cast<int>((V >> (8 * i)) & 0xFF), F);
}

// 16-bit mono PCM: a 1 kHz tone and a slow sweep over noise, written once and reused.
std::string HourWav() {
  const char* named = std::getenv("ZUNDRA_BENCH_WAV");
  const std::string path =
      named ? named : (std::filesystem::temp_directory_path() / "zundra_bench_hour_48k_mono16.wav").string();
  const uint32_t dataBytes = static_cast<uint32_t>(HourSamples * 2);
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) == dataBytes + 44u) return path;
  const std::string partial = path + ".part";
  std::FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f) return "";
  std::fwrite("RIFF", 1, 4, f);
  PutLe(f, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  PutLe(f, 16, 4);
  PutLe(f, 1, 2);  // PCM
  PutLe(f, 1, 2);  // mono
  PutLe(f, HourRate, 4);
  PutLe(f, HourRate * 2, 4);
  PutLe(f, 2, 2);
  PutLe(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  PutLe(f, dataBytes, 4);
  const std::vector<double> noise = Noise(1 << 16, 3);
  std::vector<int16_t> block(1 << 16);
  for (int64_t at = 0; at < HourSamples; at += static_cast<int64_t>(block.size())) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), HourSamples - at));
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(at + static_cast<int64_t>(i)) / HourRate;
      const double v = 8000 * std::sin(2 * PI * 1000 * t) + 4000 * std::sin(2 * PI * (50 + t) * t) + 2000 * noise[i];
      block[i] = static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    std::fwrite(block.data(), 2, n, f);  // little-endian on x86-64
  }
  std::fclose(f);
  std::filesystem::rename(partial, path, ec);
  return ec ? "" : path;
}

double PeakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_FileChainHour(benchmark::State& st) {
  const std::string path = HourWav();
  if (path.empty()) {
    st.SkipWithError("cannot write the hour's .wav");
    return;
  }
  MeasurePlans(HourBlock);
  int64_t frames = 0;
  double halfwayMb = 0;
  for (auto _ : st) {
    TSignalRead reader(nullptr);
    reader.SetFileName(path);
    reader.SetLength(HourBlock);
    TSignalFilter filter(nullptr);
    filter.SetInput(&reader);
    filter.Filters()->AddTemplate("Low pass");
    filter.Filters()->Template()->Add({0, 0.2, 1, 1, 0, true});
    filter.Filters()->Template()->Add({0.3, 1, 0, 60, 0, true});
    filter.SetResponse(rstFIR);
    filter.SetAutoFilterOrder(false);
    filter.SetFirLength(64);
    TSpectrumAnalyzer analyzer(nullptr);
    analyzer.SetInput(&filter);
    analyzer.SetWindowType(wtHanning);
    if (st.range(0) == 0) analyzer.SetPhaseMode(pmIgnore);
    analyzer.SetSpectrumType(spPower);
    analyzer.SetAveraging(avLinearInf);
    // The largest resident size half-way through equals the final one when memory stays flat. Read
    // before the averaging step: a handler after it makes the analyzer keep each new block apart for
    // it, which a user without handlers does not pay.
    analyzer.OnBeforeAverage = [&](TObject*) {
      if (analyzer.Averaged() == HourSamples / HourBlock / 2) halfwayMb = PeakResidentMb();
    };
    analyzer.PullUntilEnd();
    frames = analyzer.Averaged();
    benchmark::DoNotOptimize(analyzer.Amplt()->Values());
  }
  st.counters["frames"] = static_cast<double>(frames);
  st.counters["taps"] = 64;
  st.counters["peak MB"] = PeakResidentMb();
  st.counters["peak MB half-way"] = halfwayMb;
}
BENCHMARK(BM_FileChainHour)->ArgName("phase")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
