// Unit IIRFilters: analog prototypes, order estimators and the IIR designs in their three forms.
#include "routines/IIRFilters.h"

#include "core/Optimization.h"
#include "core/QuorbelPooled.h"
#include "routines/LtiMath.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace lti;

namespace {

// ---- Elliptic integrals and functions ----

// K of the parameter whose complement is Mc (K(1 - Mc)) through the arithmetic-geometric mean; the
// complement is passed so that parameters close to 1 keep their precision.
double EllipKc(double Mc) {
  // A complement at or below zero means a parameter of at least 1, where K diverges, so INF is
  // returned without iterating. With Mc = 1 the loop below stops at once (a = b = 1) and the
  // result is PI / 2, which is K(0).
  if (Mc <= 0.0) return INF;
  double a = 1.0, b = std::sqrt(Mc);
  // Arithmetic-geometric mean of 1 and sqrt(Mc): the pair agrees to a relative EPS within a few
  // steps, since convergence is quadratic; the cap of 60 only bounds a pathological input.
  for (int i = 0; i < 60 && std::fabs(a - b) > EPS * a; ++i) {
    const double t = (a + b) / 2.0;
    b = std::sqrt(a * b);
    a = t;
  }
  return PI / (a + b);  // pi / (2 * AGM)
}

// sn, cn, dn(u | m) by the descending Landen (AGM) scheme; Mc = 1 - m, given apart for precision.
void EllipJ(double u, double m, double Mc, double& sn, double& cn, double& dn) {
  // A parameter that is effectively zero reduces the Jacobi functions to sine, cosine and 1.
  if (m < 1e-300) {
    sn = std::sin(u);
    cn = std::cos(u);
    dn = 1.0;
    return;
  }
  // A complement of zero (m = 1) gives the hyperbolic limit: sn = tanh, cn = dn = sech.
  if (Mc <= 0.0) {
    sn = std::tanh(u);
    cn = dn = 1.0 / std::cosh(u);
    return;
  }
  // The loop stops at n = 30 at the latest and writes indices up to n, so 32 entries are enough.
  double a[32], c[32];
  a[0] = 1.0;
  double b = std::sqrt(Mc);
  c[0] = std::sqrt(m);
  int n = 0;
  // Descending Landen step: c[n] shrinks quadratically, and the sequence stops once it is below
  // EPS.
  while (std::fabs(c[n]) > EPS && n < 30) {
    const double an = (a[n] + b) / 2.0;
    c[n + 1] = (a[n] - b) / 2.0;
    b = std::sqrt(a[n] * b);
    a[++n] = an;
  }
  // phi starts as 2^n a_n u, which ldexp computes exactly. The backward recurrence then halves it
  // step by step while correcting it with asin.
  double phi = std::ldexp(a[n] * u, n), phiPrev = phi;
  // phiPrev keeps the angle from before the last step, because dn needs the difference between the
  // last two angles.
  for (int k = n; k > 0; --k) {
    phiPrev = phi;
    phi = (phi + std::asin(c[k] * std::sin(phi) / a[k])) / 2.0;
  }
  sn = std::sin(phi);
  cn = std::cos(phi);
  // Uses dn = cn / cos(phi_1 - phi_0). When the first c is already below EPS, n stays 0, phi
  // equals u and dn is 1.
  dn = n > 0 ? cn / std::cos(phiPrev - phi) : 1.0;
}

// Carlson's symmetric integral R_F(x, y, z).
double CarlsonRF(double x, double y, double z) {
  // Duplication theorem: each pass replaces x, y and z by (x + l) / 4 and so on without changing
  // R_F, and it pulls the three values toward their mean about fourfold.
  for (int i = 0; i < 100; ++i) {
    const double mu = (x + y + z) / 3.0;
    const double dx = 1 - x / mu, dy = 1 - y / mu, dz = 1 - z / mu;
    // Once every relative deviation from the mean is below 1e-4, the truncated series in e2 and e3
    // gives R_F to about double precision.
    if (std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)}) < 1e-4) {
      const double e2 = dx * dy - dz * dz, e3 = dx * dy * dz;
      return (1 + (e2 / 24 - 0.1 - 3 * e3 / 44) * e2 + e3 / 14) / std::sqrt(mu);
    }
    const double sx = std::sqrt(x), sy = std::sqrt(y), sz = std::sqrt(z);
    const double l = sx * (sy + sz) + sy * sz;
    x = (x + l) / 4;
    y = (y + l) / 4;
    z = (z + l) / 4;
  }
  // Only reached after 100 passes; it uses R_F(x, x, x) = 1 / sqrt(x) on the mean.
  return 1.0 / std::sqrt((x + y + z) / 3.0);
}

// Incomplete elliptic integral F(phi | 1 - Mc) for 0 <= phi <= pi/2.
double EllipFc(double phi, double Mc) {
  // F(phi | m) = sin(phi) R_F(cos^2, 1 - m sin^2, 1). With m = 1 - Mc, the middle argument is
  // written as c^2 + Mc s^2, so a small Mc is never lost to 1 - m.
  const double s = std::sin(phi), c = std::cos(phi);
  return s * CarlsonRF(c * c, c * c + Mc * s * s, 1.0);
}

// Parameter m with K(m)/K(1-m) = Ratio and its complement, from the theta series of the nome:
// m = (theta2/theta3)^4, 1 - m = (theta4/theta3)^4 with q = exp(-pi/Ratio). Above Ratio 1 the
// complementary nome exp(-pi*Ratio) is used with the roles swapped, so q stays below exp(-pi) and
// the series converge within a few terms.
void EllipDegree(double Ratio, double& m, double& mc) {
  // Ratio = 1 is the self-dual case: q = exp(-pi), about 0.0432, and m = mc = 0.5.
  const bool swap = Ratio > 1.0;
  const double q = std::exp(-PI * (swap ? Ratio : 1.0 / Ratio));
  double t2 = 0, t3 = 1, t4 = 1;
  // This sum is theta2 / (2 q^(1/4)). Raised to the fourth power it brings a factor 16 q, which is
  // why a carries 16.0 * q.
  for (int k = 0; k < 12; ++k) t2 += std::pow(q, k * (k + 1.0));
  // theta3 = 1 + 2 sum q^(k^2). theta4 is the same sum with alternating signs, so both are built
  // from one term per k.
  for (int k = 1; k <= 12; ++k) {
    const double term = 2.0 * std::pow(q, static_cast<double>(k) * k);
    t3 += term;
    t4 += k % 2 == 1 ? -term : term;
  }
  const double a = 16.0 * q * std::pow(t2 / t3, 4), b = std::pow(t4 / t3, 4);
  // The complementary nome yields the complementary parameter, so when swap is set, a and b trade
  // roles.
  m = swap ? b : a;
  mc = swap ? a : b;
}

// Brent's minimiser on [a, b]: the shared MinBrent with a plain one-variable objective.
double MinimizeBrent(const std::function<double(double)>& F, double a, double b, int MaxIter, double Tol) {
  // MinBrent writes the minimiser into x. The lambda adapts the one-variable objective by reading
  // only the first coordinate of the point.
  double x = 0;
  MinBrent(a, b, [&F](std::span<const double> P, std::span<const double>, std::span<TObject* const>) { return F(P[0]); },
           {}, {}, x, MaxIter, Tol, nullptr);
  return x;
}

// Product of -r over all roots, which is the value at s = 0 of the monic polynomial with those
// roots. For a single pole at -1 it is 1. An empty list gives 1.
Cx ProdNeg(const CVec& v) {
  Cx p = 1.0;
  for (const Cx& r : v) p *= -r;
  return p;
}

// ---- Prototypes ----

void ButterProto(int N, CVec& z, CVec& p, double& k) {
  // Both outputs are cleared first: a Butterworth prototype has no finite zeros.
  z.clear();
  p.clear();
  // Conjugate pole pairs on the unit circle in the left half plane, at angle pi/2 + (2c - 1) pi /
  // (2N). For N = 2 that angle is 3pi/4, giving -0.707 +/- 0.707j.
  for (int c = 1; c <= N / 2; ++c) {
    const Cx r = std::exp(Cx(0.0, (2.0 * c - 1.0) * PI / (2.0 * N) + PI / 2.0));
    p.push_back(r);
    p.push_back(std::conj(r));
  }
  // An odd order adds the real pole -1. N = 0 leaves no poles and gives k = 1.
  if (N > 0 && N % 2 == 1) p.push_back(-1.0);
  // k = prod(-p) makes H(0) = 1. The imaginary part left by rounding in conjugate products is
  // dropped.
  k = ProdNeg(p).real();
}

void ChebIProto(int N, double Rp, CVec& z, CVec& p, double& k) {
  z.clear();
  p.clear();
  // The pass-band ripple factor from Rp in dB: eps^2 = 10^(Rp/10) - 1, so Rp of about 3.01 dB
  // gives eps of about 1.
  const double eps = std::sqrt(std::pow(10.0, 0.1 * Rp) - 1.0);
  // N = 0 is guarded here, since it would divide by zero.
  const double mu = N > 0 ? std::asinh(1.0 / eps) / N : 0.0;
  for (int c = 1; c <= N; ++c) {
    const double th = (2.0 * c - 1.0) * PI / (2.0 * N) + PI / 2.0;
    // The poles lie on an ellipse with semi-axes sinh(mu) on the real axis and cosh(mu) on the
    // imaginary axis.
    p.emplace_back(std::sinh(mu) * std::cos(th), std::cosh(mu) * std::sin(th));
  }
  k = ProdNeg(p).real();
  // At an even order the response at DC sits at the bottom of the ripple, 1 / sqrt(1 + eps^2), so
  // the gain is lowered to match. At an odd order DC is at the top, 1.
  if (N > 0 && N % 2 == 0) k /= std::sqrt(eps * eps + 1.0);
}

void ChebIIProto(int N, double Rs, CVec& z, CVec& p, double& k) {
  z.clear();
  p.clear();
  // Here eps is the reciprocal of the stop-band ripple factor taken from Rs, so 1/eps in mu sets
  // the stop-band level rather than the pass-band level.
  const double eps = 1.0 / std::sqrt(std::pow(10.0, 0.1 * Rs) - 1.0);
  const double mu = N > 0 ? std::asinh(1.0 / eps) / N : 0.0;
  for (int c = 1; c <= N; ++c) {
    const double th = (2.0 * c - 1.0) * PI / (2.0 * N) + PI / 2.0;
    p.push_back(1.0 / Cx(std::sinh(mu) * std::cos(th), std::cosh(mu) * std::sin(th)));
  }
  // The zeros lie on the imaginary axis at j / cos((2j + 1) pi / (2N)). Zero j and zero N - 1 - j
  // are complex conjugates because their cosines differ only in sign.
  auto zero = [N](int j) { return Cx(0.0, 1.0 / std::cos((2.0 * j + 1.0) * PI / (2.0 * N))); };
  if (N % 2 == 0) {
    for (int j = 0; j < N; ++j) z.push_back(zero(j));
  } else {
    // At an odd order the middle index (N - 1) / 2 has cos(pi/2) = 0, a zero at infinity, so it is
    // skipped. For N = 3 the loop adds zero(0) and zero(2) only.
    for (int j = 0; j < (N - 1) / 2; ++j) {
      z.push_back(zero(j));
      z.push_back(zero(N - 1 - j));
    }
  }
  // Dividing prod(-p) by prod(-z) sets H(0) = 1 once finite zeros are present.
  k = (ProdNeg(p) / ProdNeg(z)).real();
}

void EllipProto(int N, double Rp, double Rs, CVec& z, CVec& p, double& k) {
  if (!CheckRange(1, N, MaxIirOrder)) ERaise("Order out of range [1..50]");
  z.clear();
  p.clear();
  const double eps = std::sqrt(std::pow(10.0, 0.1 * Rp) - 1.0);
  if (N == 1) {
    p.push_back(-1.0 / eps);
    k = 1.0 / eps;
    return;
  }
  // k1 is the discrimination factor, the ratio of pass-band to stop-band ripple factors.
  const double k1 = eps / std::sqrt(std::pow(10.0, 0.1 * Rs) - 1.0);
  const double k1p = std::sqrt(1.0 - k1 * k1);
  // k1p equal to 1.0 means k1^2 vanished below double precision, so the degree equation below
  // cannot be formed.
  if (k1p == 1.0) ERaise("Ripple out of range!");
  // The complement is formed as a product, (1 - k1)(1 + k1), so it keeps its digits when k1 is
  // near 1.
  const double m1 = k1 * k1, mc1 = (1.0 - k1) * (1.0 + k1);
  const double kk1 = EllipKc(mc1);
  double m, mc;
  // EllipKc takes the complement, so kk1 = K(m1) and EllipKc(m1) = K(1 - m1). The call solves the
  // degree equation K(m) / K(1 - m) = N K(m1) / K(1 - m1) for the parameter m of the design.
  EllipDegree(N * kk1 / EllipKc(m1), m, mc);
  const double km = EllipKc(mc);
  const double v0 = EllipFc(std::atan(1.0 / eps), m1);  // sc(v0 | 1 - m1) = 1/eps
  // f is the offset of the row of poles, v0 rescaled from the modulus of m1 to that of m.
  const double f = km * v0 / (N * kk1);
  double sf, cf, df;
  // The offset is evaluated at the complementary parameter, so mc and m are passed in swapped
  // order.
  EllipJ(f, mc, m, sf, cf, df);
  // Even orders give N/2 conjugate pairs. Odd orders add one more pass for the real pole: N = 5
  // gives count 3, with a = 0, 2 and 4.
  const int count = N % 2 == 0 ? N / 2 : (N - 1) / 2 + 1;
  for (int l = 0; l < count; ++l) {
    const double a = N % 2 == 0 ? 2.0 * l + 1.0 : 2.0 * l;
    double s, c, d;
    EllipJ(a * km / N, m, mc, s, c, d);
    // At a = 0 (odd orders) sn is 0, which is a zero at infinity, so only the pole is added.
    if (std::fabs(s) > EPS) {
      const double zi = 1.0 / (std::sqrt(m) * s);
      z.emplace_back(0.0, zi);
      z.emplace_back(0.0, -zi);
    }
    const double q = 1.0 - (d * sf) * (d * sf);
    const Cx pole(-c * d * sf * cf / q, -s * df / q);
    // At an odd order the a = 0 pole has an imaginary part of rounding size only. It is stored as
    // one real pole rather than as a pair.
    if (N % 2 == 1 && std::fabs(pole.imag()) <= 2.0 * EPS) {
      p.emplace_back(pole.real(), 0.0);
    } else {
      p.push_back(pole);
      p.push_back(std::conj(pole));
    }
  }
  k = (ProdNeg(p) / ProdNeg(z)).real();
  // As in ChebIProto, an even order puts DC at the bottom of the ripple.
  if (N % 2 == 0) k /= std::sqrt(eps * eps + 1.0);
}

// Complex numbers in quadruple precision, only what the Newton steps below need.
struct Quad {
  // Real and imaginary parts in the compiler's 128-bit binary float, with 113 significand bits.
  __float128 Re, Im;
};
Quad operator+(Quad a, Quad b) { return {a.Re + b.Re, a.Im + b.Im}; }
Quad operator-(Quad a, Quad b) { return {a.Re - b.Re, a.Im - b.Im}; }
Quad operator*(Quad a, Quad b) { return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re}; }
Quad operator*(__float128 x, Quad a) { return {x * a.Re, x * a.Im}; }
Quad operator/(Quad a, Quad b) {
  const __float128 d = b.Re * b.Re + b.Im * b.Im;
  return {(a.Re * b.Re + a.Im * b.Im) / d, (a.Im * b.Re - a.Re * b.Im) / d};
}
// 1-norm |Re| + |Im|, within a factor sqrt(2) of the modulus and needing no square root. It serves
// only relative step tests.
__float128 Abs1(Quad a) { return (a.Re < 0 ? -a.Re : a.Re) + (a.Im < 0 ? -a.Im : a.Im); }

// theta_N(s) of the reverse Bessel polynomial and its derivative, by the three-term recurrence.
struct Theta {
  Quad Value, Slope;
};
Theta BesselTheta(int N, Quad s) {
  // Starting values theta_0 = 1 and theta_1 = s + 1, with derivatives 0 and 1. For N = 1 the loop
  // does not run and theta_1 is returned.
  Quad t0{1, 0}, t1 = s + Quad{1, 0}, d0{0, 0}, d1{1, 0};  // theta_0, theta_1 and derivatives
  const Quad s2 = s * s;
  for (int i = 1; i < N; ++i) {
    const __float128 f = 2 * i + 1;
    // Recurrence theta_{i+1} = (2i + 1) theta_i + s^2 theta_{i-1}. For i = 1 it gives s^2 + 3s +
    // 3.
    const Quad t2 = f * t1 + s2 * t0;
    // Product rule applied to the recurrence: d(s^2 theta_{i-1}) = 2s theta_{i-1} + s^2
    // theta'_{i-1}.
    const Quad d2 = f * d1 + 2 * (s * t0) + s2 * d0;
    t0 = t1;
    t1 = t2;
    d0 = d1;
    d1 = d2;
  }
  return {t1, d1};
}

// A real number as the unevaluated sum Hi + Lo of two quads (about 225 bits), built from the
// error-free sum and product of two quads; only what theta_N below needs.
struct Quad2 {
  __float128 Hi, Lo;
};
// Exact only when |a| >= |b|. The callers pass a result of TwoSum or TwoProd, whose high part
// dominates.
Quad2 QuickTwoSum(__float128 a, __float128 b) {  // |a| >= |b|
  const __float128 s = a + b;
  return {s, b - (s - a)};
}
// Exact sum and its rounding error with no ordering of a and b, at the cost of three more
// operations than QuickTwoSum.
Quad2 TwoSum(__float128 a, __float128 b) {
  const __float128 s = a + b, bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// Dekker's split of a 113-bit significand into two halves of at most 56 bits.
Quad2 Split(__float128 a) {
  // Multiplying by 2^57 + 1 and subtracting (c - a) rounds a to its upper 56 bits. The remainder a
  // - hi holds the rest exactly.
  const __float128 c = static_cast<__float128>((1LL << 57) + 1) * a;
  const __float128 hi = c - (c - a);
  return {hi, a - hi};
}
Quad2 TwoProd(__float128 a, __float128 b) {
  const __float128 p = a * b;
  const Quad2 x = Split(a), y = Split(b);
  // Each product of halves fits in 113 bits, so this sum recovers the rounding error of p. The
  // low-by-low term is added last because it is the smallest.
  return {p, ((x.Hi * y.Hi - p) + x.Hi * y.Lo + x.Lo * y.Hi) + x.Lo * y.Lo};
}
Quad2 operator+(Quad2 a, Quad2 b) {
  const Quad2 s = TwoSum(a.Hi, b.Hi);
  // The high parts are added exactly, the low parts join the error, and QuickTwoSum renormalises
  // the pair so that Hi again dominates.
  return QuickTwoSum(s.Hi, s.Lo + (a.Lo + b.Lo));
}
Quad2 operator-(Quad2 a) { return {-a.Hi, -a.Lo}; }
Quad2 operator*(Quad2 a, Quad2 b) {
  const Quad2 p = TwoProd(a.Hi, b.Hi);
  // The Lo * Lo product lies below the precision of the pair and is left out.
  return QuickTwoSum(p.Hi, p.Lo + (a.Hi * b.Lo + a.Lo * b.Hi));
}

struct CQuad2 {
  Quad2 Re, Im;
};
CQuad2 operator+(CQuad2 a, CQuad2 b) { return {a.Re + b.Re, a.Im + b.Im}; }
CQuad2 operator*(CQuad2 a, CQuad2 b) {
  // Only + and unary minus are defined for Quad2, so the real part's subtraction is written as the
  // addition of a negated product.
  return {a.Re * b.Re + -(a.Im * b.Im), a.Re * b.Im + a.Im * b.Re};
}
CQuad2 operator*(Quad2 x, CQuad2 a) { return {x * a.Re, x * a.Im}; }

// theta_N(s) in double-quad precision. Near its roots theta_N is a small difference of large
// terms (the roots' condition number grows to about 1e27 at order 50), which quad precision alone
// cannot resolve.
Quad BesselTheta2(int N, Quad s) {
  // The quad input enters with zero low parts. Only the recurrence itself runs in the wider
  // precision.
  const CQuad2 z{{s.Re, 0}, {s.Im, 0}};
  const CQuad2 z2 = z * z;
  CQuad2 t0{{1, 0}, {0, 0}}, t1 = z + t0;
  for (int i = 1; i < N; ++i) {
    // The same recurrence as BesselTheta, without the derivative.
    const CQuad2 t2 = Quad2{static_cast<__float128>(2 * i + 1), 0} * t1 + z2 * t0;
    t0 = t1;
    t1 = t2;
  }
  // Hi + Lo rounds the pair to a single quad for the Newton step.
  return {t1.Re.Hi + t1.Re.Lo, t1.Im.Hi + t1.Im.Lo};
}

// Aberth-Ehrlich iteration on all roots at once (no two estimates run into one root), in quadruple
// precision: it separates the roots and brings each within 1e-6 of its own, well inside the
// range where the Newton steps below converge.
void BesselAberth(int N, std::vector<Quad>& z) {
  const size_t n = z.size();
  // Each sweep updates the estimates in place, so later roots in a sweep already see the earlier
  // roots' new values. The cap of 100 sweeps bounds the work.
  for (int it = 0; it < 100; ++it) {
    __float128 largest = 0;
    for (size_t i = 0; i < n; ++i) {
      const Theta t = BesselTheta(N, z[i]);
      // Newton correction theta / theta' at this estimate.
      const Quad w = t.Value / t.Slope;
      Quad sum{0, 0};
      for (size_t j = 0; j < n; ++j)
        if (j != i) sum = sum + Quad{1, 0} / (z[i] - z[j]);
      // Aberth step w / (1 - w * sum 1/(z_i - z_j)): the sum pushes each estimate away from the
      // others.
      const Quad step = w / (Quad{1, 0} - w * sum);
      z[i] = z[i] - step;
      const __float128 rel = Abs1(step) / Abs1(z[i]);
      if (rel > largest) largest = rel;
    }
    // The sweep ends once no estimate moved by more than 1e-6 relative to its size.
    if (largest <= static_cast<__float128>(1e-6)) break;
  }
}

// Newton steps on each root with theta_N in double-quad precision: from the Aberth estimates they
// converge quadratically to the roots to full quad precision, so the poles rounded to double are
// the same on every machine, whatever start the eigenvalue solver gave.
void BesselPolish(int N, std::vector<Quad>& z) {
  for (Quad& r : z) {
    // At most 8 Newton steps per root. Quadratic convergence from 1e-6 needs only a few.
    for (int it = 0; it < 8; ++it) {
      // The slope is not small at a root, so quad precision serves it.
      const Quad step = BesselTheta2(N, r) / BesselTheta(N, r).Slope;
      r = r - step;
      // 1e-33 is close to the unit roundoff of binary128, about 1.9e-34, so the loop stops once
      // the root no longer changes in quad.
      if (Abs1(step) <= static_cast<__float128>(1e-33) * Abs1(r)) break;
    }
  }
}

void BesselProto(int N, CVec& z, CVec& p, double& k) {
  // Order 0 or below returns an empty prototype with gain 1.
  if (N > MaxIirOrder) ERaise("Order > MaxIirOrder");
  z.clear();
  p.clear();
  k = 1.0;
  if (N < 1) return;
  // Reverse Bessel polynomial: theta_{i+1} = (2i+1) theta_i + s^2 theta_{i-1}.
  RVec prev{1.0, 1.0}, cur{1.0, 3.0, 3.0};
  if (N == 1) cur = prev;
  for (int i = 2; i < N; ++i) {
    RVec next(cur.size() + 1, 0.0);
    // (2i + 1) theta_i has one degree less than next, so it is aligned to the low end, index j +
    // 1. s^2 theta_{i-1} is aligned to the top, index j. For i = 2: 5 * [3, 3, 1] at the low end
    // plus [1, 1] at the top gives s^3 + 6s^2 + 15s + 15.
    for (size_t j = 0; j < cur.size(); ++j) next[j + 1] += (2.0 * i + 1.0) * cur[j];
    for (size_t j = 0; j < prev.size(); ++j) next[j] += prev[j];
    prev = cur;
    cur = next;
  }
  // Scale s = c*x with c = a0^(1/N): the roots in x are the normalised poles, and the coefficients
  // stay near one another, which keeps the companion eigenvalues accurate.
  const double logc = std::log(cur.back()) / N;
  CVec scaled(cur.size());
  for (size_t j = 0; j < cur.size(); ++j) {
    const double power = static_cast<double>(N - static_cast<int>(j));  // x^power
    // Dividing the polynomial in s = c x by c^N leaves the coefficient a_j c^(power - N). For N =
    // 2, c = sqrt(3) and the coefficients become [1, 1.732, 1].
    scaled[j] = std::exp(std::log(cur[j]) + (power - N) * logc);
  }
  // The roots come back in x, the normalised poles, accurate to about double precision.
  p = Roots(scaled);
  // The scale in full precision: a0 = (2N)!/(2^N N!) is an exact integer of the recurrence.
  __float128 a0 = 1;
  // Product of N+1 .. 2N divided by 2^N: for N = 3, 4*5*6/8 = 15, the constant of s^3 + 6s^2 + 15s
  // + 15.
  for (int i = N + 1; i <= 2 * N; ++i) a0 *= i;
  for (int i = 0; i < N; ++i) a0 /= 2;
  const __float128 c = static_cast<__float128>(std::exp(logc));
  // c = a0^(1/N) refined by Newton on c^N = a0.
  __float128 cq = c;
  // Three Newton steps on c^N = a0 carry the double estimate of c past quad precision, since each
  // step roughly doubles the correct digits.
  for (int it = 0; it < 3; ++it) {
    __float128 pw = 1;
    for (int i = 0; i < N - 1; ++i) pw *= cq;
    cq -= (pw * cq - a0) / (N * pw);
  }
  std::vector<Quad> q;
  // The roots are moved back to s = c x, where theta_N itself has its roots, before the quad
  // iterations.
  for (const Cx& r : p) q.push_back(Quad{r.real() * cq, r.imag() * cq});
  // Aberth runs first to pull estimates apart that the eigenvalue solver left close together. Only
  // then does the per-root Newton polish converge to distinct roots.
  BesselAberth(N, q);
  BesselPolish(N, q);
  // The poles are normalised again by c and rounded once to double.
  for (size_t i = 0; i < q.size(); ++i)
    p[i] = Cx(static_cast<double>(q[i].Re / cq), static_cast<double>(q[i].Im / cq));
}

void PutProto(const CVec& z, const CVec& p, TVec* Z, TVec* P) {
  // Both outputs are checked before either is written.
  NilCheck(Z, "Z = nil");
  NilCheck(P, "P = nil");
  PutC(Z, z);
  PutC(P, p);
}

// ---- Order estimation ----

enum class Method { Butter, ChebI, ChebII, Ellip };

// Returns the fractional order that meets the edges, before EstimateOrder rounds it up.
double OrderFormula(Method M, double WA, double Rp, double Rs) {
  if (M == Method::Ellip) {
    const double gp = std::pow(10.0, 0.1 * Rp) - 1.0, gs = std::pow(10.0, 0.1 * Rs) - 1.0;
    // k is the selectivity, the reciprocal of the normalised stop edge. k1 is the discrimination
    // factor.
    const double k = 1.0 / WA, k1 = std::sqrt(gp) / std::sqrt(gs);
    // A discrimination lost below double precision, or a stop edge equal to the pass edge, makes
    // the order infinite.
    if (1.0 - k1 * k1 == 1.0 || k * k == 1.0) ERaise("Order = Inf");
    // EllipKc takes complements, so this is N = K(k) K(1 - k1^2) / (K(1 - k^2) K(k1)), with every
    // complement formed as a product.
    return EllipKc((1.0 - k) * (1.0 + k)) * EllipKc(k1 * k1) / (EllipKc(k * k) * EllipKc((1.0 - k1) * (1.0 + k1)));
  }
  const double gp = std::pow(10.0, 0.1 * std::fabs(Rp)) - 1.0, gs = std::pow(10.0, 0.1 * std::fabs(Rs)) - 1.0;
  // With gp = 1 (Rp of about 3.01 dB), Rs = 40 and WA = 2: log10(9999) / (2 * 0.301) is about
  // 6.64, which rounds up to order 7.
  if (M == Method::Butter) return std::log10(gs / gp) / (2.0 * std::log10(WA));
  return std::acosh(std::sqrt(gs / gp)) / std::acosh(WA);
}

// Each stop edge is mapped through the band-stop transform of the pass edges wp1 and wp2. The
// smaller result is the tighter requirement and sets the order.
double BandStopWA(double wp1, double wp2, double ws1, double ws2) {
  const double a = std::fabs((wp1 - wp2) * ws1 / (ws1 * ws1 - wp1 * wp2));
  const double b = std::fabs((wp1 - wp2) * ws2 / (ws2 * ws2 - wp1 * wp2));
  return std::min(a, b);
}

int EstimateOrder(Method M, const TSampleArray& BEdg, double Rp, double Rs, TFilterType FilterType,
                  TSampleArray& CutoffFreq, bool Analog) {
  // CutoffFreq must already have its final size, one entry per two band edges, because the result
  // is copied into it without resizing.
  if (BEdg.size() != 2 * CutoffFreq.size()) ERaise("(Length(CuttoffFreq)*2) <> Length(BEdg)");
  if (FilterType > ftBandStop) ERaise("FilterType not supported!");
  const bool band = FilterType == ftBandPass || FilterType == ftBandStop;
  if (!band && BEdg.size() != 2) ERaise("Length(BEdg) <> 2");
  if (band && BEdg.size() != 4) ERaise("Length(BEdg) <> 4");
  // Pass-band edges first: [Wp, Ws] or [Wp1, Wp2, Ws1, Ws2].
  RVec e;
  // For a high pass BEdg[1] is the pass edge. For a band pass BEdg[1] and BEdg[2] are the pass
  // edges. For a band stop the pass edges are the outer pair, BEdg[0] and BEdg[3].
  switch (FilterType) {
    case ftLowPass: e = {BEdg[0], BEdg[1]}; break;
    case ftHighPass: e = {BEdg[1], BEdg[0]}; break;
    case ftBandPass: e = {BEdg[1], BEdg[2], BEdg[0], BEdg[3]}; break;
    default: e = {BEdg[0], BEdg[3], BEdg[1], BEdg[2]}; break;
  }
  // Digital edges are fractions of Nyquist, mapped by tan(pi w / 2) onto the analog axis. For
  // example 0.5 becomes 1.
  if (!Analog)
    for (double& w : e) w = std::tan(PI * w / 2.0);
  double wa = 0;
  switch (FilterType) {
    case ftLowPass: wa = e[1] / e[0]; break;
    case ftHighPass: wa = e[0] / e[1]; break;
    case ftBandPass: {
      const double q = e[0] * e[1], d = e[0] - e[1];
      // Each stop edge is mapped by |(ws^2 - wp1 wp2) / (ws (wp1 - wp2))|, and the nearer one
      // counts.
      wa = std::min(std::fabs((e[2] * e[2] - q) / (e[2] * d)), std::fabs((e[3] * e[3] - q) / (e[3] * d)));
      break;
    }
    default: {
      const double ws1 = e[2], ws2 = e[3];
      // For a band stop the pass edges are moved, each in turn with Brent, toward the stop band
      // within the margin of 1e-12 so that the order is lowest. The second search already uses the
      // tuned first edge.
      e[0] = MinimizeBrent([&](double w) { return OrderFormula(M, BandStopWA(w, e[1], ws1, ws2), Rp, Rs); },
                           e[0], ws1 - 1e-12, 50, EPS);
      e[1] = MinimizeBrent([&](double w) { return OrderFormula(M, BandStopWA(e[0], w, ws1, ws2), Rp, Rs); },
                           ws2 + 1e-12, e[1], 50, EPS);
      wa = BandStopWA(e[0], e[1], ws1, ws2);
      break;
    }
  }
  // Ceil turns a fractional order such as 6.64 into 7.
  const int n = Ceil(OrderFormula(M, wa, Rp, Rs));
  const double d = band ? e[1] - e[0] : 0.0, q = band ? e[0] * e[1] : 0.0;
  RVec c;
  if (M == Method::Butter) {
    const double gs = std::pow(10.0, 0.1 * std::fabs(Rs)) - 1.0;
    // w0 is the Butterworth frequency at which an order-n design just meets Rs at wa.
    const double w0 = wa / std::pow(gs, 1.0 / (2.0 * n));
    switch (FilterType) {
      // For low and high passes the 3 dB cutoff is the pass edge scaled by w0.
      case ftLowPass: c = {e[0] * w0}; break;
      case ftHighPass: c = {e[0] / w0}; break;
      case ftBandPass: {
        // Inverts the band-pass transform at lowpass frequency w0: the two positive solutions of
        // w^2 -/+ w0 d w - q = 0.
        const double r = std::sqrt(d * d * w0 * w0 / 4.0 + q);
        c = {std::fabs(r - w0 * d / 2.0), std::fabs(r + w0 * d / 2.0)};
        break;
      }
      default: {
        const double r = std::sqrt(d * d + 4.0 * w0 * w0 * q);
        c = {std::fabs((d - r) / (2.0 * w0)), std::fabs((d + r) / (2.0 * w0))};
        break;
      }
    }
    // The band solutions are sorted ascending before copying.
    std::sort(c.begin(), c.end());
  } else if (M == Method::ChebII) {
    const double gp = std::pow(10.0, 0.1 * std::fabs(Rp)) - 1.0, gs = std::pow(10.0, 0.1 * std::fabs(Rs)) - 1.0;
    // nu is the ratio by which the type II stop-band edge moves once the order is rounded up.
    const double nu = 1.0 / std::cosh(std::acosh(std::sqrt(gs / gp)) / n);
    switch (FilterType) {
      case ftLowPass: c = {e[0] / nu}; break;
      case ftHighPass: c = {e[0] * nu}; break;
      case ftBandPass: {
        const double h = std::sqrt(d * d / (4.0 * nu * nu) + q) - d / (2.0 * nu);
        c = {h, q / h};
        break;
      }
      default: {
        const double h = std::sqrt(nu * nu * d * d / 4.0 + q) - nu * d / 2.0;
        c = {h, q / h};
        break;
      }
    }
  } else {
    c.assign(e.begin(), e.begin() + (band ? 2 : 1));
  }
  if (!Analog)
    for (double& w : c) w = (2.0 / PI) * std::atan(w);
  std::copy(c.begin(), c.end(), CutoffFreq.begin());
  return n;
}

// ---- Designs ----

struct Spec {
  // The design method, order and ripples in dB. Rp and Rs are 0 where the method does not use
  // them.
  TIirFilterMethod Method;
  int Order;
  double Rp, Rs;
};

// Only the five prototypes are dispatched. Other methods, such as fimDC or fimNotch, raise an
// exception.
void Prototype(const Spec& S, CVec& z, CVec& p, double& k) {
  switch (S.Method) {
    case fimButter: ButterProto(S.Order, z, p, k); break;
    case fimChebyshevI: ChebIProto(S.Order, S.Rp, z, p, k); break;
    case fimChebyshevII: ChebIIProto(S.Order, S.Rs, z, p, k); break;
    case fimElliptic: EllipProto(S.Order, S.Rp, S.Rs, z, p, k); break;
    case fimBessel: BesselProto(S.Order, z, p, k); break;
    default: ERaise("Method not supported!");
  }
}

struct Band {
  // Wn is the cutoff, or the geometric band centre. Bw is the band width, 0 for low and high
  // passes.
  double Wn = 0, Bw = 0;
};

// Cutoff preparation: count check, prewarping on the analog routes, centre and width.
Band PrepareCutoff(const TSampleArray& W, TFilterType FilterType, bool Analog, bool Prewarp) {
  if (FilterType > ftBandStop) ERaise("FilterType not supported!");
  const bool band = FilterType == ftBandPass || FilterType == ftBandStop;
  // Low and high passes need one cutoff, bands need two.
  if (!band && W.size() != 1) ERaise("(Length(CutoffFreq) <> 1)");
  if (band && W.size() != 2) ERaise("(Length(CutoffFreq) <> 2)");
  RVec w(W.begin(), W.end());
  // Only digital designs that ask for it are prewarped, with FS 2, the same rate the bilinear
  // steps use.
  if (!Analog && Prewarp)
    for (double& x : w) x = BilinearPrewarp(x, 2);
  if (!band) return {w[0], 0.0};
  // For example, an analog band [1, 4] gives Wn = 2 and Bw = 3.
  return {std::sqrt(w[0] * w[1]), w[1] - w[0]};
}

double StateSpaceDesign(const Spec& S, const TSampleArray& W, TFilterType FilterType, bool Analog, TZundra* A,
                        TVec* B, TVec* C, double& D) {
  NilCheck(A, "A = nil");
  NilCheck(B, "B = nil");
  NilCheck(C, "C = nil");
  // Types II and elliptic also reject more than two cutoffs, before PrepareCutoff checks the exact
  // count.
  if (S.Method == fimChebyshevI && S.Order > MaxIirOrder) ERaise("Order > MaxIirOrder");
  if (S.Method == fimChebyshevII || S.Method == fimElliptic) {
    if (S.Order > MaxIirOrder) ERaise("Order > MaxIirOrder");
    if (W.size() > 2) ERaise("CutoffFreq.Length > 2");
  }
  // The state-space route always prewarps a digital design.
  const Band b = PrepareCutoff(W, FilterType, Analog, true);
  CVec z, p;
  double k;
  Prototype(S, z, p, k);
  TPooled<TVec> zv, pv;
  PutC(zv.Get(), z);
  PutC(pv.Get(), p);
  // The prototype is turned into a realisation first, so the frequency transform and the bilinear
  // step act on A, B, C and D.
  ZeroPoleToStateSpace(A, B, C, D, zv.Get(), pv.Get(), k);
  switch (FilterType) {
    case ftLowPass: LowpassToLowpass(A, B, C, D, b.Wn); break;
    case ftHighPass: LowpassToHighpass(A, B, C, D, b.Wn); break;
    case ftBandPass: LowpassToBandpass(A, B, C, D, b.Wn, b.Bw); break;
    default: LowpassToBandstop(A, B, C, D, b.Wn, b.Bw); break;
  }
  // The bilinear step comes last, after the analog frequency transform. Its FS 2 matches the
  // prewarp.
  if (!Analog) Bilinear(A, B, C, D, 2.0);
  return b.Wn;
}

// C (xI - A)^-1 B + D, the complex solve done in its real form of twice the size.
Cx StateSpaceGainAt(TZundra* A, TVec* B, TVec* C, double D, Cx x) {
  // With M = Re(x) I - A, the complex system (M + i Im(x) I)(u + iv) = b becomes the real block
  // system [[M, -Im], [Im, M]] [u; v] = [b; 0].
  const Mat a = GetM(A);
  const RVec b = GetR(B), c = GetR(C);
  const int n = a.n;
  Mat m(2 * n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) m(i, j) = m(n + i, n + j) = (i == j ? x.real() : 0.0) - a(i, j);
    m(i, n + i) = -x.imag();
    m(n + i, i) = x.imag();
  }
  RVec r(2 * static_cast<size_t>(n), 0.0);
  // The right-hand side holds b in its upper half. The zeros of the lower half are the imaginary
  // part of b.
  std::copy(b.begin(), b.end(), r.begin());
  LUSolve(m, r, 1, false);
  Cx g = D;
  // After the solve r holds u followed by v, read back as u + iv for C times the solution.
  for (int i = 0; i < n; ++i) g += c[i] * Cx(r[i], r[n + i]);
  return g;
}

// A point of the pass band of a digital design: DC, Nyquist, or the band centre W (prewarped) as
// the bilinear transform with FS = 2 maps it.
Cx DigitalPassPoint(TFilterType FilterType, double W) {
  // A high pass passes Nyquist, z = -1. Low passes and band stops pass DC, z = 1.
  if (FilterType == ftHighPass) return -1.0;
  // W is prewarped, and the bilinear map with FS 2 places the analog frequency W at angle 2 atan(W
  // / 4) on the unit circle.
  if (FilterType == ftBandPass) return std::exp(Cx(0.0, 2.0 * std::atan(W / 4.0)));
  return 1.0;
}

double ZeroPoleDesign(const Spec& S, const TSampleArray& W, TFilterType FilterType, bool Analog, TVec* Z, TVec* P,
                      double& K, TIirFrequencyTransform Route) {
  NilCheck(Z, "Z = nil");
  NilCheck(P, "P = nil");
  // The state-space route designs A, B, C and D first and converts them to zeros and poles
  // afterwards.
  if (Route == ftStateSpaceAnalog) {
    TPooled<TZundra> a;
    TPooled<TVec> b, c;
    double d = 0;
    const double wn = StateSpaceDesign(S, W, FilterType, Analog, a.Get(), b.Get(), c.Get(), d);
    StateSpaceToZeroPole(Z, P, K, a.Get(), b.Get(), c.Get(), d);
    // For these methods every zero is at 0 or at the band edges -1 and +1, so the exact zeros
    // replace the converted ones.
    if (S.Method == fimButter || S.Method == fimChebyshevI || S.Method == fimBessel)
      ExactIirZeros(S.Order, wn, FilterType, Analog, Z);
    if (!Z->Complex()) Z->ExtendToComplex(true);  // zero-pole results are complex
    if (!Analog) {
      // The gain the zero deflation leaves loses its digits at high orders (a tiny leading Markov
      // parameter); the system's own gain in its pass band gives it back.
      const Cx x = DigitalPassPoint(FilterType, wn);
      const CVec z = GetC(Z), p = GetC(P);
      Cx ratio = 1.0;
      for (const Cx& r : z) ratio *= x - r;
      for (const Cx& r : p) ratio /= x - r;
      K = (StateSpaceGainAt(a.Get(), b.Get(), c.Get(), d, x) / ratio).real();
    }
    return wn;
  }
  const bool discrete = Route == ftZeroPoleDiscrete;
  // The discrete route transforms in z, so it takes no analog rippled designs.
  if (discrete && Analog && (S.Method == fimChebyshevI || S.Method == fimChebyshevII || S.Method == fimElliptic))
    ERaise("Analog not supported with ftZeroPoleDiscrete");
  const bool digital = discrete || !Analog;
  // The discrete route skips the prewarp, because its z-domain transform takes the unwarped edge
  // wp instead.
  const Band b = PrepareCutoff(W, FilterType, Analog, !discrete);
  CVec z, p;
  Prototype(S, z, p, K);
  PutC(Z, z);
  PutC(P, p);
  if (discrete) {
    // The unit-cutoff prototype is mapped to z first. The z-domain transform then moves that edge
    // to Wn.
    Bilinear(Z, P, K, 2.0, true);
    // wp is the digital frequency that the prototype's unit edge lands on under the bilinear map
    // with FS 2.
    const double wp = BilinearUnwarp(1.0, 2.0);
    switch (FilterType) {
      case ftLowPass: LowpassToLowpassZ(Z, P, K, b.Wn, wp); break;
      case ftHighPass: LowpassToHighPassZ(Z, P, K, b.Wn, wp); break;
      case ftBandPass: LowpassToBandPassZ(Z, P, K, b.Wn, b.Bw, wp); break;
      default: LowpassToBandStopZ(Z, P, K, b.Wn, b.Bw, wp); break;
    }
    return b.Wn;
  }
  switch (FilterType) {
    case ftLowPass: LowpassToLowpass(Z, P, K, b.Wn); break;
    case ftHighPass: LowpassToHighpass(Z, P, K, b.Wn); break;
    case ftBandPass: LowpassToBandpass(Z, P, K, b.Wn, b.Bw); break;
    default: LowpassToBandstop(Z, P, K, b.Wn, b.Bw); break;
  }
  if (digital) {
    // The analog frequency transform comes before the bilinear step, unlike the discrete route.
    Bilinear(Z, P, K, 2.0, true);
    if (FilterType == ftBandStop && (S.Method == fimChebyshevI || S.Method == fimElliptic))
      K = 1.0 / ComputeGain(Z, P, 1.0);
  }
  return b.Wn;
}

double PolyDesign(const Spec& S, const TSampleArray& W, TFilterType FilterType, bool Analog, TVec* Num, TVec* Den,
                  TIirFrequencyTransform Route) {
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  TPooled<TVec> z, p;
  // k is overwritten by ZeroPoleDesign. Num and Den are then formed from zeros, poles and gain.
  double k = 1.0;
  const double wn = ZeroPoleDesign(S, W, FilterType, Analog, z.Get(), p.Get(), k, Route);
  ZeroPoleToTransferFun(Num, Den, z.Get(), p.Get(), k);
  return wn;
}

}  // namespace

// The analog prototypes at unit cutoff, with no frequency transform. Each writes through PutProto,
// which checks both outputs first.
void ButterAnalog(int Order, TVec* Z, TVec* P, double& K) {
  CVec z, p;
  ButterProto(Order, z, p, K);
  PutProto(z, p, Z, P);
}

void ChebyshevIAnalog(int Order, double Rp, TVec* Z, TVec* P, double& K) {
  CVec z, p;
  ChebIProto(Order, Rp, z, p, K);
  PutProto(z, p, Z, P);
}

void ChebyshevIIAnalog(int Order, double Rs, TVec* Z, TVec* P, double& K) {
  CVec z, p;
  ChebIIProto(Order, Rs, z, p, K);
  PutProto(z, p, Z, P);
}

void EllipticAnalog(int Order, double Rp, double Rs, TVec* Z, TVec* P, double& K) {
  CVec z, p;
  EllipProto(Order, Rp, Rs, z, p, K);
  PutProto(z, p, Z, P);
}

void BesselAnalog(int Order, TVec* Z, TVec* P, double& K) {
  CVec z, p;
  BesselProto(Order, z, p, K);
  PutProto(z, p, Z, P);
}

// The order estimators share EstimateOrder and differ only in the Method passed.
int ButterOrder(const TSampleArray& BEdg, double Rp, double Rs, TFilterType FilterType, TSampleArray& CutoffFreq,
                bool Analog) {
  return EstimateOrder(Method::Butter, BEdg, Rp, Rs, FilterType, CutoffFreq, Analog);
}

int ChebyshevIOrder(const TSampleArray& BEdg, double Rp, double Rs, TFilterType FilterType,
                    TSampleArray& CutoffFreq, bool Analog) {
  return EstimateOrder(Method::ChebI, BEdg, Rp, Rs, FilterType, CutoffFreq, Analog);
}

int ChebyshevIIOrder(const TSampleArray& BEdg, double Rp, double Rs, TFilterType FilterType,
                     TSampleArray& CutoffFreq, bool Analog) {
  return EstimateOrder(Method::ChebII, BEdg, Rp, Rs, FilterType, CutoffFreq, Analog);
}

int EllipticOrder(const TSampleArray& BEdg, double Rp, double Rs, TFilterType FilterType,
                  TSampleArray& CutoffFreq, bool Analog) {
  return EstimateOrder(Method::Ellip, BEdg, Rp, Rs, FilterType, CutoffFreq, Analog);
}

// The three forms of each method share one implementation per form.
double ButterFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog, TVec* Z,
                    TVec* P, double& K, TIirFrequencyTransform FreqTransform) {
  // Each design fills a Spec with 0 for the ripples its method does not use, and the route is
  // chosen by the output form.
  return ZeroPoleDesign({fimButter, Order, 0, 0}, CutoffFreq, FilterType, Analog, Z, P, K, FreqTransform);
}
double ButterFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog, TVec* Num,
                    TVec* Den, TIirFrequencyTransform FreqTransform) {
  return PolyDesign({fimButter, Order, 0, 0}, CutoffFreq, FilterType, Analog, Num, Den, FreqTransform);
}
double ButterFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog, TZundra* A,
                    TVec* B, TVec* C, double& D) {
  return StateSpaceDesign({fimButter, Order, 0, 0}, CutoffFreq, FilterType, Analog, A, B, C, D);
}

double ChebyshevIFilter(int Order, double Rp, const TSampleArray& CutoffFreq, TFilterType FilterType,
                        bool Analog, TVec* Z, TVec* P, double& K, TIirFrequencyTransform FreqTransform) {
  return ZeroPoleDesign({fimChebyshevI, Order, Rp, 0}, CutoffFreq, FilterType, Analog, Z, P, K, FreqTransform);
}
double ChebyshevIFilter(int Order, double Rp, const TSampleArray& CutoffFreq, TFilterType FilterType,
                        bool Analog, TVec* Num, TVec* Den, TIirFrequencyTransform FreqTransform) {
  return PolyDesign({fimChebyshevI, Order, Rp, 0}, CutoffFreq, FilterType, Analog, Num, Den, FreqTransform);
}
double ChebyshevIFilter(int Order, double Rp, const TSampleArray& CutoffFreq, TFilterType FilterType,
                        bool Analog, TZundra* A, TVec* B, TVec* C, double& D) {
  return StateSpaceDesign({fimChebyshevI, Order, Rp, 0}, CutoffFreq, FilterType, Analog, A, B, C, D);
}

double ChebyshevIIFilter(int Order, double Rs, const TSampleArray& CutoffFreq, TFilterType FilterType,
                         bool Analog, TVec* Z, TVec* P, double& K, TIirFrequencyTransform FreqTransform) {
  return ZeroPoleDesign({fimChebyshevII, Order, 0, Rs}, CutoffFreq, FilterType, Analog, Z, P, K, FreqTransform);
}
double ChebyshevIIFilter(int Order, double Rs, const TSampleArray& CutoffFreq, TFilterType FilterType,
                         bool Analog, TVec* Num, TVec* Den, TIirFrequencyTransform FreqTransform) {
  return PolyDesign({fimChebyshevII, Order, 0, Rs}, CutoffFreq, FilterType, Analog, Num, Den, FreqTransform);
}
double ChebyshevIIFilter(int Order, double Rs, const TSampleArray& CutoffFreq, TFilterType FilterType,
                         bool Analog, TZundra* A, TVec* B, TVec* C, double& D) {
  return StateSpaceDesign({fimChebyshevII, Order, 0, Rs}, CutoffFreq, FilterType, Analog, A, B, C, D);
}

double EllipticFilter(int Order, double Rp, double Rs, const TSampleArray& CutoffFreq, TFilterType FilterType,
                      bool Analog, TVec* Z, TVec* P, double& K, TIirFrequencyTransform FreqTransform) {
  return ZeroPoleDesign({fimElliptic, Order, Rp, Rs}, CutoffFreq, FilterType, Analog, Z, P, K, FreqTransform);
}
double EllipticFilter(int Order, double Rp, double Rs, const TSampleArray& CutoffFreq, TFilterType FilterType,
                      bool Analog, TVec* Num, TVec* Den, TIirFrequencyTransform FreqTransform) {
  return PolyDesign({fimElliptic, Order, Rp, Rs}, CutoffFreq, FilterType, Analog, Num, Den, FreqTransform);
}
double EllipticFilter(int Order, double Rp, double Rs, const TSampleArray& CutoffFreq, TFilterType FilterType,
                      bool Analog, TZundra* A, TVec* B, TVec* C, double& D) {
  return StateSpaceDesign({fimElliptic, Order, Rp, Rs}, CutoffFreq, FilterType, Analog, A, B, C, D);
}

double BesselFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog, TVec* Z,
                    TVec* P, double& K, TIirFrequencyTransform FreqTransform) {
  return ZeroPoleDesign({fimBessel, Order, 0, 0}, CutoffFreq, FilterType, Analog, Z, P, K, FreqTransform);
}
double BesselFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog, TVec* Num,
                    TVec* Den, TIirFrequencyTransform FreqTransform) {
  return PolyDesign({fimBessel, Order, 0, 0}, CutoffFreq, FilterType, Analog, Num, Den, FreqTransform);
}
double BesselFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog, TZundra* A,
                    TVec* B, TVec* C, double& D) {
  return StateSpaceDesign({fimBessel, Order, 0, 0}, CutoffFreq, FilterType, Analog, A, B, C, D);
}

void ExactIirZeros(int Order, double W, TFilterType FilterType, bool Analog, TVec* Z) {
  NilCheck(Z, "Z = nil");
  if (FilterType > ftBandStop) ERaise("FilterType not supported!");
  // A negative order gives no zeros.
  const size_t n = static_cast<size_t>(std::max(Order, 0));
  CVec z;
  switch (FilterType) {
    case ftLowPass:
      // An analog low pass has no finite zeros. A digital one has all of them at Nyquist, z = -1.
      if (!Analog) z.assign(n, -1.0);
      break;
    case ftHighPass: z.assign(n, Analog ? 0.0 : 1.0); break;
    case ftBandPass:
      if (Analog) {
        z.assign(n, 0.0);
      } else {
        z.assign(n, 1.0);
        // A digital band pass has n zeros at z = 1 followed by n at z = -1: resize appends the
        // second half.
        z.resize(2 * n, -1.0);
      }
      break;
    default: {
      // A band stop has n conjugate pairs at +/- jW, or on the unit circle at angle 2 atan(W / 4).
      // For Order 2, Analog and W = 3 the zeros are j3, -j3, j3 and -j3.
      const Cx r = Analog ? Cx(0.0, W) : std::exp(Cx(0.0, 2.0 * std::atan(W / 4.0)));
      for (size_t i = 0; i < n; ++i) {
        z.push_back(r);
        z.push_back(std::conj(r));
      }
      break;
    }
  }
  // Real kinds stay real vectors, as the table lists them; the band stop's pairs are complex.
  if (FilterType == ftBandStop) {
    PutC(Z, z);
  } else {
    RVec r(z.size());
    for (size_t i = 0; i < z.size(); ++i) r[i] = z[i].real();
    PutR(Z, r);
  }
}

// Display names of the methods. A value outside the switch yields an empty string.
std::string IirFilterMethodToString(TIirFilterMethod Method) {
  switch (Method) {
    case fimButter: return "Butterworth";
    case fimChebyshevI: return "Chebyshev type I";
    case fimChebyshevII: return "Chebyshev type II";
    case fimElliptic: return "Elliptic filter";
    case fimDC: return "DC filter";
    case fimNotch: return "Notch filter";
    case fimBessel: return "Bessel filter";
  }
  return "";
}
