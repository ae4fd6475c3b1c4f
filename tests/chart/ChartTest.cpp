#include "platform/chart/Chart.h"
#include "platform/chart/Gallery.h"
#include "platform/chart/Series.h"
#include "platform/chart/Tools.h"
#include "platform/gui/Forms.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// A chart with one series of the given class, owned by the test.
template <class S>
struct TOneSeries {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  S* Series = new S(&Owner);
  TOneSeries() {
    MakePlain(*Chart);
    Series->SetParentChart(Chart);
    Series->SetSeriesColor(clRed);
  }
};

}  // namespace

TEST(ChartAxes, AKnownLineLandsOnTheExpectedPixels) {
  TOneSeries<TFastLineSeries> f;
  f.Series->AddXY(0, 0);
  f.Series->AddXY(10, 10);
  f.Chart->LeftAxis().SetMinMax(0, 10);
  f.Chart->BottomAxis().SetMinMax(0, 10);
  const QImage img = f.Chart->ToImage();
  const QRect plot = f.Chart->ChartRect();
  TChartAxis &h = f.Chart->BottomAxis(), &v = f.Chart->LeftAxis();
  EXPECT_EQ(h.CalcPosValue(0), plot.left());
  EXPECT_EQ(h.CalcPosValue(10), plot.right());
  EXPECT_EQ(v.CalcPosValue(0), plot.bottom());
  EXPECT_EQ(v.CalcPosValue(10), plot.top());
  for (double x : {1.0, 2.5, 5.0, 7.5, 9.0}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(NearColor(img, h.CalcPosValue(x), v.CalcPosValue(x), clRed, 1, SmoothInk));
    // Nothing red far from the diagonal.
    EXPECT_FALSE(NearColor(img, h.CalcPosValue(x), v.CalcPosValue(10 - x + (x == 5 ? 3 : 0)), clRed, 2, SmoothInk));
  }
  // $BBGGRR: clRed is pure red on screen.
  EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
  EXPECT_EQ(FromQColor(QColor(128, 0, 0)), clMaroon);
}

// Automatic ends lie 3 % of the data's range beyond the data, so that the line's ends and markers
// stay off the frame.
TEST(ChartAxes, AutomaticEndsFollowTheDataWithAMarginAndManualEndsStay) {
  TOneSeries<TLineSeries> f;
  for (double y : {2.0, 7.0, 4.0}) f.Series->Add(y);
  f.Chart->ToImage();
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Min(), 2 - 0.03 * 5);
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Max(), 7 + 0.03 * 5);
  EXPECT_DOUBLE_EQ(f.Chart->BottomAxis().Min(), -0.03 * 2);
  EXPECT_DOUBLE_EQ(f.Chart->BottomAxis().Max(), 2 + 0.03 * 2);
  // The peak at 7 sits inside the plot, not on its top row.
  EXPECT_GT(f.Chart->LeftAxis().CalcPosValue(7), f.Chart->ChartRect().top() + 3);
  f.Chart->LeftAxis().SetAutomaticMaximum(false);
  f.Chart->LeftAxis().SetMaximum(20);
  f.Series->Add(30);
  f.Series->Add(-1);
  f.Chart->ToImage();
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Min(), -1 - 0.03 * 31);  // the data's range, 30 - -1
  EXPECT_EQ(f.Chart->LeftAxis().Max(), 20);
  EXPECT_DOUBLE_EQ(f.Chart->BottomAxis().Max(), 4 + 0.03 * 4);
  // A point on the manual maximum lies on the plot's top row.
  EXPECT_EQ(f.Chart->LeftAxis().CalcPosValue(20), f.Chart->ChartRect().top());
  // A logarithmic axis adds the margin in decades: 3 % of 2 decades beyond 1 and 100.
  f.Chart->LeftAxis().SetAutomatic(true);
  f.Series->Clear();
  f.Series->AddXY(0, 1);
  f.Series->AddXY(1, 100);
  f.Chart->LeftAxis().SetLogarithmic(true);
  f.Chart->ToImage();
  EXPECT_NEAR(std::log10(f.Chart->LeftAxis().Min()), -0.06, 1e-12);
  EXPECT_NEAR(std::log10(f.Chart->LeftAxis().Max()), 2.06, 1e-12);
}

// Markers at the data's ends stay whole: the automatic ends leave at least the marker's half size
// and a pixel beyond the outermost points, on small plots where 3 % of the range would not.
TEST(ChartAxes, AutomaticEndsLeaveRoomForTheMarkers) {
  TOneSeries<TPointSeries> f;
  f.Chart->resize(300, 120);
  f.Series->Pointer().Visible = true;
  f.Series->Pointer().HorizSize = f.Series->Pointer().VertSize = 5;
  for (double y : {-1.0, 0.5, 1.0}) f.Series->Add(y);
  f.Chart->ToImage();
  const QRect plot = f.Chart->ChartRect();
  EXPECT_GE(f.Chart->LeftAxis().CalcPosValue(1.0) - plot.top(), 6);
  EXPECT_GE(plot.bottom() - f.Chart->LeftAxis().CalcPosValue(-1.0), 6);
  EXPECT_GE(f.Chart->BottomAxis().CalcPosValue(0.0) - plot.left(), 6);
  EXPECT_GE(plot.right() - f.Chart->BottomAxis().CalcPosValue(2.0), 6);
  // Without markers the margin is 3 % of the range again.
  f.Series->Pointer().Visible = false;
  f.Chart->ToImage();
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Max(), 1 + 0.03 * 2);
}

TEST(ChartAxes, EmptyAndFlatDataGetARange) {
  TOneSeries<TLineSeries> f;
  f.Chart->ToImage();
  EXPECT_EQ(f.Chart->LeftAxis().Min(), 0);
  EXPECT_EQ(f.Chart->LeftAxis().Max(), 1);
  f.Series->Add(5);
  f.Series->Add(5);
  f.Chart->ToImage();
  EXPECT_EQ(f.Chart->LeftAxis().Min(), 4);
  EXPECT_EQ(f.Chart->LeftAxis().Max(), 6);
}

TEST(ChartAxes, InvertedAndLogarithmicMapping) {
  TOneSeries<TLineSeries> f;
  f.Series->AddXY(1, 1);
  f.Series->AddXY(1000, 100);
  f.Chart->BottomAxis().SetLogarithmic(true);
  f.Chart->BottomAxis().SetMinMax(1, 1000);
  f.Chart->LeftAxis().SetMinMax(1, 100);
  f.Chart->LeftAxis().SetInverted(true);
  f.Chart->ToImage();
  const QRect plot = f.Chart->ChartRect();
  TChartAxis &h = f.Chart->BottomAxis(), &v = f.Chart->LeftAxis();
  EXPECT_EQ(h.CalcPosValue(1), plot.left());
  EXPECT_EQ(h.CalcPosValue(1000), plot.right());
  EXPECT_NEAR(h.CalcPosValue(10), plot.left() + plot.width() / 3.0, 1.5);
  EXPECT_EQ(v.CalcPosValue(1), plot.top());
  EXPECT_EQ(v.CalcPosValue(100), plot.bottom());
  EXPECT_EQ(h.TickValues(), (std::vector<double>{1, 10, 100, 1000}));
  EXPECT_NEAR(h.CalcPosPoint(h.CalcPosValue(31.6)), 31.6, 31.6 * 0.03);
}

// Tick steps: 1, 2 or 5 times a power of ten, labels apart, ticks inside the range.
TEST(ChartAxes, TickStepsAreRoundAndLabelsDoNotTouch) {
  struct TCase {
    double Min, Max;
    int Width, Height;
  };
  for (const TCase& c : {TCase{0, 1000, 400, 300}, TCase{0, 22050, 800, 300}, TCase{-0.37, 0.81, 300, 300},
                         TCase{1e-3, 2e-3, 500, 300}, TCase{-120, 0, 1600, 900}, TCase{-0.4, 0.5, 320, 200}}) {
    SCOPED_TRACE(c.Max);
    TOneSeries<TLineSeries> f;
    f.Chart->resize(c.Width, c.Height);
    f.Series->AddXY(c.Min, c.Min);
    f.Series->AddXY(c.Max, c.Max);
    f.Chart->ToImage();
    for (TChartAxis* a : {&f.Chart->BottomAxis(), &f.Chart->LeftAxis()}) {
      const std::vector<double> ticks = a->TickValues();
      ASSERT_GE(ticks.size(), 3u);
      const double step = ticks[1] - ticks[0];
      const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
      EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
          << mantissa;
      EXPECT_GE(ticks.front(), a->Min() - step * 1e-6);
      EXPECT_LE(ticks.back(), a->Max() + step * 1e-6);
      const QFontMetrics fm(MakeFont(a->LabelsFont()));
      for (size_t i = 1; i < ticks.size(); ++i) {
        const double gap = std::abs(a->CalcPosValue(ticks[i]) - a->CalcPosValue(ticks[i - 1]));
        const double need = a->Horizontal() ? (fm.horizontalAdvance(QString::fromStdString(a->LabelText(ticks[i]))) +
                                               fm.horizontalAdvance(QString::fromStdString(a->LabelText(ticks[i - 1])))) / 2.0
                                            : fm.height();
        EXPECT_GT(gap, need) << a->LabelText(ticks[i]);
        EXPECT_NE(a->LabelText(ticks[i]), a->LabelText(ticks[i - 1]));
      }
    }
  }
}

// A dense line is drawn through the per-column reduction, its tall columns as pixel-aligned bars
// and the rest stroked. Compared with QPainter joining every point, each pixel column carries the
// line's ink over the rows the full line inks in that column and its neighbours, and on a plain
// image a bar inks no row the full line leaves bare in its own column. A smooth line, without tall
// crowded columns, is the stroke of the reduced line, pixel for pixel.
TEST(ChartSeries, DenseLinesDrawTheSameColumnsAsTheFullPolyline) {
  struct TCase {
    int Width;
    double Noise;  // 0: a smooth line
    int Scale;     // device pixels per chart pixel
  };
  for (const TCase& k : {TCase{400, 1, 1}, TCase{613, 1, 1}, TCase{1000, 1, 1}, TCase{613, 0.05, 1}, TCase{613, 0, 1},
                         TCase{400, 1, 2}}) {
    SCOPED_TRACE(testing::Message() << k.Width << " wide, noise " << k.Noise << ", scale " << k.Scale);
    TOneSeries<TFastLineSeries> f;
    f.Chart->resize(k.Width, 300);
    std::mt19937 rng(static_cast<unsigned>(k.Width));
    std::normal_distribution<double> noise(0, k.Noise > 0 ? k.Noise : 1);
    const int n = 1 << 16;
    auto& x = f.Series->XValues().Data();
    auto& y = f.Series->YValues().Data();
    for (int i = 0; i < n; ++i) {
      x.push_back(i);
      y.push_back(std::sin(i * 0.0005) * 5 + (k.Noise > 0 ? noise(rng) : 0));
    }
    f.Series->RefreshSeries();
    f.Chart->BottomAxis().SetMinMax(0, n - 1);  // every column of the plot holds points
    f.Chart->BottomAxis().SetGridVisible(false);  // the plot white, as the references' are
    f.Chart->LeftAxis().SetGridVisible(false);
    f.Chart->ToImage();  // lays the chart out
    // The chart, or over its plot the given points stroked as one polyline by QPainter.
    auto render = [&](const QPolygonF* Line) {
      QImage image(f.Chart->size() * k.Scale, QImage::Format_RGB32);
      image.setDevicePixelRatio(k.Scale);
      QPainter p(&image);
      f.Chart->Draw(p, f.Chart->rect());
      if (!Line) return image;
      const QRect plot = f.Chart->ChartRect();
      p.fillRect(plot.adjusted(1, 1, -1, -1), Qt::white);
      p.setClipRect(plot.adjusted(0, 0, 1, 1));
      const TSmoothDrawing smooth(p);
      p.setPen(QPen(QColor(255, 0, 0), 1, Qt::SolidLine, Qt::FlatCap));
      p.drawPolyline(*Line);
      return image;
    };
    const TAxisScale sx = f.Chart->BottomAxis().Scale(), sy = f.Chart->LeftAxis().Scale();
    QPolygonF all, reduced;
    for (int i = 0; i < n; ++i) all.append(QPointF(sx(x[i]), sy(y[i])));
    TChartSeries::BuildPolyline(x.data(), y.data(), 0, n - 1, sx, sy, f.Chart->BottomAxis().IAxisSize() + 1, true,
                                reduced);
    const QImage ours = render(nullptr), full = render(&all);
    if (k.Width != 1000)
      SaveTestPicture(ours, "dense_line_" + std::to_string(k.Width) + "_noise_" +
                                std::to_string(static_cast<int>(k.Noise * 100)) + "_scale_" + std::to_string(k.Scale) +
                                ".png");
    if (k.Noise == 0) {
      // (Inside the plot's frame, which the references draw over.)
      const QRect inside = f.Chart->ChartRect().adjusted(2, 2, -2, -2);
      EXPECT_EQ(ours.copy(inside), render(&reduced).copy(inside));
      continue;
    }
    // Rows carrying at least half the line's ink, per device column, give or take a row.
    const QRect plot(f.Chart->ChartRect().topLeft() * k.Scale, f.Chart->ChartRect().bottomRight() * k.Scale);
    auto span = [&](const QImage& Image, int From, int To) {
      TColumnSpan s{0, plot.bottom(), plot.top()};
      for (int c = From; c <= To; ++c) {
        const TColumnSpan one = ColumnSpan(Image, c, plot.top() + 1, plot.bottom() - 1, clRed, SmoothInk);
        s.Count += one.Count;
        if (one.Count > 0) s.First = std::min(s.First, one.First), s.Last = std::max(s.Last, one.Last);
      }
      return s;
    };
    auto within = [](const TColumnSpan& Inner, const TColumnSpan& Outer) {
      return Inner.First >= Outer.First - 1 && Inner.Last <= Outer.Last + 1;
    };
    int columns = 0, apart = 0, beyond = 0;
    for (int c = plot.left() + 2 * k.Scale; c < plot.right() - k.Scale; ++c, ++columns) {
      const TColumnSpan a = span(ours, c, c), b = span(full, c, c);
      ASSERT_GT(a.Count, 0) << c;
      ASSERT_GT(b.Count, 0) << c;
      apart += !within(a, span(full, c - 1, c + 1)) || !within(b, span(ours, c - 1, c + 1));
      beyond += !within(a, b);
    }
    EXPECT_LE(apart, columns / 100) << "columns apart from the full line's";
    if (k.Scale == 1) {
      EXPECT_LE(beyond, columns / 100) << "columns inked beyond the full line's";
    }
  }
}

// A one-pixel line inks what Qt's own stroke of all its points inks, at device-pixel ratio 1 and 2
// (where it is two device pixels across): as much ink in all, whether the line is short, a live
// frame of 4,096 noisy samples drawn through the reduction, and a smooth line on the
// same rows with as much ink column by column. A line thinned to one device pixel at ratio 2 would
// carry half the ink.
TEST(ChartSeries, ALineInksWhatQtsStrokeInksAtRatioOneAndTwo) {
  struct TCase {
    const char* Name;
    int Points;
    double Noise;
  };
  for (const TCase& k : {TCase{"short sine", 100, 0}, TCase{"live frame", 4096, 0.3}})
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << k.Name << ", ratio " << scale);
      TOneSeries<TFastLineSeries> f;
      f.Chart->resize(450, 200);
      f.Chart->BottomAxis().SetGridVisible(false);  // a white plot, as the reference's
      f.Chart->LeftAxis().SetGridVisible(false);
      std::mt19937 rng(static_cast<unsigned>(k.Points));
      std::normal_distribution<double> noise(0, 1);
      auto& x = f.Series->XValues().Data();
      auto& y = f.Series->YValues().Data();
      for (int i = 0; i < k.Points; ++i) {
        x.push_back(i);
        y.push_back(std::sin(i * 25.0 / k.Points) + k.Noise * noise(rng));
      }
      f.Series->RefreshSeries();
      f.Chart->BottomAxis().SetMinMax(0, k.Points - 1);
      f.Chart->ToImage();  // lays the chart out
      auto render = [&](bool Reference) {
        QImage image(f.Chart->size() * scale, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        QPainter p(&image);
        f.Chart->Draw(p, f.Chart->rect());
        if (!Reference) return image;
        const QRect plot = f.Chart->ChartRect();
        p.fillRect(plot.adjusted(1, 1, -1, -1), Qt::white);
        p.setClipRect(plot.adjusted(1, 1, -1, -1));
        const TAxisScale sx = f.Chart->BottomAxis().Scale(), sy = f.Chart->LeftAxis().Scale();
        QPolygonF all;
        for (int i = 0; i < k.Points; ++i) all.append(QPointF(sx(x[i]), sy(y[i])));
        const TSmoothDrawing smooth(p);
        p.setPen(QPen(QColor(255, 0, 0), 1, Qt::SolidLine, Qt::FlatCap));
        p.drawPolyline(all);
        return image;
      };
      const QImage ours = render(false), full = render(true);
      SaveTestPicture(ours, std::string("line_ink_") + std::to_string(k.Points) + "_x" + std::to_string(scale) + ".png");
      // Red ink on white: how far the green channel fell.
      auto ink = [](const QImage& Image, int X, int Top, int Bottom) {
        double sum = 0;
        for (int row = Top; row <= Bottom; ++row) sum += (255 - qGreen(Image.pixel(X, row))) / 255.0;
        return sum;
      };
      const QRect plot = f.Chart->ChartRect();
      const int top = (plot.top() + 2) * scale, bottom = (plot.bottom() - 1) * scale;
      double oursAll = 0, fullAll = 0;
      int columns = 0, unlike = 0;
      for (int c = (plot.left() + 2) * scale; c < (plot.right() - 1) * scale; ++c, ++columns) {
        const double a = ink(ours, c, top, bottom), b = ink(full, c, top, bottom);
        oursAll += a;
        fullAll += b;
        const TColumnSpan sa = ColumnSpan(ours, c, top, bottom, clRed, SmoothInk);
        const TColumnSpan sb = ColumnSpan(full, c, top, bottom, clRed, SmoothInk);
        const bool sameRows = sa.Count > 0 && sb.Count > 0 && std::abs(sa.First - sb.First) <= scale &&
                              std::abs(sa.Last - sb.Last) <= scale;
        // (A noisy line's crowded columns are drawn as bars, whose ink and rows differ from those of
        // the strokes piled there: DenseLinesDrawTheSameColumnsAsTheFullPolyline compares them.)
        if (k.Noise == 0 && (!sameRows || std::abs(a - b) > 0.25 * b + 0.5)) ++unlike;
      }
      EXPECT_NEAR(oursAll / fullAll, 1, 0.1);
      EXPECT_LE(unlike, columns / 20) << "of " << columns << " columns";
    }
}

// The reduction takes a run's extremes from the block ranges inside it and reads only the run's
// ends: the line is the one a scan of every value gives, for runs shorter and longer than a block,
// on an axis either way round, with NaN and infinite values among them.
TEST(ChartSeries, BlockRangesReduceALineAsAFullScanDoes) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double Inf = std::numeric_limits<double>::infinity();
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0, 1);
  const int n = 40000;
  TChartValueList x, y;
  for (int i = 0; i < n; ++i) {
    x.Data().push_back(i);
    // Repeated values put extremes at several places; a stretch of NaN empties whole blocks.
    const double v = std::round(noise(rng) * 8) / 4;
    y.Data().push_back(i % 997 == 5 ? NaN : i % 1499 == 7 ? -Inf : i > 20000 && i < 20200 ? NaN : v);
  }
  for (int width : {30, 200, 1500, 9000}) {  // runs of about 1333 down to 4 values
    for (double b : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << width << " columns, axis " << b);
      const TAxisScale sx{b > 0 ? 0.0 : width - 1.0, b * (width - 1.0) / n, false}, sy{100, -10, false};
      QPolygonF scanned, blocked;
      TChartSeries::BuildPolyline(x.Data().data(), y.Data().data(), 3, n - 2, sx, sy, width, true, scanned);
      TChartSeries::BuildPolyline(x.Data().data(), y.Data().data(), 3, n - 2, sx, sy, width, true, blocked,
                                  &y.BlockRanges());
      EXPECT_EQ(blocked, scanned);
      EXPECT_GT(scanned.size(), width);
    }
  }
}

TEST(ChartSeries, BarsPointsAndAreasFillTheirPixels) {
  TOneSeries<TBarSeries> bars;
  bars.Series->AddXY(1, 3);
  bars.Series->AddXY(2, -2);
  bars.Series->AddXY(3, 1, "", clNone);  // not drawn
  bars.Chart->LeftAxis().SetMinMax(-4, 4);
  bars.Chart->BottomAxis().SetMinMax(0, 4);
  QImage img = bars.Chart->ToImage();
  TChartAxis &h = bars.Chart->BottomAxis(), &v = bars.Chart->LeftAxis();
  EXPECT_TRUE(IsColor(img, h.CalcPosValue(1), v.CalcPosValue(1.5), clRed));
  EXPECT_TRUE(IsColor(img, h.CalcPosValue(2), v.CalcPosValue(-1), clRed));
  EXPECT_FALSE(IsColor(img, h.CalcPosValue(1), v.CalcPosValue(3.5), clRed));
  EXPECT_FALSE(IsColor(img, h.CalcPosValue(3), v.CalcPosValue(0.5), clRed));

  TOneSeries<TPointSeries> points;
  points.Series->AddXY(1, 1);
  points.Series->AddXY(2, 2, "", clBlue);
  points.Chart->LeftAxis().SetMinMax(0, 3);
  points.Chart->BottomAxis().SetMinMax(0, 3);
  img = points.Chart->ToImage();
  TChartAxis &ph = points.Chart->BottomAxis(), &pv = points.Chart->LeftAxis();
  EXPECT_TRUE(IsColor(img, ph.CalcPosValue(1), pv.CalcPosValue(1), clRed));
  EXPECT_TRUE(IsColor(img, ph.CalcPosValue(2), pv.CalcPosValue(2), clBlue));
  EXPECT_FALSE(NearColor(img, ph.CalcPosValue(1.5), pv.CalcPosValue(1.5), clRed, 1));

  TOneSeries<TAreaSeries> area;
  area.Series->AddXY(0, 2);
  area.Series->AddXY(4, 2);
  area.Chart->LeftAxis().SetMinMax(0, 4);
  img = area.Chart->ToImage();
  EXPECT_TRUE(IsColor(img, area.Chart->BottomAxis().CalcPosValue(2), area.Chart->LeftAxis().CalcPosValue(1), clRed));
  EXPECT_FALSE(IsColor(img, area.Chart->BottomAxis().CalcPosValue(2), area.Chart->LeftAxis().CalcPosValue(3), clRed));
}

TEST(ChartSeries, HighLowBandFillsBetweenItsLines) {
  TOneSeries<THighLowSeries> f;
  f.Series->HighBrush().Style = bsSolid;
  f.Series->AddHighLow(0, 3, 1);
  f.Series->AddHighLow(10, 3, 1);
  f.Chart->ToImage();
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Min(), 1 - 0.03 * 2);
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Max(), 3 + 0.03 * 2);
  f.Chart->LeftAxis().SetMinMax(0, 4);
  const QImage img = f.Chart->ToImage();
  TChartAxis &h = f.Chart->BottomAxis(), &v = f.Chart->LeftAxis();
  EXPECT_TRUE(IsColor(img, h.CalcPosValue(5), v.CalcPosValue(2), clRed));
  EXPECT_FALSE(IsColor(img, h.CalcPosValue(5), v.CalcPosValue(3.5), clRed));
  EXPECT_FALSE(IsColor(img, h.CalcPosValue(5), v.CalcPosValue(0.5), clRed));
}

TEST(ChartSeries, ListsFollowTheSeriesLifetimes) {
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  auto* a = new TLineSeries(&owner);
  auto* b = new TPointSeries(&owner);
  chart->AddSeries(a);
  chart->AddSeries(b);
  EXPECT_EQ(chart->SeriesIndex(b), 1);
  EXPECT_NE(a->SeriesColor(), b->SeriesColor());
  chart->ExchangeSeries(0, 1);
  EXPECT_EQ(chart->Series(0), b);
  delete b;
  EXPECT_EQ(chart->SeriesCount(), 1);
  EXPECT_EQ(MessageOf([&] { chart->Series(1); }), "List index out of bounds (1)");
  delete chart;  // takes its series with it
  EXPECT_EQ(owner.ComponentCount(), 0);
}

namespace {

// A tool that records what it sees.
class TRecordingTool : public TTeeCustomTool {
public:
  using TTeeCustomTool::TTeeCustomTool;
  std::vector<std::string> Drawn;
  std::vector<std::string> Seen;
  void ChartEvent(TChartToolEvent Event) override {
    static const char* names[] = {"before", "before series", "after"};
    Drawn.push_back(names[Event]);
  }
  void ChartMouseEvent(TChartMouseEvent Kind, TMouseButton, TShiftState Shift, int X, int Y) override {
    static const char* names[] = {"down", "move", "up"};
    Seen.push_back(std::string(names[Kind]) + (Shift.Contains(ssLeft) ? "+left" : "") +
                   (Shift.Contains(ssDouble) ? "+double" : "") + " " + std::to_string(X) + "," + std::to_string(Y));
  }
};

}  // namespace

TEST(ChartTools, ToolsSeeDrawingAndEveryMouseMove) {
  TOneSeries<TLineSeries> f;
  auto* tool = new TRecordingTool(&f.Owner);
  f.Chart->Tools().Add(tool);
  f.Chart->ToImage();
  EXPECT_EQ(tool->Drawn, (std::vector<std::string>{"before", "before series", "after"}));
  f.Chart->show();
  QTest::mouseMove(f.Chart, QPoint(100, 120));
  QTest::mousePress(f.Chart, Qt::LeftButton, {}, QPoint(101, 120));
  QTest::mouseRelease(f.Chart, Qt::LeftButton, {}, QPoint(101, 120));
  QTest::mouseDClick(f.Chart, Qt::LeftButton, {}, QPoint(101, 120));
  ASSERT_GE(tool->Seen.size(), 4u);
  EXPECT_EQ(tool->Seen[0], "move 100,120");  // no button held
  EXPECT_EQ(tool->Seen[1], "down+left 101,120");
  EXPECT_EQ(tool->Seen[2], "up 101,120");
  EXPECT_NE(std::find(tool->Seen.begin(), tool->Seen.end(), "down+left+double 101,120"), tool->Seen.end());
  tool->SetActive(false);
  tool->Seen.clear();
  QTest::mouseMove(f.Chart, QPoint(110, 120));
  EXPECT_TRUE(tool->Seen.empty());
  delete tool;
  EXPECT_EQ(f.Chart->Tools().Count(), 0);
}

namespace {
// A second kind of tool, and one derived from the recording tool.
class TOtherTool : public TTeeCustomTool {
public:
  using TTeeCustomTool::TTeeCustomTool;
};
class TDerivedRecordingTool : public TRecordingTool {
public:
  using TRecordingTool::TRecordingTool;
};
}  // namespace

TEST(ChartTools, FindToolGivesTheFirstToolOfAClassOrNone) {
  TOneSeries<TLineSeries> f;
  EXPECT_EQ(f.Chart->FindTool<TRecordingTool>(), nullptr);  // no tools at all
  auto* other = new TOtherTool(&f.Owner);
  f.Chart->Tools().Add(other);
  EXPECT_EQ(f.Chart->FindTool<TRecordingTool>(), nullptr);  // only another kind
  auto* derived = new TDerivedRecordingTool(&f.Owner);
  auto* plain = new TRecordingTool(&f.Owner);
  f.Chart->Tools().Add(derived);
  f.Chart->Tools().Add(plain);
  EXPECT_EQ(f.Chart->FindTool<TOtherTool>(), other);
  EXPECT_EQ(f.Chart->FindTool<TRecordingTool>(), derived);  // a derived class counts, first added wins
  EXPECT_EQ(f.Chart->FindTool<TDerivedRecordingTool>(), derived);
  EXPECT_EQ(f.Chart->FindTool<TTeeCustomTool>(), other);
  delete derived;  // a freed tool leaves the chart
  EXPECT_EQ(f.Chart->FindTool<TRecordingTool>(), plain);
}

TEST(ChartZoom, DraggingZoomsBackwardsUndoesAndTheRightButtonScrolls) {
  TOneSeries<TLineSeries> f;
  for (int i = 0; i <= 100; ++i) f.Series->AddXY(i, i);
  f.Chart->show();
  f.Chart->ToImage();
  const QRect plot = f.Chart->ChartRect();
  const QPoint a = plot.topLeft() + QPoint(20, 20), b = a + QPoint(100, 80);
  const double x1 = f.Chart->BottomAxis().CalcPosPoint(a.x()), x2 = f.Chart->BottomAxis().CalcPosPoint(b.x());
  QTest::mousePress(f.Chart, Qt::LeftButton, {}, a);
  QTest::mouseMove(f.Chart, b);
  QTest::mouseRelease(f.Chart, Qt::LeftButton, {}, b);
  EXPECT_TRUE(f.Chart->Zoomed());
  EXPECT_FALSE(f.Chart->BottomAxis().Automatic());
  EXPECT_DOUBLE_EQ(f.Chart->BottomAxis().Minimum(), x1);
  EXPECT_DOUBLE_EQ(f.Chart->BottomAxis().Maximum(), x2);
  f.Chart->ToImage();
  QTest::mousePress(f.Chart, Qt::LeftButton, {}, b);
  QTest::mouseMove(f.Chart, a);
  QTest::mouseRelease(f.Chart, Qt::LeftButton, {}, a);
  EXPECT_FALSE(f.Chart->Zoomed());
  EXPECT_TRUE(f.Chart->BottomAxis().Automatic());
  f.Chart->ToImage();
  const double span = f.Chart->BottomAxis().Max() - f.Chart->BottomAxis().Min();
  QTest::mousePress(f.Chart, Qt::RightButton, {}, a);
  QTest::mouseMove(f.Chart, a - QPoint(50, 0));
  QTest::mouseRelease(f.Chart, Qt::RightButton, {}, a - QPoint(50, 0));
  EXPECT_TRUE(f.Chart->Zoomed());
  EXPECT_GT(f.Chart->BottomAxis().Minimum(), 0);
  EXPECT_NEAR(f.Chart->BottomAxis().Maximum() - f.Chart->BottomAxis().Minimum(), span, 1e-9);
  f.Chart->UndoZoom();
  EXPECT_TRUE(f.Chart->BottomAxis().Automatic());
}

namespace {

class TGalleryEditor : public TForm {
public:
  using TForm::TForm;
};

class TEditedTool : public TTeeCustomTool {
public:
  using TTeeCustomTool::TTeeCustomTool;
  std::string EditorClass() const override { return "TGalleryEditor"; }
};

}  // namespace

TEST(ChartGallery, SeriesAndToolsRegisterByClassAndEditorsOpenByName) {
  RegisterTeeSeries(&TFastLineSeries::StaticClass(), "Fast line", "Standard", 1);
  RegisterTeeTools({&TTeeCustomToolAxis::StaticClass()});
  EXPECT_EQ(FindTeeSeries("tfastlineseries")->Page, "Standard");
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  TChartSeries* s = CreateNewSeries("TFASTLINESERIES", &owner, chart);
  EXPECT_EQ(chart->Series(0), s);
  EXPECT_EQ(MessageOf([&] { CreateNewSeries("TNoSeries", &owner, chart); }), "Class TNoSeries not found");
  EXPECT_EQ(TeeToolGallery().back(), &TTeeCustomToolAxis::StaticClass());
  UnRegisterTeeSeries(&TFastLineSeries::StaticClass());
  UnRegisterTeeTools({&TTeeCustomToolAxis::StaticClass()});
  EXPECT_EQ(FindTeeSeries("TFastLineSeries"), nullptr);

  TEditedTool tool(nullptr);
  EXPECT_EQ(CreateChartItemEditor(&tool, nullptr), nullptr);
  RegisterFormClass<TGalleryEditor>("TGalleryEditor");
  std::unique_ptr<TForm> editor(CreateChartItemEditor(&tool, nullptr));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditedObject(), &tool);
  UnRegisterFormClass("TGalleryEditor");
}

namespace {

// A series that shows three entries in the legend, each with its own colour and text.
class TThreeEntrySeries : public TFastLineSeries {
public:
  using TFastLineSeries::TFastLineSeries;
  static constexpr TColor Colors[3] = {clRed, clLime, clBlue};
  int LegendItemCount() const override { return 3; }
  std::string LegendItemText(int Item) const override { return "entry " + std::to_string(Item); }
  void DrawLegendSymbol(QPainter& Painter, int Item, const QRect& Rect) const override {
    Painter.fillRect(Rect, ToQColor(Colors[Item]));
  }
};

// The top rows of the 11-pixel-high black frames of the legend's check boxes.
std::vector<int> CheckBoxRows(const QImage& Image, int Left) {
  std::vector<int> rows;
  for (int x = Left; x < Image.width(); ++x) {
    for (int y = 0; y + 10 < Image.height(); ++y)
      if (ColumnSpan(Image, x, y, y + 10, clBlack).Count == 11 && !IsColor(Image, x, y - 1, clBlack)) rows.push_back(y);
    if (!rows.empty()) break;  // the boxes' left edges
  }
  return rows;
}

}  // namespace

// A series may put several entries in the legend; each series keeps one check box, on its first line.
TEST(ChartLegend, SeriesWithSeveralEntriesKeepOneCheckBox) {
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  MakePlain(*chart, 400, 300);
  chart->Legend().Visible = true;
  chart->Legend().CheckBoxes = true;
  auto* three = new TThreeEntrySeries(&owner);
  three->SetParentChart(chart);
  auto* plain = new TLineSeries(&owner);
  plain->SetParentChart(chart);
  plain->SetTitle("plain");
  QImage image = chart->ToImage();
  const int right = chart->ChartRect().right();
  for (TColor c : TThreeEntrySeries::Colors) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = right; x < image.width(); ++x) n += IsColor(image, x, y, c);
    EXPECT_GT(n, 50) << c;
  }
  const std::vector<int> boxes = CheckBoxRows(image, right + 2);
  ASSERT_EQ(boxes.size(), 2u);
  // The second box belongs to the plain series, three lines below the first.
  EXPECT_GT(boxes[1] - boxes[0], 40);
  int boxLeft = right + 2;
  while (!IsColor(image, boxLeft, boxes[1], clBlack)) ++boxLeft;
  QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(boxLeft + 5, boxes[1] + 5));
  EXPECT_FALSE(plain->Active());
  EXPECT_TRUE(three->Active());
}

// Point labels (the mark tools' frequencies) join the numeric scale at their points; the scale, its
// grid and the plot stay as they were, and a value's label gives way only where it would overlap a
// point label of the first row.
TEST(ChartAxes, PointLabelsJoinTheNumericScaleWhichStays) {
  TOneSeries<TLineSeries> f;
  for (int i = 0; i <= 10; ++i) f.Series->AddXY(i, i);
  f.Chart->BottomAxis().SetMinMax(0, 10);
  const QImage plain = f.Chart->ToImage();
  const TChartAxis& bottom = f.Chart->BottomAxis();
  const std::vector<double> ticks = bottom.TickValues();
  const QRect plot = f.Chart->ChartRect();
  ASSERT_GE(ticks.size(), 5u);
  auto* marks = new TPointSeries(&f.Owner);
  marks->SetParentChart(f.Chart);
  marks->AddXY(7.1, 7, "seven");
  marks->AddXY(2.5, 2, "\nsecond row");
  marks->AddXY(20, 5, "beyond the range");
  const QImage marked = f.Chart->ToImage();
  EXPECT_EQ(bottom.TickValues(), ticks);
  EXPECT_EQ(f.Chart->ChartRect(), plot);
  ASSERT_EQ(bottom.PointLabels().size(), 2u);  // in order, inside the range
  EXPECT_EQ(bottom.PointLabels()[0].Text, "\nsecond row");
  EXPECT_EQ(bottom.PointLabels()[1].Value, 7.1);
  // "seven" at 7.1 hides the value 7 (and no other); the second-row label hides none.
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(bottom.TickLabelShown(static_cast<int>(i)), ticks[i] != 7) << ticks[i];
  // The grid line of a tick still crosses the plot.
  const int grid = bottom.CalcPosValue(ticks[1]);
  EXPECT_TRUE(IsColor(marked, grid, plot.top() + 2, bottom.GridColor()));
  EXPECT_EQ(plain.pixelColor(grid, plot.top() + 2), marked.pixelColor(grid, plot.top() + 2));
  f.Chart->BottomAxis().SetLabelStyle(talValue);
  f.Chart->ToImage();
  EXPECT_TRUE(bottom.PointLabels().empty());
  EXPECT_TRUE(bottom.TickLabelShown(0));
}

// Tick labels use the application's text size and a true minus sign.
TEST(ChartAxes, TickLabelsUseTheDefaultFontSizeAndATrueMinus) {
  TOneSeries<TLineSeries> f;
  EXPECT_EQ(f.Chart->LeftAxis().LabelsFont().Size, QApplication::font().pointSize());
  f.Series->AddXY(-2, -2);
  f.Series->AddXY(2, 2);
  f.Chart->LeftAxis().SetMinMax(-2, 2);
  f.Chart->ToImage();
  const std::string lowest = f.Chart->LeftAxis().TickText(0);
  EXPECT_EQ(lowest.rfind("\u22122", 0), 0u) << lowest;
  EXPECT_EQ(lowest.find('-'), std::string::npos) << lowest;
  EXPECT_EQ(f.Chart->LeftAxis().LabelText(-0.0), f.Chart->LeftAxis().LabelText(0.0));
}

// Every series gets a colour and line style no other series of the chart has: fourteen colours,
// then the same colours dashed; a series added after one was taken away gets the free colour.
// The legend keeps its text clear of its frame, at scale 1 and 2.
TEST(ChartLegend, EverySeriesHasItsOwnColourAndTheLegendAMargin) {
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  MakePlain(*chart, 640, 360);
  chart->Legend().Visible = true;
  std::vector<TFastLineSeries*> series;
  for (int i = 0; i < 16; ++i) {
    series.push_back(new TFastLineSeries(&owner));
    series.back()->SetTitle("Window function " + std::to_string(i));
    series.back()->SetParentChart(chart);
    for (int x = 0; x < 10; ++x) series.back()->AddXY(x, std::sin(x * 0.5 + i));
  }
  auto look = [](TChartSeries* S) { return std::pair(S->SeriesColor(), S->Pen().Style); };
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < i; ++j) EXPECT_NE(look(series[i]), look(series[j])) << i << " and " << j;
  EXPECT_EQ(series[10]->SeriesColor(), clBlack);  // the eleventh: not the first one's blue
  EXPECT_EQ(series[13]->Pen().Style, psSolid);
  EXPECT_EQ(series[14]->Pen().Style, psDash);
  EXPECT_EQ(series[14]->SeriesColor(), series[0]->SeriesColor());
  const TColor third = series[2]->SeriesColor();
  delete series[2];
  auto* again = new TFastLineSeries(&owner);
  again->SetParentChart(chart);
  EXPECT_EQ(again->SeriesColor(), third);
  EXPECT_EQ(again->Pen().Style, psSolid);

  for (const int scale : {1, 2}) {
    QImage image(chart->size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    {
      QPainter painter(&image);
      chart->Draw(painter, chart->rect());
    }
    SaveTestPicture(image, "legend_colours_x" + std::to_string(scale) + ".png");
    const QRect legend = chart->LegendRect();
    ASSERT_FALSE(legend.isEmpty());
    // The text's ink (dark pixels) stays at least 6 pixels inside the frame's right edge.
    int inkRight = -1;
    for (int y = (legend.top() + 2) * scale; y < (legend.bottom() - 1) * scale; ++y)
      for (int x = (legend.left() + 2) * scale; x < legend.right() * scale; ++x)
        if (qGray(image.pixel(x, y)) < 100) inkRight = std::max(inkRight, x);
    ASSERT_GE(inkRight, 0);
    EXPECT_GE(legend.right() * scale - inkRight, 6 * scale) << scale;
  }
}

namespace {

// The chart drawn into an image of Scale device pixels per pixel (the layout stays in pixels).
QImage DrawAtScale(TChart& Chart, int Scale) {
  QImage image(Chart.size() * Scale, QImage::Format_RGB32);
  image.setDevicePixelRatio(Scale);
  QPainter painter(&image);
  Chart.Draw(painter, Chart.rect());
  return image;
}

// The top-left corners (pixels) of the legend's check boxes: 11 x 11 black frames.
std::vector<QPoint> CheckBoxCorners(const QImage& Image, const QRect& Legend, int Scale) {
  std::vector<QPoint> corners;
  const auto black = [&](int X, int Y) { return IsColor(Image, X * Scale, Y * Scale, clBlack); };
  for (int x = Legend.left() + 1; x < Legend.right(); ++x)
    for (int y = Legend.top() + 1; y + 10 < Legend.bottom(); ++y) {
      bool frame = !black(x, y - 1) && !black(x - 1, y + 5);
      for (int k = 0; k <= 10 && frame; ++k) frame = black(x, y + k) && black(x + 10, y + k) && black(x + k, y);
      if (frame) corners.emplace_back(x, y);
    }
  return corners;
}

// A chart Width x 150 with a legend with check boxes and eleven series titled Prefix 0, Prefix 1, ...
struct TElevenSeries {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  std::vector<std::string> Titles;
  TElevenSeries(int Width, const std::string& Prefix) {
    MakePlain(*Chart, Width, 150);
    Chart->Legend().Visible = true;
    Chart->Legend().CheckBoxes = true;
    for (int i = 0; i < 11; ++i) {
      auto* series = new TFastLineSeries(&Owner);
      Titles.push_back(Prefix + std::to_string(i));
      series->SetTitle(Titles.back());
      series->SetParentChart(Chart);
      for (int x = 0; x < 10; ++x) series->AddXY(x, std::sin(x * 0.5 + i));
    }
  }
};

}  // namespace

// A legend of more series than its height holds names every one of them, in columns, each series
// with its check box, at scale 1 and 2; the last one's box switches the last series. A single
// series' long scale keeps its evenly spaced entries (GridSeriesTest).
TEST(ChartLegend, ALegendOfManySeriesNamesEverySeriesInColumns) {
  TElevenSeries f(560, "Window ");
  TChart* chart = f.Chart;
  const std::vector<std::string>& titles = f.Titles;
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const QImage image = DrawAtScale(*chart, scale);
    SaveTestPicture(image, "legend_columns_x" + std::to_string(scale) + ".png");
    EXPECT_FALSE(chart->Compact());
    EXPECT_EQ(chart->LegendTexts(), titles);
    const QRect legend = chart->LegendRect();
    EXPECT_TRUE(chart->rect().contains(legend));
    EXPECT_GT(legend.left(), chart->ChartRect().right());
    const std::vector<QPoint> boxes = CheckBoxCorners(image, legend, scale);
    ASSERT_EQ(boxes.size(), 11u);
    EXPECT_GT(boxes.back().x(), boxes.front().x());  // a second column
  }
  const QPoint last = CheckBoxCorners(DrawAtScale(*chart, 1), chart->LegendRect(), 1).back();
  QTest::mouseClick(chart, Qt::LeftButton, {}, last + QPoint(5, 5));
  EXPECT_FALSE(chart->Series(10)->Active());
  EXPECT_TRUE(chart->Series(9)->Active());
}

// Where columns would leave the plot too narrow, the legend shows one column that scrolls: the
// wheel over it and its arrows bring every series into view, at scale 1 and 2.
TEST(ChartLegend, ALegendTooLongForItsChartScrollsToEverySeries) {
  TElevenSeries f(420, "Blackman-Harris ");
  TChart* chart = f.Chart;
  const std::vector<std::string>& titles = f.Titles;
  const QImage first = DrawAtScale(*chart, 2);
  SaveTestPicture(first, "legend_scroll_x2.png");
  EXPECT_FALSE(chart->Compact());
  const std::vector<std::string> shown = chart->LegendTexts();
  ASSERT_GE(shown.size(), 3u);
  ASSERT_LT(shown.size(), titles.size());
  EXPECT_EQ(shown, std::vector<std::string>(titles.begin(), titles.begin() + shown.size()));
  const QPoint inside = chart->LegendRect().center();
  QWheelEvent down(inside, chart->mapToGlobal(inside), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
  for (size_t k = 0; k < titles.size(); ++k) QApplication::sendEvent(chart, &down);
  DrawAtScale(*chart, 1);
  const std::vector<std::string> last = chart->LegendTexts();
  EXPECT_EQ(last, std::vector<std::string>(titles.end() - last.size(), titles.end()));
  // The up arrow in the legend's top right corner scrolls back a line.
  const QRect legend = chart->LegendRect();
  QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(legend.right() - 6, legend.top() + 8));
  DrawAtScale(*chart, 1);
  EXPECT_EQ(chart->LegendTexts().front(), *(titles.end() - last.size() - 1));
}

// A chart whose series hold no point shows its empty text across the plot; a point takes it away.
TEST(ChartSeries, AnEmptyChartSaysWhy) {
  TOneSeries<TFastLineSeries> f;
  f.Chart->SetEmptyText("No taps: nothing to draw.");
  for (const int scale : {1, 2}) {
    const QImage image = DrawAtScale(*f.Chart, scale);
    const QRect plot = f.Chart->ChartRect();
    int ink = 0;
    for (int y = plot.center().y() - 8; y <= plot.center().y() + 8; ++y)
      for (int x = plot.left() + 2; x < plot.right() - 1; ++x) ink += qGray(image.pixel(x * scale, y * scale)) < 128;
    EXPECT_GT(ink, 20 * scale) << scale;
  }
  f.Series->AddXY(0, 0);
  f.Series->SetActive(false);
  const QImage off = f.Chart->ToImage();
  f.Series->SetActive(true);
  const QImage drawn = f.Chart->ToImage();
  const QRect plot = f.Chart->ChartRect();
  int ink = 0;
  for (int y = plot.center().y() - 8; y <= plot.center().y() + 8; ++y)
    for (int x = plot.left() + 2; x < plot.right() - 1; ++x)
      ink += qGray(drawn.pixel(x, y)) < 128 && !IsColor(drawn, x, y, clRed, 60);
  EXPECT_EQ(ink, 0);
  EXPECT_NE(off, drawn);
}

// A chart too small for its titles and axes draws its plot with less around it (no titles, no
// legend, fewer ticks) and never turns an axis round; at its minimum size hint it keeps them all.
TEST(ChartAxes, ASmallChartDrawsLessButNeverTurnsRound) {
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  MakePlain(*chart);
  chart->Title().Text = "Frequency spectrum";
  chart->Legend().Visible = true;
  chart->LeftAxis().Title().Caption = "Amplitude";
  chart->BottomAxis().Title().Caption = "Frequency [Hz]";
  auto* line = new TFastLineSeries(&owner);
  line->SetTitle("Spectrum");
  line->SetParentChart(chart);
  for (int x = 0; x <= 100; ++x) line->AddXY(x, x % 7);
  const QSize least = chart->minimumSizeHint();
  for (const QSize size : {QSize(400, 30), QSize(400, 60), QSize(400, 100), QSize(60, 300), QSize(20, 20), least}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    chart->resize(size);
    const QImage image = chart->ToImage();
    const QRect plot = chart->ChartRect();
    EXPECT_LT(plot.top(), plot.bottom());
    EXPECT_LT(plot.left(), plot.right());
    const TChartAxis& left = chart->LeftAxis();
    const TChartAxis& bottom = chart->BottomAxis();
    EXPECT_LT(left.IStartPos(), left.IEndPos());
    EXPECT_LT(bottom.IStartPos(), bottom.IEndPos());
    EXPECT_GT(left.CalcPosValue(left.Min()), left.CalcPosValue(left.Max()));  // up is up
    EXPECT_LT(bottom.CalcPosValue(bottom.Min()), bottom.CalcPosValue(bottom.Max()));
    if (size == least) {
      EXPECT_FALSE(chart->LegendRect().isEmpty());
      EXPECT_GE(plot.height(), 40);
    } else {
      EXPECT_TRUE(chart->LegendRect().isEmpty());  // no room: no legend
      if (size.height() <= 100) {
        EXPECT_LE(left.TickValues().size(), 3u);
      }
    }
  }
}

// The least size holds the chart's title whole: a long title widens it, a short one leaves the
// plot's own least width.
TEST(ChartAxes, TheLeastSizeShowsTheTitleWhole) {
  for (const char* title : {"", "Time", "Frequency spectrum of the envelope",
                            "Frequency response of a type IV linear phase differentiator filter (Kaiser)."}) {
    SCOPED_TRACE(title);
    TComponent owner(nullptr);
    auto* chart = new TChart(&owner);
    MakePlain(*chart);
    chart->Title().Text = title;
    const int text = QFontMetrics(MakeFont(chart->Title().Font)).horizontalAdvance(title);
    const QSize least = chart->minimumSizeHint();
    EXPECT_GT(least.width(), text);
    chart->Title().Text = "";
    EXPECT_EQ(least.width(), std::max(chart->minimumSizeHint().width(), text + 16));  // 8 pixels each side
  }
}

// A left axis title longer than the plot is high ("Tap value" beside a plot of four label rows)
// reaches beyond the plot, whole, inside the chart; one longer than the chart is high is left out.
// The title's ink is found in its own column, left of the tick labels.
TEST(ChartAxes, AVerticalTitleLongerThanThePlotShowsWhole) {
  const struct {
    int Height;
    const char* Title;
    bool Shown;
  } cases[] = {{141, "Tap value", true}, {141, "Amplitude [dB]", true}, {300, "Tap value", true},
               {141, "A title far longer than the chart is high", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Height) + " " + c.Title);
    TComponent owner(nullptr);
    auto* chart = new TChart(&owner);
    MakePlain(*chart, 400, c.Height);
    chart->Title().Text = "Filter taps";
    chart->LeftAxis().Title().Caption = c.Title;
    chart->BottomAxis().Title().Caption = "Tap index";
    auto* line = new TFastLineSeries(&owner);
    line->SetParentChart(chart);
    for (int x = 0; x <= 10; ++x) line->AddXY(x, 0.1 * (x % 3));
    const QImage image = chart->ToImage();
    const int column = QFontMetrics(MakeFont(chart->LeftAxis().Title().Font)).height() + 8;  // margin + title
    int first = image.height(), last = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < column; ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          first = std::min(first, y);
          last = std::max(last, y);
        }
    if (!c.Shown) {
      EXPECT_EQ(last, -1);
      continue;
    }
    const int text = QFontMetrics(MakeFont(chart->LeftAxis().Title().Font)).horizontalAdvance(c.Title);
    EXPECT_GE(last - first + 1, text - 4);
    EXPECT_GT(first, 0);
    EXPECT_LT(last, image.height() - 1);
  }
}

// A range the user set belongs to the quantity the axis's title names: while the title stays, the
// range stays; once the title names another quantity (a spectrum switched to dB), the next drawing
// makes the axis automatic and tells who listens, once, with the title the range was set for.
TEST(ChartAxes, AUserRangeGoesWhenTheAxisShowsAnotherQuantity) {
  TOneSeries<TLineSeries> f;
  for (int i = 0; i <= 10; ++i) f.Series->AddXY(i, -40 - 2 * i);  // decibels, far below the range typed
  TChartAxis& left = f.Chart->LeftAxis();
  left.Title().Caption = "Amplitude";
  std::vector<std::string> released;
  f.Chart->OnUserRangeReleased = [&](TChartAxis& Axis, const std::string& Was) {
    EXPECT_EQ(&Axis, &left);
    released.push_back(Was);
  };
  left.SetMinMax(-0.1, 1.2);
  left.SetUserRange(true);
  f.Chart->ToImage();
  EXPECT_EQ(left.Min(), -0.1);  // the user's range, while the axis shows what it was set for
  EXPECT_EQ(left.Max(), 1.2);
  left.Title().Caption = "Amplitude";  // the same words: the same quantity
  f.Chart->ToImage();
  EXPECT_TRUE(left.UserRange());

  left.Title().Caption = "Amplitude [dB]";
  const QImage picture = f.Chart->ToImage();
  EXPECT_TRUE(left.Automatic());
  EXPECT_FALSE(left.UserRange());
  EXPECT_LT(left.Min(), -60);  // the data's range: the curve shows
  EXPECT_GT(left.Max(), -40.5);
  EXPECT_EQ(released, std::vector<std::string>{"Amplitude"});
  const QRect plot = f.Chart->ChartRect();
  EXPECT_TRUE(NearColor(picture, f.Chart->BottomAxis().CalcPosValue(5), left.CalcPosValue(-50), clRed, 1, SmoothInk));
  EXPECT_TRUE(plot.contains(f.Chart->BottomAxis().CalcPosValue(5), left.CalcPosValue(-50)));
  f.Chart->ToImage();
  EXPECT_EQ(released.size(), 1u);

  // A range set in code without the user's mark is the program's: titles do not touch it.
  left.SetMinMax(-100, 0);
  left.Title().Caption = "Phase [degrees]";
  f.Chart->ToImage();
  EXPECT_FALSE(left.Automatic());
  EXPECT_EQ(left.Min(), -100);
  EXPECT_EQ(released.size(), 1u);
}

// Mark frequencies under the axis close together (78, 96 and 118 Hz on a 0 .. 1024 Hz axis, given
// rows one and two by turns as the mark tool does) take rows clear of each other: a label whose
// row is taken where it stands moves down a row, and the axis gives the third row room, so the
// title stays below the labels. Pictures at scale 1 and 2.
TEST(ChartAxes, PointLabelsCloseTogetherTakeRowsClearOfEachOther) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    TOneSeries<TLineSeries> f;
    f.Chart->resize(480, 300);
    for (int i = 0; i <= 1024; i += 8) f.Series->AddXY(i, 1 + std::sin(i / 40.0));
    f.Chart->BottomAxis().SetMinMax(0, 1024);
    TAxisTitle& title = f.Chart->BottomAxis().Title();
    title.Caption = std::string(1, TeeLineSeparator) + "Frequency [Hz]";  // the mark tool's shifted title
    title.Size = static_cast<int>(std::lround(2.5 * QFontMetrics(MakeFont(title.Font)).height()));
    auto* marks = new TPointSeries(&f.Owner);
    marks->SetParentChart(f.Chart);
    marks->AddXY(78, 1.5, "78.00");
    marks->AddXY(96, 1.2, std::string(1, TeeLineSeparator) + "96.00");
    marks->AddXY(118, 1.8, "118.00");
    QImage picture(f.Chart->size() * scale, QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    {
      QPainter painter(&picture);
      f.Chart->Draw(painter, f.Chart->rect());
    }
    SaveTestPicture(picture, "point_labels_crowded_x" + std::to_string(scale) + ".png");

    const TChartAxis& bottom = f.Chart->BottomAxis();
    ASSERT_EQ(bottom.PointLabels().size(), 3u);
    const QFontMetrics fm(MakeFont(bottom.LabelsFont()));
    struct TLine {
      int Row;
      QRect Room;
    };
    std::vector<TLine> lines;
    for (const TChartAxis::TPointLabel& label : bottom.PointLabels()) {
      const QStringList texts = QString::fromStdString(label.Text).split(QChar(TeeLineSeparator));
      for (int k = 0; k < texts.size(); ++k) {
        if (texts[k].isEmpty()) continue;
        const int w = fm.horizontalAdvance(texts[k]), p = bottom.CalcPosValue(label.Value);
        lines.push_back({label.Row + k, QRect(p - w / 2, 0, w, 1)});
      }
    }
    for (size_t i = 0; i < lines.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(lines[i].Row == lines[j].Row && lines[i].Room.intersects(lines[j].Room)) << i << " and " << j;
    EXPECT_EQ(bottom.PointLabels()[0].Row, 0);  // 78: where the tool put it
    EXPECT_EQ(bottom.PointLabels()[1].Row, 0);  // 96: its text in the second row, as the tool asked
    EXPECT_EQ(bottom.PointLabels()[2].Row, 2);  // 118: both rows taken where it stands
    EXPECT_EQ(bottom.PointLabelRows(), 3);
    // Below the plot: the ticks, three rows of labels and the title's line, all inside the chart.
    EXPECT_LE(f.Chart->ChartRect().bottom() + 4 + 3 + 4 * fm.height(), f.Chart->height());
    // The title's words under the third row.
    const int titleTop = f.Chart->ChartRect().bottom() + 4 + 3 + 3 * fm.height() + 4;
    int inkBelow = 0;
    for (int y = titleTop * scale; y < picture.height(); ++y)
      for (int x = f.Chart->ChartRect().left() * scale; x < f.Chart->ChartRect().right() * scale; ++x)
        inkBelow += qGray(picture.pixel(x, y)) < 100;
    EXPECT_GT(inkBelow, 20 * scale * scale);
  }
}
