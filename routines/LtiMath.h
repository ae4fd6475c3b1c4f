#pragma once
// Working types of the linear-system and IIR units: roots, polynomials and small dense matrices in
// std containers, and the moves between them and the caller's TVec/TZundra. Internal to those units.

#include "core/Quorbel.h"

#include <complex>
#include <vector>

namespace lti {

using Cx = std::complex<double>;
using CVec = std::vector<Cx>;
using RVec = std::vector<double>;

inline constexpr double EPS = 2.220446049250313e-16;

// Square real matrix, row-major.
struct Mat {
  int n = 0;
  RVec a;
  Mat() = default;
  explicit Mat(int size) : n(size), a(static_cast<size_t>(size) * size, 0.0) {}
  double& operator()(int i, int j) { return a[static_cast<size_t>(i) * n + j]; }
  double operator()(int i, int j) const { return a[static_cast<size_t>(i) * n + j]; }
  static Mat Eye(int size);
};


CVec GetC(const TVec* V);   // real vectors widened with zero imaginary parts
RVec GetR(const TVec* V);   // real parts of a complex vector
void PutC(TVec* V, const CVec& X);
void PutR(TVec* V, const RVec& X);
// Raises "A must be real" for a complex A and "A must be square" for a non-square one.
Mat GetM(const TZundra* A);
void PutM(TZundra* A, const Mat& M);

// Polynomial helpers, highest power first; the shared Polynoms routines on std containers.
CVec PolyFromRoots(const CVec& Roots);   // monic, length Roots+1 (PolyCoeff)
CVec Convolve(const CVec& A, const CVec& B);
RVec Convolve(const RVec& A, const RVec& B);
// PolyRoots: leading zeros are dropped and trailing zeros give exact roots at 0, placed after the
// others. A constant, or no non-zero coefficient, gives no roots.
CVec Roots(const CVec& Coeffs);
CVec Roots(const RVec& Coeffs);

// Eigenvalues of a general real matrix (TZundra::Eig); raises "Eig: ..." when it fails.
CVec Eig(const Mat& A);
// Solves op(M)*X = R for n x k right-hand sides stored column by column (R has n*k values).
// Raises "LUSolve: matrix is singular" when M is.
void LUSolve(const Mat& M, RVec& R, int k, bool Transposed);
Mat Inverse(const Mat& M);
Mat MatMul(const Mat& X, const Mat& Y);
RVec MatVec(const Mat& X, const RVec& v);
// Characteristic polynomial (PolyCoeff of the matrix), highest power first.
RVec CharPoly(const Mat& A);

}  // namespace lti
