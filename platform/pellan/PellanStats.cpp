// Extrema, mean and norms: plain loops over contiguous arrays.

#include "platform/pellan/PellanStats.h"
#include "platform/vcl/SysUtils.h"

#include <cmath>
#include <string>

namespace {

// Position of the first largest (Larger set) or smallest value of A[0 .. N-1], -1 for N < 1.
int ExtremumOf(const double* A, int N, bool Larger) {
  if (N < 1) return -1;
  int b = 0;
  for (int i = 1; i < N; ++i)
    if (Larger ? A[i] > A[b] : A[i] < A[b]) b = i;
  return b;
}

double ValueAt(const double* A, int I) { return I < 0 ? NAN : A[I]; }

double SumOfSquares(const double* A, int64_t N) {
  double s = 0;
  for (int64_t i = 0; i < N; ++i) s += A[i] * A[i];
  return s;
}

// The L2 norm of N Doubles.
double L2Norm(const double* A, int64_t N, int NormType, const char* Name) {
  if (NormType != NSP_L2) ERaise(std::string(Name) + ": norm type");
  return std::sqrt(SumOfSquares(A, N));
}

}  // namespace

double nspdMax(const double* src, int n) { return ValueAt(src, ExtremumOf(src, n, true)); }

double nspdMin(const double* src, int n) { return ValueAt(src, ExtremumOf(src, n, false)); }

double nspdMaxExt(const double* src, int n, int* index) {
  *index = ExtremumOf(src, n, true);
  return ValueAt(src, *index);
}

double nspdMinExt(const double* src, int n, int* index) {
  *index = ExtremumOf(src, n, false);
  return ValueAt(src, *index);
}

double nspdMean(const double* src, int64_t n) {
  if (n < 1) return 0;
  double s = 0;
  for (int64_t i = 0; i < n; ++i) s += src[i];
  return s / static_cast<double>(n);
}

double nspdNorm(const double* src, int64_t n, int normType) { return L2Norm(src, n, normType, "nspdNorm"); }

double nspzNorm(const TCplx* src, int64_t n, int normType) {
  return L2Norm(reinterpret_cast<const double*>(src), 2 * n, normType, "nspzNorm");
}
