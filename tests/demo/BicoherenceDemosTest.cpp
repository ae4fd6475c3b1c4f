// The bicoherence demos: each opens from its tree node and computes; the test signal's coupled
// frequency pairs stand out, and the Bicoherence demo's controls do what they say.
#include "tests/demo/DemoTestSupport.h"

#include "charting/ZundraGridSeries.h"
#include "componentbase/ZundraComCtrls.h"
#include "components/BiSpectrumAnalyzer.h"
#include "components/SignalRead.h"
#include "demo/BicoherenceTest.h"
#include "demo/BispectrumColorGrid.h"
#include "demo/BispectrumSurface.h"
#include "demo/BispectrumTest.h"
#include "platform/chart/ColorLine.h"
#include "platform/chart/SurfaceSeries.h"
#include "core/ScalarMath.h"
#include "tests/support/GuiTestHelpers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <cmath>

namespace {

int NodeOf(const std::string& ClassName) {
  const std::vector<TDemoLine> lines = ParseDemoList(DemoListLines());
  for (size_t i = 0; i < lines.size(); ++i)
    if (SameText(lines[i].ClassName, ClassName)) return static_cast<int>(i);
  ADD_FAILURE() << ClassName << " is not in the tree";
  return -1;
}

class TBicoherenceDemoTest : public TDemoTest {
protected:
  template <class F>
  F& Open(const std::string& ClassName) {
    TfrmMain& main = MakeMain();
    Messages.clear();
    main.SelectNode(NodeOf(ClassName));
    auto* form = dynamic_cast<F*>(main.DemoWindow());
    if (!form) throw std::runtime_error(ClassName + " did not open");
    EXPECT_EQ(Messages, std::vector<std::string>{});
    return *form;
  }
};

// The bicoherence of the pair (f, g) in Hz in the test demo's plane: row f (counted from the
// bottom), column g; the 1 Hz bins make both indices whole numbers.
double Pair(const TBicoherenceTestForm& Form, int F, int G) {
  const TZundra& m = *Form.Matrix();
  return const_cast<TZundra&>(m).Values()[(m.Rows() - 1 - F) * m.Cols() + G];
}

}  // namespace

// sin(w1) + sin(w2) + sin(w1) sin(w2): the product's lines at w2 - w1 and w2 + w1 carry the
// difference and the sum of the tones' phases, so the pairs (w1, w2 - w1) and (w1, w2) are coupled
// (bicoherence 1 in the noise-free limit). The tones w2 - w1 and w2 have no line at their sum
// 2 w2 - w1: that pair is not coupled, and 26 blocks of random phase average to about 1/26.
TEST_F(TBicoherenceDemoTest, TestSignalShowsTheCoupledPairsOnly) {
  auto& form = Open<TBicoherenceTestForm>("TBicoherenceTestForm");
  const struct {
    int F1, F2;
  } cases[] = {{20, 80}, {30, 70}, {10, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.F1) + " Hz and " + std::to_string(c.F2) + " Hz");
    form.Freq1Edit->SetPosition(c.F1);
    form.Freq2Edit->SetPosition(c.F2);
    EXPECT_GT(Pair(form, c.F1, c.F2 - c.F1), 0.9);
    EXPECT_GT(Pair(form, c.F1, c.F2), 0.9);
    EXPECT_LT(Pair(form, c.F2 - c.F1, c.F2), 0.4);
    EXPECT_LT(Pair(form, c.F1, c.F1), 0.4);  // 2 w1 is not in the signal
  }
}

// The bispectrum analyzer's Kaiser window holds through every recalculation, whatever window the
// spectrum analyzer's editor sets.
TEST_F(TBicoherenceDemoTest, TestKeepsTheBispectrumWindowAcrossRecalculations) {
  auto& form = Open<TBicoherenceTestForm>("TBicoherenceTestForm");
  form.SpectrumAnalyzer->SetWindowType(wtBlackman);
  for (double f : {25.0, 35.0}) {
    form.Freq1Edit->SetPosition(f);
    EXPECT_EQ(form.BiSpectrumAnalyzer->Window(), wtKaiser);
    EXPECT_EQ(form.BiSpectrumAnalyzer->SidelobeAtt(), 60);
  }
  EXPECT_EQ(form.SpectrumAnalyzer->Window(), wtBlackman);
}

// The demo signal's 97 Hz harmonic series is amplitude modulated at 20 Hz, so its lines and
// sidebands have phases that add up: the 97 Hz line of the plane is near 1 at 97 Hz (97 + 97 = 194,
// the second harmonic), 117 Hz (97 + 117 = 214, its upper sideband) and 194 Hz (97 + 194 = 291, the
// third harmonic). There is no line at 97 + 150 = 247 Hz, nor at 97 + 615 = 712 Hz (615 Hz is a tone
// of its own): those pairs stay low.
TEST_F(TBicoherenceDemoTest, BicoherenceLineShowsTheCoupledHarmonicsAndSidebands) {
  auto& form = Open<TBiSpectrumTestForm>("TBiSpectrumTestForm");
  const double df = form.SpectrumAnalyzer->HzRes();
  EXPECT_DOUBLE_EQ(std::stod(form.FreqEdit->Increment()), df);
  EXPECT_EQ(form.FreqLine->Value(), 20);
  form.SingleLinesOnlyBox->setChecked(true);
  form.FreqEdit->SetPosition(97);
  EXPECT_EQ(form.FreqLine->Value(), 97);
  EXPECT_EQ(form.BiSpectrumAnalyzer->BiAnalyzer()->Frequency(), 97);
  const TVec& line = *form.BiSpectrumAnalyzer->Amplt();
  auto at = [&](double F) { return line[static_cast<int>(std::lround(F / df))]; };
  for (double f : {97.0, 117.0, 194.0}) EXPECT_GT(at(f), 0.9) << f;
  for (double f : {150.0, 615.0}) EXPECT_LT(at(f), 0.3) << f;
}

// At its default 20 Hz the line shows the chatter: the demo signal's 20 Hz line is in phase with the
// 20 Hz modulation of the 97 Hz harmonic series, so for every harmonic h (97 k Hz) the pairs
// (20, h - 20) and (20, h) are coupled (their sums h and h + 20 carry the sums of their phases):
// many peaks near 1. 150 Hz (170 Hz is not in the signal) and 615 Hz (a tone of its own) stay low.
TEST_F(TBicoherenceDemoTest, BicoherenceAtItsDefault20HzShowsManyCoupledLines) {
  auto& form = Open<TBiSpectrumTestForm>("TBiSpectrumTestForm");
  EXPECT_EQ(form.FreqEdit->Position(), 20);
  EXPECT_EQ(form.BiSpectrumAnalyzer->BiAnalyzer()->Frequency(), 20);
  const double df = form.SpectrumAnalyzer->HzRes();
  const TVec& line = *form.BiSpectrumAnalyzer->Amplt();
  auto at = [&](double F) { return line[static_cast<int>(std::lround(F / df))]; };
  for (double f : {77.0, 97.0, 174.0, 194.0, 271.0, 291.0}) EXPECT_GT(at(f), 0.9) << f;
  for (double f : {150.0, 615.0}) EXPECT_LT(at(f), 0.3) << f;
  int peaks = 0;
  for (int k = 1; k + 1 < line.Length(); ++k) peaks += line[k] > 0.5 && line[k] >= line[k - 1] && line[k] > line[k + 1];
  EXPECT_GE(peaks, 10);
}

// Unchecked, the whole plane of 256-sample blocks is computed and only its non-zero values plotted.
TEST_F(TBicoherenceDemoTest, SurfacePlotsTheNonZeroValuesOfTheWholePlane) {
  auto& form = Open<TBiSpectrumSurfaceForm>("TBiSpectrumSurfaceForm");
  EXPECT_FALSE(form.BiSpectrumAnalyzer->BiAnalyzer()->SingleLinesOnly());
  const TSurfaceSeries& s = *form.Series1;
  ASSERT_GT(s.Count(), 0);
  for (int i = 0; i < s.Count(); ++i) ASSERT_NE(s.YValue(i), 0) << i;
  EXPECT_EQ(s.ZValues().Count(), s.Count());
  form.SingleLinesOnlyBox->click();  // recalculates with 32 lines
  EXPECT_TRUE(form.BiSpectrumAnalyzer->BiAnalyzer()->SingleLinesOnly());
  ASSERT_GT(s.Count(), 0);
  const double df = form.SignalRead1->HzRes();
  EXPECT_GE(s.ZValues().MinValue(), 15 * df);  // the lines 16 df .. 47 df
  EXPECT_LE(s.ZValues().MaxValue(), 48 * df);
}

// The surface is a colour map of the plane: both frequency axes end where the computed plane ends
// (the Nyquist frequency of the 2048 Hz demo signal, 1024 Hz, plus half a cell), and its colour bar
// reads bicoherence, which never exceeds 1.
TEST_F(TBicoherenceDemoTest, SurfaceAxesEndWithThePlaneAndItsScaleWithinOne) {
  auto& form = Open<TBiSpectrumSurfaceForm>("TBiSpectrumSurfaceForm");
  const TSurfaceSeries& s = *form.Series1;
  ASSERT_TRUE(s.ColorMap());
  form.Chart1->resize(800, 600);
  form.Chart1->ToImage();
  const double df = form.BiSpectrumAnalyzer->HzRes();
  const TChartAxis &h = form.Chart1->BottomAxis(), &v = form.Chart1->LeftAxis();
  EXPECT_DOUBLE_EQ(h.Min(), s.XValues().MinValue() - df / 2);
  EXPECT_DOUBLE_EQ(h.Max(), s.XValues().MaxValue() + df / 2);
  EXPECT_DOUBLE_EQ(v.Min(), s.ZValues().MinValue() - df / 2);
  EXPECT_DOUBLE_EQ(v.Max(), s.ZValues().MaxValue() + df / 2);
  EXPECT_LE(h.Max(), 1024 + df / 2);
  EXPECT_LE(v.Max(), 1024 + df / 2);
  ASSERT_GT(s.LegendItemCount(), 1);
  EXPECT_LE(s.ColorBarValue(0), 1.0);
  EXPECT_GE(s.ColorBarValue(s.LegendItemCount() - 1), 0.0);
}

TEST_F(TBicoherenceDemoTest, GridShowsThePlaneOfTheListedLines) {
  auto& form = Open<TBiSpectrumGridForm>("TBiSpectrumGridForm");
  EXPECT_EQ(form.Series1->Matrix(), form.Matrix());
  EXPECT_EQ(form.Matrix()->Rows(), form.BiSpectrumAnalyzer->Length() / 2);
  EXPECT_EQ(form.Series1->TopColor(), 0xFF0000);
  EXPECT_GT(form.Series1->PaletteMax(), 0.9);
  EXPECT_EQ(form.ProgressLabel->text(), "Progress: 100 [%]");
}

// The demos whose signal, scale or text changed, rendered at 1000 x 700 as
// "demo_<class>_<scale in percent>.png" (run with QT_SCALE_FACTOR=2 for scale 2); the surface's
// colour bar stands beside its plot, clear of it.
TEST_F(TBicoherenceDemoTest, Pictures) {
  for (const char* name : {"TBiSpectrumSurfaceForm", "TBiSpectrumTestForm", "TEnvelopeDemoForm",
                           "TInterpolateDecimateForm"}) {
    SCOPED_TRACE(name);
    auto& form = Open<TForm>(name);
    Main->resize(1000, 700);
    Main->show();
    QCoreApplication::processEvents();
    const std::string scale = std::to_string(RoundToInt(form.devicePixelRatioF() * 100));
    SaveTestPicture(form.grab().toImage(), std::string("demo_") + name + "_" + scale + ".png");
    if (auto* surface = dynamic_cast<TBiSpectrumSurfaceForm*>(&form)) {
      const QRect plot = surface->Chart1->ChartRect();
      EXPECT_GT(plot.width(), surface->Chart1->width() / 2);
      EXPECT_LT(plot.right(), surface->Chart1->width() - 40);  // room for the bar and its values
    }
    Main->hide();
  }
}
