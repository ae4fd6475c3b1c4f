#pragma once
// Block arithmetic, thresholds, conversions and dot products of the signal primitive layer: the
// `nsp...b...` routines behind the vector's element-wise math. Each is one plain loop over
// contiguous memory that the compiler can vectorise; none allocates.
//
// Conventions:
// - Suffix 1 works in place on `vec`/`dst`, 2 reads `src` and updates `dst`, 3 reads `src1` and
//   `src2` and writes `dst`. Value i of a result depends only on value i of the operands, so a
//   destination of the same element type may be one of its sources; other overlaps (also those of
//   the real/complex conversions, whose arrays differ in element size) are not allowed.
// - Counts are int64_t: a complex vector of any length is 2*Length Doubles for the real routines.
//   A count below 1 does nothing.
// - Complex arrays are interleaved TCplx pairs.
//
// Choices of this layer (the calling code fixes only what it passes):
// - Thresholded reciprocal with threshold T: a real x with |x| < T gives sign(x)/T (0 gives +1/T),
//   any other x gives 1/x; a complex z with |z| < T gives the reciprocal of T*z/|z| (0 gives
//   (1/T, 0)), any other z gives conj(z)/|z|^2. A NaN or non-positive T never applies.
// - Thresholds by relation: NSP_LT (0) replaces values below the level by the level, NSP_GT (1)
//   values above it. A complex value is compared by magnitude and keeps its phase; 0 becomes
//   (level, 0). NaN values are left as they are.

#include "platform/pellan/PellanTypes.h"

#include <cstdint>

// Relation codes of the threshold routines.
constexpr int NSP_LT = 0;
constexpr int NSP_GT = 1;

// ---- Arithmetic ----
void nspdbAdd1(double val, double* dst, int64_t n);                                 // dst += val
void nspzbAdd1(TCplx val, TCplx* dst, int64_t n);                                   // dst += val
void nspdbAdd2(const double* src, double* dst, int64_t n);                          // dst += src
void nspdbAdd3(const double* src1, const double* src2, double* dst, int64_t n);     // dst = src1 + src2
void nspdbSub2(const double* src, double* dst, int64_t n);                          // dst -= src
void nspdbSub3(const double* src1, const double* src2, double* dst, int64_t n);     // dst = src1 - src2
void nspdbMpy1(double val, double* dst, int64_t n);                                 // dst *= val
void nspzbMpy1(TCplx val, TCplx* dst, int64_t n);                                   // dst *= val
void nspdbMpy2(const double* src, double* dst, int64_t n);                          // dst *= src
void nspzbMpy2(const TCplx* src, TCplx* dst, int64_t n);                            // dst *= src
void nspdbMpy3(const double* src1, const double* src2, double* dst, int64_t n);     // dst = src1 * src2
void nspzbMpy3(const TCplx* src1, const TCplx* src2, TCplx* dst, int64_t n);        // dst = src1 * src2

// ---- Fills ----
void nspdbSet(double val, double* dst, int64_t n);
void nspzbSet(TCplx val, TCplx* dst, int64_t n);
void nspdbZero(double* dst, int64_t n);

// ---- Elementary functions ----
void nspdbAbs1(double* vec, int64_t n);
void nspdbAbs2(const double* src, double* dst, int64_t n);
void nspdbSqr1(double* vec, int64_t n);
void nspdbSqr2(const double* src, double* dst, int64_t n);
void nspzbSqr1(TCplx* vec, int64_t n);
void nspzbSqr2(const TCplx* src, TCplx* dst, int64_t n);
// Principal square roots (0 for 0).
void nspzbSqrt1(TCplx* vec, int64_t n);
void nspzbSqrt2(const TCplx* src, TCplx* dst, int64_t n);
void nspdbInvThresh1(double* vec, int64_t n, double thresh);
void nspdbInvThresh2(const double* src, double* dst, int64_t n, double thresh);
void nspzbInvThresh1(TCplx* vec, int64_t n, double thresh);
void nspzbInvThresh2(const TCplx* src, TCplx* dst, int64_t n, double thresh);
void nspdbThresh1(double* vec, int64_t n, double level, int relOp);
void nspzbThresh1(TCplx* vec, int64_t n, double level, int relOp);

// ---- Complex conversions ----
void nspzbConj1(TCplx* vec, int64_t n);
void nspzbConj2(const TCplx* src, TCplx* dst, int64_t n);
void nspzbReal(const TCplx* src, double* dst, int64_t n);
void nspzbImag(const TCplx* src, double* dst, int64_t n);
void nspzbMag(const TCplx* src, double* mag, int64_t n);          // sqrt(re^2+im^2); hypot where that fails
void nspzbPhase(const TCplx* src, double* phase, int64_t n);      // atan2(Im, Re), a vector loop
void nspzbPowerSpectr(const TCplx* src, double* spectr, int64_t n);  // Re^2 + Im^2
void nspzbCartToPolar(const TCplx* src, double* mag, double* phase, int64_t n);
// Magnitudes as nspzbMag (with Squared: re^2 + im^2 as nspzbPowerSpectr) and angles as nspzbPhase
// times PhaseScale (180/pi gives degrees), in one pass: block by block, so that src is read from
// memory once. Each value equals that of the separate calls followed by a scaling of the angles.
void nspzbCartToPolarScaled(const TCplx* src, double* mag, double* phase, int64_t n, double PhaseScale,
                            bool Squared);
void nspzbCplxTo2Real(const TCplx* src, double* re, double* im, int64_t n);
void nspzb2RealToCplx(const double* re, const double* im, TCplx* dst, int64_t n);

// ---- Dot products (sums in ascending order) ----
double nspdDotProd(const double* a, const double* b, int64_t n);     // sum a*b
TCplx nspzDotProd(const TCplx* a, const TCplx* b, int64_t n);        // sum a*b, no conjugation
TCplx nspzdDotProd(const TCplx* a, const double* b, int64_t n);      // sum a*b, b real
TCplx nspdzDotProd(const double* a, const TCplx* b, int64_t n);      // sum a*b, a real
