// Element-wise vector math against a plain contiguous loop over the same data, in the same run:
// Add, Mul (real and complex) and Scale on 10^6 values, and the multiply-add z += x*y as a vector Mul
// then Add against one plain loop built with -O2.

#include "core/Quorbel.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kN = 1000000;

void Fill(TVec& V, int N, bool Complex) {
  V.Size(N, Complex);
  const int doubles = Complex ? 2 * N : N;
  for (int i = 0; i < doubles; ++i) V.Values()[i] = 1.0 + 1e-7 * (i % 1000);
}

// Multipliers of magnitude 1 (real -1, 1; complex 0.6 +- 0.8i), so that repeated products stay normal
// numbers: no overflow to infinity or NaN, no decay into subnormals, whichever loop runs longer.
void FillUnit(TVec& V, int N, bool Complex) {
  V.Size(N, Complex);
  for (int i = 0; i < N; ++i) {
    if (Complex)
      V.CValues()[i] = {0.6, (i & 1) ? 0.8 : -0.8};
    else
      V.Values()[i] = (i & 1) ? 1.0 : -1.0;
  }
}

void BM_AddVec(benchmark::State& State) {
  TVec a, b;
  Fill(a, kN, false);
  Fill(b, kN, false);
  for (auto _ : State) {
    a.Add(&b);
    benchmark::ClobberMemory();
  }
}

void BM_AddLoop(benchmark::State& State) {
  TVec a, b;
  Fill(a, kN, false);
  Fill(b, kN, false);
  double* x = a.Values();
  const double* y = b.Values();
  for (auto _ : State) {
    for (int i = 0; i < kN; ++i) x[i] += y[i];
    benchmark::ClobberMemory();
  }
}

void BM_MulRealVec(benchmark::State& State) {
  TVec a, b;
  Fill(a, kN, false);
  FillUnit(b, kN, false);
  for (auto _ : State) {
    a.Mul(&b);
    benchmark::ClobberMemory();
  }
}

void BM_MulRealLoop(benchmark::State& State) {
  TVec a, b;
  Fill(a, kN, false);
  FillUnit(b, kN, false);
  double* x = a.Values();
  const double* y = b.Values();
  for (auto _ : State) {
    for (int i = 0; i < kN; ++i) x[i] *= y[i];
    benchmark::ClobberMemory();
  }
}

void BM_MulCplxVec(benchmark::State& State) {
  TVec a, b;
  Fill(a, kN, true);
  FillUnit(b, kN, true);
  for (auto _ : State) {
    a.Mul(&b);
    benchmark::ClobberMemory();
  }
}

void BM_MulCplxLoop(benchmark::State& State) {
  TVec a, b;
  Fill(a, kN, true);
  FillUnit(b, kN, true);
  TCplx* x = a.CValues();
  const TCplx* y = b.CValues();
  for (auto _ : State) {
    for (int i = 0; i < kN; ++i) {
      const TCplx p = x[i], q = y[i];
      x[i] = {p.Re * q.Re - p.Im * q.Im, p.Re * q.Im + p.Im * q.Re};
    }
    benchmark::ClobberMemory();
  }
}

void BM_ScaleVec(benchmark::State& State) {
  TVec a;
  Fill(a, kN, false);
  for (auto _ : State) {
    a.Scale(0.999999);
    benchmark::ClobberMemory();
  }
}

void BM_ScaleLoop(benchmark::State& State) {
  TVec a;
  Fill(a, kN, false);
  double* x = a.Values();
  for (auto _ : State) {
    for (int i = 0; i < kN; ++i) x[i] *= 0.999999;
    benchmark::ClobberMemory();
  }
}

void BM_MulAddVec(benchmark::State& State) {
  TVec x, y, z, t;
  Fill(x, kN, false);
  Fill(y, kN, false);
  Fill(z, kN, false);
  for (auto _ : State) {
    t.Mul(&x, &y);
    z.Add(&t);
    benchmark::ClobberMemory();
  }
}

// The reference as a caller would write it in a plain -O2 build (clang has no per-function level and
// builds it as the rest of the file).
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noinline, gnu::optimize("O2")]]
#endif
void MulAddLoop(const double* x, const double* y, double* z, int n) {
  for (int i = 0; i < n; ++i) z[i] += x[i] * y[i];
}

void BM_MulAddLoop(benchmark::State& State) {
  TVec x, y, z;
  Fill(x, kN, false);
  Fill(y, kN, false);
  Fill(z, kN, false);
  for (auto _ : State) {
    MulAddLoop(x.Values(), y.Values(), z.Values(), kN);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_AddVec);
BENCHMARK(BM_AddLoop);
BENCHMARK(BM_MulRealVec);
BENCHMARK(BM_MulRealLoop);
BENCHMARK(BM_MulCplxVec);
BENCHMARK(BM_MulCplxLoop);
BENCHMARK(BM_ScaleVec);
BENCHMARK(BM_ScaleLoop);
BENCHMARK(BM_MulAddVec);
BENCHMARK(BM_MulAddLoop);
