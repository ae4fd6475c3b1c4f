#pragma once
// Unit Toeplitz: the Levinson solver of the Yule-Walker equations, which turns an autocorrelation
// sequence into the coefficients of the prediction-error filter.
//
// Choices:
// - The p x p system has r0 on its diagonal, rk below it and conj(rk) above it; it is solved by the
//   Levinson recursion for a general Toeplitz matrix (forward and backward vectors, no pivoting). A
//   zero r0 or a singular leading minor gives infinities or NaN; nothing is raised.
// - R and A may be the same vector.

#include "core/Quorbel.h"

// R = (r0, r1, ..., rp), real or complex. A := (1, a1, ..., ap) with sum over j of r(i - j)*aj = -ri for
// i = 1..p, r(-k) = conj(rk); A takes R's Complex. A is left as it is when R has fewer than two
// values. Raises "R = nil", "A = nil".
void Levinson(TVec* R, TVec* A);
