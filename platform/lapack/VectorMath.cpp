#include "platform/lapack/VectorMath.h"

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

}  // namespace

void VDSQRT(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return std::sqrt(x); });
}

void VDEXP(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return std::exp(x); });
}

void VDLN(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return std::log(x); });
}

void VDLOG10(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return std::log10(x); });
}

void VDSIN(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return std::sin(x); });
}

void VDCOS(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return std::cos(x); });
}

void VDTAN(const int& n, const double* a, double* r) {
  MapUnary(n, a, r, [](double x) { return std::tan(x); });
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
  MapUnary(n, a, r, [](double x) { return std::cbrt(x); });
}

void VDDIV(const int& n, const double* a, const double* b, double* r) {
  for (int i = 0; i < n; ++i) r[i] = a[i] / b[i];
}

void VDSINCOS(const int& n, const double* a, double* s, double* c) {
  for (int i = 0; i < n; ++i) {
    const double x = a[i];  // a may be s or c
    s[i] = std::sin(x);
    c[i] = std::cos(x);
  }
}

void VDPACKI(const int& n, const double* a, const int& inc, double* r) {
  if (n < 1) return;
  if (inc < 1) ERaise("VDPACKI: stride < 1");
  const std::ptrdiff_t step = inc;  // i * inc may not fit an int
  for (std::ptrdiff_t i = 0; i < n; ++i) r[i] = a[i * step];
}
