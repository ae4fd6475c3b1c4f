// The signal filter component against the bare streaming routines on the same data: 2^20 samples in
// blocks of 4096, through a 64-tap FIR (window design) and an order-8 Butterworth IIR. Both sides
// copy each block into a vector first (the component's source signal, the routine's input vector);
// the component then pulls its chain, the routine case calls FirFilter / IirFilter with the taps the
// component designed. The ratio of the two is the component's overhead.

#include "components/SignalProcessing.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <span>
#include <vector>

namespace {

constexpr int kSamples = 1 << 20;
constexpr int kBlock = 4096;

// A source filled by hand and a filter pulling it, designed for Response from a low-pass template.
struct TChain {
  explicit TChain(TResponseType Response) {
    Source.SetUsesInputs(false);
    Source.SetLength(kBlock);
    Source.SetSamplingFrequency(48000);
    Filter.SetInput(&Source);
    Filter.Filters()->AddTemplate("Low pass");
    Filter.Filters()->Template()->Add({0, 0.2, 1, 1, 0, true});
    Filter.Filters()->Template()->Add({0.3, 1, 0, 60, 0, true});
    Filter.SetResponse(Response);
    Filter.SetAutoFilterOrder(false);
    Filter.SetFirLength(64);
    Filter.SetOrder(8);
    Filter.Pull();
  }
  TSignal Source{nullptr};
  TSignalFilter Filter{nullptr};
};

std::span<const double> BlockAt(const std::vector<double>& X, int At) { return {X.data() + At, size_t(kBlock)}; }

void RunComponent(benchmark::State& St, TResponseType Response) {
  const auto x = Noise(kSamples, 2);
  TChain chain(Response);
  for (auto _ : St) {
    for (int at = 0; at < kSamples; at += kBlock) {
      chain.Source.Data()->SetIt(false, BlockAt(x, at));
      chain.Filter.Pull();
    }
    benchmark::DoNotOptimize(chain.Filter.Data()->Values());
  }
  St.SetItemsProcessed(St.iterations() * kSamples);
}

void BM_ComponentFir64(benchmark::State& St) { RunComponent(St, rstFIR); }
void BM_ComponentIir8(benchmark::State& St) { RunComponent(St, rstIIR); }

void BM_RoutineFir64(benchmark::State& St) {
  const auto x = Noise(kSamples, 2);
  TChain chain(rstFIR);
  TVec src, dst;
  TFirState state;
  FirInit(chain.Filter.Taps(), state, false, 1, 0, 1, 0);
  for (auto _ : St) {
    for (int at = 0; at < kSamples; at += kBlock) {
      src.SetIt(false, BlockAt(x, at));
      FirFilter(&src, &dst, state);
    }
    benchmark::DoNotOptimize(dst.Values());
  }
  FirFree(state);
  St.SetItemsProcessed(St.iterations() * kSamples);
}

void BM_RoutineIir8(benchmark::State& St) {
  const auto x = Noise(kSamples, 2);
  TChain chain(rstIIR);
  TVec src, dst;
  TIirState state;
  IirInit(chain.Filter.Taps(), state, false);
  for (auto _ : St) {
    for (int at = 0; at < kSamples; at += kBlock) {
      src.SetIt(false, BlockAt(x, at));
      IirFilter(&src, &dst, state);
    }
    benchmark::DoNotOptimize(dst.Values());
  }
  IirFree(state);
  St.SetItemsProcessed(St.iterations() * kSamples);
}

}  // namespace

BENCHMARK(BM_RoutineFir64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComponentFir64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoutineIir8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComponentIir8)->Unit(benchmark::kMillisecond);
