/*
 * Implements the VD... element-wise functions declared in VectorMath.h. Sqrt, sinh, cosh,
 * reciprocal, division and the strided gather run as plain loops here. The other elementary
 * functions go through VmBest to a kernel table chosen once per process from the processor's
 * features. The scalar table calls the C library once per value, while the AVX2 and AVX-512 tables
 * are linked in from their own files when ZUNDRA_VM_SIMD is defined.
 */
#include "platform/lapack/VectorMath.h"

#include "platform/lapack/VectorMathKernels.h"
#include "platform/vcl/SysUtils.h"

#include <cmath>
#include <cstddef>

namespace {

// One plain loop for every unary function, so the compiler can vectorise where it has a vector
// form (sqrt, reciprocal) and otherwise calls libm once per value over contiguous memory.
template <class F>
inline void MapUnary(int n, const double* a, double* r, F f) {
  for (int i = 0; i < n; ++i) r[i] = f(a[i]);
}

// The scalar path of VectorMathKernels: the C library once per value.
template <double (*F)(double)>
void ScalarUnary(const double* a, double* r, int64_t n) {
  for (int64_t i = 0; i < n; ++i) r[i] = F(a[i]);
}

// These wrappers give each C library function a single double(double) signature, so its address
// can be a template argument of ScalarUnary; std::exp and its kin are overloaded, and their own
// addresses would be ambiguous.
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Cbrt(double x) { return std::cbrt(x); }

void ScalarAtan2(const double* y, const double* x, double* r, int64_t n) {
  for (int64_t i = 0; i < n; ++i) r[i] = std::atan2(y[i], x[i]);
}

void ScalarSinCos(const double* a, double* s, double* c, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const double x = a[i];  // a may be s or c
    s[i] = std::sin(x);
    c[i] = std::cos(x);
  }
}

// z holds n interleaved complex values (re, im), so value i reads z[2i] and z[2i+1]; Scale
// multiplies the angle after atan2.
void ScalarAngles(const double* z, double* r, int64_t n, double Scale) {
  for (int64_t i = 0; i < n; ++i) r[i] = std::atan2(z[2 * i + 1], z[2 * i]) * Scale;
}

// Positional initialisation: the order must match the order of the TVmKernels fields, or each call
// would reach the wrong function.
const TVmKernels ScalarKernels = {ScalarUnary<Exp>, ScalarUnary<Ln>,   ScalarUnary<Log10>, ScalarUnary<Sin>,
                                  ScalarUnary<Cos>, ScalarUnary<Tan>,  ScalarUnary<Cbrt>,  ScalarAtan2,
                                  ScalarSinCos,     ScalarAngles};

}  // namespace

#if defined(ZUNDRA_VM_SIMD)
extern const TVmKernels VmAvx2Kernels;    // VectorMathAvx2.cpp
extern const TVmKernels VmAvx512Kernels;  // VectorMathAvx512.cpp
#endif

TVmIsa VmBestIsa() {
#if defined(ZUNDRA_VM_SIMD)
  // A static local initialised by a lambda, so the feature test runs once, on first use, even with
  // several threads. The AVX2 table also needs FMA, because its file is compiled for both.
  static const TVmIsa best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return vmAvx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return vmAvx2;
    return vmScalar;
  }();
  return best;
#else
  return vmScalar;
#endif
}

const TVmKernels& VmKernels(TVmIsa Isa) {
#if defined(ZUNDRA_VM_SIMD)
  const TVmIsa best = VmBestIsa();
  // The enum order vmScalar < vmAvx2 < vmAvx512 lets an AVX-512 processor also run the AVX2 table;
  // any path the processor lacks falls through to the scalar table.
  if (Isa == vmAvx512 && best == vmAvx512) return VmAvx512Kernels;
  if (Isa == vmAvx2 && best >= vmAvx2) return VmAvx2Kernels;
#else
  (void)Isa;
#endif
  return ScalarKernels;
}

const TVmKernels& VmBest() {
  // Bound once, so later calls skip the dispatch in VmKernels.
  static const TVmKernels& best = VmKernels(VmBestIsa());
  return best;
}

void VDSQRT(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return std::sqrt(x); });
}

void VDEXP(const int& n, const double* a, double* r) {
  // The guard keeps counts below 1 away from the kernels, so they do nothing, as the header
  // promises.
  if (n > 0) VmBest().Exp(a, r, n);
}

void VDLN(const int& n, const double* a, double* r) {
  if (n > 0) VmBest().Ln(a, r, n);
}

void VDLOG10(const int& n, const double* a, double* r) {
  if (n > 0) VmBest().Log10(a, r, n);
}

void VDSIN(const int& n, const double* a, double* r) {
  if (n > 0) VmBest().Sin(a, r, n);
}

void VDCOS(const int& n, const double* a, double* r) {
  if (n > 0) VmBest().Cos(a, r, n);
}

void VDTAN(const int& n, const double* a, double* r) {
  if (n > 0) VmBest().Tan(a, r, n);
}

void VDSINH(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return std::sinh(x); });
}

void VDCOSH(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return std::cosh(x); });
}

void VDINV(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return 1.0 / x; });
}

void VDCBRT(const int& n, const double* a, double* r) {
  if (n > 0) VmBest().Cbrt(a, r, n);
}

void VDDIV(const int& n, const double* a, const double* b, double* r) {
  // No threshold: a zero divisor gives an infinity, or NaN for 0/0.
  for (int i = 0; i < n; ++i) r[i] = a[i] / b[i];
}

void VDSINCOS(const int& n, const double* a, double* s, double* c) {
  if (n > 0) VmBest().SinCos(a, s, c, n);
}

void VDATAN2(const int& n, const double* a, const double* b, double* r) {
  if (n > 0) VmBest().Atan2(a, b, r, n);
}

void VDPACKI(const int& n, const double* a, const int& inc, double* r) {
  if (n < 1) return;
  if (inc < 1) ERaise("VDPACKI: stride < 1");
  // For example, n = 100000 and inc = 30000 reach index 2999970000, beyond the range of a 32-bit
  // int.
  const std::ptrdiff_t step = inc;  // i * inc may not fit an int
  for (std::ptrdiff_t i = 0; i < n; ++i) r[i] = a[i * step];
}
