/*
 * Tests two signal series types by drawing them on a plain chart and reading pixels back from the
 * rendered image at positions the chart's own axes compute. TOnChart builds the chart and one red
 * series, and each test adds points, renders, and checks colours, axis ranges or the baseline
 * pixel. The discrete series draws stems with markers. The high-low series draws a band, or only a
 * line of its high values. The last test looks up both series in the gallery by class name.
 */
#include "charting/SignalSeriesTee.h"
#include "platform/chart/Gallery.h"
#include "tests/support/GuiTestHelpers.h"

#include <gtest/gtest.h>

namespace {

template <class S>
struct TOnChart {
  // Declared first so it exists before the initializers below hand its address to the chart and
  // series as their owner; members initialize in declaration order.
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  S* Series = new S(&Owner);
  TOnChart() {
    MakePlain(*Chart);
    // The series is put on the chart before its colour is set, so every test starts from a red
    // series drawn on this chart.
    Series->SetParentChart(Chart);
    Series->SetSeriesColor(clRed);
  }
};

}  // namespace

TEST(SignalDiscreteSeries, StemsAndMarkersSkipPointsColouredNone) {
  TOnChart<TSignalDiscreteSeries> f;
  f.Series->Pointer().Pen.Color = clRed;
  // Values alternate between 2 and 3 (even i gives 2, odd i gives 3); point 3 alone gets clNone.
  for (int i = 0; i < 6; ++i) f.Series->AddXY(i, 2 + (i % 2), "", i == 3 ? clNone : clTeeColor);
  // Once each point carries its own colour, point 3's clNone makes it invisible, and the loop
  // below turns every other point blue.
  f.Series->SetColorEachPoint(true);
  for (int i = 0; i < 6; ++i)
    if (i != 3) f.Series->SetValueColor(i, clBlue);
  f.Chart->LeftAxis().SetMinMax(0, 4);
  f.Chart->BottomAxis().SetMinMax(-1, 6);
  const QImage img = f.Chart->ToImage();
  SaveTestPicture(img, "stems.png");
  TChartAxis &h = f.Chart->BottomAxis(), &v = f.Chart->LeftAxis();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const int x = h.CalcPosValue(i);
    const bool drawn = i != 3;
    // The axis range is fixed at 0 .. 4, so the value 1 lies on every stem, whose lowest value is
    // 2.
    EXPECT_EQ(IsColor(img, x, v.CalcPosValue(1), clBlue), drawn);               // the stem
    // One pixel above value 0, the foot of the axis: without an origin the stems reach down to the
    // plot's bottom edge.
    EXPECT_EQ(IsColor(img, x, v.CalcPosValue(0) - 1, clBlue), drawn);           // down to the bottom
    EXPECT_EQ(NearColor(img, x, v.CalcPosValue(2 + (i % 2)), clBlue, 1), drawn);  // the marker
    // 3.8 is above the highest value, 3, yet inside the axis maximum of 4, so any blue there would
    // mean a stem ran too high.
    EXPECT_FALSE(IsColor(img, x, v.CalcPosValue(3.8), clBlue));                 // nothing above it
  }
  EXPECT_EQ(f.Series->EditorClass(), "TSignalDiscreteSeriesEditor");
}

TEST(SignalDiscreteSeries, StemsGrowFromTheOriginWhichTheAxisIncludes) {
  TOnChart<TSignalDiscreteSeries> f;
  for (double y : {1.0, 2.0, 3.0}) f.Series->Add(y);
  f.Series->SetUseYOrigin(true);
  // With an origin of 5, above every value, the stems hang down from 5 to each value instead of
  // rising from the bottom.
  f.Series->SetYOrigin(5);
  const QImage img = f.Chart->ToImage();
  // The axis must cover 1 .. 5, a span of 4, plus 3% of the span on each side: 1 - 0.12 = 0.88.
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Min(), 1 - 0.03 * 4);  // the range 1 .. 5 and the chart's margins
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Max(), 5 + 0.03 * 4);
  TChartAxis &h = f.Chart->BottomAxis(), &v = f.Chart->LeftAxis();
  EXPECT_EQ(f.Series->BaselinePixel(), v.CalcPosValue(5));
  EXPECT_TRUE(IsColor(img, h.CalcPosValue(1), v.CalcPosValue(4), clRed));  // from 5 down to 2
  EXPECT_TRUE(IsColor(img, h.CalcPosValue(1), v.CalcPosValue(2.5), clRed));
  // At x = 2 the value is 3, so 2 lies below where that stem ends.
  EXPECT_FALSE(IsColor(img, h.CalcPosValue(2), v.CalcPosValue(2), clRed));  // value 3: the stem ends there
  f.Series->SetUseYOrigin(false);
  f.Chart->ToImage();
  // Without the origin the range shrinks to the values 1 .. 3: 3 + 0.03 * 2 = 3.06.
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Max(), 3 + 0.03 * 2);
  EXPECT_EQ(f.Series->BaselinePixel(), f.Chart->ChartRect().bottom());
}

TEST(SignalDiscreteSeries, FixedZOrderAndAssign) {
  TOnChart<TSignalDiscreteSeries> f;
  // Until a fixed z order is set, the series reports that it shares its z order.
  EXPECT_TRUE(f.Series->MoreSameZOrder());
  f.Series->SetFixedZOrder(3);
  EXPECT_EQ(f.Series->ZOrder(), 3);
  EXPECT_FALSE(f.Series->MoreSameZOrder());
  f.Series->SetUseYOrigin(true);
  f.Series->SetYOrigin(-2);
  // Built without an owner on the stack, so Assign alone must carry over the origin settings and
  // the pointer's visibility.
  TSignalDiscreteSeries copy(nullptr);
  copy.Assign(f.Series);
  EXPECT_TRUE(copy.UseYOrigin());
  EXPECT_EQ(copy.YOrigin(), -2);
  EXPECT_TRUE(copy.Pointer().Visible);
}

TEST(SignalHighLowSeries, ABandWithoutLowValuesReachesDownToZero) {
  TOnChart<TSignalHighLowSeries> f;
  // Only high values are given, yet the count check below shows a low value was stored for each
  // point, and the pixel checks show the band filled from 0 up to 3.
  for (int i = 0; i < 10; ++i) f.Series->AddXY(i, 3);
  f.Chart->LeftAxis().SetMinMax(-1, 4);
  const QImage img = f.Chart->ToImage();
  EXPECT_EQ(f.Series->LowValues().Count(), 10);
  TChartAxis &h = f.Chart->BottomAxis(), &v = f.Chart->LeftAxis();
  EXPECT_TRUE(IsColor(img, h.CalcPosValue(4.5), v.CalcPosValue(1.5), clRed));
  EXPECT_TRUE(IsColor(img, h.CalcPosValue(4.5), v.CalcPosValue(0.2), clRed));
  EXPECT_FALSE(IsColor(img, h.CalcPosValue(4.5), v.CalcPosValue(-0.5), clRed));
  EXPECT_FALSE(IsColor(img, h.CalcPosValue(4.5), v.CalcPosValue(3.5), clRed));
}

TEST(SignalHighLowSeries, LineModeDrawsAndScalesTheHighValuesOnly) {
  TOnChart<TSignalHighLowSeries> f;
  for (int i = 0; i < 10; ++i) f.Series->AddHighLow(i, 3 + (i % 2), -5);
  f.Chart->ToImage();
  // In band mode the lows of -5 count for scaling: the span -5 .. 4 is 9, so the minimum is -5 -
  // 0.27.
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Min(), -5 - 0.03 * 9);
  f.Series->SetSeriesMode(ssmLine);
  const QImage img = f.Chart->ToImage();
  // In line mode only the highs 3 and 4 count: a span of 1, giving 3 - 0.03 and 4 + 0.03.
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Min(), 3 - 0.03);
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Max(), 4 + 0.03);
  TChartAxis &h = f.Chart->BottomAxis(), &v = f.Chart->LeftAxis();
  EXPECT_TRUE(NearColor(img, h.CalcPosValue(2), v.CalcPosValue(3), clRed, 1, SmoothInk));
  // At x = 2.5 the line runs at 3.5, so 3.1 is below it, where band mode would have painted.
  EXPECT_FALSE(IsColor(img, h.CalcPosValue(2.5), v.CalcPosValue(3.1), clRed, SmoothInk));  // no fill
  TSignalHighLowSeries copy(nullptr);
  copy.Assign(f.Series);
  EXPECT_EQ(copy.SeriesMode(), ssmLine);
}

TEST(SignalHighLowSeries, ADenseEnvelopeFillsItsColumns) {
  TOnChart<TSignalHighLowSeries> f;
  // 20000 points put many points into each pixel column; the highs run 1 .. 3 and the lows -1 ..
  // -5, so each column's envelope spans at least 2.5 down to -4.5.
  for (int i = 0; i < 20000; ++i) f.Series->AddHighLow(i, 1 + (i % 3), -1 - (i % 5));
  const QImage img = f.Chart->ToImage();
  TChartAxis &h = f.Chart->BottomAxis(), &v = f.Chart->LeftAxis();
  for (double x : {1000.0, 9000.0, 17000.0}) {
    EXPECT_TRUE(IsColor(img, h.CalcPosValue(x), v.CalcPosValue(2.5), clRed));
    EXPECT_TRUE(IsColor(img, h.CalcPosValue(x), v.CalcPosValue(-4.5), clRed));
  }
}

TEST(SignalSeriesGallery, BothSeriesSitOnThePageDSP) {
  const TTeeSeriesGalleryEntry* point = FindTeeSeries("TSignalDiscreteSeries");
  // The lower-case name still finds the entry, so the lookup ignores case.
  const TTeeSeriesGalleryEntry* band = FindTeeSeries("tsignalhighlowseries");
  ASSERT_NE(point, nullptr);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(point->Description, "Signal point");
  EXPECT_EQ(band->Description, "Signal high-low");
  EXPECT_EQ(point->Page, "DSP");
  EXPECT_EQ(band->Page, "DSP");
  EXPECT_EQ(point->NumGallerySeries, 2);
}
