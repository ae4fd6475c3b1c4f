// Element-wise vector math against a plain contiguous loop over the same data, in the same run:
// Add, Mul (real and complex) and Scale on 10^6 values, and the multiply-add z += x*y as a vector Mul
// then Add against one plain loop built with -O2. BM_VmPath: each elementary function of the vector
// math on 4096 values in each instruction-set path this processor runs (isa:0 the C library once per
// value, isa:1 AVX2, isa:2 AVX-512; VectorMathKernels.h), the label naming the function.
// BM_PolarPass: magnitudes and angles in degrees of 513 complex values, as the spectrum analyzer
// takes them from a 1024-point frame, in the one vector pass (fused:1) or as a magnitude loop and
// std::atan2 per value then a scaling (fused:0). BM_PhaseExtremes: the smallest and largest of 513
// angles in degrees, as the analyzer takes them after each update, in one pass (fused:1, nspdMinMax)
// or as nspdMin then nspdMax (fused:0).

#include "core/Quorbel.h"
#include "platform/lapack/VectorMathKernels.h"
#include "platform/pellan/PellanArith.h"
#include "platform/pellan/PellanStats.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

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

// ---- Elementary functions by instruction set ----

struct TVmCase {
  const char* name;
  void (*const TVmKernels::*unary)(const double*, double*, int64_t);
  double lo, hi;
};
// Atan2 and SinCos are run separately below (index 7 and 8).
const TVmCase VmCases[] = {
    {"exp", &TVmKernels::Exp, -50, 50},      {"ln", &TVmKernels::Ln, 1e-3, 1e3},
    {"log10", &TVmKernels::Log10, 1e-3, 1e3}, {"sin", &TVmKernels::Sin, -10, 10},
    {"cos", &TVmKernels::Cos, -10, 10},      {"tan", &TVmKernels::Tan, -10, 10},
    {"cbrt", &TVmKernels::Cbrt, -1e3, 1e3},
};
constexpr int kVmValues = 4096;

std::vector<double> UniformValues(int N, double Lo, double Hi, uint64_t Seed) {
  std::mt19937_64 g(Seed);
  std::uniform_real_distribution<double> u(Lo, Hi);
  std::vector<double> v(static_cast<size_t>(N));
  for (double& x : v) x = u(g);
  return v;
}

void BM_VmPath(benchmark::State& State) {
  const int fn = static_cast<int>(State.range(0));
  const auto isa = static_cast<TVmIsa>(State.range(1));
  if (isa > VmBestIsa()) {
    State.SkipWithError("this processor does not run the path");
    return;
  }
  const TVmKernels& k = VmKernels(isa);
  const bool own = fn < 7;
  const std::vector<double> a = UniformValues(kVmValues, own ? VmCases[fn].lo : -10, own ? VmCases[fn].hi : 10, 1);
  const std::vector<double> b = UniformValues(kVmValues, -10, 10, 2);
  std::vector<double> r(kVmValues), c(kVmValues);
  for (auto _ : State) {
    if (own)
      (k.*VmCases[fn].unary)(a.data(), r.data(), kVmValues);
    else if (fn == 7)
      k.Atan2(a.data(), b.data(), r.data(), kVmValues);
    else
      k.SinCos(a.data(), r.data(), c.data(), kVmValues);
    benchmark::DoNotOptimize(r.data());
    benchmark::ClobberMemory();
  }
  State.SetLabel(own ? VmCases[fn].name : fn == 7 ? "atan2" : "sincos");
  State.SetItemsProcessed(State.iterations() * kVmValues);
}

// ---- The analyzer's magnitude and angle pass ----

void BM_PolarPass(benchmark::State& State) {
  constexpr int n = 513;
  const std::vector<double> re = UniformValues(n, -1, 1, 3), im = UniformValues(n, -1, 1, 4);
  std::vector<TCplx> z(n);
  for (int i = 0; i < n; ++i) z[static_cast<size_t>(i)] = {re[static_cast<size_t>(i)], im[static_cast<size_t>(i)]};
  std::vector<double> mag(n), phase(n);
  const double degrees = 180 / std::numbers::pi;
  for (auto _ : State) {
    if (State.range(0) == 1) {
      nspzbCartToPolarScaled(z.data(), mag.data(), phase.data(), n, degrees, false);
    } else {
      nspzbMag(z.data(), mag.data(), n);
      for (int i = 0; i < n; ++i) phase[static_cast<size_t>(i)] = std::atan2(z[static_cast<size_t>(i)].Im, z[static_cast<size_t>(i)].Re);
      for (double& p : phase) p *= degrees;
    }
    benchmark::DoNotOptimize(phase.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * n);
}

void BM_PhaseExtremes(benchmark::State& State) {
  constexpr int n = 513;
  const std::vector<double> phase = UniformValues(n, -180, 180, 5);
  double lo = 0, hi = 0;
  for (auto _ : State) {
    if (State.range(0) == 1) {
      nspdMinMax(phase.data(), n, &lo, &hi);
    } else {
      lo = nspdMin(phase.data(), n);
      hi = nspdMax(phase.data(), n);
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  State.SetItemsProcessed(State.iterations() * n);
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
BENCHMARK(BM_VmPath)->ArgNames({"fn", "isa"})->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2}});
BENCHMARK(BM_PolarPass)->ArgName("fused")->Arg(0)->Arg(1);
BENCHMARK(BM_PhaseExtremes)->ArgName("fused")->Arg(0)->Arg(1);
