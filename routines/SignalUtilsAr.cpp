// Unit SignalUtils: autoregressive estimates, their spectra, and the chirp z-transform.

#include "routines/SignalUtilsSpectra.h"

#include "core/QuorbelPooled.h"
#include "core/Toeplitz.h"
#include "platform/lapack/BlasDot.h"
#include "platform/lapack/Lapack.h"
#include "routines/SignalUtilsSpectraImpl.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <type_traits>
#include <vector>

using namespace SpectraImpl;

namespace {

using cplx = std::complex<double>;
using CVector = std::vector<cplx>;

// ToC and ToT carry a value between the library's complex record and std::complex; the Re and Im
// parts map one to one.
cplx ToC(const TCplx& Z) { return {Z.Re, Z.Im}; }
TCplx ToT(const cplx& Z) { return {Z.real(), Z.imag()}; }

// The values of a real or complex vector as complex numbers (the estimates are short-lived and their
// work is O(n*p), so one copy costs nothing).
CVector Values(TVec* X) {
  const int n = X->Length();
  CVector v(n);
  if (X->Complex())
    for (int i = 0; i < n; ++i) v[i] = ToC(X->CValues()[i]);
  else
    for (int i = 0; i < n; ++i) v[i] = X->Values()[i];
  return v;
}

// Writes V into Dst, real when Complex is clear (the imaginary parts are then zero by construction).
void Store(const CVector& V, TVec* Dst, bool Complex) {
  const int n = static_cast<int>(V.size());
  Dst->Size(n, Complex);
  if (Complex)
    for (int i = 0; i < n; ++i) Dst->CValues()[i] = ToT(V[i]);
  else
    for (int i = 0; i < n; ++i) Dst->Values()[i] = V[i].real();
}

void CheckOrder(int Order) {
  if (Order < 1) ERaise("Order < 1");
}

// Sums u[uFrom+i] * conj(v[vFrom+i]) over n terms, so the second argument is the one conjugated.
// With the same vector and offset the result is the energy of that stretch, whose imaginary part
// is zero. For example, u = v = (1, i) gives 1 + i*(-i) = 2.
cplx Dot(const CVector& u, size_t uFrom, const CVector& v, size_t vFrom, size_t n) {
  cplx s = 0;
  for (size_t i = 0; i < n; ++i) s += u[uFrom + i] * std::conj(v[vFrom + i]);
  return s;
}

// Scalar type of the LAPACK calls: double for real data, std::complex for complex data.
template <class T>
T FromC(const cplx& Z) {
  // For real data the imaginary part is dropped; Values gives zeros there, so nothing is lost.
  if constexpr (std::is_same_v<T, double>)
    return Z.real();
  else
    return Z;
}

template <class T>
T Conjugate(const T& Z) {
  if constexpr (std::is_same_v<T, double>)
    return Z;
  else
    return std::conj(Z);
}

// Forward least squares: c minimising |X*c - y|, X[r][j] = x[p+r-j-1], y = x[p ..]; answers A and
// the mean squared residual.
template <class T>
void Covariance(const CVector& xc, int p, CVector& A, double& Err) {
  // m = N - p rows, and ArCovariance keeps N >= 2p, so m >= p. The m x p matrix a is column-major,
  // column j holding x[p-1-j .. p-2-j+m]. For p = 2, N = 5: m = 3, column 0 is x[1..3], column 1
  // is x[0..2] and b is x[2..4], so row r predicts x[2+r] from its two predecessors.
  const int N = static_cast<int>(xc.size()), m = N - p, one = 1;
  std::vector<T> x(N);
  for (int i = 0; i < N; ++i) x[i] = FromC<T>(xc[i]);
  std::vector<T> a(static_cast<size_t>(m) * p), b(x.begin() + p, x.end());
  for (int j = 0; j < p; ++j)
    for (int r = 0; r < m; ++r) a[static_cast<size_t>(j) * m + r] = x[p - 1 - j + r];
  int info = 0, lwork = -1;
  T query{};
  std::vector<T> work;
  // The first pass has lwork = -1 and only asks the solver for its workspace size, which comes
  // back in query. The second pass solves in place. A nonzero info breaks out so no solve runs
  // after a failed query.
  for (int pass = 0; pass < 2; ++pass) {
    T* w = pass == 0 ? &query : work.data();
    if constexpr (std::is_same_v<T, double>)
      dgels_("N", &m, &p, &one, a.data(), &m, b.data(), &m, w, &lwork, &info, 1);
    else
      zgels_("N", &m, &p, &one, LapackCplx(a.data()), &m, LapackCplx(b.data()), &m, LapackCplx(w), &lwork,
             &info, 1);
    if (info != 0) break;
    if (pass == 0) {
      lwork = std::max(1, static_cast<int>(std::real(query)));
      work.resize(lwork);
    }
  }
  if (info > 0) ERaise("ArCovariance: data matrix rank deficient");
  if (info < 0) ERaise("ArCovariance: bad argument to the least-squares solver");
  A.assign(p + 1, 0.0);
  A[0] = 1.0;
  // The solver gives c with x[t] ≈ sum c_j x[t-1-j], so the error filter is A = [1, -c].
  for (int j = 0; j < p; ++j) A[j + 1] = -cplx(b[j]);
  double rss = 0;
  // The solver leaves the residual components in rows p .. m-1 of b, and their squared sum is the
  // residual sum of squares. With N = 2p (m = p) the loop is empty and Err is 0.
  for (int i = p; i < m; ++i) rss += std::norm(cplx(b[i]));
  Err = rss / m;
}

// Column dot products of the data matrix through BLAS: sum of conj(x[i0+k]) * x[j0+k], k < n.
template <class T>
T ColumnDot(const std::vector<T>& x, int i0, int j0, int n) {
  const int inc = 1;
  if constexpr (std::is_same_v<T, double>) {
    // ZDOTC conjugates its first vector, matching ddot for real data, so both give sum
    // conj(x[i0+k]) * x[j0+k].
    return ddot_(&n, x.data() + i0, &inc, x.data() + j0, &inc);
  } else {
    const lapack_cplx z = ZDOTC(n, LapackCplx(x.data() + i0), 1, LapackCplx(x.data() + j0), 1);
    return {z.re, z.im};
  }
}

// Forward-backward least squares through the normal equations (symmetric or Hermitian, factorised
// by Bunch-Kaufman and refined).
template <class T>
void MCovariance(const CVector& xc, int p, CVector& A, double& Err) {
  // R is the (p+1) x (p+1) Gram matrix of the data matrix's columns. Only i <= j is summed; the
  // lower half is mirrored as the conjugate, since the matrix is Hermitian.
  const int N = static_cast<int>(xc.size()), m = N - p, one = 1;
  std::vector<T> x(N);
  for (int i = 0; i < N; ++i) x[i] = FromC<T>(xc[i]);
  // Column j of the (N-p) x (p+1) data matrix is x[p-j .. N-1-j].
  const int q = p + 1;
  std::vector<T> R(static_cast<size_t>(q) * q);
  for (int i = 0; i < q; ++i)
    for (int j = i; j < q; ++j) {
      const T v = ColumnDot(x, p - i, p - j, m);
      R[static_cast<size_t>(i) * q + j] = v;
      R[static_cast<size_t>(j) * q + i] = Conjugate(v);
    }
  auto r = [&](int i, int j) { return R[static_cast<size_t>(i) * q + j]; };
  std::vector<T> M(static_cast<size_t>(p) * p), rhs(p);
  // Forward and backward normal equations are added. The forward part predicts column 0 from
  // columns 1..p through r(u+1, v+1). The backward part predicts column p from columns p-1..0,
  // reversed and conjugated, through r(p-1-u, p-1-v).
  for (int u = 0; u < p; ++u) {
    for (int v = 0; v < p; ++v)  // column-major
      M[static_cast<size_t>(v) * p + u] = r(u + 1, v + 1) + Conjugate(r(p - 1 - u, p - 1 - v));
    rhs[u] = -(r(u + 1, 0) + Conjugate(r(p - 1 - u, p)));
  }
  // F is factorised in place, while M and rhs stay unchanged for the refinement step. sol starts
  // as rhs and is overwritten by the solution.
  std::vector<T> F(M), sol(rhs), work;
  std::vector<int> ipiv(p);
  int info = 0, lwork = -1;
  T query{};
  if constexpr (std::is_same_v<T, double>) {
    // Workspace query as in Covariance: lwork = -1 returns the size in query, then the second call
    // factorises.
    dsytrf_("U", &p, F.data(), &p, ipiv.data(), &query, &lwork, &info, 1);
    lwork = std::max(1, static_cast<int>(query));
    work.resize(lwork);
    dsytrf_("U", &p, F.data(), &p, ipiv.data(), work.data(), &lwork, &info, 1);
  } else {
    zhetrf_("U", &p, LapackCplx(F.data()), &p, ipiv.data(), LapackCplx(&query), &lwork, &info, 1);
    lwork = std::max(1, static_cast<int>(query.real()));
    work.resize(lwork);
    zhetrf_("U", &p, LapackCplx(F.data()), &p, ipiv.data(), LapackCplx(work.data()), &lwork, &info, 1);
  }
  if (info != 0) ERaise("ArMCovariance: singular normal equations");
  double ferr = 0, berr = 0;
  if constexpr (std::is_same_v<T, double>) {
    // Solves with the Bunch-Kaufman factors, then refines sol against the unfactorised M and rhs.
    dsytrs_("U", &p, &one, F.data(), &p, ipiv.data(), sol.data(), &p, &info, 1);
    std::vector<double> rwork(3 * static_cast<size_t>(p));
    std::vector<int> iwork(p);
    dsyrfs_("U", &p, &one, M.data(), &p, F.data(), &p, ipiv.data(), rhs.data(), &p, sol.data(), &p, &ferr,
            &berr, rwork.data(), iwork.data(), &info, 1);
  } else {
    zhetrs_("U", &p, &one, LapackCplx(F.data()), &p, ipiv.data(), LapackCplx(sol.data()), &p, &info, 1);
    std::vector<T> cwork(2 * static_cast<size_t>(p));
    std::vector<double> rwork(p);
    zherfs_("U", &p, &one, LapackCplx(M.data()), &p, LapackCplx(F.data()), &p, ipiv.data(),
            LapackCplx(rhs.data()), &p, LapackCplx(sol.data()), &p, &ferr, &berr, LapackCplx(cwork.data()),
            rwork.data(), &info, 1);
  }
  if (info != 0) ERaise("ArMCovariance: singular normal equations");
  A.assign(q, 0.0);
  A[0] = 1.0;
  for (int u = 0; u < p; ++u) A[u + 1] = cplx(sol[u]);
  // The summed forward and backward error energy at the solution is r00 + rpp + sum A_l (r(0,l) +
  // conj(r(p,p-l))). It is divided by the 2m error terms.
  cplx e = cplx(r(0, 0)) + cplx(r(p, p));
  for (int l = 1; l <= p; ++l) e += A[l] * (cplx(r(0, l)) + std::conj(cplx(r(p, p - l))));
  Err = e.real() / (2.0 * m);
}

using TArEstimate = void (*)(TVec* Src, int Order, TVec* A);

// Dst := 1/|A(e^iw)| of the model Estimate gives, on the zero-padded FFT grid.
void ArSpectrum(TVec* Src, TVec* Dst, int Order, int ZeroPadding, TArEstimate Estimate) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  PaddedLength(ZeroPadding, 1);  // the ZeroPadding check comes before any work
  // Estimate writes the polynomial of Order+1 coefficients into Dst. Its transform's magnitude is
  // then inverted, giving the model's amplitude response.
  Estimate(Src, Order, Dst);
  PadAndTransform(Dst, Dst, PaddedLength(ZeroPadding, Dst->Length()));
  Dst->Abs();
  Dst->Inv(1.0 / MAXNUM);
}

}  // namespace

// --- Autoregressive estimates ---------------------------------------------------------------------------

void ArYuleWalker(TVec* Src, TVec* A, int Order) {
  double err = 0;
  ArYuleWalker(Src, A, Order, err);
}

// The prediction error power of the Yule-Walker model: r0 + sum of a_j conj(r_j), the equation
// i = 0 of the system Levinson solves.
void ArYuleWalker(TVec* Src, TVec* A, int Order, double& Err) {
  NilCheck(Src, "Src = nil");
  NilCheck(A, "A = nil");
  CheckOrder(Order);
  if (Src->Length() < 2) ERaise("Src.Length < 2");
  // The biased autocorrelation of n samples has only lags 0 .. n-1, so the order is capped. For
  // example, n = 4 and Order = 10 give p = 3.
  const int p = std::min(Order, Src->Length() - 1);
  TPooled<TVec> r;
  r->AutoCorrBiased(Src, p + 1);
  Levinson(r.Get(), A);
  const CVector rc = Values(r.Get()), ac = Values(A);
  cplx e = 0;
  // The loop is bounded by both vectors, so a shorter A or r ends the sum. The result is real in
  // exact arithmetic, so the real part is kept.
  for (size_t j = 0; j < ac.size() && j < rc.size(); ++j) e += ac[j] * std::conj(rc[j]);
  Err = e.real();
}

void ArBurg(TVec* Src, int Order, TVec* A, TVec* K, double& Err) {
  NilCheck(Src, "Src = nil");
  NilCheck(A, "A = nil");
  NilCheck(K, "K = nil");
  CheckOrder(Order);
  // Widened to 64 bits so 2*Order cannot overflow for a huge Order.
  if (Src->Length() < 2 * int64_t{Order}) ERaise("Burg: Order*2 > c.Length");
  const bool complex = Src->Complex();
  CVector f = Values(Src), b = f, a(Order + 1, 0.0), k(Order), prev;
  a[0] = 1.0;
  const size_t n = f.size();
  // The zero-order prediction error is the mean power of the data.
  double E = Dot(f, 0, f, 0, n).real() / n;
  for (int i = 0; i < Order; ++i) {
    // f loses its first value, b its last: fe[t] = f[t+1], be[t] = b[t].
    const size_t len = n - 1 - i;
    const cplx num = Dot(f, 1, b, 0, len);
    const double den = Dot(f, 1, f, 1, len).real() + Dot(b, 0, b, 0, len).real();
    // ki = -2<fe,be> / (|fe|^2 + |be|^2). Since 2|<fe,be>| <= |fe|^2 + |be|^2, |ki| <= 1 and E
    // below never turns negative.
    const cplx ki = -2.0 * num / den;
    k[i] = ki;
    // Updated in place in ascending t. f[t+1] is read before slot t+1 is written, and after step i
    // only the first len entries of f and b are valid.
    for (size_t t = 0; t < len; ++t) {
      const cplx fe = f[t + 1], be = b[t];
      f[t] = fe + ki * be;
      b[t] = be + std::conj(ki) * fe;
    }
    // prev is needed because a[j] and a[i+1-j] change together. Since prev[i+1] is 0 and prev[0]
    // is 1, the last coefficient becomes a[i+1] = ki.
    prev = a;
    a[i + 1] = 0.0;
    for (int j = 1; j <= i + 1; ++j) a[j] = prev[j] + ki * std::conj(prev[i + 1 - j]);
    E *= 1 - std::norm(ki);
  }
  // The coefficients of real data have zero imaginary parts, so they are stored real.
  Store(a, A, complex);
  Store(k, K, complex);
  Err = E;
}

void ArCovariance(TVec* x, int Order, TVec* A, double& Err) {
  NilCheck(x, "x = nil");
  NilCheck(A, "A = nil");
  CheckOrder(Order);
  // The length check keeps at least as many least-squares rows (N - Order) as unknowns.
  if (x->Length() < 2 * int64_t{Order}) ERaise("x.Length < 2*Order");
  CVector a;
  if (x->Complex())
    Covariance<cplx>(Values(x), Order, a, Err);
  else
    Covariance<double>(Values(x), Order, a, Err);
  Store(a, A, x->Complex());
}

void ArMCovariance(TVec* x, int Order, TVec* A, double& Err) {
  NilCheck(x, "x = nil");
  NilCheck(A, "A = nil");
  CheckOrder(Order);
  if (1.5 * Order > x->Length()) ERaise("Order*3/2 > x.Length");
  CVector a;
  if (x->Complex())
    MCovariance<cplx>(Values(x), Order, a, Err);
  else
    MCovariance<double>(Values(x), Order, a, Err);
  Store(a, A, x->Complex());
}

void ArYuleWalkerSpectrum(TVec* Src, TVec* Dst, int Order, int ZeroPadding) {
  // The capture-free lambdas convert to the TArEstimate pointer. This one also reorders the
  // arguments into ArYuleWalker's (Src, A, Order).
  ArSpectrum(Src, Dst, Order, ZeroPadding, [](TVec* S, int O, TVec* A) { ArYuleWalker(S, A, O); });
}

void ArBurgSpectrum(TVec* Src, TVec* Dst, int Order, int ZeroPadding) {
  ArSpectrum(Src, Dst, Order, ZeroPadding, [](TVec* S, int O, TVec* A) {
    TPooled<TVec> k;
    double err = 0;
    // The order is capped at half the length so Burg's length check passes. A source of one value
    // gives order 0, which CheckOrder refuses.
    ArBurg(S, std::min(O, S->Length() / 2), A, k.Get(), err);
  });
}

void ArCovarianceSpectrum(TVec* Src, TVec* Dst, int Order, int ZeroPadding) {
  ArSpectrum(Src, Dst, Order, ZeroPadding, [](TVec* S, int O, TVec* A) {
    double err = 0;
    ArCovariance(S, std::min(O, S->Length() / 2), A, err);
  });
}

void ArMCovarianceSpectrum(TVec* Src, TVec* Dst, int Order, int ZeroPadding) {
  ArSpectrum(Src, Dst, Order, ZeroPadding, [](TVec* S, int O, TVec* A) {
    double err = 0;
    // The cap at Length/2 also meets ArMCovariance's check 1.5*Order <= Length.
    ArMCovariance(S, std::min(O, S->Length() / 2), A, err);
  });
}

// --- Chirp z-transform ------------------------------------------------------------------------------------

void Czt(TVec* Src, int M, const TCplx& W, const TCplx& A, TVec* Dst) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (M < 1) ERaise("M < 1");
  if (A.Re == 0 && A.Im == 0) ERaise("A = 0");
  if (W.Re == 0 && W.Im == 0) ERaise("W = 0");
  const int n = Src->Length();
  // An empty source transforms to M complex zeros.
  if (n == 0) {
    Dst->Size(M, true);
    Dst->SetZero();
    return;
  }
  // L = max(M, n) makes the chirp long enough for both uses. y reads c[n-1 .. 2n-2] and h reads
  // c[0 .. n+M-2]. For example, n = 3 and M = 2 give chirpLen = 5.
  const int L = std::max(M, n);
  const int64_t chirpLen = int64_t{n} + L - 1;
  const int Nf = PaddedLength(1, int64_t{n} + M - 1);
  if (chirpLen > (int64_t{1} << 30)) ERaise("LargestExp2: N > 2^30");
  // c[k] = W^((k - (n-1))^2 / 2) with the principal logarithm of W.
  const cplx lnW = std::log(ToC(W));
  std::vector<cplx> c(static_cast<size_t>(chirpLen));
  for (int64_t k = 0; k < chirpLen; ++k) {
    const double q = static_cast<double>(k - (n - 1));
    c[k] = std::exp(q * q * 0.5 * lnW);
  }
  TPooled<TVec> y, h, g;
  y->Size(Nf, true);
  y->SetZero();
  for (int j = 0; j < n; ++j) {
    const cplx s = Src->Complex() ? ToC(Src->CValues()[j]) : cplx(Src->Values()[j]);
    // y[j] = x[j] * A^-j * W^(j^2/2), and h[k] = W^(-(k-(n-1))^2/2). Then g[n-1+k] sums y[j]
    // W^(-(k-j)^2/2), and multiplying by W^(k^2/2) gives X_k = sum x[j] (A W^-k)^-j.
    y->CValues()[j] = ToT(s * ToC(IntPower(A, -j)) * c[n - 1 + j]);
  }
  h->Size(Nf, true);
  h->SetZero();
  for (int k = 0; k < n + M - 1; ++k) h->CValues()[k] = ToT(1.0 / c[k]);
  // Linear convolution of y and h through a circular one long enough for the values used.
  y->FFT();
  h->FFT();
  y->Mul(h.Get());
  g->IFFT(y.Get(), false);
  Dst->Size(M, true);
  for (int k = 0; k < M; ++k) Dst->CValues()[k] = ToT(ToC(g->CValues()[n - 1 + k]) * c[n - 1 + k]);
}

namespace {

void CheckRadii(double R1, double R2) {
  if (!(R1 > 0)) ERaise("R1 <= 0");
  if (!(R2 > 0)) ERaise("R2 <= 0");
}

// The ratio of the spiral from radius R1 to R2 in M-1 steps turning by Turn radians in all.
TCplx SpiralRatio(int M, double R1, double R2, double Turn) {
  // One point needs no step, and this also avoids the division by M-1 = 0.
  if (M == 1) return C_ONE;
  // Point k lies at A*W^-k, whose radius is R1*(R2/R1)^(k/(M-1)). For M = 3, R1 = 1 and R2 = 4,
  // mag is 1/2 and the radii are 1, 2, 4.
  const double mag = std::pow(R2 / R1, -1.0 / (M - 1));
  return CMul(Expj(-Turn / (M - 1)), mag);
}

}  // namespace

void Czt(TVec* Src, int M, double F1, double F2, TVec* Dst, double FS, double R1, double R2) {
  if (M < 1) ERaise("M < 1");
  if (!(FS > 0)) ERaise("FS <= 0");
  CheckRadii(R1, R2);
  // The points run from F1 to F2 inclusive, each step turning by 2*pi*(F2-F1)/(FS*(M-1)).
  const TCplx W = SpiralRatio(M, R1, R2, TWOPI * (F2 - F1) / FS);
  const TCplx A = CMul(Expj(TWOPI * F1 / FS), R1);
  Czt(Src, M, W, A, Dst);
}

void Czt(TVec* Src, int M, TVec* Dst, double R1, double R2) {
  if (M < 1) ERaise("M < 1");
  CheckRadii(R1, R2);
  // A full turn in M-1 steps puts the last point at angle 2*pi, the same angle as the first.
  Czt(Src, M, SpiralRatio(M, R1, R2, TWOPI), TCplx{R1, 0}, Dst);
}
