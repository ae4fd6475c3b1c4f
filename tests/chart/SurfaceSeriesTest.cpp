// The colour line and the waterfall surface: where they draw and what they leave to the axes.
#include "platform/chart/ColorLine.h"
#include "platform/chart/SurfaceSeries.h"
#include "tests/support/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

struct TChartWith {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  TChartWith() {
    MakePlain(*Chart);
    Chart->resize(400, 300);
  }
};

}  // namespace

// The line stands at its value over the plot's height; the other series keep the axes and the legend.
TEST(ColorLineSeries, MarksItsValueAndLeavesTheAxesAlone) {
  TChartWith f;
  auto* data = new TFastLineSeries(&f.Owner);
  data->SetParentChart(f.Chart);
  data->AddXY(0, 0);
  data->AddXY(10, 5);
  auto* line = new TColorLineSeries(&f.Owner);
  line->SetParentChart(f.Chart);
  line->SetValue(4);
  const QImage img = f.Chart->ToImage();
  // The automatic ends are the data's with the chart's margin: the line adds nothing.
  EXPECT_DOUBLE_EQ(f.Chart->BottomAxis().Max(), 10 * (1 + TChartAxis::AutoMargin));
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Max(), 5 * (1 + TChartAxis::AutoMargin));
  const int x = f.Chart->BottomAxis().CalcPosValue(4);
  const QRect plot = f.Chart->ChartRect();
  for (int y : {plot.top() + 3, plot.center().y(), plot.bottom() - 3}) EXPECT_TRUE(NearColor(img, x, y, clRed)) << y;
  line->SetValue(20);  // off the axis: nothing drawn
  EXPECT_FALSE(NearColor(f.Chart->ToImage(), x, plot.center().y(), clRed));
}

// With DepthPercent 50 a quarter of the plot goes to the depth: the front slice's X range [0, 30]
// takes three quarters of the axis (40 before the chart's margin), its heights [0, 3] likewise (4,
// which the surface keeps without a margin).
// The back slice is shifted by a quarter of the plot right and up.
TEST(SurfaceSeries, FrontSliceKeepsTheAxisScaleAndTheBackStandsBehind) {
  TChartWith f;
  auto* s = new TSurfaceSeries(&f.Owner);
  s->SetParentChart(f.Chart);
  s->SetDepthPercent(50);
  s->SetLowColor(clRed);
  s->SetHighColor(clRed);
  for (double z : {0.0, 1.0})
    for (double x : {0.0, 10.0, 20.0, 30.0}) s->AddXYZ(x, 3, z);
  const QImage img = f.Chart->ToImage();
  EXPECT_DOUBLE_EQ(f.Chart->BottomAxis().Max(), 40 * (1 + TChartAxis::AutoMargin));
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis().Max(), 4);
  const TChartAxis &h = f.Chart->BottomAxis(), &v = f.Chart->LeftAxis();
  // The front slice's top edge lies on the axes' scale.
  EXPECT_TRUE(NearColor(img, h.CalcPosValue(15), v.CalcPosValue(3), clRed));
  // The back slice's top edge, a quarter of the plot up and right.
  const int dx = h.IAxisSize() / 4, dy = (v.IEndPos() - v.IStartPos()) / 4;
  EXPECT_TRUE(NearColor(img, h.CalcPosValue(15) + dx, v.CalcPosValue(3) - dy, clRed));
  EXPECT_EQ(s->ZValues().Count(), 8);
  s->Clear();
  EXPECT_EQ(s->ZValues().Count(), 0);
}

// As a colour map the axes end at the cells' outer edges, the vertical axis carries the depth, each
// cell shows the colour of its height and the legend is a colour bar from the greatest height down.
TEST(SurfaceSeries, ColorMapCellsEndTheAxesAndTheBarReadsTheHeights) {
  TChartWith f;
  auto* s = new TSurfaceSeries(&f.Owner);
  s->SetParentChart(f.Chart);
  s->SetColorMap(true);
  s->SetLowColor(clWhite);
  s->SetHighColor(clRed);
  // Columns 0, 10, 20, 30 (cells 10 wide), rows 0 and 2 (cells 2 high); heights 0.2 .. 0.8.
  for (double z : {0.0, 2.0})
    for (double x : {0.0, 10.0, 20.0, 30.0}) s->AddXYZ(x, x == 30 && z == 2 ? 0.8 : 0.2, z);
  const QImage img = f.Chart->ToImage();
  const TChartAxis &h = f.Chart->BottomAxis(), &v = f.Chart->LeftAxis();
  EXPECT_DOUBLE_EQ(h.Min(), -5);
  EXPECT_DOUBLE_EQ(h.Max(), 35);
  EXPECT_DOUBLE_EQ(v.Min(), -1);
  EXPECT_DOUBLE_EQ(v.Max(), 3);
  EXPECT_TRUE(NearColor(img, h.CalcPosValue(30), v.CalcPosValue(2), clRed));
  EXPECT_TRUE(NearColor(img, h.CalcPosValue(0), v.CalcPosValue(2), clWhite));
  ASSERT_EQ(s->LegendItemCount(), TSurfaceSeries::ColorBarSteps);
  EXPECT_EQ(s->LegendItemText(0), "0.80");
  EXPECT_EQ(s->LegendItemText(TSurfaceSeries::ColorBarSteps - 1), "0.20");
  s->SetColorMap(false);
  EXPECT_EQ(s->LegendItemCount(), 0);
}
