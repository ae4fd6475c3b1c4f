// Decimation by 8 of 2^20 samples in blocks of 4096: the decimator component against the same three
// half-band stages run through the multi-rate FIR routine alone (the ratio is the component's
// overhead), and against one long low-pass FIR decimating by 8 in a single polyphase stage (the
// cost class of a one-stage decimator, whose work is proportional to the output times its taps).

#include "components/SignalProcessing.h"
#include "routines/OptimalFIR.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <span>
#include <vector>

namespace {

constexpr int kSamples = 1 << 20;
constexpr int kBlock = 4096;
constexpr int kFactor = 8;

std::span<const double> BlockAt(const std::vector<double>& X, int At) { return {X.data() + At, size_t(kBlock)}; }

std::span<const double> Taps(const TVec* H) { return {H->Values(), size_t(H->Length())}; }

// A source filled by hand and a decimator by 8 pulling it, its filters designed.
struct TChain {
  TChain() {
    Source.SetUsesInputs(false);
    Source.SetLength(kBlock);
    Source.SetSamplingFrequency(48000);
    Decimator.SetInput(&Source);
    Decimator.SetFactor(kFactor);
    Decimator.Pull();
  }
  TSignal Source{nullptr};
  TSignalDecimator Decimator{nullptr};
};

void BM_ComponentDecimate8(benchmark::State& St) {
  const auto x = Noise(kSamples, 2);
  TChain chain;
  for (auto _ : St) {
    for (int at = 0; at < kSamples; at += kBlock) {
      chain.Source.Data()->SetIt(false, BlockAt(x, at));
      chain.Decimator.Pull();
    }
    benchmark::DoNotOptimize(chain.Decimator.Data()->Values());
  }
  St.SetItemsProcessed(St.iterations() * kSamples);
}

void BM_RoutineDecimate8(benchmark::State& St) {
  const auto x = Noise(kSamples, 2);
  TChain chain;
  TVec wide, sharp;
  wide.SetIt(false, Taps(chain.Decimator.WideFilter()));
  sharp.SetIt(false, Taps(chain.Decimator.SharpFilter()));
  TFirState states[3];
  FirInit(&wide, states[0], false, 1, 0, 2, 0);
  FirInit(&wide, states[1], false, 1, 0, 2, 0);
  FirInit(&sharp, states[2], false, 1, 0, 2, 0);
  TVec src, s0, s1, dst;
  for (auto _ : St) {
    for (int at = 0; at < kSamples; at += kBlock) {
      src.SetIt(false, BlockAt(x, at));
      FirFilter(&src, &s0, states[0]);
      FirFilter(&s0, &s1, states[1]);
      FirFilter(&s1, &dst, states[2]);
    }
    benchmark::DoNotOptimize(dst.Values());
  }
  for (TFirState& s : states) FirFree(s);
  St.SetItemsProcessed(St.iterations() * kSamples);
}

// One equiripple low-pass with the last stage's relative transition (0.45 .. 0.55 of the output
// band) at the input rate, decimating by 8 in one polyphase stage.
void BM_SingleStageDecimate8(benchmark::State& St) {
  const auto x = Noise(kSamples, 2);
  TVec taps;
  RemezImpulse(&taps, {0.45 / kFactor, 0.55 / kFactor}, 0.0001, ftLowPass, 1, 2);
  TFirState state;
  FirInit(&taps, state, false, 1, 0, kFactor, 0);
  TVec src, dst;
  for (auto _ : St) {
    for (int at = 0; at < kSamples; at += kBlock) {
      src.SetIt(false, BlockAt(x, at));
      FirFilter(&src, &dst, state);
    }
    benchmark::DoNotOptimize(dst.Values());
  }
  FirFree(state);
  St.counters["taps"] = taps.Length();
  St.SetItemsProcessed(St.iterations() * kSamples);
}

}  // namespace

BENCHMARK(BM_RoutineDecimate8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComponentDecimate8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleStageDecimate8)->Unit(benchmark::kMillisecond);
