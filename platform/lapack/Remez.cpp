#include "platform/lapack/Remez.h"

#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace {

constexpr int kIterationLimit = 50;     // NITER of 50 or more reads as "not converged"
constexpr int kMaxFunctions = 5002;     // ALPHA and IEXT are arrays of 5003 doubles
constexpr double kConvergedGap = 1e-9;  // largest error over |delta|, relative
constexpr double kReachSlack = 1e-12;   // rounding allowance for "the run reaches |delta|"
constexpr double kZeroFit = 1e-14;      // errors this small against max|WT*DES| are a perfect fit
constexpr double kCancelled = 1e-8;     // barycentric denominator below this of its terms' size
constexpr double kRoundingLevel = 1e-12;  // a |delta| below this against max|WT*DES| drowns in rounding

// The grid in the variable x = cos(2*pi*f). Points of one frequency (an edge shared by two bands)
// form one group: a reference may hold only one of them.
struct Grid {
  int n = 0;
  const double* des = nullptr;
  const double* wt = nullptr;
  std::vector<double> x;
  std::vector<int> group;  // group of each grid point
  std::vector<int> first;  // first grid point of each group
  double scale = 0;        // max |WT*DES|, the size of a perfect-fit rounding error
};

Grid MakeGrid(const double* grid, const double* des, const double* wt, int ngrid) {
  Grid g;
  g.n = ngrid;
  g.des = des;
  g.wt = wt;
  g.x.resize(ngrid);
  g.group.resize(ngrid);
  for (int i = 0; i < ngrid; ++i) {
    const double f = grid[i];
    // Written to be false for NaN as well.
    const bool inRange = f >= 0.0 && f <= 0.5 && (i == 0 || f >= grid[i - 1]);
    if (!inRange) throw Exception("REMEZ: GRID not ascending within 0 ... 0.5");
    g.x[i] = std::cos(2 * std::numbers::pi * f);
    if (i == 0 || g.x[i] != g.x[i - 1]) g.first.push_back(i);
    g.group[i] = static_cast<int>(g.first.size()) - 1;
    g.scale = std::max(g.scale, std::abs(wt[i] * des[i]));
  }
  return g;
}

// The caller's start when it names strictly increasing grid points of distinct frequencies;
// otherwise the evenly spread start j*(NGRID-1)/NFCNS.
std::vector<int> InitialReference(const Grid& g, const double* iext, int r) {
  std::vector<int> idx(r);
  bool usable = true;
  for (int j = 0; j < r && usable; ++j) {
    const double v = iext[j];
    usable = v >= 1 && v < g.n + 1.0;  // false for NaN; checked before the conversion
    if (usable) idx[j] = static_cast<int>(v) - 1;  // 1-based, truncated
    usable = usable && (j == 0 || g.group[idx[j]] > g.group[idx[j - 1]]);
  }
  if (usable) return idx;
  const int groups = static_cast<int>(g.first.size());
  std::vector<int> pos(r);
  for (int j = 0; j < r; ++j) {
    idx[j] = static_cast<int>(static_cast<long long>(j) * (g.n - 1) / (r - 1));
    pos[j] = g.group[idx[j]];
  }
  // Where the spread put two points on one frequency, move to the neighbouring ones.
  for (int j = 1; j < r; ++j) pos[j] = std::max(pos[j], pos[j - 1] + 1);
  pos[r - 1] = std::min(pos[r - 1], groups - 1);
  for (int j = r - 2; j >= 0; --j) pos[j] = std::min(pos[j], pos[j + 1] - 1);
  for (int j = 0; j < r; ++j)
    if (g.group[idx[j]] != pos[j]) idx[j] = g.first[pos[j]];
  return idx;
}

// delta and the interpolant of one reference, in barycentric form over all its points.
class Reference {
public:
  explicit Reference(int r) : x_(r), gamma_(r), c_(r), mant_(r), expo_(r) {}

  // False when delta is not a finite number (NaN data or a degenerate reference).
  bool Build(const Grid& g, const std::vector<int>& ext) {
    const int r = static_cast<int>(x_.size());
    for (int j = 0; j < r; ++j) x_[j] = g.x[ext[j]];
    Weights();
    double num = 0, den = 0;
    for (int j = 0; j < r; ++j) {
      const double sign = (j % 2 == 0) ? 1.0 : -1.0;
      num += gamma_[j] * g.des[ext[j]];
      den += gamma_[j] * sign / g.wt[ext[j]];
    }
    delta_ = num / den;
    for (int j = 0; j < r; ++j) {
      const double sign = (j % 2 == 0) ? 1.0 : -1.0;
      const double w = g.wt[ext[j]];
      // A point of weight 0 allows any error; keeping DES there avoids 0/0.
      c_[j] = (w == 0) ? g.des[ext[j]] : g.des[ext[j]] - sign * delta_ / w;
    }
    return std::isfinite(delta_);
  }

  double Delta() const { return delta_; }

  // P(x) by the second barycentric form; exact at the reference points. Where its denominator
  // cancels (x far from every reference point, in a gap the reference leaves), the first form.
  double Eval(double x) const {
    const std::size_t r = x_.size();
    const double* xs = x_.data();
    const double* gs = gamma_.data();
    const double* cs = c_.data();
    double num = 0, den = 0, size = 0;
    for (std::size_t j = 0; j < r; ++j) {
      const double t = gs[j] / (x - xs[j]);
      num += t * cs[j];
      den += t;
      size += std::abs(t);
    }
    const double p = num / den;
    if (std::isfinite(p) && std::abs(den) > kCancelled * size) return p;
    for (std::size_t k = 0; k < r; ++k)
      if (x == xs[k]) return cs[k];
    return FirstForm(x);
  }

  // P(x) by the second barycentric form in extended precision. The samples that give ALPHA lie in
  // the transition bands too, where P is an ill-conditioned function of the values at the
  // reference points (the Lebesgue function reaches 1e7 for a few hundred points).
  double EvalExtended(double x) const {
    const std::size_t r = x_.size();
    long double num = 0, den = 0;
    for (std::size_t j = 0; j < r; ++j) {
      if (x == x_[j]) return c_[j];
      const long double t = gamma_[j] / (static_cast<long double>(x) - x_[j]);
      num += t * c_[j];
      den += t;
    }
    return static_cast<double>(num / den);
  }

private:
  // P(x) = l(x) * sum_j gamma_j c_j / (x - x_j) with l(x) = prod_j (x - x_j), renormalised as it
  // grows: accurate wherever x is not a reference point.
  double FirstForm(double x) const {
    const std::size_t r = x_.size();
    double m = 1, s = 0;
    int e = 0, ex = 0;
    for (std::size_t j = 0; j < r; ++j) {
      const double d = x - x_[j];
      s += gamma_[j] * c_[j] / d;
      m *= d;
      if ((j & 7) == 7) {
        m = std::frexp(m, &ex);
        e += ex;
      }
    }
    return std::ldexp(m * s, e + top_);
  }

  // gamma_j = 1 / prod_{k != j} (x_j - x_k), scaled by a common power of two. The products are
  // renormalised as they grow, so thousands of factors neither overflow nor underflow.
  void Weights() {
    const int r = static_cast<int>(x_.size());
    int top = 0;
    for (int j = 0; j < r; ++j) {
      double m = 1;
      int e = 0, ex = 0;
      for (int k = 0; k < r; ++k) {
        if (k == j) continue;
        m *= x_[j] - x_[k];
        if ((k & 7) == 7) {
          m = std::frexp(m, &ex);
          e += ex;
        }
      }
      m = std::frexp(m, &ex);
      mant_[j] = 1 / m;
      expo_[j] = -(e + ex);
      if (j == 0 || expo_[j] > top) top = expo_[j];
    }
    for (int j = 0; j < r; ++j) gamma_[j] = std::ldexp(mant_[j], expo_[j] - top);
    top_ = top;
  }

  std::vector<double> x_, gamma_, c_, mant_;
  std::vector<int> expo_;
  int top_ = 0;  // gamma_ holds 1 / prod_{k != j} (x_j - x_k) times 2^-top_
  double delta_ = 0;
};

struct Extremum {
  int idx;
  double err;
};

// Appends e so that the list keeps alternating signs and one entry per group: a neighbour of the
// same sign or the same frequency survives only when its error is the larger one.
void PushAlternating(std::vector<Extremum>& list, Extremum e, const Grid& g) {
  while (!list.empty()) {
    const Extremum& last = list.back();
    const bool sameSign = (last.err > 0) == (e.err > 0);
    const bool sameGroup = g.group[last.idx] == g.group[e.idx];
    if (!sameSign && !sameGroup) break;
    if (std::abs(e.err) <= std::abs(last.err)) return;
    list.pop_back();
  }
  list.push_back(e);
}

// The weighted error over the grid into err, and the peak of every run of one sign. Returns the
// largest magnitude, NaN when any error is NaN.
double ScanErrors(const Grid& g, const Reference& ref, std::vector<double>& err,
                  std::vector<Extremum>& peaks) {
  peaks.clear();
  double largest = 0;
  for (int i = 0; i < g.n; ++i) {
    err[i] = g.wt[i] * (g.des[i] - ref.Eval(g.x[i]));
    if (std::isnan(err[i])) return err[i];
    largest = std::max(largest, std::abs(err[i]));
    if (err[i] != 0) PushAlternating(peaks, {i, err[i]}, g);
  }
  return largest;
}

// Cuts an alternating list down to r points. The smallest error goes first; inside the list it
// takes its smaller neighbour along, which keeps the signs alternating, and a single surplus
// point leaves from the end with the smaller error. The largest error always stays.
void Prune(std::vector<Extremum>& list, std::size_t r) {
  const auto mag = [&](std::size_t k) { return std::abs(list[k].err); };
  while (list.size() > r) {
    const std::size_t m = list.size();
    if (m - r == 1) {
      list.erase(mag(0) <= mag(m - 1) ? list.begin() : list.end() - 1);
      continue;
    }
    std::size_t k = 0;
    for (std::size_t i = 1; i < m; ++i)
      if (mag(i) < mag(k)) k = i;
    if (k == 0 || k == m - 1) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      const std::size_t from = mag(k - 1) <= mag(k + 1) ? k - 1 : k;
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(from),
                 list.begin() + static_cast<std::ptrdiff_t>(from + 2));
    }
  }
}

// The exchange point by point, for a reference whose error runs are too few: rounding hides sign
// changes where the error is tiny (a start whose delta lies far below rounding level). Reference
// point j moves to the largest error of its own sign (-1)^j*sign(delta) between its new left
// neighbour and its old right one, and stays where nothing there beats it. The signs alternate and
// every new point's error is at least |delta|, so the next |delta| does not shrink.
void LocalExchange(const Grid& g, const std::vector<double>& err, double delta,
                   const std::vector<int>& ext, std::vector<Extremum>& next) {
  const int r = static_cast<int>(ext.size());
  const double floor = std::max(std::abs(delta), kRoundingLevel * g.scale);
  next.clear();
  double sign = delta < 0 ? -1.0 : 1.0;
  for (int j = 0; j < r; ++j, sign = -sign) {
    const int lo = j == 0 ? 0 : next.back().idx + 1;
    const int hi = j + 1 == r ? g.n - 1 : ext[j + 1] - 1;
    int best = ext[j];
    double top = floor;
    for (int i = lo; i <= hi; ++i)
      if (sign * err[i] > top && (j == 0 || g.group[i] != g.group[next.back().idx]) &&
          (j + 1 == r || g.group[i] != g.group[ext[j + 1]]))
        best = i, top = sign * err[i];
    next.push_back({best, err[best]});
  }
}

// The next reference from the run peaks: those that reach |delta|, or all of them when rounding
// left too few, pruned to r points. Point by point when even all of them are too few, or when
// |delta| lies at rounding level, where the runs are partly rounding noise. True when it went
// point by point: a reference that then stays as it was is stuck, not converged.
bool NextReference(const Grid& g, const std::vector<double>& err,
                   const std::vector<Extremum>& peaks, double delta, const std::vector<int>& ext,
                   std::vector<Extremum>& next) {
  const double reach = std::abs(delta) * (1 - kReachSlack);
  const std::size_t r = ext.size();
  if (std::abs(delta) <= kRoundingLevel * g.scale) {
    LocalExchange(g, err, delta, ext, next);
    return true;
  }
  next.clear();
  for (const Extremum& e : peaks)
    if (std::abs(e.err) >= reach) PushAlternating(next, e, g);
  if (next.size() < r) next = peaks;
  if (next.size() < r) {
    LocalExchange(g, err, delta, ext, next);
    return true;
  }
  Prune(next, r);
  return false;
}

// alpha_k from P sampled at f_m = m/L, L = 2n - 1, by the inverse of the cosine series
// P(f_m) = sum_k alpha_k cos(2 pi k m / L); P is even in m, so m = 0 ... n - 1 suffice.
void CosineCoefficients(const Reference& ref, int n, double* alpha) {
  const int L = 2 * n - 1;
  std::vector<double> cosTable(L), samples(n);
  for (int q = 0; q < L; ++q) cosTable[q] = std::cos(2 * std::numbers::pi * q / L);
  for (int m = 0; m < n; ++m) samples[m] = ref.EvalExtended(cosTable[m]);
  for (int k = 0; k < n; ++k) {
    double s = samples[0];
    int q = 0;  // k*m mod L
    for (int m = 1; m < n; ++m) {
      q += k;
      if (q >= L) q -= L;
      s += 2 * samples[m] * cosTable[q];
    }
    alpha[k] = (k == 0 ? 1.0 : 2.0) * s / L;
  }
}

}  // namespace

void REMEZ(double* /*Work1*/, double& /*Unused*/, double* /*Work2*/, double* /*Work3*/,
           const double* GRID, const double* DES, const double* WT, double* ALPHA, double* IEXT,
           const int& NFCNS, const int& NGRID, double* /*Work4*/, double* /*Work5*/,
           double* /*Work6*/, double& DEV, int& NITER) {
  if (NFCNS < 1 || NFCNS > kMaxFunctions) throw Exception("REMEZ: NFCNS outside 1 ... 5002");
  const int r = NFCNS + 1;
  if (NGRID < r) throw Exception("REMEZ: NGRID < NFCNS + 1");
  const Grid g = MakeGrid(GRID, DES, WT, NGRID);
  if (static_cast<int>(g.first.size()) < r)
    throw Exception("REMEZ: fewer distinct grid frequencies than NFCNS + 1");

  std::vector<int> ext = InitialReference(g, IEXT, r);
  Reference ref(r);
  std::vector<double> err(static_cast<std::size_t>(NGRID));
  std::vector<Extremum> peaks, next;
  peaks.reserve(static_cast<std::size_t>(NGRID));
  next.reserve(static_cast<std::size_t>(NGRID));

  int iter = 0;
  while (true) {
    ++iter;
    if (!ref.Build(g, ext)) {
      iter = kIterationLimit;
      break;
    }
    const double delta = std::abs(ref.Delta());
    const double largest = ScanErrors(g, ref, err, peaks);
    // NaN data, or an interpolant that overflowed between badly placed start points.
    if (!std::isfinite(largest)) {
      iter = kIterationLimit;
      break;
    }
    if (largest - delta <= kConvergedGap * largest || largest <= kZeroFit * g.scale) break;
    const bool local = NextReference(g, err, peaks, ref.Delta(), ext, next);
    bool same = true;
    for (int j = 0; j < r; ++j) same = same && next[j].idx == ext[j];
    if (same && local) iter = kIterationLimit;
    if (same || iter >= kIterationLimit) break;
    for (int j = 0; j < r; ++j) ext[j] = next[j].idx;
  }

  CosineCoefficients(ref, NFCNS, ALPHA);
  for (int j = 0; j < r; ++j) IEXT[j] = ext[j] + 1;
  DEV = std::abs(ref.Delta());
  NITER = iter;
}
