// Window primitives: one multiplying loop over real or complex values.

#include "platform/pellan/PellanWindow.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// The two Weigh overloads let one Multiply template serve real and complex vectors, scaling both
// parts of a TCplx by the same weight.
void Weigh(double& V, double W) { V *= W; }
void Weigh(TCplx& V, double W) {
  V.Re *= W;
  V.Im *= W;
}

// Multiplies value k of vec by Window(k), k = 0 .. n-1; n < 2 does nothing.
template <class T, class F>
void Multiply(T* Vec, int N, F Window) {
  // The early return also keeps Bartlett's division by half = 0 from running at N = 1.
  if (N < 2) return;
  for (int k = 0; k < N; ++k) Weigh(Vec[k], Window(k));
}

template <class T>
void Cosine(T* Vec, int N, double A0, double A1, double A2) {
  const double step = N > 1 ? kTwoPi / (N - 1) : 0;
  Multiply(Vec, N, [&](int k) {
    const double x = step * k;
    return A0 - A1 * std::cos(x) + A2 * std::cos(2 * x);
  });
}

template <class T>
void Bartlett(T* Vec, int N) {
  // For N = 5, half = 2, so the weights are 0, 0.5, 1, 0.5, 0.
  const double half = (N - 1) / 2.0;
  Multiply(Vec, N, [&](int k) { return 1 - std::fabs((k - half) / half); });
}

template <class T>
void Blackman(T* Vec, int N, double Alpha) {
  Cosine(Vec, N, (Alpha + 1) / 2, 0.5, -Alpha / 2);
}

// At N = 3, cos(2 pi/2) = -1 makes the denominator 0, hence the fixed 0. N = 4 gives -0.5/(1 +
// cos(2 pi/3)) = -1.
double OptimalAlpha(int N) { return N == 3 ? 0 : -0.5 / (1 + std::cos(kTwoPi / (N - 1))); }

}  // namespace

void WinCosine(double* vec, int n, double a0, double a1, double a2) { Cosine(vec, n, a0, a1, a2); }
void WinCosine(TCplx* vec, int n, double a0, double a1, double a2) { Cosine(vec, n, a0, a1, a2); }

void nspdWinBartlett(double* vec, int n) { Bartlett(vec, n); }
void nspzWinBartlett(TCplx* vec, int n) { Bartlett(vec, n); }

void nspdWinHann(double* vec, int n) { Cosine(vec, n, 0.5, 0.5, 0); }
void nspzWinHann(TCplx* vec, int n) { Cosine(vec, n, 0.5, 0.5, 0); }

void nspdWinHamming(double* vec, int n) { Cosine(vec, n, 0.54, 0.46, 0); }
void nspzWinHamming(TCplx* vec, int n) { Cosine(vec, n, 0.54, 0.46, 0); }

void nspdWinBlackman(double* vec, int n, double alpha) { Blackman(vec, n, alpha); }
void nspzWinBlackman(TCplx* vec, int n, double alpha) { Blackman(vec, n, alpha); }

void nspdWinBlackmanOpt(double* vec, int n) {
  // n >= 2 is checked before calling OptimalAlpha, whose N - 1 divisor would be 0 at n = 1.
  if (n >= 2) Blackman(vec, n, OptimalAlpha(n));
}
void nspzWinBlackmanOpt(TCplx* vec, int n) {
  if (n >= 2) Blackman(vec, n, OptimalAlpha(n));
}
