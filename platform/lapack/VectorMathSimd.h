#pragma once
// The vector loops shared by the AVX2 and AVX-512 files of VectorMathKernels: built in each of them
// for its register width (T: the width W, and the loads and stores of its register type). A short
// tail goes through one more step on a padded copy, so every value of an array takes the same vector
// code. Included only by those files, which are compiled for their instruction set; everything here
// has internal linkage, so no other file picks up a body built for a wider set.

#include <cstdint>

namespace {

template <class T, auto F>
void SimdUnary(const double* a, double* r, int64_t n) {
  constexpr int W = T::W;
  int64_t i = 0;
  for (; i + W <= n; i += W) T::Store(r + i, F(T::Load(a + i)));
  if (i == n) return;
  double t[W];
  for (int k = 0; k < W; ++k) t[k] = i + k < n ? a[i + k] : 1.0;
  T::Store(t, F(T::Load(t)));
  for (int k = 0; i + k < n; ++k) r[i + k] = t[k];
}

template <class T, auto F>
void SimdBinary(const double* a, const double* b, double* r, int64_t n) {
  constexpr int W = T::W;
  int64_t i = 0;
  for (; i + W <= n; i += W) T::Store(r + i, F(T::Load(a + i), T::Load(b + i)));
  if (i == n) return;
  double s[W], t[W];
  for (int k = 0; k < W; ++k) {
    s[k] = i + k < n ? a[i + k] : 1.0;
    t[k] = i + k < n ? b[i + k] : 1.0;
  }
  T::Store(s, F(T::Load(s), T::Load(t)));
  for (int k = 0; i + k < n; ++k) r[i + k] = s[k];
}

// Angles of interleaved complex values z (re, im, re, im, ...), times Scale: T::Split loads W of them
// as a register of real parts and one of imaginary parts.
template <class T, auto F>
void SimdAngles(const double* z, double* r, int64_t n, double Scale) {
  constexpr int W = T::W;
  const auto scale = T::Broadcast(Scale);
  int64_t i = 0;
  for (; i + W <= n; i += W) {
    const auto parts = T::Split(z + 2 * i);
    T::Store(r + i, T::Mul(F(parts.im, parts.re), scale));
  }
  if (i == n) return;
  double t[2 * W];
  for (int k = 0; k < 2 * W; ++k) t[k] = i + k / 2 < n ? z[2 * i + k] : 1.0;
  const auto parts = T::Split(t);
  T::Store(t, T::Mul(F(parts.im, parts.re), scale));
  for (int k = 0; i + k < n; ++k) r[i + k] = t[k];
}

// F gives SLEEF's struct of two registers (x: sine, y: cosine).
template <class T, auto F>
void SimdPairs(const double* a, double* s, double* c, int64_t n) {
  constexpr int W = T::W;
  int64_t i = 0;
  for (; i + W <= n; i += W) {
    const auto p = F(T::Load(a + i));  // a may be s or c
    T::Store(s + i, p.x);
    T::Store(c + i, p.y);
  }
  if (i == n) return;
  double t[W], u[W];
  for (int k = 0; k < W; ++k) t[k] = i + k < n ? a[i + k] : 1.0;
  const auto p = F(T::Load(t));
  T::Store(t, p.x);
  T::Store(u, p.y);
  for (int k = 0; i + k < n; ++k) {
    s[i + k] = t[k];
    c[i + k] = u[k];
  }
}

}  // namespace
