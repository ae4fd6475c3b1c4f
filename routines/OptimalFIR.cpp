#include "routines/OptimalFIR.h"

#include "core/QuorbelPooled.h"
#include "platform/lapack/Lapack.h"
#include "platform/lapack/Remez.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

int GridDensity = 16;

namespace {

constexpr int MinLength = 3;
constexpr int MaxLength = 10000;
constexpr int CoreArray = MaxLength / 2 + 3;     // the core's work arrays, 5003 doubles
constexpr int MaxIterations = 50;                // NITER from here on means "not converged"
constexpr double MaxGridPoints = 67108864.0;     // 2^26: far beyond any sane density, still allocatable
constexpr double MaxEstimate = 1073741824.0;     // 2^30: caps an infinite length estimate
constexpr double WeightFloor = 1e-6;             // the type weights apply above this frequency

// The second derivative and the double integral are real (-w^2, -1/w^2): symmetric taps, designed for
// +w^2 and +1/w^2 and negated at the end. The first derivative and integral are imaginary (j w,
// -j/w): antisymmetric taps.
bool IsSymmetric(TRemezType T) { return T == rmtBandPass || T == rmtDoubleDifferentiator || T == rmtDoubleIntegrator; }
bool IsNegated(TRemezType T) {
  return T == rmtHilbert || T == rmtIntegrator || T == rmtDoubleDifferentiator || T == rmtDoubleIntegrator;
}
// Responses without a finite value at 0 Hz (1/w, 1/w^2) or bound to 0 there (antisymmetric taps).
bool AvoidsZeroFrequency(TRemezType T) { return !IsSymmetric(T) || T == rmtDoubleIntegrator; }

// The desired value and weight of one grid point, changed by the response type.
void ApplyType(TRemezType T, double F, double FS, bool FixedWeights, double& Des, double& Wt) {
  const double w = TWOPI * FS * F;
  const bool weigh = !FixedWeights && F > WeightFloor;
  switch (T) {
    case rmtDifferentiator:
      Des *= w;
      if (weigh) Wt /= F;
      break;
    case rmtIntegrator:
      Des /= w;
      if (weigh) Wt *= F;
      break;
    case rmtDoubleDifferentiator:
      Des *= w * w;
      if (weigh) Wt /= F * F;
      break;
    case rmtDoubleIntegrator:
      Des /= w * w;
      if (weigh) Wt *= F * F;
      break;
    case rmtBandPass:
    case rmtHilbert:
      break;
  }
}

struct DesignGrid {
  std::vector<double> f, des, wt;
  std::vector<int> bandEnd;  // one past the last grid point of each band that has points
};

// The band edges as fractions of FS, checked, and moved off the zeros of the change of variable.
std::vector<double> PrepareEdges(const TSampleArray& Bands, double FS, double Step, TRemezType T, bool Odd) {
  const bool Symmetric = IsSymmetric(T);
  std::vector<double> e(Bands.size());
  for (size_t i = 0; i < e.size(); ++i) e[i] = Bands[i] / FS;
  for (size_t i = 0; i + 1 < e.size(); ++i)
    if (e[i] > e[i + 1]) ERaise("Remez: Overlapping bands!");
  for (double x : e)
    if (!(x >= 0 && x <= 0.5)) ERaise("Remez: band edges outside 0 ... FS/2");
  if (e.empty()) return e;
  // Antisymmetric responses vanish at 0 (and at FS/2 for odd lengths), symmetric ones of even
  // length at FS/2, and the double integral has no value at 0: no grid point may sit there.
  if (AvoidsZeroFrequency(T) && e.front() < Step) e.front() = Step;
  if ((!Symmetric && Odd) || (Symmetric && !Odd)) e.back() = std::min(e.back(), 0.5 - Step);
  return e;
}

DesignGrid BuildGrid(const std::vector<double>& Edges, const TSampleArray& Gains, const TSampleArray& Weights,
                     double Step, TRemezType T, double FS, bool FixedWeights) {
  const size_t nb = Gains.size();
  std::vector<int> counts(nb);
  double total = 0;
  for (size_t j = 0; j < nb; ++j) {
    // Negative for a band emptied by the moved edges: no points.
    const double c = std::max(0.0, std::trunc((Edges[2 * j + 1] - Edges[2 * j]) / Step));
    total += c;
    if (total > MaxGridPoints) ERaise("Remez: grid too large");
    counts[j] = TruncToInt(c);
  }
  DesignGrid g;
  const size_t n = static_cast<size_t>(total);
  g.f.reserve(n);
  g.des.reserve(n);
  g.wt.reserve(n);
  for (size_t j = 0; j < nb; ++j) {
    const double lo = Edges[2 * j], hi = Edges[2 * j + 1];
    const int c = counts[j];
    for (int i = 0; i < c; ++i) {
      const double f = c == 1 ? lo : (i == c - 1 ? hi : lo + i * (hi - lo) / (c - 1));
      double des = Gains[j], wt = Weights[j];
      ApplyType(T, f, FS, FixedWeights, des, wt);
      g.f.push_back(f);
      g.des.push_back(des);
      g.wt.push_back(wt);
    }
    if (c > 0) g.bandEnd.push_back(static_cast<int>(g.f.size()));
  }
  return g;
}

// Taps from the cosine coefficients alpha of P(f) = sum alpha_k cos(2 pi k f). With the amplitude
// A(f) = sum_i b_i trig(...), b_i = 2 h[M - i] for the side taps, the change of variable gives
//   symmetric odd:        A = P                        b_i = alpha_i
//   symmetric even:       A = cos(pi f) P              b_1 = alpha_0 + alpha_1/2, b_i = (alpha_{i-1} + alpha_i)/2
//   antisymmetric odd:    A = sin(2 pi f) P            b_1 = alpha_0 - alpha_2/2, b_i = (alpha_{i-1} - alpha_{i+1})/2
//   antisymmetric even:   A = sin(pi f) P              b_1 = alpha_0 - alpha_1/2, b_i = (alpha_{i-1} - alpha_i)/2
// with alpha_k = 0 beyond NFCNS - 1, which also covers the shortest lengths.
void RebuildTaps(const std::vector<double>& Alpha, int Nfcns, bool Symmetric, double* H, int N) {
  auto a = [&](int k) { return k >= 0 && k < Nfcns ? Alpha[k] : 0.0; };
  const int half = N / 2;
  const bool odd = N % 2 == 1;
  std::fill_n(H, N, 0.0);
  // First half: H[half - i] (odd) or H[half - i] for i = 1 ... half.
  for (int i = 1; i <= half; ++i) {
    double b;
    if (Symmetric && odd) {
      b = a(i);
    } else if (Symmetric) {
      b = i == 1 ? a(0) + 0.5 * a(1) : 0.5 * (a(i - 1) + a(i));
    } else if (odd) {
      b = i == 1 ? a(0) - 0.5 * a(2) : 0.5 * (a(i - 1) - a(i + 1));
    } else {
      b = i == 1 ? a(0) - 0.5 * a(1) : 0.5 * (a(i - 1) - a(i));
    }
    H[half - i] = 0.5 * b;
  }
  if (odd) H[half] = Symmetric ? a(0) : 0.0;
  const double sign = Symmetric ? 1.0 : -1.0;
  for (int j = 0; j < half; ++j) H[(odd ? half + j + 1 : half + j)] = sign * H[half - j - 1];
}

// ---- The start of the exchange ----
// The extremal points of best approximations of high degree on a set E of intervals of
// x = cos(2 pi f) settle in the distribution of E's equilibrium measure. The evenly spread start is
// that distribution for the whole of [-1, 1]; between bands parted by wide transitions the optimum
// crowds its points towards the band edges, and an even start lies so far off that its deviation
// drowns in rounding and the exchange needs dozens of slow iterations to recover. Starting from the
// equilibrium measure of the bands themselves costs a few microseconds and leads to the same optimum
// in far fewer iterations, whatever the widths of the transitions.
//
// On E = [a_0, b_0] u ... u [a_{m-1}, b_{m-1}] (ascending) the measure has the density
//   |q(x)| / (pi sqrt|R(x)|),  R(x) = prod_k (x - a_k)(x - b_k),
// with q of degree m - 1 chosen so that the density integrates to 0 over every gap (b_k, a_{k+1}).
// On an interval or gap [u, v] the substitution x = (u+v)/2 - (v-u)/2 cos(phi) turns
// dx / sqrt((x - u)(v - x)) into dphi, which leaves smooth integrands for a midpoint rule in phi.

constexpr int QuadraturePoints = 128;  // midpoints in phi per interval or gap

// A band, or bands that touch, as an interval of x, with the grid points it holds.
struct XInterval {
  double lo, hi;      // ascending in x
  int first, end;     // grid points [first, end)
};

// sqrt(prod |x - e|) over every edge e but u and v: the smooth part of sqrt|R(x)| on [u, v].
double SmoothRoot(const std::vector<XInterval>& E, double x, double u, double v) {
  double p = 1;
  for (const XInterval& I : E) {
    if (I.lo != u && I.lo != v) p *= std::abs(x - I.lo);
    if (I.hi != u && I.hi != v) p *= std::abs(x - I.hi);
  }
  return std::sqrt(p);
}

// Chebyshev polynomials T_0 ... T_{n-1} at x into t.
void Chebyshev(double x, int n, double* t) {
  for (int i = 0; i < n; ++i) t[i] = i == 0 ? 1.0 : i == 1 ? x : 2 * x * t[i - 1] - t[i - 2];
}

// The point x of [u, v] at phi, and the midpoint of quadrature cell j.
double AtPhi(double u, double v, double phi) { return 0.5 * (u + v) - 0.5 * (v - u) * std::cos(phi); }
double CellMid(int j) { return PI * (j + 0.5) / QuadraturePoints; }

// The bands as ascending intervals of x; bands that touch in frequency merge into one, bands of a
// single frequency (no width) carry no measure and are left out.
std::vector<XInterval> BandIntervals(const DesignGrid& G) {
  std::vector<XInterval> E;
  int first = 0;
  for (int end : G.bandEnd) {
    const double lo = std::cos(TWOPI * G.f[end - 1]), hi = std::cos(TWOPI * G.f[first]);
    if (!E.empty() && E.back().lo <= hi) {
      E.back().lo = std::min(E.back().lo, lo);
      E.back().end = end;
    } else if (lo < hi) {
      E.push_back({lo, hi, first, end});
    }
    first = end;
  }
  std::reverse(E.begin(), E.end());
  return E;
}

// The coefficients of q in the Chebyshev basis (the last one 1) from the zero-mass conditions on the
// gaps; empty when the system is singular.
std::vector<double> EquilibriumNumerator(const std::vector<XInterval>& E) {
  const int m = static_cast<int>(E.size());
  std::vector<double> c(m, 0.0);
  c[m - 1] = 1;
  const int n = m - 1;
  if (n == 0) return c;
  std::vector<double> a(static_cast<size_t>(n) * n, 0.0), b(n, 0.0), t(m);
  for (int k = 0; k < n; ++k) {
    const double u = E[k].hi, v = E[k + 1].lo;
    for (int j = 0; j < QuadraturePoints; ++j) {
      const double x = AtPhi(u, v, CellMid(j));
      const double w = 1 / SmoothRoot(E, x, u, v);
      Chebyshev(x, m, t.data());
      for (int i = 0; i < n; ++i) a[k + static_cast<size_t>(i) * n] += w * t[i];
      b[k] -= w * t[n];
    }
  }
  std::vector<int> ipiv(n);
  int info = 0, one = 1;
  dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  if (info != 0) return {};
  dgetrs_("N", &n, &one, a.data(), &n, ipiv.data(), b.data(), &n, &info, 1);
  std::copy(b.begin(), b.end(), c.begin());
  return c;
}

// The measure of each interval, cumulated over its quadrature cells in phi (QuadraturePoints + 1
// values from 0): the density |q| / (pi sqrt|R|) in phi, up to a common factor.
std::vector<std::vector<double>> CumulativeMeasure(const std::vector<XInterval>& E, const std::vector<double>& c) {
  const int m = static_cast<int>(E.size());
  std::vector<std::vector<double>> mass(m, std::vector<double>(QuadraturePoints + 1, 0.0));
  std::vector<double> t(m);
  for (int k = 0; k < m; ++k) {
    for (int j = 0; j < QuadraturePoints; ++j) {
      const double x = AtPhi(E[k].lo, E[k].hi, CellMid(j));
      Chebyshev(x, m, t.data());
      double q = 0;
      for (int i = 0; i < m; ++i) q += c[i] * t[i];
      mass[k][j + 1] = mass[k][j] + std::abs(q) / SmoothRoot(E, x, E[k].lo, E[k].hi);
    }
  }
  return mass;
}

// r points shared among the intervals in proportion to their measure, by largest remainders; empty
// when the measure is not a positive number.
std::vector<int> Shares(const std::vector<std::vector<double>>& Mass, int r) {
  const int m = static_cast<int>(Mass.size());
  double total = 0;
  for (const std::vector<double>& cum : Mass) total += cum.back();
  if (!(total > 0 && std::isfinite(total))) return {};
  std::vector<int> count(m);
  std::vector<std::pair<double, int>> rest(m);
  int given = 0;
  for (int k = 0; k < m; ++k) {
    const double share = r * Mass[k].back() / total;
    count[k] = TruncToInt(share);
    rest[k] = {share - count[k], k};
    given += count[k];
  }
  std::sort(rest.begin(), rest.end(), std::greater<>());
  for (int k = 0; given < r; k = (k + 1) % m, ++given) ++count[rest[k].second];
  return count;
}

// The frequency at which interval I's cumulative measure Cum reaches Target.
double FrequencyAtMeasure(const XInterval& I, const std::vector<double>& Cum, double Target) {
  const int cell = static_cast<int>(std::upper_bound(Cum.begin(), Cum.end(), Target) - Cum.begin()) - 1;
  const int j = std::clamp(cell, 0, QuadraturePoints - 1);
  const double span = Cum[j + 1] - Cum[j];
  const double within = span > 0 ? std::clamp((Target - Cum[j]) / span, 0.0, 1.0) : 0.0;
  const double x = AtPhi(I.lo, I.hi, PI * (j + within) / QuadraturePoints);
  return std::acos(std::clamp(x, -1.0, 1.0)) / TWOPI;
}

// The grid point of I nearest to frequency F.
int NearestGridPoint(const DesignGrid& G, const XInterval& I, double F) {
  const auto from = G.f.begin() + I.first, to = G.f.begin() + I.end;
  auto at = std::lower_bound(from, to, F);
  if (at == to || (at != from && F - *(at - 1) < *at - F)) --at;
  return static_cast<int>(at - G.f.begin());
}

// Extremal positions (0-based grid indices, ascending) spread by the equilibrium measure of the
// bands: each band gets its share of the r points, at equal steps of the measure from edge to edge,
// on the nearest grid points. Empty where the measure cannot be formed; the caller then spreads
// evenly.
std::vector<int> EquilibriumStart(const DesignGrid& G, int r) {
  const std::vector<XInterval> E = BandIntervals(G);
  if (E.empty()) return {};
  const std::vector<double> c = EquilibriumNumerator(E);
  if (c.empty()) return {};
  const std::vector<std::vector<double>> mass = CumulativeMeasure(E, c);
  const std::vector<int> count = Shares(mass, r);
  if (count.empty()) return {};
  std::vector<int> idx;
  idx.reserve(r);
  for (size_t k = 0; k < E.size(); ++k) {
    const double n = count[k];
    for (int i = 0; i < count[k]; ++i) {
      const double target = mass[k].back() * (n == 1 ? 0.5 : i / (n - 1));
      idx.push_back(NearestGridPoint(G, E[k], FrequencyAtMeasure(E[k], mass[k], target)));
    }
  }
  // Ascending and distinct: where two points met on one grid point, the later ones move up.
  std::sort(idx.begin(), idx.end());
  const int ngrid = static_cast<int>(G.f.size());
  for (int i = 1; i < r; ++i) idx[i] = std::max(idx[i], idx[i - 1] + 1);
  idx[r - 1] = std::min(idx[r - 1], ngrid - 1);
  for (int i = r - 2; i >= 0; --i) idx[i] = std::min(idx[i], idx[i + 1] - 1);
  return idx;
}

// From the grid to the taps: change of variable, the exchange, the taps. Answers NITER.
int RemezCore(double* H, int N, DesignGrid& G, bool Symmetric, double& Deviation) {
  const bool odd = N % 2 == 1;
  int nfcns = N / 2;
  if (Symmetric && odd) ++nfcns;
  const int ngrid = static_cast<int>(G.f.size());
  if (ngrid < nfcns + 1) ERaise("Remez: too few grid points for the filter length");
  for (int i = 0; i < ngrid; ++i) {
    const double f = G.f[i];
    double c = 1;
    if (Symmetric && !odd) c = std::abs(std::cos(PI * f));
    if (!Symmetric && !odd) c = std::abs(std::sin(PI * f));
    if (!Symmetric && odd) c = std::abs(std::sin(TWOPI * f));
    G.des[i] /= c;
    G.wt[i] *= c;
  }
  // REMEZ keeps its own workspace and touches none of its six work arrays: one small array serves.
  std::vector<double> work(1), alpha(CoreArray), iext(CoreArray);
  double* w = work.data();
  // The start: spread by the bands' equilibrium measure, else evenly over the grid.
  const std::vector<int> start = EquilibriumStart(G, nfcns + 1);
  if (start.empty()) {
    const double t = (ngrid - 1.0) / nfcns;
    for (int j = 0; j < nfcns; ++j) iext[j] = j * t + 1;
    iext[nfcns] = ngrid;
  } else {
    for (int j = 0; j <= nfcns; ++j) iext[j] = start[j] + 1;
  }
  double unused = 0, dev = 0;
  int niter = 0;
  REMEZ(w, unused, w, w, G.f.data(), G.des.data(), G.wt.data(), alpha.data(), iext.data(), nfcns, ngrid, w, w, w,
        dev, niter);
  Deviation = dev;
  RebuildTaps(alpha, nfcns, Symmetric, H, N);
  return niter;
}

int Design(double* H, int N, const TSampleArray& Bands, const TSampleArray& Gains, const TSampleArray& Weights,
           TRemezType RemezType, double& Deviation, double FS, bool FixedWeights, int Density) {
  if (Weights.size() != Gains.size()) ERaise("Length(weights) <> Length(gains)");
  if (Bands.size() != 2 * Gains.size()) ERaise("Length(bands) <> 2*Length(gains)");
  if (!(FS > 0)) ERaise("FS <= 0");
  if (N < MinLength || N > MaxLength) ERaise("Remez: length outside 3 ... 10000");
  if (Density < 1) ERaise("GridDensity < 1");
  const bool symmetric = IsSymmetric(RemezType);
  const double step = 0.5 / (static_cast<double>(Density) * (N / 2));
  const std::vector<double> edges = PrepareEdges(Bands, FS, step, RemezType, N % 2 == 1);
  DesignGrid grid = BuildGrid(edges, Gains, Weights, step, RemezType, FS, FixedWeights);
  const int niter = RemezCore(H, N, grid, symmetric, Deviation);
  if (IsNegated(RemezType))
    for (int i = 0; i < N; ++i) H[i] = -H[i];
  return niter;
}

// Herrmann, Rabiner and Chan: taps for ripples D1, D2 over a transition of width DF (fractions of FS).
double HerrmannEstimate(double D1, double D2, double DF) {
  const double l1 = std::log10(D1), l2 = std::log10(D2);
  const double d = (0.005309 * l1 * l1 + 0.07114 * l1 - 0.4761) * l2 - (0.00266 * l1 * l1 + 0.5941 * l1 + 0.4278);
  const double f = 11.01217 + 0.51244 * (l1 - l2);
  return d / DF - f * DF + 1;
}

bool IsKindIII(TFilterType T) {
  return T == ftHilbertIII || T == ftDifferentiatorIII || T == ftDoubleDifferentiatorIII || T == ftIntegratorIII ||
         T == ftDoubleIntegratorIII;
}
bool IsKindIV(TFilterType T) {
  return T == ftHilbertIV || T == ftDifferentiatorIV || T == ftDoubleDifferentiatorIV || T == ftIntegratorIV ||
         T == ftDoubleIntegratorIV;
}
bool IsFourEdgeKind(TFilterType T) { return T == ftBandPass || T == ftBandStop; }

void CheckEdgeCount(const TSampleArray& W, TFilterType FilterType) {
  if (W.size() != 4 && W.size() != 2) ERaise("(Length(W) <> 4) and (Length(W) <> 2)");
  if ((W.size() == 4) != IsFourEdgeKind(FilterType)) ERaise("Length(W) does not match FilterType");
}

const char* KindName(TFilterType T) {
  switch (T) {
    case ftLowPass: return "a low pass";
    case ftHighPass: return "a high pass";
    case ftBandPass: return "a band pass";
    case ftBandStop: return "a band stop";
    case ftHilbertIII:
    case ftHilbertIV: return "a Hilbert transformer";
    case ftDifferentiatorIII:
    case ftDifferentiatorIV: return "a differentiator";
    case ftDoubleDifferentiatorIII:
    case ftDoubleDifferentiatorIV: return "a second derivative";
    case ftIntegratorIII:
    case ftIntegratorIV: return "an integrator";
    case ftDoubleIntegratorIII:
    case ftDoubleIntegratorIV: return "a double integrator";
  }
  return "a filter";
}

}  // namespace

void CheckVanishingTaps(TFilterType Kind, int N, double Lo, double Hi, double FS, const std::string& Design) {
  const bool antisymmetric =
      (Kind >= ftHilbertIII && Kind <= ftDifferentiatorIV) || Kind == ftIntegratorIII || Kind == ftIntegratorIV;
  const bool odd = N % 2 != 0;
  const double ny = FS / 2;
  const std::string length = std::string(odd ? "odd" : "even") + " length";
  // Antisymmetric taps vanish at 0, where only the differentiator's ideal is 0 too.
  const bool differentiator = Kind == ftDifferentiatorIII || Kind == ftDifferentiatorIV;
  if (antisymmetric && !differentiator && !(Lo > 0))
    ERaise(Design + ": " + KindName(Kind) + " is 0 at 0 Hz (antisymmetric taps); its band must start above 0!");
  // Antisymmetric taps of odd length and symmetric ones of even length vanish at FS/2.
  if (antisymmetric == odd && !(Hi < ny))
    ERaise(Design + ": " + KindName(Kind) + " of " + length + " is 0 at FS/2 = " + SampleToStr(ny, 0) +
           "; its band must end below " + SampleToStr(ny, 0) + ", or the length be " + (odd ? "even" : "odd") + "!");
}

int remez(TSampleArray& H, const TSampleArray& Bands, const TSampleArray& Gains, const TSampleArray& Weights,
          TRemezType RemezType, double& Deviation, double FS, bool FixedWeights) {
  return remez(H, Bands, Gains, Weights, RemezType, Deviation, FS, FixedWeights, GridDensity);
}

int remez(TSampleArray& H, const TSampleArray& Bands, const TSampleArray& Gains, const TSampleArray& Weights,
          TRemezType RemezType, double& Deviation, double FS, bool FixedWeights, int Density) {
  // The size_t length is checked against 3 ... 10000 inside, after the cast saturates.
  const int n = H.size() > static_cast<size_t>(MaxLength) ? MaxLength + 1 : static_cast<int>(H.size());
  return Design(H.data(), n, Bands, Gains, Weights, RemezType, Deviation, FS, FixedWeights, Density);
}

int RemezLength(const TSampleArray& Bands, const TSampleArray& Gains, const TSampleArray& Ripples, TVec* Weights,
                double FS) {
  if (Ripples.size() != Gains.size()) ERaise("Length(gains) <> Length(weigth)");
  if (Bands.size() != 2 * Gains.size()) ERaise("Length(bands) <> 2*Length(gains)");
  NilCheck(Weights, "Weights = nil");
  if (!(FS > 0)) ERaise("FS <= 0");
  for (double r : Ripples)
    if (!(r > 0)) ERaise("Ripples must be > 0");
  const size_t nb = Gains.size();
  std::vector<double> delta(Ripples);
  for (size_t i = 0; i < nb; ++i)
    if (Gains[i] > 1) delta[i] /= Gains[i];
  double largest = 0;
  for (size_t i = 0; i + 1 < nb; ++i) {
    const double df = std::abs(Bands[2 * i + 1] / FS - Bands[2 * i + 2] / FS);
    // NaN estimates (NaN edges) fail both comparisons and are ignored.
    const double e1 = HerrmannEstimate(delta[i], delta[i + 1], df);
    const double e2 = HerrmannEstimate(delta[i + 1], delta[i], df);
    if (e1 > largest) largest = e1;
    if (e2 > largest) largest = e2;
  }
  int l = std::max(TruncToInt(std::min(std::ceil(largest), MaxEstimate)), MinLength);
  Weights->Size(static_cast<int>(nb), false);
  const double maxRipple = nb == 0 ? 0.0 : *std::max_element(Ripples.begin(), Ripples.end());
  for (size_t i = 0; i < nb; ++i) Weights->Values()[i] = maxRipple / Ripples[i];
  if (nb > 0 && Gains.back() != 0 && l % 2 == 0) ++l;
  return l;
}

int RemezFirLength(const TSampleArray& W, double Ripple, TFilterType FilterType, double FS) {
  CheckEdgeCount(W, FilterType);
  const double ny = FS / 2, r = Ripple;
  TSampleArray bands, gains, ripples;
  switch (FilterType) {
    case ftLowPass:
      bands = {0, W[0], W[1], ny}, gains = {1, 0}, ripples = {r, r};
      break;
    case ftHighPass:
      bands = {0, W[0], W[1], ny}, gains = {0, 1}, ripples = {r, r};
      break;
    case ftHilbertIV:
    case ftIntegratorIV:
      bands = {0, 0, 2 * W[0], ny}, gains = {1, 0}, ripples = {r / 2, r / 2};
      break;
    case ftDifferentiatorIII:
    case ftDifferentiatorIV:
    case ftDoubleDifferentiatorIII:
    case ftDoubleDifferentiatorIV:
      bands = {0, 2 * W[1] - ny, ny, ny}, gains = {1, 0}, ripples = {r / 2, r / 2};
      break;
    case ftHilbertIII:
    case ftIntegratorIII:
    case ftDoubleIntegratorIII:
    // Symmetric taps of even length are 0 at FS/2: the band ends below it, with a transition there too.
    case ftDoubleIntegratorIV:
      bands = {0, 0, 2 * W[0], 2 * W[1] - ny, ny, ny}, gains = {0, 1, 0}, ripples = {r / 2, r / 2, r / 2};
      break;
    case ftBandPass:
      bands = {0, W[0], W[1], W[2], W[3], ny}, gains = {0, 1, 0}, ripples = {r, r, r};
      break;
    case ftBandStop:
      bands = {0, W[0], W[1], W[2], W[3], ny}, gains = {1, 0, 1}, ripples = {r, r, r};
      break;
  }
  TPooled<TVec> weights;
  int l = std::clamp(RemezLength(bands, gains, ripples, weights.Get(), FS), 4, MaxLength);
  // Parity and clamp together: an odd kind never leaves the range by its extra tap.
  // A high pass and a band stop pass at FS/2, where symmetric taps of even length are 0: odd too.
  const bool odd = IsKindIII(FilterType) || FilterType == ftHighPass || FilterType == ftBandStop;
  if (odd && l % 2 == 0) l = l == MaxLength ? l - 1 : l + 1;
  if (IsKindIV(FilterType) && l % 2 == 1) ++l;
  return l;
}

bool RemezImpulse(TVec* H, const TSampleArray& W, TFilterType FilterType, double Gain, double FS) {
  return RemezImpulse(H, W, FilterType, Gain, FS, GridDensity);
}

bool RemezImpulse(TVec* H, const TSampleArray& W, TFilterType FilterType, double Gain, double FS, int Density) {
  NilCheck(H, "H = nil");
  CheckEdgeCount(W, FilterType);
  const double ny = FS / 2, g = Gain;
  TSampleArray bands, gains;
  TRemezType type = rmtBandPass;
  switch (FilterType) {
    case ftLowPass:
      bands = {0, W[0], W[1], ny}, gains = {g, 0};
      break;
    case ftHighPass:
      bands = {0, W[0], W[1], ny}, gains = {0, g};
      break;
    case ftBandPass:
      bands = {0, W[0], W[1], W[2], W[3], ny}, gains = {0, g, 0};
      break;
    case ftBandStop:
      bands = {0, W[0], W[1], W[2], W[3], ny}, gains = {g, 0, g};
      break;
    case ftHilbertIII:
    case ftHilbertIV:
      bands = {W[0], W[1]}, gains = {g}, type = rmtHilbert;
      break;
    case ftDifferentiatorIII:
    case ftDoubleDifferentiatorIII:
    case ftIntegratorIII:
    case ftDoubleIntegratorIII:
    // Symmetric taps of even length vanish at FS/2: the double kinds keep to their band.
    case ftDoubleDifferentiatorIV:
    case ftDoubleIntegratorIV:
      bands = {W[0], W[1]}, gains = {g};
      break;
    case ftDifferentiatorIV:
    case ftIntegratorIV:
      bands = {W[0], ny}, gains = {g};
      break;
  }
  switch (FilterType) {
    case ftDifferentiatorIII:
    case ftDifferentiatorIV:
      type = rmtDifferentiator;
      break;
    case ftDoubleDifferentiatorIII:
    case ftDoubleDifferentiatorIV:
      type = rmtDoubleDifferentiator;
      break;
    case ftIntegratorIII:
    case ftIntegratorIV:
      type = rmtIntegrator;
      break;
    case ftDoubleIntegratorIII:
    case ftDoubleIntegratorIV:
      type = rmtDoubleIntegrator;
      break;
    default:
      break;
  }
  const TSampleArray weights(gains.size(), 1.0);
  // Designed aside, so that bad input leaves H as it was.
  const int n = H->Length();
  // The bands that pass, from the first to the last, against the zeros of the taps' symmetry.
  const auto passes = [](double G) { return G != 0; };
  const auto first = std::find_if(gains.begin(), gains.end(), passes);
  if (first != gains.end()) {
    const size_t lo = static_cast<size_t>(first - gains.begin());
    const size_t hi = gains.size() - 1 - static_cast<size_t>(std::find_if(gains.rbegin(), gains.rend(), passes) - gains.rbegin());
    CheckVanishingTaps(FilterType, n, bands[2 * lo], bands[2 * hi + 1], FS, "Equiripple design");
  }
  TSampleArray taps(static_cast<size_t>(std::max(n, 0)));
  double deviation = 0;
  const int niter = remez(taps, bands, gains, weights, type, deviation, FS, false, Density);
  H->Size(n, false);
  std::copy(taps.begin(), taps.end(), H->Values());
  return niter < MaxIterations;
}

bool RemezImpulse(TVec* H, const TSampleArray& W, double Ripple, TFilterType FilterType, double Gain, double FS) {
  NilCheck(H, "H = nil");
  const int n = RemezFirLength(W, Ripple, FilterType, FS);
  H->Size(n, false);
  return RemezImpulse(H, W, FilterType, Gain, FS);
}
