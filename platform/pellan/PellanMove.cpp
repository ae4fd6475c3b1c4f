// Block copy, up-sampler and conjugate extension.

#include "platform/pellan/PellanMove.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cstring>

void nspdbCopy(const double* src, double* dst, int64_t n) {
  // memmove rather than memcpy, so overlapping ranges copy correctly; n <= 0 skips the call, so a
  // negative count never reaches the size_t cast.
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n) * sizeof(double));
}

int64_t nspdUpSample(const double* src, int srcLen, double* dst, int factor, int phase) {
  if (factor < 1) ERaise("nspdUpSample: factor < 1");
  if (phase < 0 || phase >= factor) ERaise("nspdUpSample: phase out of range");
  if (srcLen < 1) return 0;
  const int64_t count = int64_t(srcLen) * factor;
  std::fill(dst, dst + count, 0.0);
  // Example srcLen 2, factor 3, phase 1: dst becomes 0, src[0], 0, 0, src[1], 0.
  for (int64_t k = 0; k < srcLen; ++k) dst[k * factor + phase] = src[k];
  return count;
}

void nspzbConjExtend1(TCplx* vec, int n) {
  // Example n 5: entries 1 to 3 go, conjugated, to 7 down to 5; entries 0 and 4 are their own
  // mirrors and stay as they are; n <= 2 writes nothing.
  for (int k = 1; k < n - 1; ++k) vec[2 * (n - 1) - k] = {vec[k].Re, -vec[k].Im};
}

void nspzbConjExtend2(const TCplx* src, TCplx* dst, int n) {
  if (n < 1) return;
  std::copy(src, src + n, dst);
  nspzbConjExtend1(dst, n);
}
