// Block arithmetic, thresholds, conversions and dot products: plain loops over contiguous arrays. The
// element-wise ones are built for AVX2 too and chosen at run time (PellanDispatch.h).

#include "platform/pellan/PellanArith.h"
#include "platform/lapack/VectorMathKernels.h"
#include "platform/pellan/PellanDispatch.h"

#include <algorithm>
#include <cmath>
#include <complex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(NSP_HAS_AVX2_KERNELS)
#include <immintrin.h>
#endif

namespace {

inline TCplx Mul(TCplx a, TCplx b) { return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re}; }

// 1/x with the threshold rule of the header.
inline double InvThresh(double x, double t) {
  if (std::fabs(x) < t) return std::signbit(x) ? -1.0 / t : 1.0 / t;
  return 1.0 / x;
}

inline TCplx InvThresh(TCplx z, double t) {
  const double mag = std::hypot(z.Re, z.Im);
  if (mag < t) {
    if (mag == 0) return {1.0 / t, 0.0};
    // 1 / (t * z / |z|) = conj(z) / (t * |z|)
    const double s = 1.0 / (t * mag);
    return {z.Re * s, -z.Im * s};
  }
  const double d = z.Re * z.Re + z.Im * z.Im;
  return {z.Re / d, -z.Im / d};
}

inline TCplx Sqrt(TCplx z) {
  const std::complex<double> r = std::sqrt(std::complex<double>(z.Re, z.Im));
  return {r.real(), r.imag()};
}

}  // namespace

// ---- Arithmetic ----

NSP_ELEMENTWISE void nspdbAdd1(double val, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] += val;
}

NSP_ELEMENTWISE void nspzbAdd1(TCplx val, TCplx* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    dst[i].Re += val.Re;
    dst[i].Im += val.Im;
  }
}

NSP_ELEMENTWISE void nspdbAdd2(const double* src, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] += src[i];
}

NSP_ELEMENTWISE void nspdbAdd3(const double* src1, const double* src2, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = src1[i] + src2[i];
}

NSP_ELEMENTWISE void nspdbSub2(const double* src, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] -= src[i];
}

NSP_ELEMENTWISE void nspdbSub3(const double* src1, const double* src2, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = src1[i] - src2[i];
}

NSP_ELEMENTWISE void nspdbMpy1(double val, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] *= val;
}

NSP_ELEMENTWISE void nspzbMpy1(TCplx val, TCplx* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = Mul(dst[i], val);
}

NSP_ELEMENTWISE void nspdbMpy2(const double* src, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] *= src[i];
}

NSP_ELEMENTWISE void nspzbMpy2(const TCplx* src, TCplx* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = Mul(dst[i], src[i]);
}

NSP_ELEMENTWISE void nspdbMpy3(const double* src1, const double* src2, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = src1[i] * src2[i];
}

NSP_ELEMENTWISE void nspzbMpy3(const TCplx* src1, const TCplx* src2, TCplx* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = Mul(src1[i], src2[i]);
}

// ---- Fills ----

NSP_ELEMENTWISE void nspdbSet(double val, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = val;
}

NSP_ELEMENTWISE void nspzbSet(TCplx val, TCplx* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = val;
}

void nspdbZero(double* dst, int64_t n) { nspdbSet(0.0, dst, n); }

// ---- Elementary functions ----

void nspdbAbs1(double* vec, int64_t n) { nspdbAbs2(vec, vec, n); }

NSP_ELEMENTWISE void nspdbAbs2(const double* src, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = std::fabs(src[i]);
}

void nspdbSqr1(double* vec, int64_t n) { nspdbSqr2(vec, vec, n); }

NSP_ELEMENTWISE void nspdbSqr2(const double* src, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = src[i] * src[i];
}

void nspzbSqr1(TCplx* vec, int64_t n) { nspzbSqr2(vec, vec, n); }

NSP_ELEMENTWISE void nspzbSqr2(const TCplx* src, TCplx* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = Mul(src[i], src[i]);
}

void nspzbSqrt1(TCplx* vec, int64_t n) { nspzbSqrt2(vec, vec, n); }

void nspzbSqrt2(const TCplx* src, TCplx* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = Sqrt(src[i]);
}

void nspdbInvThresh1(double* vec, int64_t n, double thresh) { nspdbInvThresh2(vec, vec, n, thresh); }

void nspdbInvThresh2(const double* src, double* dst, int64_t n, double thresh) {
  for (int64_t i = 0; i < n; ++i) dst[i] = InvThresh(src[i], thresh);
}

void nspzbInvThresh1(TCplx* vec, int64_t n, double thresh) { nspzbInvThresh2(vec, vec, n, thresh); }

void nspzbInvThresh2(const TCplx* src, TCplx* dst, int64_t n, double thresh) {
  for (int64_t i = 0; i < n; ++i) dst[i] = InvThresh(src[i], thresh);
}

void nspdbThresh1(double* vec, int64_t n, double level, int relOp) {
  if (relOp == NSP_GT) {
    for (int64_t i = 0; i < n; ++i)
      if (vec[i] > level) vec[i] = level;
  } else {
    for (int64_t i = 0; i < n; ++i)
      if (vec[i] < level) vec[i] = level;
  }
}

void nspzbThresh1(TCplx* vec, int64_t n, double level, int relOp) {
  for (int64_t i = 0; i < n; ++i) {
    const double mag = std::hypot(vec[i].Re, vec[i].Im);
    if (!(relOp == NSP_GT ? mag > level : mag < level)) continue;
    if (mag == 0) {
      vec[i] = {level, 0.0};
    } else {
      const double s = level / mag;
      vec[i] = {vec[i].Re * s, vec[i].Im * s};
    }
  }
}

// ---- Complex conversions ----

void nspzbConj1(TCplx* vec, int64_t n) { nspzbConj2(vec, vec, n); }

NSP_ELEMENTWISE void nspzbConj2(const TCplx* src, TCplx* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = {src[i].Re, -src[i].Im};
}

NSP_ELEMENTWISE void nspzbReal(const TCplx* src, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = src[i].Re;
}

NSP_ELEMENTWISE void nspzbImag(const TCplx* src, double* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = src[i].Im;
}

namespace {

double SquaredMagnitude(const TCplx& z) { return z.Re * z.Re + z.Im * z.Im; }

// Inside this range the root of the sum of squares is within an ulp of the hypotenuse; outside it
// (tiny, huge, zero, infinite or NaN parts) the squares lose digits or overflow, and hypot answers.
constexpr double kRootOfSquaresLow = 0x1p-1000, kRootOfSquaresHigh = 0x1p+1000;
bool RootOfSquaresHolds(double SquaredMag) {
  return SquaredMag >= kRootOfSquaresLow && SquaredMag <= kRootOfSquaresHigh;
}

#if defined(NSP_HAS_AVX2_KERNELS)
// The loop of nspzbMag four values a step; returns where it stopped and clears Inside when a square
// sum lies outside the range. hadd adds re^2 and im^2 of each value in the scalar form's order.
[[gnu::target("avx2")]] int64_t MagAvx2(const TCplx* src, double* mag, int64_t n, bool& Inside) {
  const __m256d low = _mm256_set1_pd(kRootOfSquaresLow), high = _mm256_set1_pd(kRootOfSquaresHigh);
  __m256d inside = _mm256_cmp_pd(low, low, _CMP_EQ_OQ);  // all bits set
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d a = _mm256_loadu_pd(&src[i].Re), b = _mm256_loadu_pd(&src[i + 2].Re);
    const __m256d sums = _mm256_hadd_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b));  // values 0, 2, 1, 3
    const __m256d q = _mm256_permute4x64_pd(sums, 0xD8);
    _mm256_storeu_pd(mag + i, _mm256_sqrt_pd(q));
    inside = _mm256_and_pd(inside, _mm256_and_pd(_mm256_cmp_pd(q, low, _CMP_GE_OQ), _mm256_cmp_pd(q, high, _CMP_LE_OQ)));
  }
  Inside = _mm256_movemask_pd(inside) == 0xF;
  return i;
}
#endif

}  // namespace

// A vector loop of sqrt(re^2 + im^2), four values a step with AVX2, else two (SSE2, every x86-64 has
// it); the values it cannot hold go through hypot afterwards. Each value is the same IEEE operations
// as the scalar form, so the paths agree bit for bit.
void nspzbMag(const TCplx* src, double* mag, int64_t n) {
  bool outside = false;
  int64_t i = 0;
#if defined(NSP_HAS_AVX2_KERNELS)
  if (NspHasAvx2()) {
    bool inside = true;
    i = MagAvx2(src, mag, n, inside);
    outside = !inside;
  }
#endif
#if defined(__SSE2__)
  const __m128d low = _mm_set1_pd(kRootOfSquaresLow), high = _mm_set1_pd(kRootOfSquaresHigh);
  __m128d inside = _mm_cmpeq_pd(low, low);  // all bits set
  for (; i + 2 <= n; i += 2) {
    const __m128d a = _mm_loadu_pd(&src[i].Re), b = _mm_loadu_pd(&src[i + 1].Re);
    const __m128d a2 = _mm_mul_pd(a, a), b2 = _mm_mul_pd(b, b);
    const __m128d q = _mm_add_pd(_mm_unpacklo_pd(a2, b2), _mm_unpackhi_pd(a2, b2));
    _mm_storeu_pd(mag + i, _mm_sqrt_pd(q));
    inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpge_pd(q, low), _mm_cmple_pd(q, high)));
  }
  outside = outside || _mm_movemask_pd(inside) != 3;
#endif
  for (; i < n; ++i) {
    const double q = SquaredMagnitude(src[i]);
    mag[i] = std::sqrt(q);
    outside = outside || !RootOfSquaresHolds(q);
  }
  if (!outside) return;
  for (int64_t k = 0; k < n; ++k)
    if (!RootOfSquaresHolds(SquaredMagnitude(src[k]))) mag[k] = std::hypot(src[k].Re, src[k].Im);
}

// The angles as one vector loop over the interleaved values (VectorMathKernels.h).
void nspzbPhase(const TCplx* src, double* phase, int64_t n) {
  if (n > 0) VmBest().Angles(&src[0].Re, phase, n, 1);
}

NSP_ELEMENTWISE void nspzbPowerSpectr(const TCplx* src, double* spectr, int64_t n) {
  for (int64_t i = 0; i < n; ++i) spectr[i] = src[i].Re * src[i].Re + src[i].Im * src[i].Im;
}

void nspzbCartToPolar(const TCplx* src, double* mag, double* phase, int64_t n) {
  nspzbCartToPolarScaled(src, mag, phase, n, 1, false);
}

void nspzbCartToPolarScaled(const TCplx* src, double* mag, double* phase, int64_t n, double PhaseScale,
                            bool Squared) {
  // Blocks of 256 values (4 KB): each stays in the first-level cache from its magnitudes to its angles.
  constexpr int64_t block = 256;
  const TVmKernels& vm = VmBest();
  for (int64_t at = 0; at < n; at += block) {
    const int64_t len = std::min(block, n - at);
    if (Squared)
      nspzbPowerSpectr(src + at, mag + at, len);
    else
      nspzbMag(src + at, mag + at, len);
    vm.Angles(&src[at].Re, phase + at, len, PhaseScale);
  }
}

NSP_ELEMENTWISE void nspzbCplxTo2Real(const TCplx* src, double* re, double* im, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const TCplx z = src[i];
    re[i] = z.Re;
    im[i] = z.Im;
  }
}

NSP_ELEMENTWISE void nspzb2RealToCplx(const double* re, const double* im, TCplx* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = {re[i], im[i]};
}

// ---- Dot products ----

double nspdDotProd(const double* a, const double* b, int64_t n) {
  double s = 0;
  for (int64_t i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

TCplx nspzDotProd(const TCplx* a, const TCplx* b, int64_t n) {
  TCplx s{0, 0};
  for (int64_t i = 0; i < n; ++i) {
    const TCplx p = Mul(a[i], b[i]);
    s.Re += p.Re;
    s.Im += p.Im;
  }
  return s;
}

TCplx nspzdDotProd(const TCplx* a, const double* b, int64_t n) {
  TCplx s{0, 0};
  for (int64_t i = 0; i < n; ++i) {
    s.Re += a[i].Re * b[i];
    s.Im += a[i].Im * b[i];
  }
  return s;
}

TCplx nspdzDotProd(const double* a, const TCplx* b, int64_t n) { return nspzdDotProd(b, a, n); }
