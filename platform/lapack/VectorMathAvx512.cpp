// The AVX-512 loops of VectorMathKernels: SLEEF's 1-ulp functions eight values a step. This file
// alone is compiled for AVX-512F (CMakeLists.txt); VmKernels calls it only on processors that run it.

#if defined(__x86_64__) && defined(__AVX512F__)

#include "platform/lapack/VectorMathKernels.h"
#include "platform/lapack/VectorMathSimd.h"

#include <sleef.h>

namespace {

struct TAvx512 {
  static constexpr int W = 8;
  struct TParts {
    __m512d re, im;
  };
  static __m512d Load(const double* P) { return _mm512_loadu_pd(P); }
  static void Store(double* P, __m512d V) { _mm512_storeu_pd(P, V); }
  static __m512d Broadcast(double X) { return _mm512_set1_pd(X); }
  static __m512d Mul(__m512d A, __m512d B) { return _mm512_mul_pd(A, B); }
  // Values 0..7 as parts: the even and the odd doubles of the two registers.
  static TParts Split(const double* Z) {
    const __m512d a = _mm512_loadu_pd(Z), b = _mm512_loadu_pd(Z + 8);
    const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), odd = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
    return {_mm512_permutex2var_pd(a, even, b), _mm512_permutex2var_pd(a, odd, b)};
  }
};

}  // namespace

extern const TVmKernels VmAvx512Kernels = {
    SimdUnary<TAvx512, Sleef_expd8_u10avx512f>,   SimdUnary<TAvx512, Sleef_logd8_u10avx512f>,
    SimdUnary<TAvx512, Sleef_log10d8_u10avx512f>, SimdUnary<TAvx512, Sleef_sind8_u10avx512f>,
    SimdUnary<TAvx512, Sleef_cosd8_u10avx512f>,   SimdUnary<TAvx512, Sleef_tand8_u10avx512f>,
    SimdUnary<TAvx512, Sleef_cbrtd8_u10avx512f>,  SimdBinary<TAvx512, Sleef_atan2d8_u35avx512f>,
    SimdPairs<TAvx512, Sleef_sincosd8_u10avx512f>, SimdAngles<TAvx512, Sleef_atan2d8_u35avx512f>,
};

#endif
