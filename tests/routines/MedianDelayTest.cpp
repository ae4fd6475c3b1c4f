// Median filters and the delay line.

#include "routines/SignalUtils.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Reference by definition: the median of values [from, from + m) of x, positions outside x taking
// the value of the nearest end (or zero when ZeroOutside).
double RefMedian(const std::vector<double>& x, int from, int m, bool zeroOutside) {
  std::vector<double> w;
  for (int j = from; j < from + m; ++j) {
    if (j >= 0 && j < static_cast<int>(x.size()))
      w.push_back(x[j]);
    else
      w.push_back(zeroOutside ? 0.0 : x[std::clamp(j, 0, static_cast<int>(x.size()) - 1)]);
  }
  std::sort(w.begin(), w.end());
  return w[m / 2];
}

TEST(MedianFilter, FreshStateSeesZeroHistory) {
  TMedianState st;
  MedianInit(4, st);
  EXPECT_EQ(st.Length, 5);
  TVec x, y;
  SetReal(x, std::vector<double>(8, 1.0));
  MedianFilter(&x, &y, st);
  EXPECT_EQ(RealOf(y), (std::vector<double>{0, 0, 1, 1, 1, 1, 1, 1}));
  MedianFree(st);
  ExpectRaise([&] { MedianFilter(&x, &y, st); }, "State.Length < 1");
}

// Each output is the median of the mask-size stream samples that end with its input; blocks shorter
// and longer than the mask give the same stream.
TEST(MedianFilter, StreamingAgainstDefinitionOverSplitBlocks) {
  const auto n = Noise(120, 9);
  TMedianState st;
  MedianInit(7, st);
  TVec x, y;
  std::vector<double> joined;
  int at = 0;
  for (int len : {3, 1, 40, 6, 7, 63}) {
    SetReal(x, Slice(n, at, len));
    MedianFilter(&x, &x, st);  // in place: Src = Dst
    const auto part = RealOf(x);
    joined.insert(joined.end(), part.begin(), part.end());
    at += len;
  }
  ASSERT_EQ(joined.size(), n.size());
  for (int i = 0; i < 120; ++i) EXPECT_EQ(joined[i], RefMedian(n, i - 6, 7, true)) << "at " << i;
  SetCplx(x, {{1, 1}});
  ExpectRaise([&] { MedianFilter(&x, &y, st); }, "Src.Complex = True");
}

// The streaming median uses the current sample: mask m delays by (m-1)/2. Reference:
// scipy.signal.medfilt([0]*((m-1)/2) + x, m)[:len(x)] (SciPy 1.10.1), the centred median delayed by
// (m-1)/2 with the zeros of a fresh history in front.
TEST(MedianFilter, StreamingIsTheCentredMedianDelayed) {
  const std::vector<double> x = {3, -1, 4, 1, -5, 9, 2, -6, 5, 3, -5, 8, 9, -7, 9, 3, 2, -3, 8, 4};
  const std::vector<double> medfilt5 = {0, 0, 0, 1, 1, 1, 2, 1, 2, 3, 2, 3, 5, 3, 8, 8, 3, 2, 3, 3};
  const std::vector<double> medfilt7 = {0, 0, 0, 0, 0, 1, 2, 1, 2, 2, 2, 3, 3, 3, 5, 3, 3, 3, 3, 3};
  for (const auto& [mask, expected] : {std::pair{5, medfilt5}, std::pair{7, medfilt7}}) {
    SCOPED_TRACE(mask);
    TMedianState st;
    MedianInit(mask, st);
    TVec src, dst;
    std::vector<double> y;
    for (int at : {0, 3, 4, 12}) {  // blocks of 3, 1, 8 and 8 samples
      const int len = at == 0 ? 3 : at == 3 ? 1 : 8;
      SetReal(src, std::vector<double>(x.begin() + at, x.begin() + at + len));
      MedianFilter(&src, &dst, st);
      const auto part = RealOf(dst);
      y.insert(y.end(), part.begin(), part.end());
    }
    EXPECT_EQ(y, expected);
  }
}

TEST(MedianFilter, OneCallForms) {
  const auto n = Noise(50, 3);
  TVec src, dst;
  SetReal(src, n);
  MedianFilter(&src, &dst, 5, 10, 20, 30);
  ASSERT_EQ(dst.Length(), 50);
  const auto part = Slice(n, 10, 30);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(dst[20 + i], RefMedian(part, i - 2, 5, false));

  // In place with Len <= 0 and an index: the rest of the vector from the index.
  TVec data;
  SetReal(data, n);
  MedianFilter(&data, 3, 40, 0);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(data[i], n[i]);
  const auto tail = Slice(n, 40, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(data[40 + i], RefMedian(tail, i - 1, 3, false));

  ExpectRaise([&] { MedianFilter(&data, 3, 45, 6); }, "(DataIndex + Len) > Data.Length");
  ExpectRaise([&] { MedianFilter(&data, 0, 0, 6); }, "MaskSize < 1");
  ExpectRaise([&] { MedianFilter(&src, &dst, 3, 45, 0, 6); }, "(SrcIndex+Len) > Src.Length");
  ExpectRaise([&] { MedianFilter(&src, &dst, 3, 0, 45, 6); }, "(DstIndex+Len) > Dst.Length");
  SetCplx(data, {{1, 0}, {2, 0}});
  ExpectRaise([&] { MedianFilter(&data, 3, 0, 0); }, "Data.Complex = True");
}

// The one-call forms repeat the end values: scipy.ndimage.median_filter(x, 5, mode='nearest')
// (SciPy 1.10.1); scipy.signal.medfilt(x, 5), which pads with zeros, gives 1, 1 at the start.
TEST(MedianFilter, OneCallFormsRepeatTheEnds) {
  const std::vector<double> x = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
  const std::vector<double> nearest = {3, 3, 3, 4, 4, 5, 5, 5, 3, 3};
  TVec src, dst;
  SetReal(src, x);
  MedianFilter(&src, &dst, 5, 0, 0, 0);
  EXPECT_EQ(RealOf(dst), nearest);
  MedianFilter(&src, 5, 0, 0);
  EXPECT_EQ(RealOf(src), nearest);
}

TEST(DelayFilter, ThreeOnBlocksOfTwo) {
  TMedianState st;
  DelayInit(3, st);
  TVec x, y;
  SetReal(x, {1, 2});
  DelayFilter(&x, &y, st);
  EXPECT_EQ(RealOf(y), (std::vector<double>{0, 0}));
  SetReal(x, {3, 4});
  DelayFilter(&x, &y, st);
  EXPECT_EQ(RealOf(y), (std::vector<double>{0, 1}));
  DelayFree(st);
}

// Complex data through split blocks, in place: the stream shifted by the delay.
TEST(DelayFilter, ComplexSplitBlocksInPlace) {
  const auto n = CplxNoise(40, 2);
  for (int d : {0, 1, 4, 9}) {
    TMedianState st;
    DelayInit(d, st);
    std::vector<TCplx> joined;
    TVec x;
    int at = 0;
    for (int len : {2, 5, 1, 9, 23}) {
      SetCplx(x, Slice(n, at, len));
      DelayFilter(&x, &x, st);
      ASSERT_TRUE(x.Complex());
      const auto part = CplxOf(x);
      joined.insert(joined.end(), part.begin(), part.end());
      at += len;
    }
    ASSERT_EQ(joined.size(), n.size());
    for (int i = 0; i < 40; ++i) {
      const TCplx ref = i < d ? TCplx{0, 0} : n[i - d];
      EXPECT_EQ(joined[i].Re, ref.Re) << "delay " << d << " at " << i;
      EXPECT_EQ(joined[i].Im, ref.Im) << "delay " << d << " at " << i;
    }
  }
}

}  // namespace
