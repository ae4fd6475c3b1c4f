#pragma once
// Moves of the signal primitive layer: block copy, zero-stuffing up-sampler and the conjugate
// extension of a half spectrum. Counts below 1 do nothing.

#include "platform/pellan/PellanTypes.h"

#include <cstdint>

// dst := src, n Doubles; the ranges may overlap.
void nspdbCopy(const double* src, double* dst, int64_t n);

// Zero-stuffing up-sampler: dst receives srcLen*factor values, dst[k*factor + phase] = src[k] and
// zeros between; answers that count. src and dst must not overlap. Raises "nspdUpSample: factor < 1"
// and "nspdUpSample: phase out of range" (phase outside 0 .. factor-1).
int64_t nspdUpSample(const double* src, int srcLen, double* dst, int factor, int phase);

// Conjugate-symmetric extension of a half spectrum x[0 .. n-1] (n-1 the half-frequency term) to the
// full 2*(n-1) values: x[2*(n-1) - k] = conj(x[k]) for k = 1 .. n-2. In place: vec holds 2*(n-1)
// values of room. Two-array form: dst := src[0 .. n-1] first, then extended.
void nspzbConjExtend1(TCplx* vec, int n);
void nspzbConjExtend2(const TCplx* src, TCplx* dst, int n);
