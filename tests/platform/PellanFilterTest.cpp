#include "platform/pellan/Pellan.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <climits>
#include <limits>
#include <vector>

namespace {

// Reference multi-rate FIR by its definition: zero-stuff by up (input k at k*up + upPhase), convolve
// term by term in ascending tap order, keep every down-th value from downPhase. Complex throughout;
// real operands have zero imaginary parts.
std::vector<TCplx> ReferenceFir(const std::vector<TCplx>& h, const std::vector<TCplx>& x, int up,
                                int upPhase, int down, int downPhase) {
  const int64_t len = static_cast<int64_t>(x.size()) * up;
  std::vector<TCplx> u(len, TCplx{0, 0});
  for (size_t k = 0; k < x.size(); ++k)
    if (int64_t(k) * up + upPhase < len) u[k * up + upPhase] = x[k];
  std::vector<TCplx> y;
  for (int64_t m = downPhase; m < len; m += down) {
    TCplx acc{0, 0};
    for (size_t j = 0; j < h.size(); ++j)
      if (m - int64_t(j) >= 0) acc = RefAdd(acc, RefMul(h[j], u[m - j]));
    y.push_back(acc);
  }
  return y;
}

std::vector<TCplx> AsCplx(const std::vector<double>& x) {
  std::vector<TCplx> c(x.size());
  for (size_t i = 0; i < x.size(); ++i) c[i] = TCplx{x[i], 0};
  return c;
}

// The four tap/data kinds behind one interface, so a test runs over all of them.
struct TFirCase {
  bool tapsComplex, dataComplex;
};

struct TFirUnderTest {
  TFirCase kind;
  std::vector<double> hr, xr;
  std::vector<TCplx> hc, xc;
  NSPFirState state;

  TFirUnderTest(TFirCase k, size_t taps, size_t n, uint32_t seed) : kind(k) {
    hr = Noise(taps, seed);
    hc = CplxNoise(taps, seed + 1);
    xr = Noise(n, seed + 2);
    xc = CplxNoise(n, seed + 3);
  }
  std::vector<TCplx> Taps() const { return kind.tapsComplex ? hc : AsCplx(hr); }
  std::vector<TCplx> Data() const { return kind.dataComplex ? xc : AsCplx(xr); }

  void Init(int up, int upPhase, int down, int downPhase) {
    const int t = static_cast<int>(hr.size());
    if (kind.tapsComplex && kind.dataComplex) nspzFirInitMr(hc.data(), t, up, upPhase, down, downPhase, &state);
    else if (kind.tapsComplex) nspdzFirInitMr(hc.data(), t, up, upPhase, down, downPhase, &state);
    else if (kind.dataComplex) nspzdFirInitMr(hr.data(), t, up, upPhase, down, downPhase, &state);
    else nspdFirInitMr(hr.data(), t, up, upPhase, down, downPhase, &state);
  }

  // Filters data [from, from + n) and appends the outputs.
  void Filter(size_t from, int n, std::vector<TCplx>& out) {
    const int count = nspFirOutCount(&state, n);
    std::vector<TCplx> y(count);
    std::vector<double> yr(count);
    int got;
    if (kind.tapsComplex && kind.dataComplex) got = nspzbFir(&state, xc.data() + from, y.data(), n);
    else if (kind.tapsComplex) got = nspdzbFir(&state, xr.data() + from, y.data(), n);
    else if (kind.dataComplex) got = nspzdbFir(&state, xc.data() + from, y.data(), n);
    else {
      got = nspdbFir(&state, xr.data() + from, yr.data(), n);
      y = AsCplx(yr);
    }
    EXPECT_EQ(got, count);
    out.insert(out.end(), y.begin(), y.end());
  }
};

const TFirCase kFirKinds[] = {{false, false}, {true, false}, {false, true}, {true, true}};

// The single-rate outputs of the test filter over Total inputs.
std::vector<TCplx> SingleRateOutputs(TFirCase Kind, int Total, uint32_t Seed) {
  TFirUnderTest full(Kind, 65, Total, Seed);
  full.Init(1, 0, 1, 0);
  std::vector<TCplx> y;
  full.Filter(0, Total, y);
  return y;
}

// Every Down-th value of Y from index Phase on: what decimation keeps.
std::vector<TCplx> EveryDth(const std::vector<TCplx>& Y, int64_t Down, int64_t Phase) {
  std::vector<TCplx> kept;
  for (int64_t i = Phase; i < static_cast<int64_t>(Y.size()); i += Down) kept.push_back(Y[static_cast<size_t>(i)]);
  return kept;
}

void ExpectSame(const std::vector<TCplx>& a, const std::vector<TCplx>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].Re, b[i].Re) << "at " << i;
    ASSERT_EQ(a[i].Im, b[i].Im) << "at " << i;
  }
}

}  // namespace

TEST(PellanFir, SingleRateEqualsTheDefinitionForAllKinds) {
  // Same summation order as the reference, so equal to the last bit; 3000 samples cross chunks.
  for (const auto& kind : kFirKinds) {
    for (size_t taps : {1u, 7u, 64u}) {
      TFirUnderTest f(kind, taps, 3000, 17);
      f.Init(1, 0, 1, 0);
      std::vector<TCplx> y;
      f.Filter(0, 3000, y);
      ExpectSame(y, ReferenceFir(f.Taps(), f.Data(), 1, 0, 1, 0));
    }
  }
}

TEST(PellanFir, MultiRateEqualsUpFilterDown) {
  struct Rates {
    int up, upPhase, down, downPhase;
  };
  const Rates rates[] = {{3, 0, 2, 0}, {1, 0, 4, 3}, {4, 1, 1, 0}, {3, 2, 5, 4}, {2, 1, 2, 1}, {7, 6, 3, 0}};
  for (const auto& kind : kFirKinds) {
    for (const auto& r : rates) {
      TFirUnderTest f(kind, 23, 601, 5);
      f.Init(r.up, r.upPhase, r.down, r.downPhase);
      std::vector<TCplx> y;
      f.Filter(0, 601, y);
      ExpectSame(y, ReferenceFir(f.Taps(), f.Data(), r.up, r.upPhase, r.down, r.downPhase));
    }
  }
}

TEST(PellanFir, SplitBlocksGiveExactlyTheOneCallResult) {
  // Odd block lengths against down factors: the phase carries over; 0-length blocks do nothing.
  const int splits[] = {1, 0, 2, 5, 1100, 3, 0, 77, 1500, 312};
  const int total = 3000;
  struct Rates {
    int up, upPhase, down, downPhase;
  };
  const Rates rates[] = {{1, 0, 1, 0}, {3, 1, 2, 1}, {2, 0, 3, 2}, {1, 0, 5, 0}};
  for (const auto& kind : kFirKinds) {
    for (const auto& r : rates) {
      TFirUnderTest whole(kind, 40, total, 9), parts(kind, 40, total, 9);
      whole.Init(r.up, r.upPhase, r.down, r.downPhase);
      parts.Init(r.up, r.upPhase, r.down, r.downPhase);
      std::vector<TCplx> a, b;
      whole.Filter(0, total, a);
      size_t at = 0;
      for (int n : splits) {
        parts.Filter(at, n, b);
        at += n;
      }
      ASSERT_EQ(at, size_t(total));
      ExpectSame(b, a);
    }
  }
}

// Decimation sums each output exactly as the single-rate filter sums the output at the same input, on
// the split path (factors up to 256) and the plain one, across block and chunk boundaries.
TEST(PellanFir, DecimationKeepsExactlyTheSingleRateOutputs) {
  const int splits[] = {9000, 1, 4100, 3, 0, 4096, 777, 23};
  const int total = 18000;
  const int factors[][2] = {{2, 1}, {8, 0}, {8, 5}, {3, 2}, {64, 63}, {256, 7}, {300, 11}};
  for (const auto& kind : kFirKinds) {
    const std::vector<TCplx> y = SingleRateOutputs(kind, total, 31);
    for (const auto& f : factors) {
      SCOPED_TRACE(testing::Message() << "down " << f[0] << " phase " << f[1] << " complex taps "
                                      << kind.tapsComplex << " data " << kind.dataComplex);
      TFirUnderTest decimated(kind, 65, total, 31);
      decimated.Init(1, 0, f[0], f[1]);
      std::vector<TCplx> d;
      size_t at = 0;
      for (int n : splits) {
        decimated.Filter(at, n, d);
        at += n;
      }
      decimated.Filter(at, static_cast<int>(total - at), d);
      ExpectSame(d, EveryDth(y, f[0], f[1]));
    }
  }
}

TEST(PellanFir, DownFactorsBeyondThePhaseSplitKeepTheSingleRateOutputs) {
  // 257 is the first factor past the phase split; 2^27 made the split's factor test overflow int,
  // and INT_MAX asked for one split buffer of 2^31 doubles. Each keeps every D-th single-rate output
  // from its phase and holds no buffer that grows with the factor.
  const int total = 3000;
  const int factors[][2] = {{256, 255}, {257, 3}, {1 << 27, 5}, {1 << 27, 2999}, {INT_MAX, 0}, {INT_MAX, INT_MAX - 1}};
  for (const auto& kind : kFirKinds) {
    const std::vector<TCplx> y = SingleRateOutputs(kind, total, 37);
    for (const auto& f : factors) {
      SCOPED_TRACE(testing::Message() << "down " << f[0] << " phase " << f[1] << " complex taps "
                                      << kind.tapsComplex << " data " << kind.dataComplex);
      TFirUnderTest decimated(kind, 65, total, 37);
      decimated.Init(1, 0, f[0], f[1]);
      // At most a history and a chunk per part, whatever the factor.
      EXPECT_LE(decimated.state.PhasesRe.size() + decimated.state.PhasesIm.size(), size_t{2} * (65 + 4096 + 256));
      std::vector<TCplx> d;
      decimated.Filter(0, 1000, d);
      decimated.Filter(1000, 7, d);
      decimated.Filter(1007, total - 1007, d);
      ExpectSame(d, EveryDth(y, f[0], f[1]));
    }
  }
}

TEST(PellanFir, OutputCounts) {
  const double h[] = {1, 2, 3};
  NSPFirState s;
  nspdFirInitMr(h, 3, 3, 0, 2, 0, &s);
  EXPECT_EQ(nspFirOutCount(&s, 100), 150);  // up 3, down 2, a block of 100
  EXPECT_EQ(nspFirOutCount(&s, 0), 0);
  // Blocks of 1 with down 2: the outputs alternate 2 and 1 and add up to 3 per two inputs.
  std::vector<double> x(1, 1.0), y(3);
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum += nspdbFir(&s, x.data(), y.data(), 1);
  EXPECT_EQ(sum, 15);
  nspFirFree(&s);
  EXPECT_FALSE(s.Live);
}

TEST(PellanFir, SingleSampleAndInPlace) {
  const auto h = Noise(9, 3);
  const auto x = Noise(50, 4);
  NSPFirState a, b;
  nspdFirInit(h.data(), 9, &a);
  nspdFirInit(h.data(), 9, &b);
  auto y = x;
  nspdbFir(&a, y.data(), y.data(), 50);  // src = dst
  for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(nspdFir(&b, x[i]), y[i]) << i;
  // Re-initialising a live state starts afresh.
  nspdFirInit(h.data(), 9, &b);
  EXPECT_EQ(nspdFir(&b, x[0]), y[0]);
}

TEST(PellanFir, BadUseRaises) {
  const double h[] = {1, 2};
  const TCplx hc[] = {{1, 0}};
  double x[2] = {1, 2}, y[4];
  TCplx yc[4];
  NSPFirState s;
  EXPECT_THROW(nspdbFir(&s, x, y, 2), Exception);           // never initialised
  EXPECT_THROW(nspdFirInit(h, 0, &s), Exception);
  EXPECT_THROW(nspdFirInitMr(h, 2, 0, 0, 1, 0, &s), Exception);
  EXPECT_THROW(nspdFirInitMr(h, 2, 2, 2, 1, 0, &s), Exception);  // phase beyond the factor
  EXPECT_THROW(nspdFirInitMr(h, 2, 1, 0, 3, -1, &s), Exception);
  nspdzFirInit(hc, 1, &s);
  EXPECT_THROW(nspdbFir(&s, x, y, 2), Exception);           // made for complex taps
  EXPECT_EQ(nspdzbFir(&s, x, yc, 2), 2);
  nspdFirInitMr(h, 2, 2, 0, 1, 0, &s);
  EXPECT_THROW(nspdFir(&s, 1.0), Exception);                // multi-rate
}

// ---------------------------------------------------------------------------------------- IIR

namespace {

// Direct form I by the definition: a0 y[n] = sum b[k] x[n-k] - sum_{k>=1} a[k] y[n-k].
std::vector<TCplx> ReferenceIir(const std::vector<TCplx>& taps, const std::vector<TCplx>& x) {
  const size_t n = taps.size() / 2;
  std::vector<TCplx> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    TCplx acc{0, 0};
    for (size_t k = 0; k < n && k <= i; ++k) acc = RefAdd(acc, RefMul(taps[k], x[i - k]));
    for (size_t k = 1; k < n && k <= i; ++k) acc = RefSub(acc, RefMul(taps[n + k], y[i - k]));
    y[i] = RefDiv(acc, taps[n]);
  }
  return y;
}

struct TIirUnderTest {
  TFirCase kind;
  std::vector<double> tr, xr;
  std::vector<TCplx> tc, xc;
  NSPIirState state;

  // A stable filter: numerator noise, denominator a0 (1 + real poles inside the circle).
  TIirUnderTest(TFirCase k, int order, size_t n, uint32_t seed) : kind(k) {
    tr = Noise(order + 1, seed);
    tc = CplxNoise(order + 1, seed + 1);
    std::vector<double> a{2.0};
    for (int i = 0; i < order; ++i) {  // multiply by (1 - p z^-1) with |p| <= 0.5
      const double p = 0.5 * std::sin(1.0 + i);
      a.push_back(0.0);
      for (size_t j = a.size() - 1; j > 0; --j) a[j] -= p * a[j - 1];
    }
    tr.insert(tr.end(), a.begin(), a.end());
    for (double v : a) tc.push_back(TCplx{v, 0.25 * v});
    xr = Noise(n, seed + 2);
    xc = CplxNoise(n, seed + 3);
  }
  std::vector<TCplx> Taps() const { return kind.tapsComplex ? tc : AsCplx(tr); }
  std::vector<TCplx> Data() const { return kind.dataComplex ? xc : AsCplx(xr); }
  void Init() {
    const int order = static_cast<int>(tr.size() / 2) - 1;
    if (kind.tapsComplex && kind.dataComplex) nspzIirInit(1, tc.data(), order, &state);
    else if (kind.tapsComplex) nspdzIirInit(1, tc.data(), order, &state);
    else if (kind.dataComplex) nspzdIirInit(1, tr.data(), order, &state);
    else nspdIirInit(1, tr.data(), order, &state);
  }
  void Filter(size_t from, int n, std::vector<TCplx>& out) {
    std::vector<TCplx> y(n);
    std::vector<double> yr(n);
    if (kind.tapsComplex && kind.dataComplex) nspzbIir(&state, xc.data() + from, y.data(), n);
    else if (kind.tapsComplex) nspdzbIir(&state, xr.data() + from, y.data(), n);
    else if (kind.dataComplex) nspzdbIir(&state, xc.data() + from, y.data(), n);
    else {
      nspdbIir(&state, xr.data() + from, yr.data(), n);
      y = AsCplx(yr);
    }
    out.insert(out.end(), y.begin(), y.end());
  }
};

}  // namespace

TEST(PellanIir, MatchesDirectFormOneForAllKinds) {
  for (const auto& kind : kFirKinds) {
    for (int order : {0, 1, 4, 9}) {
      TIirUnderTest f(kind, order, 400, 21);
      f.Init();
      std::vector<TCplx> y;
      f.Filter(0, 400, y);
      const auto ref = ReferenceIir(f.Taps(), f.Data());
      ASSERT_EQ(y.size(), ref.size());
      for (size_t i = 0; i < y.size(); ++i) {
        EXPECT_NEAR(y[i].Re, ref[i].Re, 1e-12) << order << " " << i;
        EXPECT_NEAR(y[i].Im, ref[i].Im, 1e-12) << order << " " << i;
      }
    }
  }
}

TEST(PellanIir, ClosedFormImpulseResponse) {
  // y[n] = x[n] + 0.5 y[n-1], taps given with a0 = 2: the impulse response is 0.5^n.
  const double taps[] = {2, 0, 2, -1};
  NSPIirState s;
  nspdIirInit(NSP_IirDefault, taps, 1, &s);
  std::vector<double> x(20, 0.0), y(20);
  x[0] = 1;
  nspdbIir(&s, x.data(), y.data(), 20);
  for (int n = 0; n < 20; ++n) EXPECT_EQ(y[n], std::ldexp(1.0, -n));
}

TEST(PellanIir, SplitBlocksGiveExactlyTheOneCallResult) {
  for (const auto& kind : kFirKinds) {
    TIirUnderTest whole(kind, 5, 500, 8), parts(kind, 5, 500, 8);
    whole.Init();
    parts.Init();
    std::vector<TCplx> a, b;
    whole.Filter(0, 500, a);
    size_t at = 0;
    for (int n : {1, 0, 99, 3, 397}) {
      parts.Filter(at, n, b);
      at += n;
    }
    ExpectSame(b, a);
  }
}

TEST(PellanIir, BadUseRaises) {
  const double zeroA0[] = {1, 1, 0, 1};
  const double ok[] = {1, 1};
  double x = 1, y;
  NSPIirState s;
  EXPECT_THROW(nspdbIir(&s, &x, &y, 1), Exception);
  EXPECT_THROW(nspdIirInit(1, zeroA0, 1, &s), Exception);
  EXPECT_THROW(nspdIirInit(2, ok, 0, &s), Exception);
  EXPECT_THROW(nspdIirInit(1, ok, -1, &s), Exception);
  nspzdIirInit(1, ok, 0, &s);
  EXPECT_THROW(nspdbIir(&s, &x, &y, 1), Exception);  // made for complex data
  nspIirFree(&s);
  EXPECT_FALSE(s.Live);
}

// ------------------------------------------------------------------------------------- median

namespace {

bool NanLast(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

// Brute force: sort each window (ends repeated), take the middle.
std::vector<double> ReferenceMedian(const std::vector<double>& x, int mask) {
  const int h = mask / 2, n = static_cast<int>(x.size());
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i) {
    std::vector<double> w;
    for (int j = i - h; j <= i + h; ++j) w.push_back(x[std::clamp(j, 0, n - 1)]);
    std::sort(w.begin(), w.end(), NanLast);
    y[i] = w[h];
  }
  return y;
}

}  // namespace

TEST(PellanMedian, MatchesBruteForce) {
  auto x = Noise(300, 12);
  for (size_t i = 0; i < x.size(); i += 7) x[i] = std::round(x[i] * 4);  // repeated values
  for (int mask : {1, 2, 3, 5, 8, 51, 601}) {
    std::vector<double> y(x.size());
    nspdbMedianFilter2(x.data(), y.data(), static_cast<int>(x.size()), mask);
    const auto ref = ReferenceMedian(x, mask | 1);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], ref[i]) << mask << " " << i;
    auto z = x;
    nspdbMedianFilter1(z.data(), static_cast<int>(z.size()), mask);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(z[i], ref[i]) << mask << " " << i;
  }
}

TEST(PellanMedian, NaNStaysOrdered) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> x{1, nan, 3, nan, nan, -2, 5, nan, 0};
  std::vector<double> y(x.size());
  nspdbMedianFilter2(x.data(), y.data(), 9, 3);
  const auto ref = ReferenceMedian(x, 3);
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::isnan(ref[i])) EXPECT_TRUE(std::isnan(y[i])) << i;
    else EXPECT_EQ(y[i], ref[i]) << i;
  }
}

TEST(PellanMedian, StreamingUseOnHistoryAndBlock) {
  // The streaming filter runs the kernel over m history values then the block and reads from m div 2:
  // a fresh mask-5 filter (history zeros) on a constant 1 gives 0 three times, then 1.
  std::vector<double> w{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
  nspdbMedianFilter1(w.data(), 11, 5);
  const double expected[] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w[2 + i], expected[i]) << i;
  nspdbMedianFilter1(w.data(), 0, 5);  // nothing to do
}
