#pragma once
// Unit Polynoms: polynomial coefficients and roots. A polynomial is a vector of coefficients, highest
// power first: (c0, c1, ..., cn) is c0*x^n + c1*x^(n-1) + ... + cn. Coefficients may be real or
// complex; roots are complex.
//
// Every routine may be given the same vector as source and result: results are built in a pooled
// temporary and copied at the end. A nil vector raises "<Argument> = nil".
//
// Choices:
// - PolyRoots sizes Roots to the roots it finds: with leading zero coefficients it answers fewer than
//   Coeffs.Length - 1 roots instead of leaving undefined values at the end.
// - PolyCoeff of a matrix is the monic polynomial of its eigenvalues (general kind, balanced); for a
//   real matrix the coefficients are the real parts, the imaginary parts of conjugate pairs cancelling.
// - StripZerosRange of a vector without non-zero values gives an empty Dst with First = Src.Length and
//   Last = -1; PolyRoots of such coefficients (or of none) raises the length error "Value < 0".
// - StripLeadZeros takes a value as zero only when it equals 0 (both parts, when complex).

#include "core/Quorbel.h"

// Coeffs := the monic polynomial with the given roots, Roots.Length + 1 values, Coeffs[0] = 1; complex
// when Roots is.
void PolyCoeff(TVec* Roots, TVec* Coeffs);
// Coeffs := det(x*I - A), A.Rows + 1 values, leading 1; real for a real A. Raises "Quadratic = False"
// for a non-square A. An empty A gives (1).
void PolyCoeff(TZundra* A, TVec* Coeffs);
// Roots := all roots of Coeffs, complex: the roots at zero (one per trailing zero coefficient) first,
// then the eigenvalues of the companion matrix. Raises "Value < 0" when Coeffs has no non-zero value.
void PolyRoots(TVec* Roots, TVec* Coeffs);
// Y[i] := Coeffs evaluated at X[i] (Horner); X.Length values, complex when X or Coeffs is. No
// coefficients give zeros.
void PolyEval(TVec* X, TVec* Coeffs, TVec* Y);
// Dst := Src without its leading zero values (empty when all are zero); Dst takes Src's Complex.
void StripLeadZeros(TVec* Src, TVec* Dst);
// Dst := Src[First..Last], First and Last the indices of the first and the last non-zero value (a
// complex value is zero when both parts are; a NaN counts as zero); Dst takes Src's Complex.
void StripZerosRange(TVec* Src, TVec* Dst, int& First, int& Last);
