#include "platform/lapack/Remez.h"

#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <immintrin.h>
#include <numbers>
#include <vector>

namespace {

constexpr int kIterationLimit = 50;     // NITER of 50 or more reads as "not converged"
constexpr int kMaxFunctions = 5002;     // ALPHA and IEXT are arrays of 5003 doubles
constexpr double kConvergedGap = 1e-9;  // largest error over |delta|, relative
constexpr double kReachSlack = 1e-12;   // rounding allowance for "the run reaches |delta|"
constexpr double kZeroFit = 1e-14;      // errors this small against max|WT*DES| are a perfect fit
constexpr double kCancelled = 1e-8;     // barycentric denominator below this of its terms' size
constexpr int kBlock = 8;               // grid points evaluated side by side
constexpr int kTerms = 4;               // reference points sharing one division
constexpr double kFastCheck = 1e-5;     // cosine series error at the reference, against |delta|
constexpr double kFinalCheck = 1e-7;    // the same for the returned ALPHA
constexpr double kClearPeak = 1e-3;     // a run peak this far above its neighbours, against |delta|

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

// ---- the second barycentric form over a block of points ----

using TPair = double __attribute__((vector_size(16)));
using TQuad = double __attribute__((vector_size(32)));

// The integer vector of a vector's bits, for |v| by clearing the sign bits.
template <typename Vec>
struct TBits;
template <>
struct TBits<TPair> {
  using Type = long long __attribute__((vector_size(16)));
};
template <>
struct TBits<TQuad> {
  using Type = long long __attribute__((vector_size(32)));
};

// |a| + |b| + |c| + |d|, paired as (|a| + |b|) + (|c| + |d|).
template <typename Vec>
[[gnu::always_inline]] inline void AddAbs(Vec& sum, const Vec& a, const Vec& b, const Vec& c, const Vec& d) {
  using Bits = typename TBits<Vec>::Type;
  const Bits mask = ~(Bits)(Vec{} - 0.0);
  sum += ((Vec)((Bits)a & mask) + (Vec)((Bits)b & mask)) + ((Vec)((Bits)c & mask) + (Vec)((Bits)d & mask));
}

// The sums of the second barycentric form, num = sum_j t_j c_j, den = sum_j t_j and size =
// sum_j |t_j| with t_j = g_j / (x - x_j), at the kBlock points x, in NV vectors of W points. The
// terms go kTerms at a time through one division: with d_j = x - x_j,
//   1 / (d0 d1) = p23 / (p01 p23),  t0 = g0 d1 / (d0 d1),  t1 = g1 d0 / (d0 d1)
// (p01 = d0 d1, p23 = d2 d3) and the same for t2, t3. The factors are at most 5 in size and only one
// of four distinct reference points can lie very close to x, so the product of four neither
// overflows nor underflows; at a reference point it is 0, which leaves NaN for the caller to
// handle. Padding terms have g = 0 and add exact zeros. Every path does the same operations in the same order
// (the build contracts no multiply-add), so the sums do not depend on the vector width.
template <typename Vec, int NV>
[[gnu::always_inline]] inline void BarycentricSumsT(const double* xs, const double* gs, const double* cs,
                                                    std::size_t rp, const double* x, double* num,
                                                    double* den, double* size) {
  constexpr int W = sizeof(Vec) / sizeof(double);
  static_assert(W * NV == kBlock);
  // One vector at a time keeps its sums in registers.
  for (int v = 0; v < NV; ++v) {
    Vec xv, n = Vec{}, d = Vec{}, s = Vec{};
    std::memcpy(&xv, x + W * v, sizeof(Vec));
    for (std::size_t j = 0; j < rp; j += kTerms) {
      const Vec d0 = xv - xs[j], d1 = xv - xs[j + 1], d2 = xv - xs[j + 2], d3 = xv - xs[j + 3];
      const Vec p01 = d0 * d1, p23 = d2 * d3;
      const Vec inv = 1.0 / (p01 * p23);
      const Vec i01 = inv * p23, i23 = inv * p01;
      const Vec t0 = (gs[j] * d1) * i01, t1 = (gs[j + 1] * d0) * i01;
      const Vec t2 = (gs[j + 2] * d3) * i23, t3 = (gs[j + 3] * d2) * i23;
      n += (t0 * cs[j] + t1 * cs[j + 1]) + (t2 * cs[j + 2] + t3 * cs[j + 3]);
      d += (t0 + t1) + (t2 + t3);
      AddAbs(s, t0, t1, t2, t3);
    }
    std::memcpy(num + W * v, &n, sizeof(Vec));
    std::memcpy(den + W * v, &d, sizeof(Vec));
    std::memcpy(size + W * v, &s, sizeof(Vec));
  }
}

void BarycentricSumsSse(const double* xs, const double* gs, const double* cs, std::size_t rp,
                        const double* x, double* num, double* den, double* size) {
  BarycentricSumsT<TPair, kBlock / 2>(xs, gs, cs, rp, x, num, den, size);
}

#if defined(__x86_64__)
bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

[[gnu::target("avx2")]] void BarycentricSumsAvx(const double* xs, const double* gs, const double* cs,
                                                std::size_t rp, const double* x, double* num,
                                                double* den, double* size) {
  BarycentricSumsT<TQuad, kBlock / 4>(xs, gs, cs, rp, x, num, den, size);
}

void BarycentricSums(const double* xs, const double* gs, const double* cs, std::size_t rp,
                     const double* x, double* num, double* den, double* size) {
  HasAvx2() ? BarycentricSumsAvx(xs, gs, cs, rp, x, num, den, size)
            : BarycentricSumsSse(xs, gs, cs, rp, x, num, den, size);
}
#else
void BarycentricSums(const double* xs, const double* gs, const double* cs, std::size_t rp,
                     const double* x, double* num, double* den, double* size) {
  BarycentricSumsSse(xs, gs, cs, rp, x, num, den, size);
}
#endif

// delta and the interpolant of one reference, in barycentric form over all its points.
class Reference {
public:
  explicit Reference(int r)
      : x_(r), gamma_(r), c_(r), mant_(r), xp_(Padded(r), kPadPoint), gp_(Padded(r)), cp_(Padded(r)), expo_(r) {}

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
    std::copy(x_.begin(), x_.end(), xp_.begin());
    std::copy(gamma_.begin(), gamma_.end(), gp_.begin());
    std::copy(c_.begin(), c_.end(), cp_.begin());
    return std::isfinite(delta_);
  }

  double Delta() const { return delta_; }
  // The reference points x_j and the interpolated values c_j.
  const std::vector<double>& Points() const { return x_; }
  const std::vector<double>& Values() const { return c_; }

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
    return NodeOrFirstForm(x, num);
  }

  // c_j where x is reference point j, else the first form; num is the sum of the second form.
  double NodeOrFirstForm(double x, double num) const {
    // The reference points descend (ascending frequencies).
    const auto at = std::lower_bound(x_.begin(), x_.end(), x, std::greater<double>());
    if (at != x_.end() && *at == x) return c_[static_cast<std::size_t>(at - x_.begin())];
    return FirstForm(x, num);
  }

  // P at the grid points x[0 .. count-1], count <= kBlock, into p: the second barycentric form,
  // a block of grid points side by side in vector registers (BarycentricSums). Points where the form
  // fails (a reference point, a cancelled denominator) take the reference value or the first form.
  void EvalBlock(const double* x, int count, double* p) const {
    double xb[kBlock], num[kBlock], den[kBlock], size[kBlock];
    for (int q = 0; q < kBlock; ++q) xb[q] = q < count ? x[q] : 2.0;  // padding far from the points
    BarycentricSums(xp_.data(), gp_.data(), cp_.data(), xp_.size(), xb, num, den, size);
    for (int q = 0; q < count; ++q) {
      const double v = num[q] / den[q];
      p[q] = std::isfinite(v) && std::abs(den[q]) > kCancelled * size[q] ? v : NodeOrFirstForm(x[q], num[q]);
    }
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
  // m as a mantissa in [0.5, 1) with its binary exponent added to e: frexp without the library
  // call for normal numbers, which the partial products of Weights are.
  static double Renormalised(double m, int& e) {
    std::uint64_t bits;
    std::memcpy(&bits, &m, sizeof bits);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    if (field == 0 || field == 0x7ff) {
      int ex = 0;
      m = std::frexp(m, &ex);
      e += ex;
      return m;
    }
    e += field - 1022;
    bits = (bits & ~(std::uint64_t{0x7ff} << 52)) | (std::uint64_t{1022} << 52);
    std::memcpy(&m, &bits, sizeof m);
    return m;
  }

  // P(x) = l(x) * num with num = sum_j gamma_j c_j / (x - x_j) and l(x) = prod_j (x - x_j):
  // accurate wherever x is not a reference point.
  double FirstForm(double x, double num) const {
    int e = 0;
    const double m = Product(x, -1, e);
    return std::ldexp(m * num, e + top_);
  }

  // prod_{k != skip} (a - x_k) = result * 2^e. Four partial products side by side, renormalised
  // after every 8 factors of at most 2 each, so thousands of factors neither overflow nor underflow.
  double Product(double a, int skip, int& e) const {
    const int r = static_cast<int>(x_.size());
    const double* xs = x_.data();
    const auto factor = [&](int k) { return k == skip ? 1.0 : a - xs[k]; };
    double m0 = 1, m1 = 1, m2 = 1, m3 = 1;
    e = 0;
    for (int k0 = 0; k0 < r; k0 += 32) {
      const int k1 = std::min(k0 + 32, r);
      int k = k0;
      for (; k + 3 < k1; k += 4) {
        m0 *= factor(k);
        m1 *= factor(k + 1);
        m2 *= factor(k + 2);
        m3 *= factor(k + 3);
      }
      if (k < k1) m0 *= factor(k++);
      if (k < k1) m1 *= factor(k++);
      if (k < k1) m2 *= factor(k++);
      m0 = Renormalised(m0, e);
      m1 = Renormalised(m1, e);
      m2 = Renormalised(m2, e);
      m3 = Renormalised(m3, e);
    }
    return (m0 * m1) * (m2 * m3);
  }

  // gamma_j = 1 / prod_{k != j} (x_j - x_k), scaled by a common power of two.
  void Weights() {
    const int r = static_cast<int>(x_.size());
    int top = 0;
    for (int j = 0; j < r; ++j) {
      int e = 0, ex = 0;  // exponents of the renormalisations and of the final product
      const double prod = std::frexp(Product(x_[j], j, e), &ex);
      mant_[j] = 1 / prod;
      expo_[j] = -(e + ex);
      if (j == 0 || expo_[j] > top) top = expo_[j];
    }
    for (int j = 0; j < r; ++j) gamma_[j] = std::ldexp(mant_[j], expo_[j] - top);
    top_ = top;
  }

  // Padding of the reference to whole groups of kTerms: weight 0 at a point outside [-1, 1].
  static constexpr double kPadPoint = 4.0;
  static std::size_t Padded(int r) { return (static_cast<std::size_t>(r) + kTerms - 1) / kTerms * kTerms; }

  std::vector<double> x_, gamma_, c_, mant_;
  std::vector<double> xp_, gp_, cp_;  // x_, gamma_ and c_ padded for BarycentricSums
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

// P(x) = sum_{k<n} a_k T_k(x) at x[0 .. count-1], count <= kSeriesBlock, by Clenshaw's
// recurrence b_k = a_k + 2x b_{k+1} - b_{k+2}, P = a_0 + x b_1 - b_2. The recurrence is a chain of
// dependent steps, so NV vectors of W points run side by side to fill the pipeline.
template <typename Vec, int NV>
[[gnu::always_inline]] inline void ClenshawT(const double* a, int n, const double* x, int count, double* p) {
  constexpr int W = sizeof(Vec) / sizeof(double);
  constexpr int kPoints = W * NV;
  double xb[kPoints], out[kPoints];
  for (int q = 0; q < kPoints; ++q) xb[q] = q < count ? x[q] : 0.0;
  Vec xv[NV], y[NV], b[NV], c[NV];
  for (int v = 0; v < NV; ++v) {
    std::memcpy(&xv[v], xb + W * v, sizeof(Vec));
    y[v] = xv[v] + xv[v];
    b[v] = c[v] = Vec{};
  }
  for (int k = n - 1; k >= 1; --k) {
    const Vec ak = Vec{} + a[k];
    for (int v = 0; v < NV; ++v) {
      const Vec next = (ak - c[v]) + y[v] * b[v];
      c[v] = b[v];
      b[v] = next;
    }
  }
  for (int v = 0; v < NV; ++v) {
    const Vec r = (a[0] + xv[v] * b[v]) - c[v];
    std::memcpy(out + W * v, &r, sizeof(Vec));
  }
  std::memcpy(p, out, sizeof(double) * static_cast<std::size_t>(count));
}

constexpr int kSeriesBlock = 16;  // points per Clenshaw call

void ClenshawSse(const double* a, int n, const double* x, int count, double* p) {
  for (int i = 0; i < count; i += 8) ClenshawT<TPair, 4>(a, n, x + i, std::min(8, count - i), p + i);
}

#if defined(__x86_64__)
// The same recurrence on four registers of four points, each step one fused multiply-add deep.
[[gnu::target("avx2,fma")]] void ClenshawAvx(const double* a, int n, const double* x, int count,
                                             double* p) {
  alignas(32) double xb[kSeriesBlock], out[kSeriesBlock];
  for (int q = 0; q < kSeriesBlock; ++q) xb[q] = q < count ? x[q] : 0.0;
  __m256d xv[4], y[4], b[4], c[4];
  for (int v = 0; v < 4; ++v) {
    xv[v] = _mm256_load_pd(xb + 4 * v);
    y[v] = _mm256_add_pd(xv[v], xv[v]);
    b[v] = c[v] = _mm256_setzero_pd();
  }
  for (int k = n - 1; k >= 1; --k) {
    const __m256d ak = _mm256_set1_pd(a[k]);
    for (int v = 0; v < 4; ++v) {
      const __m256d next = _mm256_fmadd_pd(y[v], b[v], _mm256_sub_pd(ak, c[v]));
      c[v] = b[v];
      b[v] = next;
    }
  }
  const __m256d a0 = _mm256_set1_pd(a[0]);
  for (int v = 0; v < 4; ++v)
    _mm256_store_pd(out + 4 * v, _mm256_sub_pd(_mm256_fmadd_pd(xv[v], b[v], a0), c[v]));
  std::memcpy(p, out, sizeof(double) * static_cast<std::size_t>(count));
}

// The error scan only locates the run peaks, whose errors are then evaluated exactly: results do
// not depend on which path ran (the peaks climb to the same exact maxima).
void ClenshawBlock(const double* a, int n, const double* x, int count, double* p) {
  HasAvx2() ? ClenshawAvx(a, n, x, count, p) : ClenshawSse(a, n, x, count, p);
}
#else
void ClenshawBlock(const double* a, int n, const double* x, int count, double* p) {
  ClenshawSse(a, n, x, count, p);
}
#endif

// The cosine coefficients of the interpolant: alpha_k from P sampled at f_m = m/L, L = 2n - 1, by
// the inverse of the cosine series P(f_m) = sum_k alpha_k cos(2 pi k m / L); P is even in m, so
// m = 0 ... n - 1 suffice. In the exchange loop they serve a fast error scan: P(x) = sum_k alpha_k
// T_k(x) by Clenshaw's recurrence costs a multiply-add per term where the barycentric form costs a
// division.
class CosineSeries {
public:
  explicit CosineSeries(int n) : n_(n), cos_(2 * n - 1), samples_(n), alpha_(n) {
    const int L = 2 * n - 1;
    for (int q = 0; q < L; ++q) cos_[q] = std::cos(2 * std::numbers::pi * q / L);
  }

  // The coefficients of ref's interpolant, its samples in double or extended precision.
  const std::vector<double>& Fit(const Reference& ref, bool extended) {
    for (int m = 0; m < n_; m += kBlock) {
      const int count = std::min(kBlock, n_ - m);
      if (extended)
        for (int q = m; q < m + count; ++q) samples_[q] = ref.EvalExtended(cos_[q]);
      else
        ref.EvalBlock(&cos_[m], count, &samples_[m]);
    }
    const int L = 2 * n_ - 1;
    const double* c = cos_.data();
    const double* f = samples_.data();
    for (int k = 0; k < n_; ++k) {
      // Four chains side by side; q0 ... q3 are k*m mod L for four successive m.
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      const int k4 = (4 * k) % L;
      int q0 = k % L, q1 = (2 * k) % L, q2 = (3 * k) % L, q3 = k4;
      const auto step = [&](int& q) {
        const int t = q + k4;
        q = t >= L ? t - L : t;
      };
      int m = 1;
      for (; m + 3 < n_; m += 4) {
        s0 += f[m] * c[q0];
        s1 += f[m + 1] * c[q1];
        s2 += f[m + 2] * c[q2];
        s3 += f[m + 3] * c[q3];
        step(q0);
        step(q1);
        step(q2);
        step(q3);
      }
      for (; m < n_; ++m) {
        s0 += f[m] * c[q0];
        const int t = q0 + k;
        q0 = t >= L ? t - L : t;
      }
      const double s = f[0] + 2 * ((s0 + s1) + (s2 + s3));
      alpha_[k] = (k == 0 ? 1.0 : 2.0) * s / L;
    }
    return alpha_;
  }

  // P at x[0 .. count-1], count <= kSeriesBlock, by Clenshaw's recurrence.
  void EvalBlock(const double* x, int count, double* p) const {
    ClenshawBlock(alpha_.data(), n_, x, count, p);
  }

private:
  int n_;
  std::vector<double> cos_, samples_, alpha_;
};

// The largest weighted difference between the cosine series and the interpolated values at the
// reference points, against |delta|: how far the series can be trusted. NaN fails every test.
double SeriesMismatch(const Grid& g, const Reference& ref, const std::vector<int>& ext,
                      const CosineSeries& series) {
  const std::vector<double>& xs = ref.Points();
  const std::vector<double>& cs = ref.Values();
  const int r = static_cast<int>(xs.size());
  double worst = 0, p[kSeriesBlock];
  for (int j0 = 0; j0 < r; j0 += kSeriesBlock) {
    const int count = std::min(kSeriesBlock, r - j0);
    series.EvalBlock(&xs[j0], count, p);
    for (int j = j0; j < j0 + count; ++j) {
      const double d = std::abs(g.wt[ext[j]] * (p[j - j0] - cs[j]));
      if (!(d <= worst)) worst = d;  // keeps NaN
    }
  }
  return worst / std::abs(ref.Delta());
}

// The weighted error at every grid point into err. By the cosine series where it reproduces the
// interpolated values at the reference points to within kFastCheck of |delta|, else by the
// barycentric form. True for the cosine series, whose errors are exact to rounding of alpha only.
bool FillErrors(const Grid& g, const Reference& ref, const std::vector<int>& ext,
                CosineSeries& series, std::vector<double>& err) {
  bool fast = std::abs(ref.Delta()) > kRoundingLevel * g.scale;
  if (fast) {
    series.Fit(ref, false);
    fast = SeriesMismatch(g, ref, ext, series) <= kFastCheck;
  }
  double* e = err.data();
  const int block = fast ? kSeriesBlock : kBlock;
  for (int i = 0; i < g.n; i += block) {
    const int count = std::min(block, g.n - i);
    if (fast)
      series.EvalBlock(g.x.data() + i, count, e + i);
    else
      ref.EvalBlock(g.x.data() + i, count, e + i);
    for (int q = i; q < i + count; ++q) e[q] = g.wt[q] * (g.des[q] - e[q]);
  }
  return fast;
}

// Exact errors at run peaks found on the cosine series' errors. The series is accurate to 1e-5 of
// |delta|, so a peak can only be off by one point towards its higher neighbour: the peak and that
// neighbour go through the barycentric form in blocks, and where the neighbour is higher the peak
// climbs on (rare). The list is then made alternating again.
void RefinePeaks(const Grid& g, const Reference& ref, std::vector<double>& err,
                 std::vector<Extremum>& peaks, std::vector<Extremum>& scratch) {
  std::vector<int> at;
  at.reserve(2 * peaks.size());
  // A peak that tops both neighbours by far more than the series' error needs no neighbour.
  const double clear = kClearPeak * std::abs(ref.Delta());
  for (const Extremum& p : peaks) {
    const int lo = p.idx - 1, hi = p.idx + 1;
    const bool hasLo = lo >= 0, hasHi = hi < g.n;
    const double top = std::abs(err[p.idx]) - clear;
    const bool isClear = (!hasLo || std::abs(err[lo]) < top) && (!hasHi || std::abs(err[hi]) < top);
    at.push_back(p.idx);
    at.push_back(isClear                                                     ? p.idx
                 : hasLo && (!hasHi || std::abs(err[lo]) >= std::abs(err[hi])) ? lo
                 : hasHi                                                     ? hi
                                                                             : p.idx);
  }
  std::vector<int> points;  // at without the repeated peaks of clear ones
  points.reserve(at.size());
  for (std::size_t m = 0; m < at.size(); ++m)
    if (m % 2 == 0 || at[m] != at[m - 1]) points.push_back(at[m]);
  std::vector<double> xs(points.size()), values(points.size());
  for (std::size_t m = 0; m < points.size(); ++m) xs[m] = g.x[points[m]];
  for (std::size_t m = 0; m < points.size(); m += kBlock) {
    const int count = static_cast<int>(std::min<std::size_t>(kBlock, points.size() - m));
    ref.EvalBlock(&xs[m], count, &values[m]);
  }
  for (std::size_t m = 0; m < points.size(); ++m)
    err[points[m]] = g.wt[points[m]] * (g.des[points[m]] - values[m]);
  const auto exact = [&](int i) { return err[i] = g.wt[i] * (g.des[i] - ref.Eval(g.x[i])); };
  const auto higher = [](double w, double v) {
    return (w > 0) == (v > 0) && std::abs(w) > std::abs(v);
  };
  for (std::size_t m = 0; m < peaks.size(); ++m) {
    int i = at[2 * m];
    double v = err[i];
    const int next = at[2 * m + 1];
    if (next != i && higher(err[next], v)) {
      const int dir = next - i;
      i = next;
      v = err[next];
      for (int k = i + dir; k >= 0 && k < g.n && higher(exact(k), v); k += dir) {
        i = k;
        v = err[k];
      }
    }
    peaks[m] = {i, v};
  }
  scratch.clear();
  for (const Extremum& p : peaks)
    if (p.err != 0) PushAlternating(scratch, p, g);
  peaks.swap(scratch);
}

// The weighted error over the grid into err, and the peak of every run of one sign (with exact
// errors). Returns the largest magnitude, NaN when any error is NaN.
double ScanErrors(const Grid& g, const Reference& ref, const std::vector<int>& ext,
                  CosineSeries& series, std::vector<double>& err, std::vector<Extremum>& peaks,
                  std::vector<Extremum>& scratch) {
  const bool fast = FillErrors(g, ref, ext, series, err);
  peaks.clear();
  for (int i = 0; i < g.n; ++i) {
    const double e = err[i];
    if (std::isnan(e)) return e;
    // Inside a run, a point no larger than the run's peak changes nothing (PushAlternating's
    // first test), so the call is skipped.
    if (e == 0 || (!peaks.empty() && (peaks.back().err > 0) == (e > 0) &&
                   std::abs(e) <= std::abs(peaks.back().err)))
      continue;
    PushAlternating(peaks, {i, e}, g);
  }
  if (fast) RefinePeaks(g, ref, err, peaks, scratch);
  double largest = 0;
  for (const Extremum& p : peaks) {
    if (std::isnan(p.err)) return p.err;
    largest = std::max(largest, std::abs(p.err));
  }
  return largest;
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
  CosineSeries series(NFCNS);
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
    const double largest = ScanErrors(g, ref, ext, series, err, peaks, next);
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

  // The samples in double precision where they reproduce the reference to kFinalCheck of |delta|;
  // otherwise (long filters, whose samples in the transition bands lose digits) in extended.
  const std::vector<double>* alpha = &series.Fit(ref, false);
  if (!(SeriesMismatch(g, ref, ext, series) <= kFinalCheck)) alpha = &series.Fit(ref, true);
  std::copy(alpha->begin(), alpha->end(), ALPHA);
  for (int j = 0; j < r; ++j) IEXT[j] = ext[j] + 1;
  DEV = std::abs(ref.Delta());
  NITER = iter;
}
