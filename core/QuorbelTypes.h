#pragma once
// Unit Quorbel: the enumerations of the matrix, which vector methods take too. Included by
// core/Quorbel.h; never on its own.

#include "platform/vcl/TypInfo.h"

// Matrix kinds; they select the routines of products, solvers, inverses and eigenvalues.
ZUNDRA_ENUM(TZundraType, ztSymmPosDef, ztSymmetric, ztHermPosDef, ztHermitian, ztTriangle, ztGeneral,
            ztBandSymmPosDef, ztBandHermPosDef, ztBandGeneral)
// The operation applied to an operand of a product or solver.
ZUNDRA_ENUM(TZundraOperation, zoNone, zoTrans, zoConjTrans)
// The norm of the solver's reciprocal condition number estimate.
ZUNDRA_ENUM(TConditionNumber, cnNone, cnNorm1, cnNormInf)
// The triangle, in the row-by-row view, that holds the values of a triangular, symmetric or Hermitian matrix.
ZUNDRA_ENUM(TTriangleForm, tfLower, tfUpper)
// Balancing before the eigenvalues of a general matrix.
ZUNDRA_ENUM(TBalanceType, btNone, btScale, btPerm, btFull)
// Kind of generalized eigenproblem; stored only.
ZUNDRA_ENUM(TEigGenType, etAzBz, etABz, etBAz)

