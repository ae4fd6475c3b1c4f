// Working types of the linear-system and IIR units.
#include "routines/LtiMath.h"

#include "core/Polynoms.h"
#include "core/QuorbelMatrix.h"
#include "core/QuorbelPooled.h"
#include "platform/lapack/Lapack.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lti {

// Relies on Mat(size) zero-filling every entry, so only the diagonal needs setting.
Mat Mat::Eye(int size) {
  Mat m(size);
  for (int i = 0; i < size; ++i) m(i, i) = 1.0;
  return m;
}

CVec GetC(const TVec* V) {
  const int n = V->Length();
  CVec r(static_cast<size_t>(n));
  if (V->Complex()) {
    const TCplx* z = V->CValues();
    for (int i = 0; i < n; ++i) r[i] = Cx(z[i].Re, z[i].Im);
  } else {
    const double* x = V->Values();
    for (int i = 0; i < n; ++i) r[i] = x[i];
  }
  return r;
}

RVec GetR(const TVec* V) {
  const int n = V->Length();
  RVec r(static_cast<size_t>(n));
  if (V->Complex()) {
    const TCplx* z = V->CValues();
    for (int i = 0; i < n; ++i) r[i] = z[i].Re;
  } else {
    const double* x = V->Values();
    for (int i = 0; i < n; ++i) r[i] = x[i];
  }
  return r;
}

void PutC(TVec* V, const CVec& X) {
  V->Size(static_cast<int>(X.size()), true);
  TCplx* z = V->CValues();
  for (size_t i = 0; i < X.size(); ++i) z[i] = TCplx{X[i].real(), X[i].imag()};
}

// The copy is skipped for an empty X so memcpy never receives the data pointer of an empty vector.
void PutR(TVec* V, const RVec& X) {
  V->Size(static_cast<int>(X.size()), false);
  if (!X.empty()) std::memcpy(V->Values(), X.data(), X.size() * sizeof(double));
}

// The n*n values are copied in A's own storage order, which Mat then reads as row-major.
Mat GetM(const TZundra* A) {
  if (A->Complex()) ERaise("A must be real");
  if (A->Rows() != A->Cols()) ERaise("A must be square");
  Mat m(A->Rows());
  if (m.n > 0) std::memcpy(m.a.data(), A->Values(), m.a.size() * sizeof(double));
  return m;
}

void PutM(TZundra* A, const Mat& M) {
  A->Size(M.n, M.n, false);
  if (M.n > 0) std::memcpy(A->Values(), M.a.data(), M.a.size() * sizeof(double));
}

CVec PolyFromRoots(const CVec& Roots) {
  TPooled<TVec> r, c;
  PutC(r.Get(), Roots);
  PolyCoeff(r.Get(), c.Get());
  return GetC(c.Get());
}

template <class T>
static std::vector<T> ConvolveT(const std::vector<T>& A, const std::vector<T>& B) {
  // The product of lengths p and q has p+q-1 coefficients; for example {1,1} and {1,-1} give
  // {1,0,-1}. Either operand being empty gives an empty result.
  if (A.empty() || B.empty()) return {};
  std::vector<T> c(A.size() + B.size() - 1, T(0));
  for (size_t i = 0; i < A.size(); ++i)
    for (size_t j = 0; j < B.size(); ++j) c[i + j] += A[i] * B[j];
  return c;
}

CVec Convolve(const CVec& A, const CVec& B) { return ConvolveT(A, B); }
RVec Convolve(const RVec& A, const RVec& B) { return ConvolveT(A, B); }

CVec Roots(const CVec& Coeffs) {
  // An all-zero polynomial is answered as no roots before PolyRoots sees it.
  if (std::all_of(Coeffs.begin(), Coeffs.end(), [](const Cx& z) { return z == 0.0; })) return {};
  TPooled<TVec> c, r;
  PutC(c.Get(), Coeffs);
  PolyRoots(r.Get(), c.Get());
  CVec found = GetC(r.Get());
  // PolyRoots answers the roots at zero first; ours come after the companion's eigenvalues.
  size_t last = Coeffs.size();
  while (last > 0 && Coeffs[last - 1] == 0.0) --last;
  // Each trailing zero coefficient is one exact root at 0. For {1,-2,0,0}, last is 2 and zeros is
  // 2, so PolyRoots' {0,0,2} rotates to {2,0,0}. The min keeps the rotation inside found.
  const size_t zeros = std::min(Coeffs.size() - last, found.size());
  std::rotate(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(zeros), found.end());
  return found;
}

CVec Roots(const RVec& Coeffs) { return Roots(CVec(Coeffs.begin(), Coeffs.end())); }

CVec Eig(const Mat& A) {
  if (A.n == 0) return {};
  TPooled<TZundra> m;
  PutM(m.Get(), A);
  TPooled<TVec> w;
  m->Eig(w.Get(), ztGeneral);
  if (!m->LapackMessage().empty()) ERaise("Eig: " + m->LapackMessage());
  return GetC(w.Get());
}

void LUSolve(const Mat& M, RVec& R, int k, bool Transposed) {
  const int n = M.n;
  // With no unknowns or no right-hand sides R is left as it was.
  if (n == 0 || k == 0) return;
  RVec cm(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) cm[static_cast<size_t>(j) * n + i] = M(i, j);
  std::vector<int> ipiv(static_cast<size_t>(n));
  int info = 0;
  dgetrf_(&n, &n, cm.data(), &n, ipiv.data(), &info);
  if (info != 0) ERaise("LUSolve: matrix is singular");
  // The trailing 1 is the hidden length of the Fortran character argument.
  dgetrs_(Transposed ? "T" : "N", &n, &k, cm.data(), &n, ipiv.data(), R.data(), &n, &info, 1);
  if (info != 0) ERaise("LUSolve: matrix is singular");
}

Mat Inverse(const Mat& M) {
  const int n = M.n;
  Mat e = Mat::Eye(n);  // symmetric, so its column-major form is itself
  LUSolve(M, e.a, n, false);
  Mat inv(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) inv(i, j) = e.a[static_cast<size_t>(j) * n + i];
  return inv;
}

Mat MatMul(const Mat& X, const Mat& Y) {
  const int n = X.n;
  Mat r(n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      const double x = X(i, k);
      for (int j = 0; j < n; ++j) r(i, j) += x * Y(k, j);
    }
  return r;
}

RVec MatVec(const Mat& X, const RVec& v) {
  // v must hold at least X.n values.
  RVec r(static_cast<size_t>(X.n), 0.0);
  for (int i = 0; i < X.n; ++i)
    for (int j = 0; j < X.n; ++j) r[i] += X(i, j) * v[j];
  return r;
}

RVec CharPoly(const Mat& A) {
  TPooled<TZundra> m;
  PutM(m.Get(), A);
  TPooled<TVec> c;
  // PolyCoeff on a matrix gives its characteristic polynomial, which GetR narrows to real parts.
  PolyCoeff(m.Get(), c.Get());
  return GetR(c.Get());
}

}  // namespace lti
