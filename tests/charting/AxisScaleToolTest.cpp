// The axis scale tool on rendered charts: margins, the pinned 0 of spectra, peak hold, automatic
// ends and zoom.
#include "charting/WavorasTee.h"
#include "components/SpectrumAnalyzer.h"
#include "platform/chart/ChartEditor.h"
#include "platform/chart/Series.h"
#include "tests/charting/ToneSpectrumChart.h"
#include "tests/support/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QCheckBox>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace {

// A chart with one line series whose values span Lo..Hi, its left axis scaled by the tool.
struct TAxisToolFixture : ::testing::Test {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  TLineSeries* Line = new TLineSeries(&Owner);
  TAxisScaleTool* Tool = new TAxisScaleTool(&Owner);
  TChartAxis& Left = Chart->LeftAxis();

  void SetUp() override {
    MakePlain(*Chart);
    Line->SetParentChart(Chart);
    Tool->SetParentChart(Chart);
    Tool->SetAxis(&Left);
    Left.SetMinMax(-100, 100);  // both ends set by hand: the tool may scale them
  }
  // New data from Lo to Hi, then a drawing; answers the axis range in force.
  std::pair<double, double> Draw(double Lo, double Hi) {
    Line->Clear();
    Line->AddXY(0, Lo);
    Line->AddXY(1, Hi);
    Chart->ToImage();
    return {Left.Min(), Left.Max()};
  }
};

using Range = std::pair<double, double>;

}  // namespace

TEST_F(TAxisToolFixture, IdentityAndDefaults) {
  EXPECT_EQ(Tool->AxisScaleMode(), amNone);
  EXPECT_EQ(Tool->UpperMargin(), 0);
  EXPECT_EQ(Tool->LowerMargin(), 0);
  EXPECT_FALSE(Tool->DataIsSpectrum());
  EXPECT_EQ(Tool->HeldMaximum(), -1.797693134862315e308);
  EXPECT_EQ(Tool->HeldMinimum(), 1.797693134862315e308);
  // 4 units of the last place below the largest double.
  EXPECT_EQ(Tool->HeldMinimum(), std::nextafter(std::nextafter(std::nextafter(std::nextafter(
                                     std::numeric_limits<double>::max(), 0.0), 0.0), 0.0), 0.0));
  EXPECT_EQ(Tool->Description(), "Axis scale");
  EXPECT_EQ(Tool->EditorClass(), "TAxisScaleToolEditor");
  EXPECT_EQ(Draw(2, 12), Range(-100, 100));  // amNone changes nothing
}

TEST_F(TAxisToolFixture, AutoAddsTheMarginsAndPinsASpectrumAtZero) {
  Tool->SetAxisScaleMode(amAuto);
  Tool->SetUpperMargin(10);
  Tool->SetLowerMargin(20);
  EXPECT_EQ(Draw(2, 12), Range(0, 13));  // 2 - 0.2 * 10, 12 + 0.1 * 10
  Tool->SetDataIsSpectrum(true);
  EXPECT_EQ(Draw(2, 12), Range(-2, 13));  // the lower margin below the pinned 0
  Tool->SetDataIsSpectrum(false);
  EXPECT_EQ(Draw(5, 7), Range(4.6, 7.2));  // afresh each drawing
}

TEST_F(TAxisToolFixture, PeakHoldOnlyWidensUntilReset) {
  Tool->SetAxisScaleMode(amPeakHold);
  EXPECT_EQ(Draw(0, 5), Range(0, 5));
  EXPECT_EQ(Draw(1, 3), Range(0, 5));
  EXPECT_EQ(Draw(-1, 4), Range(-1, 5));
  Tool->ResetScale();
  EXPECT_EQ(Draw(1, 3), Range(1, 3));
}

TEST_F(TAxisToolFixture, AutomaticEndsStayWithTheChart) {
  Tool->SetAxisScaleMode(amAuto);
  Tool->SetUpperMargin(50);
  Left.SetMinimum(-7);
  Left.SetAutomaticMinimum(true);
  EXPECT_EQ(Draw(2, 12), Range(2 - 0.03 * 10, 17));  // the chart's automatic minimum, the tool's maximum
  EXPECT_EQ(Left.Minimum(), -7);
  Tool->SetAxisScaleMode(amPeakHold);
  Left.SetAutomatic(true);
  Left.SetMaximum(99);
  EXPECT_EQ(Draw(2, 12), Range(2 - 0.03 * 10, 12 + 0.03 * 10));  // the chart's, with its margins
  EXPECT_EQ(Left.Maximum(), 99);
  EXPECT_EQ(Tool->HeldMaximum(), -1.797693134862315e308);  // the held range stays reset
}

TEST_F(TAxisToolFixture, AZoomedChartKeepsItsZoom) {
  Tool->SetAxisScaleMode(amAuto);
  Draw(2, 12);
  const QRect plot = Chart->ChartRect();
  Chart->ZoomRect(plot.adjusted(50, 50, -50, -50));
  const double lo = Left.Minimum(), hi = Left.Maximum();
  EXPECT_EQ(Draw(0, 100), Range(lo, hi));
  Chart->UndoZoom();
  EXPECT_EQ(Draw(0, 100), Range(0, 100));
}

// Switching the analyzer of a spectrum mark tool to decibels restarts the held range and drops
// the pinned 0.
TEST(AxisScaleTool, ALogarithmicAnalyzerRestartsPeakHold) {
  TToneSpectrumChart f;
  auto* tool = new TAxisScaleTool(&f.Owner);
  tool->SetParentChart(f.Chart);
  tool->SetAxis(&f.Chart->LeftAxis());
  tool->SetAxisScaleMode(amPeakHold);
  tool->SetDataIsSpectrum(true);
  f.Chart->LeftAxis().SetMinMax(-1000, 1000);
  ASSERT_TRUE(f.Analyzer->Pull());
  f.Chart->ToImage();
  EXPECT_EQ(f.Chart->LeftAxis().Min(), 0);
  EXPECT_NEAR(f.Chart->LeftAxis().Max(), 1, 1e-9);  // the tone's amplitude
  f.Analyzer->SetLogarithmic(true);
  ASSERT_TRUE(f.Analyzer->Pull());
  f.Chart->ToImage();
  // Decibels: at most 0, the held range taken afresh (not widened from 0..1) and not pinned at 0.
  EXPECT_LT(f.Chart->LeftAxis().Min(), -20);
  EXPECT_NEAR(f.Chart->LeftAxis().Max(), f.Line->MaxYValue(), 1e-9);
  EXPECT_LT(f.Chart->LeftAxis().Max(), 1);
}

// The chart editor's range wins over the tool: a decibel spectrum whose left axis is automatic (the
// tool idle), as the spectrum demos have it. Unticking "Automatic" keeps the range the edits show;
// limits typed are applied with Return and when the window closes, in both scaling modes; ticking
// "Automatic" again hands the axis back.
TEST(AxisScaleTool, YieldsToTheRangeTheUserSetInTheChartEditor) {
  for (TAxisScaleMode mode : {amAuto, amPeakHold}) {
    SCOPED_TRACE(mode);
    TToneSpectrumChart f;
    f.Analyzer->SetLogarithmic(true);
    auto* tool = new TAxisScaleTool(&f.Owner);
    tool->SetParentChart(f.Chart);
    tool->SetAxis(&f.Chart->LeftAxis());
    tool->SetAxisScaleMode(mode);
    tool->SetUpperMargin(20);
    tool->SetLowerMargin(5);
    tool->SetDataIsSpectrum(true);
    f.Tool->SetSeries(nullptr);  // as in a demo whose series come later: no logarithmic flag seen
    ASSERT_TRUE(f.Analyzer->Pull());
    TChartAxis& left = f.Chart->LeftAxis();
    f.Chart->ToImage();
    auto shown = [](const QLineEdit* Edit) { return Edit->text().toDouble(); };
    {
      TChartEditorForm form(nullptr, f.Chart);
      // The edits show the range in force, rounded to the axis's precision.
      EXPECT_NEAR(shown(form.MinimumEdit[0]), left.Min(), 0.5);
      form.AutomaticBox[0]->setChecked(false);
      f.Chart->ToImage();
      EXPECT_TRUE(left.UserRange());
      EXPECT_LT(left.Min(), -100);  // the decibel floor, not 0 - 5 %
      EXPECT_NEAR(left.Min(), shown(form.MinimumEdit[0]), 0.5);
      EXPECT_NEAR(left.Max(), shown(form.MaximumEdit[0]), 0.5);

      form.MinimumEdit[0]->setText("-80");
      form.MaximumEdit[0]->setText("10");
      Q_EMIT form.MaximumEdit[0]->editingFinished();
      f.Chart->ToImage();
      EXPECT_EQ(left.Min(), -80);
      EXPECT_EQ(left.Max(), 10);
      EXPECT_EQ(shown(form.MinimumEdit[0]), -80);

      form.MinimumEdit[0]->selectAll();
      QTest::keyClicks(form.MinimumEdit[0], "-8");  // typed but not applied
      form.close();
    }
    f.Chart->ToImage();
    EXPECT_EQ(left.Min(), -8);
    EXPECT_EQ(left.Max(), 10);
    {
      TChartEditorForm form(nullptr, f.Chart);
      EXPECT_FALSE(form.AutomaticBox[0]->isChecked());
      EXPECT_EQ(shown(form.MinimumEdit[0]), -8);
      form.AutomaticBox[0]->setChecked(true);
    }
    EXPECT_FALSE(left.UserRange());
    f.Chart->ToImage();
    EXPECT_LT(left.Min(), -100);  // automatic again: the data's range
  }
}

// An axis handed to the tool in code (its ends not automatic) shows the tool's range in the
// editor; a range typed there holds against the tool.
TEST_F(TAxisToolFixture, TheEditorShowsTheToolsRangeAndATypedOneHolds) {
  Tool->SetAxisScaleMode(amAuto);
  Tool->SetUpperMargin(10);
  Tool->SetLowerMargin(20);
  EXPECT_EQ(Draw(2, 12), Range(0, 13));
  TChartEditorForm form(nullptr, Chart);
  EXPECT_FALSE(form.AutomaticBox[0]->isChecked());
  EXPECT_EQ(form.MinimumEdit[0]->text().toDouble(), 0);
  EXPECT_EQ(form.MaximumEdit[0]->text().toDouble(), 13);
  form.MaximumEdit[0]->setText("50");
  Q_EMIT form.MaximumEdit[0]->editingFinished();
  EXPECT_EQ(Draw(2, 12), Range(0, 50));
  EXPECT_EQ(Draw(-5, 70), Range(0, 50));
}
