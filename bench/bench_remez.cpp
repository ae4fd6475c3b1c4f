// REMEZ on the grids of two typical equiripple designs (grid density 16).
#include "platform/lapack/Remez.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Length of every work array handed to REMEZ; the band-pass grid of 1868 points (406 + 731 + 731)
// fits well within it.
constexpr int kArray = 5003;
constexpr int kDensity = 16;

// Grid, desired values and weights of an odd-length symmetric design, laid out as the equiripple
// design routine does: step 0.5/(density*(taps div 2)), trunc(width/step) points per band.
struct Problem {
  int nfcns;
  std::vector<double> grid, des, wt;
};

Problem MakeProblem(int taps, const std::vector<double>& bands, const std::vector<double>& gains) {
  Problem p;
  p.nfcns = taps / 2 + 1;
  const double step = 0.5 / (kDensity * (taps / 2));
  for (size_t b = 0; b < gains.size(); ++b) {
    const double lo = bands[2 * b], hi = bands[2 * b + 1];
    const int count = static_cast<int>((hi - lo) / step);
    for (int i = 0; i < count; ++i) {
      // Dividing by count - 1 puts the first point on lo and the last on hi, so the spacing is a
      // little wider than step.
      p.grid.push_back(lo + i * (hi - lo) / (count - 1));
      p.des.push_back(gains[b]);
      p.wt.push_back(1.0);
    }
  }
  return p;
}

void RunRemez(benchmark::State& state, const Problem& p) {
  std::vector<double> w1(kArray), w2(kArray), w3(kArray), w4(kArray), w5(kArray), w6(kArray);
  std::vector<double> alpha(kArray), iext(kArray);
  const int ngrid = static_cast<int>(p.grid.size());
  double unused = 0, dev = 0;
  int niter = 0;
  for (auto _ : state) {
    // The extremal indices are set again before each call, so every timed run starts from the same
    // evenly spread, 1-based guess ending on ngrid.
    const double t = (ngrid - 1.0) / p.nfcns;
    for (int j = 0; j < p.nfcns; ++j) iext[j] = j * t + 1;
    iext[p.nfcns] = ngrid;
    REMEZ(w1.data(), unused, w2.data(), w3.data(), p.grid.data(), p.des.data(), p.wt.data(),
          alpha.data(), iext.data(), p.nfcns, ngrid, w4.data(), w5.data(), w6.data(), dev, niter);
    benchmark::DoNotOptimize(alpha.data());
  }
  // The counters hold what the last timed call returned.
  state.counters["niter"] = niter;
  state.counters["ngrid"] = ngrid;
}

void BM_RemezLowPass101(benchmark::State& state) {
  // Static, so the grid is built once and not timed again when the benchmark is run again.
  static const Problem p = MakeProblem(101, {0, 0.2, 0.22, 0.5}, {1, 0});
  RunRemez(state, p);
}
BENCHMARK(BM_RemezLowPass101)->Unit(benchmark::kMicrosecond);

void BM_RemezBandPass255(benchmark::State& state) {
  static const Problem p = MakeProblem(255, {0, 0.1, 0.12, 0.3, 0.32, 0.5}, {0, 1, 0});
  RunRemez(state, p);
}
BENCHMARK(BM_RemezBandPass255)->Unit(benchmark::kMicrosecond);

}  // namespace
