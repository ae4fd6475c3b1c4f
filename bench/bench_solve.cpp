// LUSolve of a general n x n system against a direct dgesv call on column-major data, in one run.
// Both sides copy the matrix each time (dgesv destroys its input, LUSolve keeps Self), so the ratio
// BM_LUSolveGeneral / BM_DgesvDirect is the cost of the matrix class around the same factorization.

#include "core/Quorbel.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
                       const int* ldb, int* info);

namespace {

// A random matrix with a heavy diagonal: well conditioned, no failure on either side.
std::vector<double> SystemMatrix(int N) {
  std::vector<double> v = Noise(N * N, 11);
  for (int i = 0; i < N; ++i) v[static_cast<size_t>(i) * N + i] += N;
  return v;
}

void BM_LUSolveGeneral(benchmark::State& St) {
  const int n = static_cast<int>(St.range(0));
  TZundra a;
  a.SetIt(n, n, false, SystemMatrix(n));
  TVec b, x;
  b.SetIt(false, Noise(n, 12));
  for (auto _ : St) {
    a.LUSolve(&b, &x, ztGeneral);
    benchmark::DoNotOptimize(x.Values());
  }
}

void BM_DgesvDirect(benchmark::State& St) {
  const int n = static_cast<int>(St.range(0));
  const std::vector<double> rowMajor = SystemMatrix(n);
  std::vector<double> colMajor(rowMajor.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) colMajor[static_cast<size_t>(j) * n + i] = rowMajor[static_cast<size_t>(i) * n + j];
  const std::vector<double> rhs = Noise(n, 12);
  std::vector<double> a(colMajor.size()), x(rhs.size());
  std::vector<int> ipiv(n);
  const int one = 1;
  for (auto _ : St) {
    std::memcpy(a.data(), colMajor.data(), a.size() * sizeof(double));
    std::memcpy(x.data(), rhs.data(), x.size() * sizeof(double));
    int info = 0;
    dgesv_(&n, &one, a.data(), &n, ipiv.data(), x.data(), &n, &info);
    benchmark::DoNotOptimize(x.data());
  }
}

}  // namespace

BENCHMARK(BM_LUSolveGeneral)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DgesvDirect)->Arg(1000)->Unit(benchmark::kMillisecond);
