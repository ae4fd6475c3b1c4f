#include "core/SpecialFuncs.h"

#include "core/ScalarMath.h"

#include <array>
#include <cmath>

namespace {

// More steps than any convergent mean of doubles needs.
constexpr int MaxMeanSteps = 64;

// True when the mean has settled: the half-difference vanished or grew again.
bool MeanSettled(double C, double PrevC) { return C == 0 || std::fabs(C) >= std::fabs(PrevC); }

// A NaN tolerance would stop the mean at once; it asks for no tolerance, as 0 does.
double UsableTolerance(double Tol) { return std::isnan(Tol) ? 0.0 : Tol; }

bool ParameterOutOfRange(double m) { return !(m >= 0 && m <= 1); }

}  // namespace

double EllipComplete(double m, double Tol, double& E) {
  if (ParameterOutOfRange(m)) ERaise("EllipComplete: (m < 0) or (1 < m)");
  Tol = UsableTolerance(Tol);
  if (m == 1) {
    E = 1;
    return INF;
  }
  double a = 1, b = std::sqrt(1 - m), s = m, t = 1, prevC = INF, pow2 = 1;
  for (int k = 1; t > Tol && k <= MaxMeanSteps; ++k) {
    const double c = (a - b) / 2;
    pow2 *= 2;
    t = pow2 * c * c;
    const double aNew = (a + b) / 2;
    b = std::sqrt(a * b);
    a = aNew;
    s += t;
    if (MeanSettled(c, prevC)) break;
    prevC = c;
  }
  const double K = PI / (2 * a);
  E = (1 - s / 2) * K;
  return K;
}

double EllipComplete(double m) {
  double E = 0;
  return EllipComplete(m, std::ldexp(1.0, -52), E);
}

void EllipJacoby(double U, double m, double Tol, double& Sn, double& Cn, double& Dn) {
  if (ParameterOutOfRange(m)) ERaise("EllipJacoby: (m < 0) or (1 < m)");
  Tol = UsableTolerance(Tol);
  if (m == 1) {
    Sn = Tanh(U);
    Cn = Sech(U);
    Dn = Cn;
    return;
  }
  std::array<double, MaxMeanSteps + 1> a{}, c{};
  a[0] = 1;
  double b = std::sqrt(1 - m);
  c[0] = std::sqrt(m);
  int n = 0;
  while (std::fabs(c[n]) > Tol && n < MaxMeanSteps) {
    a[n + 1] = (a[n] + b) / 2;
    c[n + 1] = (a[n] - b) / 2;
    b = std::sqrt(a[n] * b);
    ++n;
    if (MeanSettled(c[n], c[n - 1])) break;
  }
  double phi = std::ldexp(a[n] * U, n);
  for (int i = n; i >= 1; --i) phi = (std::asin(c[i] * std::sin(phi) / a[i]) + phi) / 2;
  Sn = std::sin(phi);
  Cn = std::cos(phi);
  Dn = std::sqrt(1 - m * Sn * Sn);
}
