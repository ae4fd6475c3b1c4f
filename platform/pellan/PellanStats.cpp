// Extrema, mean and norms: plain loops over contiguous arrays.

#include "platform/pellan/PellanStats.h"
#include "platform/pellan/PellanDispatch.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

typedef double TLanes __attribute__((vector_size(32)));
constexpr int kLaneSets = 4;                  // independent lanes, so no comparison waits for the last
constexpr int kScanStep = 4 * kLaneSets;      // values per pass of the vector scan

// The value a scan "if (A[i] > best) best = A[i]" (Larger) or "<" ends with, from best = A[0]: a
// NaN is never taken, except as A[0]. Sixteen lanes, each starting at A[0], keep their own extremum by
// that scan's select; the lanes meet by the same select. A NaN at A[0] stays in every lane; else no
// lane takes one. Built for AVX2 too (PellanDispatch.h): a select copies a value, so both builds agree.
NSP_ELEMENTWISE double ScanExtremum(const double* A, int N, bool Larger) {
  double best = A[0];
  int i = 1;
  if (N > kScanStep) {
    TLanes lanes[kLaneSets];
    for (auto& l : lanes) l = TLanes{} + A[0];
    for (; i + kScanStep <= N; i += kScanStep)
      for (int k = 0; k < kLaneSets; ++k) {
        TLanes x;
        std::memcpy(&x, A + i + 4 * k, sizeof x);
        lanes[k] = Larger ? (x > lanes[k] ? x : lanes[k]) : (x < lanes[k] ? x : lanes[k]);
      }
    for (const auto& l : lanes)
      for (int j = 0; j < 4; ++j)
        if (Larger ? l[j] > best : l[j] < best) best = l[j];
  }
  for (; i < N; ++i)
    if (Larger ? A[i] > best : A[i] < best) best = A[i];
  return best;
}

// Both scans of ScanExtremum in one pass over A, with the same lanes and selects: Lo is the value the
// "<" scan ends with, Hi the value of the ">" scan.
NSP_ELEMENTWISE void ScanExtrema(const double* A, int N, double& Lo, double& Hi) {
  double lo = A[0], hi = A[0];
  int i = 1;
  if (N > kScanStep) {
    TLanes low[kLaneSets], high[kLaneSets];
    for (int k = 0; k < kLaneSets; ++k) low[k] = high[k] = TLanes{} + A[0];
    for (; i + kScanStep <= N; i += kScanStep)
      for (int k = 0; k < kLaneSets; ++k) {
        TLanes x;
        std::memcpy(&x, A + i + 4 * k, sizeof x);
        low[k] = x < low[k] ? x : low[k];
        high[k] = x > high[k] ? x : high[k];
      }
    for (int k = 0; k < kLaneSets; ++k)
      for (int j = 0; j < 4; ++j) {
        if (low[k][j] < lo) lo = low[k][j];
        if (high[k][j] > hi) hi = high[k][j];
      }
  }
  for (; i < N; ++i) {
    if (A[i] < lo) lo = A[i];
    if (A[i] > hi) hi = A[i];
  }
  Lo = lo;
  Hi = hi;
}

// First i with A[i] == Value, -1 when there is none: four comparisons at a time.
NSP_ELEMENTWISE int FirstEqual(const double* A, int N, double Value) {
  int i = 0;
  for (; i + 4 <= N; i += 4) {
    TLanes x;
    std::memcpy(&x, A + i, sizeof x);
    const auto hit = x == Value;
    if (hit[0] | hit[1] | hit[2] | hit[3]) break;
  }
  for (; i < N; ++i)
    if (A[i] == Value) return i;
  return -1;
}

// Position of the first largest (Larger set) or smallest value of A[0 .. N-1], -1 for N < 1: the
// first position that holds the scan's extremum (0 when that is a NaN at A[0]).
int ExtremumOf(const double* A, int N, bool Larger) {
  if (N < 1) return -1;
  return std::max(FirstEqual(A, N, ScanExtremum(A, N, Larger)), 0);
}

double ValueAt(const double* A, int I) { return I < 0 ? NAN : A[I]; }

// The value at the first position that holds Scanned, a scan's extremum of A: Scanned itself, but for
// a zero, where the first zero of either sign is the extremum.
double FirstHolding(const double* A, int N, double Scanned) {
  return Scanned == 0 ? A[std::max(FirstEqual(A, N, Scanned), 0)] : Scanned;
}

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

void nspdMinMax(const double* src, int n, double* min, double* max) {
  if (n < 1) {
    *min = *max = NAN;
    return;
  }
  double lo = 0, hi = 0;
  ScanExtrema(src, n, lo, hi);
  *min = FirstHolding(src, n, lo);
  *max = FirstHolding(src, n, hi);
}

void nspdMinMaxExt(const double* src, int n, double* min, double* max, int* maxIndex) {
  if (n < 1) {
    *min = *max = NAN;
    *maxIndex = -1;
    return;
  }
  double lo = 0, hi = 0;
  ScanExtrema(src, n, lo, hi);
  *min = FirstHolding(src, n, lo);
  *maxIndex = std::max(FirstEqual(src, n, hi), 0);
  *max = src[*maxIndex];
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
