// The AVX2 (with FMA) loops of VectorMathKernels: SLEEF's 1-ulp functions four values a step. This
// file alone is compiled for AVX2 and FMA (CMakeLists.txt); VmKernels calls it only on processors
// that run both.

#if defined(__x86_64__) && defined(__AVX2__) && defined(__FMA__)

#include "platform/lapack/VectorMathKernels.h"
#include "platform/lapack/VectorMathSimd.h"

#include <sleef.h>

namespace {

struct TAvx2 {
  static constexpr int W = 4;
  struct TParts {
    __m256d re, im;
  };
  static __m256d Load(const double* P) { return _mm256_loadu_pd(P); }
  static void Store(double* P, __m256d V) { _mm256_storeu_pd(P, V); }
  static __m256d Broadcast(double X) { return _mm256_set1_pd(X); }
  static __m256d Mul(__m256d A, __m256d B) { return _mm256_mul_pd(A, B); }
  // Values 0..3 as parts in the order 0, 1, 2, 3 (unpacking within the two halves gives 0, 2, 1, 3).
  static TParts Split(const double* Z) {
    const __m256d a = _mm256_loadu_pd(Z), b = _mm256_loadu_pd(Z + 4);
    return {_mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8), _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8)};
  }
};

}  // namespace

extern const TVmKernels VmAvx2Kernels = {
    SimdUnary<TAvx2, Sleef_expd4_u10avx2>,     SimdUnary<TAvx2, Sleef_logd4_u10avx2>,
    SimdUnary<TAvx2, Sleef_log10d4_u10avx2>,   SimdUnary<TAvx2, Sleef_sind4_u10avx2>,
    SimdUnary<TAvx2, Sleef_cosd4_u10avx2>,     SimdUnary<TAvx2, Sleef_tand4_u10avx2>,
    SimdUnary<TAvx2, Sleef_cbrtd4_u10avx2>,    SimdBinary<TAvx2, Sleef_atan2d4_u35avx2>,
    SimdPairs<TAvx2, Sleef_sincosd4_u10avx2>,   SimdAngles<TAvx2, Sleef_atan2d4_u35avx2>,
};

#endif
