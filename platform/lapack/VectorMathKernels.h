#pragma once
// The loops behind the VD... functions, one set per instruction set, chosen at run time.
//
// With AVX-512 or AVX2 (with FMA) the elementary functions run as vector loops of SLEEF's functions
// (eight or four values a step): within 1 ulp of the exact value, atan2 within 3.5 ulp (SLEEF's faster
// form; the angles of spectra are the hot loop of the spectrum analyzer, and the 1-ulp form costs it
// more than twice as much). Otherwise, and on processors that are not x86-64, they call the C library
// once per value: SLEEF's SSE2 forms are slower than the C library's there. The paths differ by at most
// a few ulp; special values (signed zeros, infinities, NaN) come out alike. Tests and benchmarks may
// name a path; the VD... functions take the best one the processor runs.

#include <cstdint>

enum TVmIsa { vmScalar, vmAvx2, vmAvx512 };

// The widest path this processor runs (vmScalar off x86-64).
TVmIsa VmBestIsa();

// The loops of one path; each takes its arrays and a count n >= 0, and a destination may be a source.
struct TVmKernels {
  void (*Exp)(const double* a, double* r, int64_t n);
  void (*Ln)(const double* a, double* r, int64_t n);
  void (*Log10)(const double* a, double* r, int64_t n);
  void (*Sin)(const double* a, double* r, int64_t n);
  void (*Cos)(const double* a, double* r, int64_t n);
  void (*Tan)(const double* a, double* r, int64_t n);
  void (*Cbrt)(const double* a, double* r, int64_t n);
  void (*Atan2)(const double* y, const double* x, double* r, int64_t n);  // r = atan2(y, x)
  void (*SinCos)(const double* a, double* s, double* c, int64_t n);
  // r[i] = atan2(z[2i+1], z[2i]) * Scale: the angles of n interleaved complex values, scaled (180/pi
  // gives degrees; a Scale of 1 leaves them as they are).
  void (*Angles)(const double* z, double* r, int64_t n, double Scale);
};

// The loops of Isa (a path the processor does not run falls back to the scalar one).
const TVmKernels& VmKernels(TVmIsa Isa);
// The loops of the best path, VmKernels (VmBestIsa ()).
const TVmKernels& VmBest();
