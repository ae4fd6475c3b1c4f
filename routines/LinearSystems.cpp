// Unit LinearSystems: s- and z-plane frequency transforms, bilinear and matched z transforms, and the
// conversions among zero-pole, transfer-function and state-space forms.
#include "routines/LinearSystems.h"

#include "core/QuorbelPooled.h"
#include "routines/LtiMath.h"
#include "routines/SignalUtilsPeaks.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace lti;

namespace {

// With Minus set this multiplies (s - r) over every root r; without it, it multiplies the roots
// themselves and ignores s. An empty vector gives 1. Example: roots {1, 2} at s = 3 give
// (3-1)(3-2) = 2.
Cx Prod(const CVec& v, Cx s, bool Minus) {
  Cx p = 1.0;
  for (const Cx& r : v) p *= Minus ? s - r : r;
  return p;
}

// Reciprocal that stays finite for a zero divisor.
Cx InvThresh(Cx x) {
  // Any divisor smaller in magnitude than 1/MAXNUM returns MAXNUM on the real axis, so a root at 0
  // maps to a very large finite root instead of an infinite one.
  constexpr double thresh = 1.0 / MAXNUM;
  if (std::abs(x) < thresh) return Cx(MAXNUM, 0.0);
  return 1.0 / x;
}

// Both products are evaluated at the same s and divided as complex numbers before the real part is
// taken. With no zeros and no poles the result is 1.
double GainAt(const CVec& Z, const CVec& P, Cx s) { return (Prod(Z, s, true) / Prod(P, s, true)).real(); }

void NeedZP(TVec* Z, TVec* P) {
  NilCheck(Z, "Z = nil");
  NilCheck(P, "P = nil");
}

void NeedSS(TZundra* A, TVec* B, TVec* C) {
  NilCheck(A, "A = nil");
  NilCheck(B, "B = nil");
  NilCheck(C, "C = nil");
}

// A, B, C of one system, checked for matching sizes.
struct SS {
  Mat A;
  RVec B, C;
  // D starts at 0, so an empty transfer function keeps a zero direct term. ZeroPoleToStateSpace
  // sets it to 1 before cascading, so the first section's direct term carries through.
  double D = 0;
};

// Only A's row count is compared with B, and B's length with C's. The values are read before the
// checks, so a mismatch raises after the copies are made.
SS GetSS(TZundra* A, TVec* B, TVec* C, double D) {
  NeedSS(A, B, C);
  SS s{GetM(A), GetR(B), GetR(C), D};
  if (A->Rows() != B->Length()) ERaise("a.Rows <> b.Length");
  if (B->Length() != C->Length()) ERaise("b.Length <> c.Length");
  return s;
}

void PutSS(const SS& s, TZundra* A, TVec* B, TVec* C, double& D) {
  PutM(A, s.A);
  PutR(B, s.B);
  PutR(C, s.C);
  D = s.D;
}

// Runs over a's length, so b must hold at least as many entries.
double Dot(const RVec& a, const RVec& b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// The two roots t +- sqrt(t^2 - Wo^2) that the band transforms make of one prototype root: the "+"
// roots fill the first half of Out, the "-" roots the second.
CVec BandRoots(const CVec& T, double Wo) {
  // Example: a scaled prototype zero T = 0 with Wo = 2 gives d = sqrt(-4) = 2i, so the pair is +2i
  // and -2i. A root with T^2 = Wo^2 gives d = 0, a double root at T.
  const size_t n = T.size();
  CVec out(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const Cx d = std::sqrt(T[i] * T[i] - Wo * Wo);
    out[i] = T[i] + d;
    out[n + i] = T[i] - d;
  }
  return out;
}

}  // namespace

// Example: W = 0.5 and FS = 1 give 2*tan(pi/4) = 2, and BilinearUnwarp(2, 1) = (2/pi)*atan(1) =
// 0.5 returns the start.
double BilinearPrewarp(double W, double FS) { return 2.0 * FS * std::tan(PI * W / 2.0); }

double BilinearUnwarp(double w, double FS) { return (2.0 / PI) * std::atan(w / (2.0 * FS)); }

void Bilinear(TVec* Z, TVec* P, double& K, double FS, bool AddZeros) {
  NeedZP(Z, P);
  if (Z->Length() > P->Length()) ERaise("z.Length > p.Length");
  CVec z = GetC(Z), p = GetC(P);
  const double f = 2.0 * FS;
  // The gain must come from the analog roots, so it is taken before the loop below overwrites z
  // and p in place.
  K *= (Prod(z, f, true) / Prod(p, f, true)).real();
  for (CVec* v : {&z, &p})
    for (Cx& r : *v) r = (1.0 + r / f) * InvThresh(1.0 - r / f);
  // The padding zeros at -1 are the image of the analog zeros at infinity. The size check above
  // ensures resize only grows z.
  if (AddZeros) z.resize(p.size(), Cx(-1.0, 0.0));
  PutC(Z, z);
  PutC(P, p);
}

void Bilinear(TZundra* A, TVec* B, TVec* C, double& D, double FS) {
  SS s = GetSS(A, B, C, D);
  const int n = s.A.n;
  const double T = 1.0 / FS;
  // M = I - A*T/2 and N = I + A*T/2 are built entry by entry over the flat storage. This relies on
  // A's storage having the same n*n layout as Eye's.
  Mat M = Mat::Eye(n), N = Mat::Eye(n);
  for (size_t i = 0; i < s.A.a.size(); ++i) {
    M.a[i] -= s.A.a[i] * T / 2.0;
    N.a[i] += s.A.a[i] * T / 2.0;
  }
  // A := M^-1 N (column-major right-hand sides: the transpose of N's row-major storage).
  RVec cols(static_cast<size_t>(n) * n);
  // Each run of n consecutive entries of cols holds one column of N, so the solve below gives M^-1
  // N one column at a time.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) cols[static_cast<size_t>(j) * n + i] = N(i, j);
  LUSolve(M, cols, n, false);
  // The transpose is copied back into s.A, giving the discrete A = M^-1 N.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) s.A(i, j) = cols[static_cast<size_t>(j) * n + i];
  RVec b = s.B, c = s.C;
  LUSolve(M, b, 1, false);
  LUSolve(M, c, 1, true);
  // This uses the original s.B, not the scaled one: the loop below overwrites s.B only afterwards,
  // so swapping the two steps would change D.
  s.D += Dot(c, s.B) * T / 2.0;
  // B and C are each scaled by sqrt(T), so their product C*B carries the full factor T.
  const double rt = std::sqrt(T);
  for (int i = 0; i < n; ++i) {
    s.B[i] = b[i] * rt;
    s.C[i] = c[i] * rt;
  }
  PutSS(s, A, B, C, D);
}

void LowpassToLowpass(TVec* Z, TVec* P, double& K, double Wo) {
  NeedZP(Z, P);
  CVec z = GetC(Z), p = GetC(P);
  for (Cx& r : z) r *= Wo;
  for (Cx& r : p) r *= Wo;
  // The exponent np - nz keeps the DC gain. Example: one pole at -1, no zeros, Wo = 2 gives pole
  // -2 and K*2, so 2K/(s+2) still has gain K at s = 0.
  K *= std::pow(Wo, static_cast<double>(p.size()) - static_cast<double>(z.size()));
  PutC(Z, z);
  PutC(P, p);
}

void LowpassToHighpass(TVec* Z, TVec* P, double& K, double Wo) {
  NeedZP(Z, P);
  CVec z = GetC(Z), p = GetC(P);
  if (z.size() > p.size()) ERaise("z.Length > p.Length");
  // The high-frequency gain of the prototype, sign included, before the zeros at 0 join.
  K *= (Prod(z, 0.0, true) / Prod(p, 0.0, true)).real();
  for (Cx& r : z) r = Wo * InvThresh(r);
  for (Cx& r : p) r = Wo * InvThresh(r);
  z.resize(p.size(), Cx(0.0, 0.0));
  PutC(Z, z);
  PutC(P, p);
}

void LowpassToBandpass(TVec* Z, TVec* P, double& K, double Wo, double Bw) {
  NeedZP(Z, P);
  CVec z = GetC(Z), p = GetC(P);
  if (z.size() > p.size()) ERaise("z.Length > p.Length");
  // degree is the number of zeros at infinity. Each one becomes a zero at 0 and contributes one
  // factor Bw to K.
  const size_t degree = p.size() - z.size();
  for (Cx& r : z) r *= Bw / 2.0;
  for (Cx& r : p) r *= Bw / 2.0;
  CVec zb = BandRoots(z, Wo);
  // Example: pole -1, Wo = 1, Bw = 2. The scaled pole is -1 and splits into -1 twice, one zero at
  // 0 is appended, and K doubles, giving 2s/(s+1)^2.
  zb.resize(zb.size() + degree, Cx(0.0, 0.0));
  K *= std::pow(Bw, static_cast<double>(degree));
  PutC(Z, zb);
  PutC(P, BandRoots(p, Wo));
}

void LowpassToBandstop(TVec* Z, TVec* P, double& K, double Wo, double Bw) {
  NeedZP(Z, P);
  CVec z = GetC(Z), p = GetC(P);
  if (z.size() > p.size()) ERaise("z.Length > p.Length");
  const size_t degree = p.size() - z.size();
  // Roots are inverted as in the high-pass transform, then halved by Bw before being split around
  // Wo.
  for (Cx& r : z) r = (Bw / 2.0) * InvThresh(r);
  for (Cx& r : p) r = (Bw / 2.0) * InvThresh(r);
  CVec zb = BandRoots(z, Wo);
  // These two resizes append all the +i*Wo zeros first and then all the -i*Wo ones, so the pairs
  // are not interleaved. Example: pole -1, Bw = 2, Wo = 1 gives poles -1, -1 and zeros +i, -i,
  // i.e. (s^2+1)/(s+1)^2.
  zb.resize(zb.size() + degree, Cx(0.0, Wo));
  zb.resize(zb.size() + degree, Cx(0.0, -Wo));
  K = 1.0;
  PutC(Z, zb);
  PutC(P, BandRoots(p, Wo));
}

void LowpassToLowpass(TZundra* A, TVec* B, TVec* C, double& D, double Wo) {
  SS s = GetSS(A, B, C, D);
  // Scaling A and B by Wo turns sI - A into Wo(s/Wo I - A), which moves every pole by the factor
  // Wo; C and D are left unchanged.
  for (double& x : s.A.a) x *= Wo;
  for (double& x : s.B) x *= Wo;
  PutSS(s, A, B, C, D);
}

void LowpassToHighpass(TZundra* A, TVec* B, TVec* C, double& D, double Wo) {
  SS s = GetSS(A, B, C, D);
  // Produces A' = Wo*A^-1, B' = -Wo*A^-1*B, C' = C*A^-1 and D' = D - C*A^-1*B.
  const Mat inv = Inverse(s.A);
  const RVec ib = MatVec(inv, s.B);
  RVec c(s.C.size(), 0.0);  // C * A^-1
  for (int j = 0; j < inv.n; ++j)
    for (int i = 0; i < inv.n; ++i) c[j] += s.C[i] * inv(i, j);
  // s.C is still the original row here; it is replaced only after D has been updated.
  s.D -= Dot(s.C, ib);
  for (size_t i = 0; i < s.A.a.size(); ++i) s.A.a[i] = Wo * inv.a[i];
  for (size_t i = 0; i < ib.size(); ++i) s.B[i] = -Wo * ib[i];
  s.C = c;
  PutSS(s, A, B, C, D);
}

namespace {

// [[X11, X12*I], [X21*I, 0]] of twice X11's order.
Mat BandMatrix(const Mat& X11, double X12, double X21) {
  // The result is twice X11's order. It copies X11 into the top-left block, puts X12 on the
  // diagonal of the top-right block and X21 on the diagonal of the bottom-left block; the code
  // never writes the bottom-right block.
  const int n = X11.n;
  Mat r(2 * n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) r(i, j) = X11(i, j);
    r(i, n + i) = X12;
    r(n + i, i) = X21;
  }
  return r;
}

}  // namespace

void LowpassToBandpass(TZundra* A, TVec* B, TVec* C, double& D, double Wo, double Bw) {
  SS s = GetSS(A, B, C, D);
  const int n = s.A.n;
  Mat a = s.A;
  for (double& x : a.a) x *= Bw;
  // Example: n = 1, A = [-1], B = [1], C = [1], Bw = 2, Wo = 1. This gives A' = [[-2,-1],[1,0]],
  // B' = [2,0] and C' = [1,0], whose transfer function is 2s/(s+1)^2.
  s.A = BandMatrix(a, -Wo, Wo);
  s.B.resize(2 * static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) s.B[i] *= Bw;
  s.C.resize(2 * static_cast<size_t>(n), 0.0);
  PutSS(s, A, B, C, D);
}

void LowpassToBandstop(TZundra* A, TVec* B, TVec* C, double& D, double Wo, double Bw) {
  SS s = GetSS(A, B, C, D);
  const int n = s.A.n;
  Mat inv = Inverse(s.A);
  const RVec ib = MatVec(inv, s.B);
  // c is sized 2n so that the entries past n stay zero; the output reads only the first n states.
  RVec c(2 * static_cast<size_t>(n), 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) c[j] += s.C[i] * inv(i, j);
  s.D -= Dot(s.C, ib);
  // inv is scaled only after c and ib have been computed from the unscaled inverse.
  for (double& x : inv.a) x *= Bw;
  s.A = BandMatrix(inv, Wo, -Wo);
  s.B.assign(2 * static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) s.B[i] = -Bw * ib[i];
  s.C = c;
  PutSS(s, A, B, C, D);
}

// Evaluates at the real point x, with the imaginary part set to 0.
double ComputeGain(TVec* Z, TVec* P, double x) { return ComputeGain(Z, P, TCplx{x, 0.0}); }

double ComputeGain(TVec* Z, TVec* P, const TCplx& s) {
  NeedZP(Z, P);
  return GainAt(GetC(Z), GetC(P), Cx(s.Re, s.Im));
}

void MatchedZTransform(TVec* Z, TVec* P, double FS) {
  NeedZP(Z, P);
  CVec z = GetC(Z), p = GetC(P);
  // Example: r = -FS maps to e^-1, and r = 0 maps to 1.
  for (Cx& r : z) r = std::exp(r / FS);
  for (Cx& r : p) r = std::exp(r / FS);
  PutC(Z, z);
  PutC(P, p);
}

void RationalSubstitution(TVec* Z, TVec* P, double& K, TVec* N, TVec* D) {
  (void)K;  // the substitution keeps the gain; the callers set it
  NeedZP(Z, P);
  NilCheck(N, "N = nil");
  NilCheck(D, "D = nil");
  if (N->Length() != D->Length()) ERaise("N.Length <> D.Length");
  const CVec n = GetC(N), d = GetC(D);
  // For each old root r, the coefficients d[i] - r*n[i] form one polynomial, and Roots supplies
  // its roots. Example: N = {-a, 1}, D = {1, -a} gives {1 + a*r, -a - r}, whose root is (a + r)/(1
  // + a*r); with a = 0.5 and r = 0 that is 0.5.
  auto substitute = [&](TVec* V) {
    CVec out;
    for (const Cx& r : GetC(V)) {
      CVec poly(d.size());
      for (size_t i = 0; i < d.size(); ++i) poly[i] = d[i] - r * n[i];
      const CVec roots = Roots(poly);
      out.insert(out.end(), roots.begin(), roots.end());
    }
    PutC(V, out);
  };
  substitute(Z);
  substitute(P);
}

void RationalSubstitution(TVec* Num, TVec* Den, TVec* N, TVec* D) {
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  NilCheck(N, "N = nil");
  NilCheck(D, "D = nil");
  if (Num->Complex() || Den->Complex() || N->Complex() || D->Complex()) ERaise("Complex not suported!");
  if (Num->Length() != Den->Length()) ERaise("num.Length <> den.Length");
  if (N->Length() != D->Length()) ERaise("N.Length <> D.Length");
  const RVec n = GetR(N), d = GetR(D);
  const int m = Num->Length() - 1;
  // An empty Num returns with all four vectors untouched.
  if (m < 0) return;
  // Powers N^i and D^i, i = 0..m.
  std::vector<RVec> np{RVec{1.0}}, dp{RVec{1.0}};
  for (int i = 1; i <= m; ++i) {
    np.push_back(Convolve(np.back(), n));
    dp.push_back(Convolve(dp.back(), d));
  }
  auto substitute = [&](const RVec& c) {
    RVec out;
    for (int i = 0; i <= m; ++i) {
      // Every term is a product of m factors of length L, so each has length (L-1)*m + 1. Sizing
      // out from the first term therefore fits every later one.
      const RVec term = Convolve(np[i], dp[m - i]);
      if (out.empty()) out.assign(term.size(), 0.0);
      for (size_t k = 0; k < term.size(); ++k) out[k] += c[i] * term[k];
    }
    // The products are highest power first; coefficient i belongs to the i-th power of the variable.
    std::reverse(out.begin(), out.end());
    return out;
  };
  RVec num = substitute(GetR(Num)), den = substitute(GetR(Den));
  // d0 is the first coefficient after reversal. Dividing by it makes Den[0] equal 1.
  const double d0 = den.empty() ? 1.0 : den[0];
  for (double& x : num) x /= d0;
  for (double& x : den) x /= d0;
  PutR(Num, num);
  PutR(Den, den);
}

namespace {

enum class ZKind { Low, High, BandPass, BandStop };

// R and Q are the numerator and denominator of the substitution, highest power first. UnitAt is
// the z at which the zero-pole result is scaled to unit gain. The zero-pole form passes Q as N and
// R as D; the polynomial form passes them the other way round.
struct Substitution {
  RVec R, Q;
  Cx UnitAt;
};

Substitution MakeSubstitution(ZKind Kind, double W0, double Bw, double Wp) {
  if (Kind == ZKind::Low) {
    // When W0 equals Wp, a = 0, so R = {1, 0} and Q = {0, 1}.
    const double a = std::sin(PI * (Wp - W0) / 2.0) / std::sin(PI * (Wp + W0) / 2.0);
    return {{1.0, -a}, {-a, 1.0}, 1.0};
  }
  if (Kind == ZKind::High) {
    const double a = -std::cos(PI * (Wp + W0) / 2.0) / std::cos(PI * (Wp - W0) / 2.0);
    return {{-1.0, -a}, {a, 1.0}, -1.0};
  }
  // w1 and w2 satisfy w2 - w1 = Bw and w1*w2 = W0^2. Example: W0^2 = 0.24 and Bw = 0.2 give
  // sqrt(0.96 + 0.04) = 1, so w1 = 0.4 and w2 = 0.6.
  const double w1 = (std::sqrt(4.0 * W0 * W0 + Bw * Bw) - Bw) / 2.0, w2 = w1 + Bw;
  const double a = std::cos(PI * (w1 + w2) / 2.0) / std::cos(PI * (w2 - w1) / 2.0);
  if (Kind == ZKind::BandPass) {
    const double k = 1.0 / std::tan(PI * (w2 - w1) / 2.0) * std::tan(PI * Wp / 2.0);
    const double f = 2.0 * a * k / (k + 1.0), h = (k - 1.0) / (k + 1.0);
    // With FS = 2, the prewarp is 4*tan(pi*w/2), so wc is the unwarped geometric mean of the two
    // prewarped edges. The normalisation point exp(i*pi*wc) lies on the unit circle.
    const double wc = BilinearUnwarp(std::sqrt(BilinearPrewarp(w1, 2) * BilinearPrewarp(w2, 2)), 2);
    return {{-1.0, f, -h}, {h, -f, 1.0}, std::exp(Cx(0.0, PI * wc))};
  }
  const double k = std::tan(PI * (w2 - w1) / 2.0) * std::tan(PI * Wp / 2.0);
  const double f = 2.0 * a / (k + 1.0), h = (1.0 - k) / (1.0 + k);
  return {{1.0, -f, h}, {h, -f, 1.0}, 1.0};
}

void ZTransform(TVec* Z, TVec* P, double& K, ZKind Kind, double W0, double Bw, double Wp) {
  NeedZP(Z, P);
  const Substitution s = MakeSubstitution(Kind, W0, Bw, Wp);
  TPooled<TVec> n, d;
  PutR(n.Get(), s.Q);
  PutR(d.Get(), s.R);
  RationalSubstitution(Z, P, K, n.Get(), d.Get());
  // The K passed in is not used by the substitution and is overwritten here. The new K is the
  // reciprocal of the gain at UnitAt: z = 1 for low pass and band stop, z = -1 for high pass.
  K = 1.0 / GainAt(GetC(Z), GetC(P), s.UnitAt);
}

void ZTransform(TVec* Num, TVec* Den, ZKind Kind, double W0, double Bw, double Wp) {
  const Substitution s = MakeSubstitution(Kind, W0, Bw, Wp);
  TPooled<TVec> n, d;
  PutR(n.Get(), s.R);
  PutR(d.Get(), s.Q);
  RationalSubstitution(Num, Den, n.Get(), d.Get());
}

}  // namespace

// Low pass and high pass pass Bw = 0; MakeSubstitution returns from those branches before it reads
// Bw.
void LowpassToLowpassZ(TVec* Z, TVec* P, double& K, double Wn, double Wp) {
  ZTransform(Z, P, K, ZKind::Low, Wn, 0, Wp);
}
void LowpassToHighPassZ(TVec* Z, TVec* P, double& K, double Wn, double Wp) {
  ZTransform(Z, P, K, ZKind::High, Wn, 0, Wp);
}
void LowpassToBandPassZ(TVec* Z, TVec* P, double& K, double W0, double Bw, double Wp) {
  ZTransform(Z, P, K, ZKind::BandPass, W0, Bw, Wp);
}
void LowpassToBandStopZ(TVec* Z, TVec* P, double& K, double W0, double Bw, double Wp) {
  ZTransform(Z, P, K, ZKind::BandStop, W0, Bw, Wp);
}
void LowpassToLowpassZ(TVec* Num, TVec* Den, double Wn, double Wp) {
  ZTransform(Num, Den, ZKind::Low, Wn, 0, Wp);
}
void LowpassToHighPassZ(TVec* Num, TVec* Den, double Wn, double Wp) {
  ZTransform(Num, Den, ZKind::High, Wn, 0, Wp);
}
void LowpassToBandPassZ(TVec* Num, TVec* Den, double W0, double Bw, double Wp) {
  ZTransform(Num, Den, ZKind::BandPass, W0, Bw, Wp);
}
void LowpassToBandStopZ(TVec* Num, TVec* Den, double W0, double Bw, double Wp) {
  ZTransform(Num, Den, ZKind::BandStop, W0, Bw, Wp);
}

namespace {

// Roots ordered so that conjugate pairs are adjacent and real roots come last.
CVec SortedRoots(TVec* V) {
  // The roots are taken through the pooled t. Real data is first extended to complex, so SortConj
  // always receives complex entries.
  TPooled<TVec> t;
  t->Copy(V);
  if (!t->Complex()) t->ExtendToComplex(true);
  // The tolerance grows with the vector's L2 norm and its length; an empty vector gives EPS.
  const double tol = (t->Length() > 0 ? t->NormL2() * t->Length() * 1e6 + 1.0 : 1.0) * EPS;
  SortConj(t.Get(), tol);
  return GetC(t.Get());
}

// Appends a section (As, bs, cs, ds) driven by the output of the system built so far.
void Cascade(SS& s, const Mat& As, const RVec& bs, const RVec& cs, double ds) {
  // The new section's input is the old output C*x + D*u. That gives the lower-left block bs*C and
  // the extra B entries bs*D; the new output is ds times the old output plus cs*x_s.
  const int n = s.A.n, q = As.n;
  Mat a(n + q);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = s.A(i, j);
  for (int i = 0; i < q; ++i) {
    // This reads s.C before it is scaled by ds below, so the coupling uses the old output row.
    for (int j = 0; j < n; ++j) a(n + i, j) = bs[i] * s.C[j];
    for (int j = 0; j < q; ++j) a(n + i, n + j) = As(i, j);
  }
  s.A = a;
  for (int i = 0; i < q; ++i) s.B.push_back(bs[i] * s.D);
  for (double& c : s.C) c *= ds;
  s.C.insert(s.C.end(), cs.begin(), cs.end());
  s.D *= ds;
}

// Second-order block of the poles p1, p2; answers a1, a2 and omega.
Mat PoleBlock(Cx p1, Cx p2, double& a1, double& a2, double& w) {
  // The block's characteristic polynomial is s^2 + a1*s + a2. Example: poles -1+i and -1-i give a1
  // = 2, a2 = 2 and w = sqrt(2).
  a1 = -(p1 + p2).real();
  a2 = (p1 * p2).real();
  w = std::sqrt(std::abs(p1) * std::abs(p2));
  // A pole at the origin makes w zero. Setting it to 1 keeps the divisions by w in the block and
  // its callers finite.
  if (w == 0.0) w = 1.0;
  Mat m(2);
  m(0, 0) = -a1;
  m(0, 1) = -a2 / w;
  m(1, 0) = w;
  return m;
}

}  // namespace

void ZeroPoleToStateSpace(TZundra* A, TVec* B, TVec* C, double& D, TVec* Z, TVec* P, double K) {
  NeedSS(A, B, C);
  NeedZP(Z, P);
  if (Z->Length() > P->Length()) ERaise("Z.Lenght > P.Length");
  CVec p = SortedRoots(P), z = SortedRoots(Z);
  SS s;
  s.D = 1.0;
  Mat first(1);
  // At most one real pole and one real zero are handled before pairing, and they are the last
  // entries after SortedRoots. When both counts are odd, C = p - z with D = 1 gives 1 +
  // (p-z)/(s-p) = (s-z)/(s-p).
  if (p.size() % 2 == 1 && z.size() % 2 == 1) {
    first(0, 0) = p.back().real();
    Cascade(s, first, {1.0}, {p.back().real() - z.back().real()}, 1.0);
    p.pop_back();
    z.pop_back();
  } else if (p.size() % 2 == 1) {
    first(0, 0) = p.back().real();
    Cascade(s, first, {1.0}, {1.0}, 0.0);
    p.pop_back();
  } else if (z.size() % 2 == 1) {
    double a1, a2, w;
    const Mat blk = PoleBlock(p[p.size() - 2], p.back(), a1, a2, w);
    // With C = [1, -z/w], the output of the block is (s - z)/(s^2 + a1*s + a2).
    Cascade(s, blk, {1.0, 0.0}, {1.0, -z.back().real() / w}, 0.0);
    p.resize(p.size() - 2);
    z.pop_back();
  }
  for (size_t k = 0; k + 1 < p.size(); k += 2) {
    double a1, a2, w;
    const Mat blk = PoleBlock(p[k], p[k + 1], a1, a2, w);
    // Zero pair k goes with pole pair k for as long as zeros remain. Once the zeros run out, the
    // remaining sections have only poles.
    if (k + 1 < z.size()) {
      const double b1 = -(z[k] + z[k + 1]).real(), b2 = (z[k] * z[k + 1]).real();
      // C = [b1-a1, (b2-a2)/w] with D = 1 gives 1 + ((b1-a1)s + b2-a2)/den, which is (s^2 + b1*s +
      // b2)/den.
      Cascade(s, blk, {1.0, 0.0}, {b1 - a1, (b2 - a2) / w}, 1.0);
    } else {
      Cascade(s, blk, {1.0, 0.0}, {0.0, 1.0 / w}, 0.0);
    }
  }
  // K is applied once at the end, to the output row and the direct term. Example: pole -2, no
  // zeros, K = 3 gives A = [-2], B = [1], C = [3], D = 0.
  for (double& c : s.C) c *= K;
  s.D *= K;
  PutSS(s, A, B, C, D);
}

void StateSpaceToZeroPole(TVec* Z, TVec* P, double& K, TZundra* A, TVec* B, TVec* C, double D) {
  NeedZP(Z, P);
  NeedSS(A, B, C);
  if (A->Rows() * A->Cols() == 0) {
    K = D;
    PutC(Z, {});
    PutC(P, {});
    return;
  }
  // The poles are computed before LTIZeros, which writes Z and K.
  const CVec p = Eig(GetM(A));
  LTIZeros(Z, K, A, B, C, D);
  PutC(P, p);
}

void TransferFunToStateSpace(TZundra* A, TVec* B, TVec* C, double& D, TVec* Num, TVec* Den) {
  NeedSS(A, B, C);
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  if (Num->Length() != Den->Length()) ERaise("Num.Lenght <> Den.Length");
  SS s;
  if (Num->Length() > 0) {
    RVec num = GetR(Num), den = GetR(Den);
    // Every coefficient is divided by den[0], so the companion form below assumes a monic
    // denominator.
    const double d0 = den[0];
    if (d0 == 0.0) ERaise("Den[0] = 0");
    for (double& x : num) x /= d0;
    for (double& x : den) x /= d0;
    const int m = static_cast<int>(den.size()) - 1;
    s.A = Mat(m);
    s.B.assign(static_cast<size_t>(m), 0.0);
    s.C.assign(static_cast<size_t>(m), 0.0);
    for (int j = 0; j < m; ++j) {
      s.A(0, j) = -den[j + 1];
      // C subtracts num[0] times the denominator, because num[0] becomes the direct term. Example:
      // num = {1, 3}, den = {1, 2} gives A = [-2], C = [1] and D = 1, i.e. 1 + 1/(s+2) =
      // (s+3)/(s+2).
      s.C[j] = num[j + 1] - num[0] * den[j + 1];
    }
    for (int i = 1; i < m; ++i) s.A(i, i - 1) = 1.0;
    if (m > 0) s.B[0] = 1.0;
    s.D = num[0];
  }
  PutSS(s, A, B, C, D);
}

void TransferFunToZeroPole(TVec* Z, TVec* P, double& K, TVec* Num, TVec* Den) {
  NeedZP(Z, P);
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  if (Num->Length() > Den->Length()) ERaise("num.Length > den.Length");
  if (Num->Length() == 0) ERaise("num.Length = 0");
  CVec num = GetC(Num), den = GetC(Den);
  if (std::abs(den[0]) < EPS) ERaise("abs(den[0]) < EPS");
  if (Num->Complex() != Den->Complex()) ERaise("num.Complex <> den.Complex");
  // Zeros are appended at the tail. For a shorter numerator, the padded polynomial gains one root
  // at 0 per appended coefficient.
  num.resize(den.size(), 0.0);
  const Cx d0 = den[0];
  for (Cx& x : num) x /= d0;
  for (Cx& x : den) x /= d0;
  // Leading zero coefficients are stripped, so K is the first nonzero normalised coefficient. A
  // numerator that is all zero gives K = 0 and no zeros.
  size_t lead = 0;
  while (lead < num.size() && num[lead] == 0.0) ++lead;
  num.erase(num.begin(), num.begin() + static_cast<std::ptrdiff_t>(lead));
  K = num.empty() ? 0.0 : (Num->Complex() ? std::abs(num[0]) : num[0].real());
  const CVec z = num.empty() ? CVec{} : Roots(num);
  PutC(P, Roots(den));
  PutC(Z, z);
}

void ZeroPoleToTransferFun(TVec* Num, TVec* Den, TVec* Z, TVec* P, double K) {
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  NeedZP(Z, P);
  if (P->Length() == 0) ERaise("p.Length = 0");
  if (Z->Length() > P->Length()) ERaise("z.Length > p.Length");
  const CVec den = PolyFromRoots(GetC(P)), num = PolyFromRoots(GetC(Z));
  // Only real parts are kept. Num is as long as Den and right-aligned. Example: Z empty, P = {-1},
  // K = 2 gives Den = {1, 1} and Num = {0, 2}.
  RVec d(den.size()), n(den.size(), 0.0);
  for (size_t i = 0; i < den.size(); ++i) d[i] = den[i].real();
  const size_t off = den.size() - num.size();
  for (size_t i = 0; i < num.size(); ++i) n[off + i] = K * num[i].real();
  PutR(Num, n);
  PutR(Den, d);
}

namespace {

// A real factor of a polynomial in z: its roots (none, one real root or a conjugate pair) and its
// coefficients, highest power first.
struct RealFactor {
  CVec Roots;
  RVec Coeffs;
};

// The polynomial with roots R as real factors: a conjugate pair each, the real roots two by two in
// ascending order, an odd one last alone. A root within 1e-9 (relative) of the real axis is real.
std::vector<RealFactor> RealFactors(const CVec& R) {
  CVec upper;
  RVec reals;
  size_t lower = 0;
  for (const Cx& r : R) {
    // The tolerance is relative for roots larger than 1 in magnitude and absolute below that.
    const double tol = 1e-9 * std::max(1.0, std::abs(r));
    if (r.imag() > tol) upper.push_back(r);
    else if (r.imag() < -tol) ++lower;
    else reals.push_back(r.real());
  }
  if (lower != upper.size()) ERaise("Roots not in conjugate pairs");
  std::vector<RealFactor> f;
  // Only the upper-half roots are used. Each one forms its pair with its own conjugate, and the
  // lower-half roots are only counted. Example: 0.5+0.5i gives {1, -1, 0.5}.
  for (const Cx& r : upper) f.push_back({{r, std::conj(r)}, {1.0, -2.0 * r.real(), std::norm(r)}});
  std::sort(reals.begin(), reals.end());
  // Sorted real roots are paired with their neighbours. Example: {-0.5, 0.2, 0.9} gives the factor
  // {1, 0.3, -0.1} and a lone first-order factor {1, -0.9}.
  for (size_t i = 0; i + 1 < reals.size(); i += 2)
    f.push_back({{reals[i], reals[i + 1]}, {1.0, -(reals[i] + reals[i + 1]), reals[i] * reals[i + 1]}});
  if (reals.size() % 2 == 1) f.push_back({{reals.back()}, {1.0, -reals.back()}});
  return f;
}

double UnitCircleDistance(const RealFactor& F) {
  double d = std::numeric_limits<double>::infinity();
  // A factor with no roots gives infinity.
  for (const Cx& r : F.Roots) d = std::min(d, std::fabs(std::abs(r) - 1.0));
  return d;
}

// How far the zeros of Z lie from the poles of P; zeros at infinity (no roots) are farthest.
double FactorDistance(const RealFactor& Z, const RealFactor& P) {
  double d = std::numeric_limits<double>::infinity();
  for (const Cx& z : Z.Roots)
    for (const Cx& p : P.Roots) d = std::min(d, std::abs(z - p));
  return d;
}

}  // namespace

void ZeroPoleToSos(TVec* Sections, TVec* Z, TVec* P, double K) {
  NilCheck(Sections, "Sections = nil");
  NeedZP(Z, P);
  if (P->Length() == 0) ERaise("p.Length = 0");
  if (Z->Length() > P->Length()) ERaise("z.Length > p.Length");
  std::vector<RealFactor> poles = RealFactors(GetC(P)), zeros = RealFactors(GetC(Z));
  // Poles are sorted so that distance from the unit circle decreases, putting the nearest last.
  // The sort is stable, so ties keep RealFactors' order.
  std::stable_sort(poles.begin(), poles.end(), [](const RealFactor& a, const RealFactor& b) {
    return UnitCircleDistance(a) > UnitCircleDistance(b);
  });
  zeros.resize(poles.size(), RealFactor{{}, {1.0}});  // zeros at infinity: delays
  // The first-order pole (at most one, of the last real pole) chooses first: it holds no zero pair.
  std::vector<size_t> turn(poles.size());
  // turn lists the factors nearest the unit circle first. The partition then moves a first-order
  // factor to the front but keeps that order otherwise.
  for (size_t i = 0; i < turn.size(); ++i) turn[i] = turn.size() - 1 - i;
  std::stable_partition(turn.begin(), turn.end(), [&](size_t i) { return poles[i].Roots.size() == 1; });
  std::vector<bool> taken(zeros.size(), false);
  RVec sos(6 * poles.size(), 0.0);
  for (size_t i : turn) {
    const size_t degree = poles[i].Coeffs.size() - 1;
    size_t best = zeros.size();
    for (size_t j = 0; j < zeros.size(); ++j) {
      // A zero factor may be taken only if its degree does not exceed the pole factor's degree. A
      // first-order pole can therefore take only a single real zero or a delay.
      if (taken[j] || zeros[j].Coeffs.size() - 1 > degree) continue;
      if (best == zeros.size() || FactorDistance(zeros[j], poles[i]) < FactorDistance(zeros[best], poles[i]))
        best = j;
    }
    if (best == zeros.size()) ERaise("Roots not in conjugate pairs");
    taken[best] = true;
    // Both factors times z^-degree: the numerator right-aligned to the denominator's degree.
    double* s = sos.data() + 6 * i;
    const RVec& b = zeros[best].Coeffs;
    // Example: a pole pair with a delay numerator {1} is written at offset 2, giving b = 0, 0, 1.
    // A lone pole 0.9 with a delay gives b1 = 1 and a = 1, -0.9, 0.
    std::copy(b.begin(), b.end(), s + (degree + 1 - b.size()));
    std::copy(poles[i].Coeffs.begin(), poles[i].Coeffs.end(), s + 3);
  }
  // K lands on the section in slot 0, which is the factor farthest from the unit circle.
  for (int k = 0; k < 3; ++k) sos[k] *= K;
  PutR(Sections, sos);
}

void StateSpaceToTransferFun(TVec* Num, TVec* Den, TZundra* A, TVec* B, TVec* C, double D) {
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  NilCheck(A, "A = nil");
  const Mat a = GetM(A);
  const RVec den = CharPoly(a);
  RVec num{D};
  // By the determinant lemma, charpoly(A - B*C) equals Den*(1 + G), so adding (D - 1)*Den leaves
  // Den*(G + D). Example: A = [-2], B = [1], C = [1], D = 0 gives {1, 3} - {1, 2} = {0, 1}.
  if (B != nullptr && C != nullptr && B->Length() > 0 && C->Length() > 0) {
    const SS s = GetSS(A, B, C, D);
    Mat abc = a;
    for (int i = 0; i < a.n; ++i)
      for (int j = 0; j < a.n; ++j) abc(i, j) -= s.B[i] * s.C[j];
    num = CharPoly(abc);
    for (size_t i = 0; i < num.size(); ++i) num[i] += (D - 1.0) * den[i];
  }
  PutR(Num, num);
  PutR(Den, den);
}

namespace {

double FrobeniusNorm(const Mat& A) {
  double s = 0;
  for (double x : A.a) s += x * x;
  return std::sqrt(s);
}

}  // namespace

void LTIZeros(TVec* Z, double& K, TZundra* A, TVec* B, TVec* C, double D) {
  NilCheck(Z, "Z = nil");
  NeedSS(A, B, C);
  if (A->Rows() != B->Length()) ERaise("a.Rows <> b.Length");
  if (B->Length() != C->Length()) ERaise("b.Length <> c.Length");
  if (B->Length() == 0) {
    K = D;
    PutC(Z, {});
    return;
  }
  Mat a = GetM(A);
  RVec b = GetR(B), c = GetR(C);
  double d = D, gain = 1.0;
  // The tolerance scales with A's size, so both the zero test on the direct term and the zero test
  // on the output use the same threshold.
  const double tol = 2.0 * EPS * FrobeniusNorm(a);
  // While the direct term vanishes the system has a zero at infinity: rotate the state so that the
  // output reads only the last state (a Householder reflection), then keep the sub-system that holds
  // that state, and so its derivative, at zero.
  while (std::fabs(d) <= tol && a.n > 0) {
    const int n = a.n;
    double gamma = 0;
    for (double x : c) gamma += x * x;
    gamma = std::sqrt(gamma);
    if (gamma <= tol) {  // no output at all: no zeros, no gain
      K = 0.0;
      PutC(Z, {});
      return;
    }
    // v = c - (-sign(c_last)*gamma) e_last; H = I - 2 v v'/v'v maps c' to -sign*gamma e_last.
    RVec v = c;
    // The sign of the last entry is added, so |v[n-1]| >= gamma and vv stays at least gamma^2,
    // avoiding cancellation.
    const double sgn = c[n - 1] >= 0 ? 1.0 : -1.0;
    v[n - 1] += sgn * gamma;
    double vv = 0;
    for (double x : v) vv += x * x;
    auto reflect = [&](RVec& x) {
      double s = 0;
      for (int i = 0; i < n; ++i) s += v[i] * x[i];
      s *= 2.0 / vv;
      for (int i = 0; i < n; ++i) x[i] -= s * v[i];
    };
    // a := H a H, b := H b.
    for (int j = 0; j < n; ++j) {
      RVec col(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) col[i] = a(i, j);
      reflect(col);
      for (int i = 0; i < n; ++i) a(i, j) = col[i];
    }
    for (int i = 0; i < n; ++i) {
      RVec row(a.a.begin() + static_cast<std::ptrdiff_t>(i) * n, a.a.begin() + static_cast<std::ptrdiff_t>(i + 1) * n);
      reflect(row);
      for (int j = 0; j < n; ++j) a(i, j) = row[j];
    }
    reflect(b);
    // After the reflection the output row is -sgn*gamma on the last state only, so that factor
    // joins the gain.
    gain *= -sgn * gamma;
    // Reduced system: states 0..n-2, output row n-1 of a, direct term b[n-1].
    Mat r(n - 1);
    RVec rb(static_cast<size_t>(n - 1)), rc(static_cast<size_t>(n - 1));
    for (int i = 0; i < n - 1; ++i) {
      for (int j = 0; j < n - 1; ++j) r(i, j) = a(i, j);
      rb[i] = b[i];
      rc[i] = a(n - 1, i);
    }
    d = b[n - 1];
    a = r;
    b = rb;
    c = rc;
  }
  if (std::fabs(d) <= tol) {
    K = 0.0;
    PutC(Z, {});
    return;
  }
  // Example: A = [-2], B = [1], C = [3], D = 0. One pass gives gain = -3, d = -1 and an empty a,
  // so K = 3 and there are no zeros.
  for (int i = 0; i < a.n; ++i)
    for (int j = 0; j < a.n; ++j) a(i, j) -= b[i] * c[j] / d;
  K = gain * d;
  PutC(Z, Eig(a));
}
