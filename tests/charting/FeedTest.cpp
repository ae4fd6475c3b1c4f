/*
 * Tests for the functions that copy TVec values into chart series: FeedSeries for evenly spaced X,
 * FeedSeriesXY for paired vectors and FeedSeriesLists for every value list of a series. Each feed
 * replaces what the series held before. The tests check that NaN and infinite samples are skipped,
 * that the ranges handed to the series match a fresh scan, that X is rewritten only when needed,
 * that bad input raises without touching the series, and that down-sampling follows the chart's
 * width.
 */
#include "charting/QuorbelTee.h"
#include "platform/chart/Series.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Builds a TVec of the same length holding the same values; callers pass .get() of the temporary,
// which lives until the end of the full call.
std::unique_ptr<TVec> Vec(const std::vector<double>& Values) {
  auto v = std::make_unique<TVec>();
  v->SetLength(static_cast<int>(Values.size()));
  for (size_t i = 0; i < Values.size(); ++i) v->SetValues(static_cast<int>(i), Values[i]);
  return v;
}

}  // namespace

TEST(FeedSeries, SkipsNaNAndInfiniteSamples) {
  TLineSeries s(nullptr);
  // X is X0 + i * Dx for the sample's own index, so skipped samples leave gaps: index 3 lands at
  // 10 + 3 * 0.5 = 11.5.
  FeedSeries(Vec({0, 1, NaN, 3, Inf}).get(), &s, false, 10, 0.5);
  EXPECT_EQ(Points(s), (TPoints{{10, 0}, {10.5, 1}, {11.5, 3}}));
  // A second feed replaces the points; index 4 with X0 1 and Dx 2 gives X 9.
  FeedSeries(Vec({5, 6, NaN, 8, 9}).get(), &s, false, 1, 2);
  EXPECT_EQ(Points(s), (TPoints{{1, 5}, {3, 6}, {7, 8}, {9, 9}}));
  // With no finite sample the series ends up empty.
  FeedSeries(Vec({-Inf, NaN}).get(), &s, false, 0, 1);
  EXPECT_EQ(s.Count(), 0);
}

// The feed hands the series the ranges and the order it found while copying; they are those a
// scan of the copied values gives (the axes take them without scanning again).
TEST(FeedSeries, TheRangesItHandsOnAreTheValuesOwn) {
  struct TCase {
    const char* Name;
    std::vector<double> Y;
    double X0, Dx;
  };
  // The cases cover a negative Dx (X descending), Dx 0 with a single value, and input with no
  // finite value at all.
  for (const TCase& c : {TCase{"finite", {3, -2, 7, 0.5}, 10, 0.5}, TCase{"descending X", {1, 4, -6}, 2, -3},
                         TCase{"with NaN and infinity", {NaN, 5, -Inf, -1, 2}, 0, 1},
                         TCase{"one value", {4}, -1, 0}, TCase{"nothing finite", {NaN}, 0, 1}}) {
    SCOPED_TRACE(c.Name);
    TLineSeries fed(nullptr), scanned(nullptr);
    FeedSeries(Vec(c.Y).get(), &fed, false, c.X0, c.Dx);
    // The copy gets the same data but works out its ranges in RefreshSeries by scanning, which is
    // the reference the fed series is compared against.
    scanned.XValues().Data() = fed.XValues().Data();
    scanned.YValues().Data() = fed.YValues().Data();
    scanned.RefreshSeries();
    EXPECT_EQ(fed.MinXValue(), scanned.MinXValue());
    EXPECT_EQ(fed.MaxXValue(), scanned.MaxXValue());
    EXPECT_EQ(fed.MinYValue(), scanned.MinYValue());
    EXPECT_EQ(fed.MaxYValue(), scanned.MaxYValue());
    EXPECT_EQ(fed.XAscending(), scanned.XAscending());
  }
}

// New values on the same X leave X as it is, unless it was written since; the block ranges the
// feed keeps for drawing are those a scan of the copied values finds.
TEST(FeedSeries, KeepsItsXAndTheBlockRangesOfY) {
  std::vector<double> a(1000), b(1000);
  for (size_t i = 0; i < a.size(); ++i) a[i] = std::sin(i * 0.1), b[i] = std::cos(i * 0.37) * 3;
  TLineSeries s(nullptr);
  FeedSeries(Vec(a).get(), &s, false, 2, 0.5);
  FeedSeries(Vec(b).get(), &s, false, 2, 0.5);
  // After two feeds with the same X0 and Dx, the last X is still 2 + 999 * 0.5 = 501.5.
  EXPECT_EQ(s.XValue(999), 2 + 999 * 0.5);
  // Writing X by hand makes the next feed with unchanged X0 and Dx write X again, restoring 2 + 3
  // * 0.5 = 3.5.
  s.XValues().SetValue(3, 100);  // written since: the next feed writes X again
  FeedSeries(Vec(b).get(), &s, false, 2, 0.5);
  EXPECT_EQ(s.XValue(3), 3.5);
  FeedSeries(Vec(b).get(), &s, false, 0, 1);  // another X
  EXPECT_EQ(s.XValue(3), 3);
  EXPECT_EQ(s.MaxXValue(), 999);

  // A fresh value list holding the same Y data computes its block ranges by scanning, and the
  // feed's stored block ranges must equal them.
  TChartValueList scanned;
  scanned.Data() = std::as_const(s).YValues().Data();
  EXPECT_EQ(s.YValues().BlockRanges().Min, scanned.BlockRanges().Min);
  EXPECT_EQ(s.YValues().BlockRanges().Max, scanned.BlockRanges().Max);
  EXPECT_EQ(s.MinYValue(), *std::min_element(b.begin(), b.end()));
  EXPECT_EQ(s.MaxYValue(), *std::max_element(b.begin(), b.end()));
}

TEST(FeedSeries, RaisesForComplexAndNilAndLeavesTheSeriesAsItWas) {
  TLineSeries s(nullptr);
  FeedSeries(Vec({1, 2}).get(), &s, false, 0, 1);
  auto c = Vec({1, 2, 3, 4});
  c->SetComplex(true);
  // Each failing call must raise before it changes anything, so the two points fed first are still
  // there afterwards.
  EXPECT_EQ(MessageOf([&] { FeedSeries(c.get(), &s, false, 0, 1); }), "Y.Complex");
  EXPECT_EQ(MessageOf([&] { FeedSeries(nullptr, &s, false, 0, 1); }), "Y = nil");
  EXPECT_EQ(MessageOf([&] { FeedSeries(c.get(), nullptr, false, 0, 1); }), "Series = nil");
  EXPECT_EQ(Points(s), (TPoints{{0, 1}, {1, 2}}));
}

// The down-sampler runs only on a chart narrower than a third of the values.
TEST(FeedSeries, PixelDownSampleReducesByTheChartWidth) {
  struct TCase {
    int Length;
    bool DownSample;
    bool OnChart;
    int Points;
    double Dx;
  };
  // The chart is 200 wide. 500 values stay as they are, while 6000 become 1200 points. With the
  // option off, or with no parent chart to take a width from, all 6000 are kept.
  for (const TCase& c : {TCase{50, true, true, 50, 1}, TCase{500, true, true, 500, 1}, TCase{6000, true, true, 1200, 5},
                         TCase{6000, false, true, 6000, 1}, TCase{6000, true, false, 6000, 1}}) {
    SCOPED_TRACE(c.Length);
    TComponent owner(nullptr);
    auto* chart = new TChart(&owner);
    chart->resize(200, 100);
    auto* s = new TFastLineSeries(&owner);
    if (c.OnChart) s->SetParentChart(chart);
    std::vector<double> values(static_cast<size_t>(c.Length));
    for (int i = 0; i < c.Length; ++i) values[static_cast<size_t>(i)] = std::sin(i * 0.01);
    FeedSeries(Vec(values).get(), s, c.DownSample, 2, 1);
    ASSERT_EQ(s->Count(), c.Points);
    EXPECT_DOUBLE_EQ(s->XValue(0), 2);
    EXPECT_DOUBLE_EQ(s->XValue(1) - s->XValue(0), c.Dx);
    // 1200 points from 6000 values means 600 blocks of 10. Each block gives its maximum and then
    // its minimum, half a block (5 in X) apart.
    if (c.Points == 1200) {  // blocks of 10: maximum, then minimum
      EXPECT_DOUBLE_EQ(s->YValue(0), *std::max_element(values.begin(), values.begin() + 10));
      EXPECT_DOUBLE_EQ(s->YValue(1), *std::min_element(values.begin(), values.begin() + 10));
    }
  }
}

TEST(FeedSeriesXY, SkipsPairsWithAnInvalidValueAndChecksTheVectors) {
  TPointSeries s(nullptr);
  // A pair is dropped when either value is not finite, so (NaN, 20) and (3, Inf) go.
  FeedSeriesXY(Vec({1, NaN, 3, 4}).get(), Vec({10, 20, Inf, 40}).get(), &s, false);
  EXPECT_EQ(Points(s), (TPoints{{1, 10}, {4, 40}}));
  auto c = Vec({1, 2});
  c->SetComplex(true);
  EXPECT_EQ(MessageOf([&] { FeedSeriesXY(c.get(), Vec({1}).get(), &s, false); }), "X.Complex or Y.Complex");
  // Unequal lengths raise, and the two points already in the series remain.
  EXPECT_EQ(MessageOf([&] { FeedSeriesXY(Vec({1, 2}).get(), Vec({1}).get(), &s, false); }), "X.Length or Y.Length");
  EXPECT_EQ(s.Count(), 2);
}

TEST(FeedSeriesXY, ReducesInTheXYFormOnANarrowChart) {
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  chart->resize(100, 100);
  auto* s = new TFastLineSeries(&owner);
  s->SetParentChart(chart);
  std::vector<double> x(3000), y(3000);
  for (int i = 0; i < 3000; ++i) x[static_cast<size_t>(i)] = i * 0.5, y[static_cast<size_t>(i)] = i % 7;
  // The y values cycle through 0..6, and the reduced series must still reach both extremes.
  FeedSeriesXY(Vec(x).get(), Vec(y).get(), s, true);
  EXPECT_LE(s->Count(), 600);
  EXPECT_GT(s->Count(), 100);
  EXPECT_EQ(s->YValues().MaxValue(), 6);
  EXPECT_EQ(s->YValues().MinValue(), 0);
}

TEST(FeedSeriesLists, FillsEveryValueList) {
  THighLowSeries s(nullptr);
  // N is taken from the first vector (3). The longer second vector is cut to 3 values, and the
  // vectors fill the non-X lists in order: High, then Low.
  FeedSeriesLists({Vec({3, 4, NaN}).get(), Vec({1, 2, 0, 99}).get()}, &s, 5, 2);
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.XValues().Data(), (std::vector<double>{5, 7, 9}));
  EXPECT_EQ(s.HighValues().Data()[1], 4);
  EXPECT_TRUE(std::isnan(s.HighValues().Data()[2]));  // nothing is skipped here
  EXPECT_EQ(s.LowValues().Data(), (std::vector<double>{1, 2, 0}));
}

// The lists are checked before anything is copied; the series stays as it was.
TEST(FeedSeriesLists, ChecksTheListsAgainstTheSeries) {
  THighLowSeries s(nullptr);
  FeedSeriesLists({Vec({3, 4}).get(), Vec({1, 2}).get()}, &s, 0, 1);
  auto c = Vec({1, 2, 3, 4});
  c->SetComplex(true);
  struct TCase {
    std::vector<TVec*> Vectors;
    TChartSeries* Series;
    const char* Message;
  };
  auto a = Vec({1, 2, 3}), shortVec = Vec({1});
  // A high-low series has three value lists, so it needs two vectors. The shorter second vector is
  // checked against N = 3, the length of the first.
  for (const TCase& k : {TCase{{}, &s, "Length(Vectors) = 0"}, TCase{{a.get(), a.get()}, nullptr, "Series = nil"},
                         TCase{{a.get()}, &s, "Length(Vectors) < value lists - 1"},
                         TCase{{a.get(), nullptr}, &s, "Vectors[1] = nil"},
                         TCase{{a.get(), c.get()}, &s, "Vectors[1].Complex"},
                         TCase{{a.get(), shortVec.get()}, &s, "Vectors[1].Length < N"}}) {
    EXPECT_EQ(MessageOf([&] { FeedSeriesLists(k.Vectors, k.Series, 0, 1); }), k.Message);
  }
  // None of the refused calls touched the series fed before them.
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(s.LowValues().Data(), (std::vector<double>{1, 2}));
}
