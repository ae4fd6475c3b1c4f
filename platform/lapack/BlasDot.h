#pragma once
// The complex dot product with conjugation through BLAS's C interface: its result comes back through
// a pointer, so the call does not depend on how the Fortran `zdotc_` returns a complex value (in
// registers with gfortran, through a hidden first argument with other compilers).

#include "platform/lapack/Lapack.h"

extern "C" void cblas_zdotc_sub(int n, const void* x, int incx, const void* y, int incy, void* dotc);

// Sum of conj(x[i*incx]) * y[i*incy] for i < n; (0, 0) for n < 1.
inline lapack_cplx ZDOTC(int n, const lapack_cplx* x, int incx, const lapack_cplx* y, int incy) {
  lapack_cplx r{0.0, 0.0};
  if (n > 0) cblas_zdotc_sub(n, x, incx, y, incy, &r);
  return r;
}
