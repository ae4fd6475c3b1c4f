// Signal files: reading a 16-bit stereo ".wav" of 2^22 frames as frames of 4096 through TSignalRead,
// against libsndfile's sf_readf_double on the same file (unnormalised, so both give the same numbers)
// and against fread plus a scalar int16 -> double loop; writing the same file through TSignalWrite
// against sf_writef_double. Appending: 1,500 sessions of one record of 64 values each
// (AppendRecord) per format, with the time of the first 100 sessions and of the last 100 as
// counters, and their ratio: what a recorder that appends one record a measurement pays as its
// file grows.

#include "components/SignalRead.h"
#include "components/SignalWrite.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kFrames = 1 << 22;
constexpr int kChannels = 2;
constexpr int kBlock = 4096;  // frames a read or write
constexpr int kRate = 44100;

std::string BenchFile(const char* Name) {
  return (std::filesystem::temp_directory_path() / ("zundra_bench_" + std::to_string(::getpid()) + Name)).string();
}

std::vector<double> Block(int Index) {
  std::vector<double> v(kBlock * kChannels);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>((static_cast<int>(i) * 7919 + Index * 104729) % 65536 - 32768);
  return v;
}

// The file every read benchmark reads, written once by libsndfile.
const std::string& WavFile() {
  static const std::string name = [] {
    const std::string n = BenchFile("read.wav");
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(n.c_str(), SFM_WRITE, &info);
    sf_command(f, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    for (int b = 0; b < kFrames / kBlock; ++b) sf_writef_double(f, Block(b).data(), kBlock);
    sf_close(f);
    return n;
  }();
  return name;
}

void Done(benchmark::State& State) { State.SetItemsProcessed(State.iterations() * int64_t{kFrames} * kChannels); }

void BM_ReadSignalRead(benchmark::State& State) {
  TSignalRead reader(nullptr);
  reader.SetFileName(WavFile());
  reader.SetLength(kBlock * kChannels);
  double sum = 0;
  for (auto _ : State) {
    while (reader.Pull()) sum += reader.Data()->Values()[0];
    sum += reader.Data()->Values()[0];
  }
  benchmark::DoNotOptimize(sum);
  Done(State);
}

void BM_ReadSndfile(benchmark::State& State) {
  std::vector<double> frame(kBlock * kChannels);
  double sum = 0;
  for (auto _ : State) {
    SF_INFO info{};
    SNDFILE* f = sf_open(WavFile().c_str(), SFM_READ, &info);
    sf_command(f, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    while (sf_readf_double(f, frame.data(), kBlock) > 0) sum += frame[0];
    sf_close(f);
  }
  benchmark::DoNotOptimize(sum);
  Done(State);
}

// The floor: buffered reads of the raw samples and a plain conversion loop.
void BM_ReadFreadScalar(benchmark::State& State) {
  std::vector<int16_t> raw(kBlock * kChannels);
  std::vector<double> frame(kBlock * kChannels);
  double sum = 0;
  for (auto _ : State) {
    std::FILE* f = std::fopen(WavFile().c_str(), "rb");
    std::fseek(f, 44, SEEK_SET);
    size_t n;
    while ((n = std::fread(raw.data(), sizeof(int16_t), raw.size(), f)) > 0) {
      for (size_t i = 0; i < n; ++i) frame[i] = raw[i];
      sum += frame[0];
    }
    std::fclose(f);
  }
  benchmark::DoNotOptimize(sum);
  Done(State);
}

void BM_WriteSignalWrite(benchmark::State& State) {
  const std::string name = BenchFile("ours.wav");
  TSignal source(nullptr);
  source.SetUsesInputs(false);
  source.SetChannelCount(kChannels);
  source.SetLength(kBlock * kChannels);
  const std::vector<double> block = Block(1);
  std::copy(block.begin(), block.end(), source.Data()->Values());
  source.SetSamplingFrequency(kRate);
  TSignalWrite writer(nullptr);
  writer.SetInput(&source);
  writer.SetFileName(name);
  writer.SetPrecision(prSmallInt);
  for (auto _ : State) {
    for (int b = 0; b < kFrames / kBlock; ++b) writer.Pull();
    writer.CloseFile();
  }
  std::filesystem::remove(name);
  Done(State);
}

void BM_WriteSndfile(benchmark::State& State) {
  const std::string name = BenchFile("theirs.wav");
  const std::vector<double> block = Block(1);
  for (auto _ : State) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(name.c_str(), SFM_WRITE, &info);
    sf_command(f, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    for (int b = 0; b < kFrames / kBlock; ++b) sf_writef_double(f, block.data(), kBlock);
    sf_close(f);
  }
  std::filesystem::remove(name);
  Done(State);
}

constexpr int kSessions = 1500;
constexpr int kTimedSessions = 100;  // at the start and at the end
constexpr int kRecordLength = 64;

const char* const kAppendFormats[] = {".dat", ".bin", ".dbn", ".asc", ".sgl"};

// One session: a record of kRecordLength values appended to Name by AppendRecord.
void AppendSession(const std::string& Name, TSignal& Source, int Index) {
  for (int i = 0; i < kRecordLength; ++i) Source.Data()->Values()[i] = Index * 1000 + i;
  TSignalWrite writer(nullptr);
  writer.SetInput(&Source);
  writer.SetFileName(Name);
  writer.AppendRecord();
}

// The file is made by a session of its own first, so that the first 100 timed sessions append to
// an existing file as the last 100 do.
void BM_AppendSessions(benchmark::State& State) {
  const std::string name = BenchFile((std::string("append") + kAppendFormats[State.range(0)]).c_str());
  TSignal source(nullptr);
  source.SetUsesInputs(false);
  source.SetLength(kRecordLength);
  source.SetSamplingFrequency(1000);
  using Clock = std::chrono::steady_clock;
  double first = 0, last = 0;
  for (auto _ : State) {
    std::filesystem::remove(name);
    AppendSession(name, source, 0);
    for (int k = 0; k < kSessions; ++k) {
      const Clock::time_point start = Clock::now();
      AppendSession(name, source, k + 1);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (k < kTimedSessions) first += seconds;
      if (k >= kSessions - kTimedSessions) last += seconds;
    }
  }
  std::filesystem::remove(name);
  State.SetLabel(kAppendFormats[State.range(0)]);
  State.counters["first100_ms"] = benchmark::Counter(first * 1e3, benchmark::Counter::kAvgIterations);
  State.counters["last100_ms"] = benchmark::Counter(last * 1e3, benchmark::Counter::kAvgIterations);
  State.counters["last/first"] = last / first;
}

// The read file goes when the program ends.
struct TCleanUp {
  ~TCleanUp() {
    std::error_code ec;
    std::filesystem::remove(BenchFile("read.wav"), ec);
  }
} CleanUp;

}  // namespace

BENCHMARK(BM_ReadSignalRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSndfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFreadScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSignalWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSndfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendSessions)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);
