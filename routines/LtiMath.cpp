// Working types of the linear-system and IIR units.
#include "routines/LtiMath.h"

#include "platform/lapack/Lapack.h"

#include <algorithm>
#include <cstring>
#include <string>

extern "C" {
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* wr,
            double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr, double* work,
            const int* lwork, int* info, size_t jobvl_len, size_t jobvr_len);
void zgeev_(const char* jobvl, const char* jobvr, const int* n, lapack_cplx* a, const int* lda,
            lapack_cplx* w, lapack_cplx* vl, const int* ldvl, lapack_cplx* vr, const int* ldvr,
            lapack_cplx* work, const int* lwork, double* rwork, int* info, size_t jobvl_len,
            size_t jobvr_len);
}

namespace lti {

Mat Mat::Eye(int size) {
  Mat m(size);
  for (int i = 0; i < size; ++i) m(i, i) = 1.0;
  return m;
}

void NeedVec(const TVec* V, const char* Name) {
  if (V == nullptr) ERaise(std::string(Name) + " = nil");
}

void NeedMat(const TZundra* M, const char* Name) {
  if (M == nullptr) ERaise(std::string(Name) + " = nil");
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

void PutR(TVec* V, const RVec& X) {
  V->Size(static_cast<int>(X.size()), false);
  if (!X.empty()) std::memcpy(V->Values(), X.data(), X.size() * sizeof(double));
}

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
  CVec c{1.0};
  for (const Cx& r : Roots) {
    c.push_back(0.0);
    for (size_t i = c.size() - 1; i > 0; --i) c[i] -= r * c[i - 1];
  }
  return c;
}

template <class T>
static std::vector<T> ConvolveT(const std::vector<T>& A, const std::vector<T>& B) {
  if (A.empty() || B.empty()) return {};
  std::vector<T> c(A.size() + B.size() - 1, T(0));
  for (size_t i = 0; i < A.size(); ++i)
    for (size_t j = 0; j < B.size(); ++j) c[i + j] += A[i] * B[j];
  return c;
}

CVec Convolve(const CVec& A, const CVec& B) { return ConvolveT(A, B); }
RVec Convolve(const RVec& A, const RVec& B) { return ConvolveT(A, B); }

static bool AllReal(const CVec& c) {
  return std::all_of(c.begin(), c.end(), [](const Cx& z) { return z.imag() == 0.0; });
}

CVec Roots(const CVec& Coeffs) {
  size_t first = 0, last = Coeffs.size();
  while (first < last && Coeffs[first] == 0.0) ++first;
  while (last > first && Coeffs[last - 1] == 0.0) --last;
  const CVec c(Coeffs.begin() + static_cast<std::ptrdiff_t>(first),
               Coeffs.begin() + static_cast<std::ptrdiff_t>(last));
  CVec r(first == Coeffs.size() ? 0 : Coeffs.size() - last, 0.0);  // trailing zeros: roots at 0
  if (c.size() > 1) {
    const int n = static_cast<int>(c.size()) - 1;
    CVec found;
    if (AllReal(c)) {
      Mat comp(n);
      for (int j = 0; j < n; ++j) comp(0, j) = -c[j + 1].real() / c[0].real();
      for (int i = 1; i < n; ++i) comp(i, i - 1) = 1.0;
      found = Eig(comp);
    } else {
      std::vector<Cx> comp(static_cast<size_t>(n) * n, 0.0);
      for (int j = 0; j < n; ++j) comp[j] = -c[j + 1] / c[0];
      for (int i = 1; i < n; ++i) comp[static_cast<size_t>(i) * n + i - 1] = 1.0;
      found = Eig(comp, n);
    }
    found.insert(found.end(), r.begin(), r.end());
    return found;
  }
  return r;
}

CVec Roots(const RVec& Coeffs) { return Roots(CVec(Coeffs.begin(), Coeffs.end())); }

CVec Eig(const Mat& A) {
  const int n = A.n;
  if (n == 0) return {};
  RVec cm(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) cm[static_cast<size_t>(j) * n + i] = A(i, j);
  RVec wr(n), wi(n);
  const int one = 1;
  int lwork = -1, info = 0;
  double wq = 0;
  dgeev_("N", "N", &n, cm.data(), &n, wr.data(), wi.data(), nullptr, &one, nullptr, &one, &wq, &lwork,
         &info, 1, 1);
  lwork = std::max(4 * n, static_cast<int>(wq));
  RVec work(static_cast<size_t>(lwork));
  dgeev_("N", "N", &n, cm.data(), &n, wr.data(), wi.data(), nullptr, &one, nullptr, &one, work.data(),
         &lwork, &info, 1, 1);
  if (info != 0) ERaise("Eig: the QR algorithm failed (info = " + std::to_string(info) + ")");
  CVec w(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) w[i] = Cx(wr[i], wi[i]);
  return w;
}

CVec Eig(const std::vector<Cx>& A, int n) {
  if (n == 0) return {};
  std::vector<Cx> cm(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) cm[static_cast<size_t>(j) * n + i] = A[static_cast<size_t>(i) * n + j];
  CVec w(static_cast<size_t>(n));
  RVec rwork(static_cast<size_t>(2 * n));
  const int one = 1;
  int lwork = -1, info = 0;
  Cx wq = 0;
  zgeev_("N", "N", &n, LapackCplx(cm.data()), &n, LapackCplx(w.data()), nullptr, &one, nullptr, &one,
         LapackCplx(&wq), &lwork, rwork.data(), &info, 1, 1);
  lwork = std::max(2 * n, static_cast<int>(wq.real()));
  std::vector<Cx> work(static_cast<size_t>(lwork));
  zgeev_("N", "N", &n, LapackCplx(cm.data()), &n, LapackCplx(w.data()), nullptr, &one, nullptr, &one,
         LapackCplx(work.data()), &lwork, rwork.data(), &info, 1, 1);
  if (info != 0) ERaise("Eig: the QR algorithm failed (info = " + std::to_string(info) + ")");
  return w;
}

void LUSolve(const Mat& M, RVec& R, int k, bool Transposed) {
  const int n = M.n;
  if (n == 0 || k == 0) return;
  RVec cm(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) cm[static_cast<size_t>(j) * n + i] = M(i, j);
  std::vector<int> ipiv(static_cast<size_t>(n));
  int info = 0;
  dgetrf_(&n, &n, cm.data(), &n, ipiv.data(), &info);
  if (info != 0) ERaise("LUSolve: matrix is singular");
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
  RVec r(static_cast<size_t>(X.n), 0.0);
  for (int i = 0; i < X.n; ++i)
    for (int j = 0; j < X.n; ++j) r[i] += X(i, j) * v[j];
  return r;
}

RVec CharPoly(const Mat& A) {
  const CVec c = PolyFromRoots(Eig(A));
  RVec r(c.size());
  for (size_t i = 0; i < c.size(); ++i) r[i] = c[i].real();
  return r;
}

}  // namespace lti
