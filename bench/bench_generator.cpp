// The formula signal generator against a plain loop computing the same formula: a 1000 Hz sine
// times a 50 Hz sine plus Gaussian noise (standard deviation 0.1) at 48 kHz, 245 blocks of 4096
// samples (10^6 samples and the rest of the last block). The generator evaluates its postfix lines
// a block at a time over vectors; the loop computes every sample with std::sin and a
// std::normal_distribution and writes it into the same kind of block. The ratio of the two is the
// generator's cost over hand-written code.

#include "components/SignalProcessing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 4096;
constexpr int kBlocks = 245;
constexpr double kFs = 48000;

TFuncSignalRecord Line(TFuncSignalType Func, std::vector<double> P) {
  TFuncSignalRecord r;
  r.Active = true;
  r.FuncType = Func;
  r.Continuous = true;
  for (size_t k = 0; k < P.size(); ++k) r.Params[k] = P[k];
  return r;
}

TFuncSignalRecord Operator(TOperSignalType Op) {
  TFuncSignalRecord r;
  r.Active = true;
  r.OpType = optOperator;
  r.OperType = Op;
  return r;
}

void BM_Generator(benchmark::State& St) {
  TSignalGenerator gen(nullptr);
  gen.SetSamplingFrequency(kFs);
  gen.SetLength(kBlock);
  gen.Sounds()->AddTemplate("sine * sine + noise");
  TFuncSignalList& lines = *gen.Sounds()->Template();
  lines.Add(Line(funSine, {1000, 0, 1}));
  lines.Add(Line(funSine, {50, 90, 1}));
  lines.Add(Operator(opMul));
  lines.Add(Line(funRandGauss, {0, 0.1}));
  lines.Add(Operator(opAdd));
  gen.Pull();
  for (auto _ : St) {
    for (int b = 0; b < kBlocks; ++b) gen.Pull();
    benchmark::DoNotOptimize(gen.Data()->Values());
  }
  if (!gen.ComputeMessage().empty()) St.SkipWithError(gen.ComputeMessage().c_str());
  St.SetItemsProcessed(St.iterations() * kBlocks * kBlock);
}

void BM_PlainLoop(benchmark::State& St) {
  std::vector<double> block(kBlock);
  std::mt19937_64 engine(999);
  std::normal_distribution<double> noise(0, 0.1);
  const double w1 = 2 * std::numbers::pi * 1000 / kFs, w2 = 2 * std::numbers::pi * 50 / kFs;
  const double p2 = std::numbers::pi / 2;
  int64_t n = 0;
  for (auto _ : St) {
    for (int b = 0; b < kBlocks; ++b) {
      for (int k = 0; k < kBlock; ++k, ++n) {
        const double t = static_cast<double>(n);
        block[k] = std::sin(w1 * t) * std::sin(w2 * t + p2) + noise(engine);
      }
      benchmark::DoNotOptimize(block.data());
    }
  }
  St.SetItemsProcessed(St.iterations() * kBlocks * kBlock);
}

}  // namespace

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generator)->Unit(benchmark::kMillisecond);
