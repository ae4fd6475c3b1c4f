// Vector streams: saving and loading 10^6 values at each stored form, against a plain copy of the same
// bytes into a memory stream (the floor every stored form is measured from).

#include "core/Quorbel.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kN = 1000000;

void Fill(TVec& V) {
  V.Size(kN, false);
  for (int i = 0; i < kN; ++i) V.Values()[i] = 3000.0 * ((i % 2000) - 1000) / 1000.0;
}

void BM_PlainCopy(benchmark::State& State) {
  TVec v;
  Fill(v);
  TMemoryStream s;
  for (auto _ : State) {
    s.SetPosition(0);
    s.WriteBuffer(v.Values(), kN * 8);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * int64_t{kN} * 8);
}

void BM_Save(benchmark::State& State) {
  const auto precision = static_cast<TPrecision>(State.range(0));
  TVec v;
  Fill(v);
  TMemoryStream s;
  for (auto _ : State) {
    s.SetPosition(0);
    v.SaveToStream(s, precision, rnRound);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * int64_t{kN});
}

void BM_Load(benchmark::State& State) {
  const auto precision = static_cast<TPrecision>(State.range(0));
  TVec v, w;
  Fill(v);
  TMemoryStream s;
  v.SaveToStream(s, precision, rnRound);
  for (auto _ : State) {
    s.SetPosition(0);
    w.LoadFromStream(s);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * int64_t{kN});
}

}  // namespace

BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_Save)->DenseRange(prDouble, prALaw);
BENCHMARK(BM_Load)->DenseRange(prDouble, prALaw);
