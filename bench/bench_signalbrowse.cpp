// The signal browser's overview: building the ".pk" file of a 16-bit mono ".wav" of 2^24 samples in
// the calling thread, against one sequential pass reading the same file with TSignalRead in frames
// of about the build's length (2^15 samples). The reduction must not dominate the reading.

#include "components/FileSignal.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kSamples = 1 << 24;
constexpr int kIncrement = 100;
constexpr int kRate = 44100;

template <class T>
void Put(std::FILE* F, T Value) {
  std::fwrite(&Value, sizeof Value, 1, F);
}

std::string BenchFile() {
  return (std::filesystem::temp_directory_path() / ("zundra_bench_" + std::to_string(::getpid()) + "browse.wav")).string();
}

// The file both cases read, written once as a plain RIFF image.
const std::string& WavFile() {
  static const std::string name = [] {
    const std::string n = BenchFile();
    std::FILE* f = std::fopen(n.c_str(), "wb");
    const uint32_t data = 2u * kSamples;
    std::fwrite("RIFF", 1, 4, f);
    Put<uint32_t>(f, 36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put<uint32_t>(f, 16);
    Put<uint16_t>(f, 1);
    Put<uint16_t>(f, 1);
    Put<uint32_t>(f, kRate);
    Put<uint32_t>(f, 2 * kRate);
    Put<uint16_t>(f, 2);
    Put<uint16_t>(f, 16);
    std::fwrite("data", 1, 4, f);
    Put<uint32_t>(f, data);
    std::vector<int16_t> block(1 << 16);
    for (int b = 0; b < kSamples / static_cast<int>(block.size()); ++b) {
      for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<int16_t>((static_cast<int>(i) * 7919 + b * 104729) % 65536 - 32768);
      std::fwrite(block.data(), sizeof(int16_t), block.size(), f);
    }
    std::fclose(f);
    return n;
  }();
  return name;
}

void Done(benchmark::State& State) { State.SetItemsProcessed(State.iterations() * int64_t{kSamples}); }

void BM_ReadSequential(benchmark::State& State) {
  TSignalRead reader(nullptr);
  reader.SetFileName(WavFile());
  reader.SetLength(static_cast<int>(State.range(0)));
  double sum = 0;
  for (auto _ : State) {
    while (reader.Pull()) sum += reader.Data()->Values()[0];
    sum += reader.Data()->Values()[0];
  }
  benchmark::DoNotOptimize(sum);
  Done(State);
}

void BM_BuildOverview(benchmark::State& State) {
  TSignalBrowse browser(nullptr);
  browser.SetThreaded(false);
  browser.SetIncrement(kIncrement);
  for (auto _ : State) browser.CreateBrowseFile(WavFile());
  Done(State);
}

struct TCleanUp {
  ~TCleanUp() {
    std::error_code ec;
    std::filesystem::remove(BenchFile(), ec);
    std::filesystem::remove(TSignalBrowse::OverviewFileName(BenchFile()), ec);
  }
} CleanUp;

}  // namespace

BENCHMARK(BM_ReadSequential)->Arg(1 << 15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildOverview)->Unit(benchmark::kMillisecond);
