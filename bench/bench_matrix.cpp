// Matrix products by kind on BLAS and the transposes: n x n real and complex operands.

#include "core/Quorbel.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Sizes M and fills it with Noise values; a complex matrix takes two noise values per element, so
// the copy writes Rows * Cols * 2 doubles from Values() on, and the distinct seeds keep the two
// operands of a product different.
void Fill(TZundra& M, int Rows, int Cols, bool Complex, int Seed) {
  M.Size(Rows, Cols, Complex);
  const auto v = Noise(Rows * Cols * (Complex ? 2 : 1), Seed);
  std::memcpy(M.Values(), v.data(), v.size() * sizeof(double));
}

// Only the product is timed, since both operands are filled once before the loop; items are n^3
// whatever the kind (16,777,216 a product for n = 256), so the rates of all kinds stand on one
// scale.
void Product(benchmark::State& St, bool Complex, TZundraType Kind, TZundraOperation Op) {
  const int n = static_cast<int>(St.range(0));
  TZundra a, b, c;
  Fill(a, n, n, Complex, 1);
  Fill(b, n, n, Complex, 2);
  for (auto _ : St) {
    c.Mul(&a, &b, Kind, ztGeneral, Op, zoNone);
    benchmark::DoNotOptimize(c.Values());
  }
  St.SetItemsProcessed(St.iterations() * n * n * n);
}

void BM_MulGeneral(benchmark::State& St) { Product(St, false, ztGeneral, zoNone); }
void BM_MulGeneralTransposed(benchmark::State& St) { Product(St, false, ztGeneral, zoTrans); }
void BM_MulSymmetric(benchmark::State& St) { Product(St, false, ztSymmetric, zoNone); }
void BM_MulTriangle(benchmark::State& St) { Product(St, false, ztTriangle, zoNone); }
void BM_MulComplexHermitian(benchmark::State& St) { Product(St, true, ztHermitian, zoNone); }

// Each iteration transposes the result of the one before, which a square matrix allows without
// changing its shape; n = 1024 counts 1,048,576 elements a pass.
void BM_TranspInPlaceSquare(benchmark::State& St) {
  const int n = static_cast<int>(St.range(0));
  TZundra a;
  Fill(a, n, n, false, 3);
  for (auto _ : St) {
    a.Transp();
    benchmark::DoNotOptimize(a.Values());
  }
  St.SetItemsProcessed(St.iterations() * n * n);
}

// The source is n x (n + 1), so the transpose has a different shape from a, which itself stays
// unchanged between iterations; 1024 x 1025 counts 1,049,600 elements.
void BM_TranspFromCopy(benchmark::State& St) {
  const int n = static_cast<int>(St.range(0));
  TZundra a, t;
  Fill(a, n, n + 1, false, 4);
  for (auto _ : St) {
    t.Transp(&a);
    benchmark::DoNotOptimize(t.Values());
  }
  St.SetItemsProcessed(St.iterations() * n * (n + 1));
}

}  // namespace

// Each Arg reaches Product and the transposes as St.range(0), the side n.
BENCHMARK(BM_MulGeneral)->Arg(64)->Arg(256);
BENCHMARK(BM_MulGeneralTransposed)->Arg(256);
BENCHMARK(BM_MulSymmetric)->Arg(256);
BENCHMARK(BM_MulTriangle)->Arg(256);
BENCHMARK(BM_MulComplexHermitian)->Arg(256);
BENCHMARK(BM_TranspInPlaceSquare)->Arg(1024);
BENCHMARK(BM_TranspFromCopy)->Arg(1024);
