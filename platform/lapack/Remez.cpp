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
    if (!inRange) ERaise("REMEZ: GRID not ascending within 0 ... 0.5");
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
  explicit Reference(int r) : x_(r), gamma_(r), c_(r), mant_(r), t_(r), expo_(r) {}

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

  // P(x) by the second barycentric form; exact at the reference points. The hot loop of the
  // exchange: the quotients go into a scratch row first, which the compiler vectorises, and the
  // sums run in four lanes. At a reference point a quotient is infinite, which the rare path
  // below catches.
  double Eval(double x) const {
    const std::size_t r = x_.size();
    const double* xs = x_.data();
    const double* gs = gamma_.data();
    double* t = t_.data();
    for (std::size_t j = 0; j < r; ++j) t[j] = gs[j] / (x - xs[j]);
    double num[4] = {0, 0, 0, 0}, den[4] = {0, 0, 0, 0};
    const double* cs = c_.data();
    std::size_t j = 0;
    for (; j + 4 <= r; j += 4) {
      num[0] += t[j] * cs[j];
      num[1] += t[j + 1] * cs[j + 1];
      num[2] += t[j + 2] * cs[j + 2];
      num[3] += t[j + 3] * cs[j + 3];
      den[0] += t[j];
      den[1] += t[j + 1];
      den[2] += t[j + 2];
      den[3] += t[j + 3];
    }
    for (; j < r; ++j) {
      num[0] += t[j] * cs[j];
      den[0] += t[j];
    }
    const double p =
        ((num[0] + num[1]) + (num[2] + num[3])) / ((den[0] + den[1]) + (den[2] + den[3]));
    if (std::isfinite(p)) return p;
    for (std::size_t k = 0; k < r; ++k)
      if (x == xs[k]) return cs[k];
    return p;
  }

private:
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
  }

  std::vector<double> x_, gamma_, c_, mant_;
  mutable std::vector<double> t_;  // scratch of Eval
  std::vector<int> expo_;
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

// The weighted error over the grid, as the peak of every run of one sign. Returns the largest
// magnitude, NaN when any error is NaN.
double ScanErrors(const Grid& g, const Reference& ref, std::vector<Extremum>& peaks) {
  peaks.clear();
  double largest = 0;
  for (int i = 0; i < g.n; ++i) {
    const double err = g.wt[i] * (g.des[i] - ref.Eval(g.x[i]));
    if (std::isnan(err)) return err;
    largest = std::max(largest, std::abs(err));
    if (err != 0) PushAlternating(peaks, {i, err}, g);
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

// The next reference from the run peaks: those that reach |delta|, or all of them when rounding
// left too few. False when even all of them are too few.
bool NextReference(const Grid& g, const std::vector<Extremum>& peaks, double delta, int r,
                   std::vector<Extremum>& next) {
  const double reach = std::abs(delta) * (1 - kReachSlack);
  next.clear();
  for (const Extremum& e : peaks)
    if (std::abs(e.err) >= reach) PushAlternating(next, e, g);
  if (next.size() < static_cast<std::size_t>(r)) next = peaks;
  if (next.size() < static_cast<std::size_t>(r)) return false;
  Prune(next, static_cast<std::size_t>(r));
  return true;
}

// alpha_k from P sampled at f_m = m/L, L = 2n - 1, by the inverse of the cosine series
// P(f_m) = sum_k alpha_k cos(2 pi k m / L); P is even in m, so m = 0 ... n - 1 suffice.
void CosineCoefficients(const Reference& ref, int n, double* alpha) {
  const int L = 2 * n - 1;
  std::vector<double> cosTable(L), samples(n);
  for (int q = 0; q < L; ++q) cosTable[q] = std::cos(2 * std::numbers::pi * q / L);
  for (int m = 0; m < n; ++m) samples[m] = ref.Eval(cosTable[m]);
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
  if (NFCNS < 1 || NFCNS > kMaxFunctions) ERaise("REMEZ: NFCNS outside 1 ... 5002");
  const int r = NFCNS + 1;
  if (NGRID < r) ERaise("REMEZ: NGRID < NFCNS + 1");
  const Grid g = MakeGrid(GRID, DES, WT, NGRID);
  if (static_cast<int>(g.first.size()) < r)
    ERaise("REMEZ: fewer distinct grid frequencies than NFCNS + 1");

  std::vector<int> ext = InitialReference(g, IEXT, r);
  Reference ref(r);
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
    const double largest = ScanErrors(g, ref, peaks);
    // NaN data, or an interpolant that overflowed between badly placed start points.
    if (!std::isfinite(largest)) {
      iter = kIterationLimit;
      break;
    }
    if (largest - delta <= kConvergedGap * largest || largest <= kZeroFit * g.scale) break;
    if (!NextReference(g, peaks, ref.Delta(), r, next)) {
      iter = kIterationLimit;
      break;
    }
    bool same = true;
    for (int j = 0; j < r; ++j) same = same && next[j].idx == ext[j];
    if (same || iter >= kIterationLimit) break;
    for (int j = 0; j < r; ++j) ext[j] = next[j].idx;
  }

  CosineCoefficients(ref, NFCNS, ALPHA);
  for (int j = 0; j < r; ++j) IEXT[j] = ext[j] + 1;
  DEV = std::abs(ref.Delta());
  NITER = iter;
}
