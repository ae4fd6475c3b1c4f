// Extrema, mean and norms: plain loops over contiguous arrays.

#include "platform/pellan/PellanStats.h"
#include "platform/vcl/SysUtils.h"

#include <cmath>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The value a scan "if (A[i] > best) best = A[i]" (Larger) or "<" ends with, from best = A[0]: a
// NaN is never taken, except as A[0]. Two lanes of SSE2 max/min, whose ">" ("<") select is that
// scan's; the lanes meet by the same select.
double ScanExtremum(const double* A, int N, bool Larger) {
  double best = A[0];
  int i = 1;
#if defined(__SSE2__)
  if (N >= 5) {
    __m128d lane = _mm_set1_pd(A[0]);
    for (; i + 2 <= N; i += 2) {
      const __m128d x = _mm_loadu_pd(A + i);
      lane = Larger ? _mm_max_pd(x, lane) : _mm_min_pd(x, lane);
    }
    double pair[2];
    _mm_storeu_pd(pair, lane);
    best = pair[0];
    if (Larger ? pair[1] > best : pair[1] < best) best = pair[1];
  }
#endif
  for (; i < N; ++i)
    if (Larger ? A[i] > best : A[i] < best) best = A[i];
  return best;
}

// Position of the first largest (Larger set) or smallest value of A[0 .. N-1], -1 for N < 1: the
// first position that holds the scan's extremum (0 when that is a NaN at A[0]).
int ExtremumOf(const double* A, int N, bool Larger) {
  if (N < 1) return -1;
  const double best = ScanExtremum(A, N, Larger);
  for (int i = 0; i < N; ++i)
    if (A[i] == best) return i;
  return 0;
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
