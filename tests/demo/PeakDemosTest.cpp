// The peak analysis demos: clicks on the spectrum mark, filter and rescale the peak under the mouse,
// and the traced peak of a sine between two bins reads its interpolated frequency.
#include "tests/demo/DemoTestSupport.h"

#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "componentbase/ZundraComCtrls.h"
#include "demo/AmpltRatios.h"
#include "demo/PeakFiltering.h"
#include "demo/PeakInterpolate.h"
#include "demo/PeakMarkingBasic.h"
#include "demo/PeakMarkingFormating.h"
#include "demo/PeakMarkingOrder.h"
#include "demo/PeakDemoTools.h"
#include "platform/chart/Series.h"
#include "platform/vcl/FloatText.h"
#include "tests/support/GuiTestHelpers.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

// The demo signal (written by MakeDemoSignal, 2048 Hz): a 97 Hz series whose fundamental has
// amplitude 1, and a lone 615 Hz tone of amplitude 0.3.
constexpr double Fundamental = 97;
constexpr double LoneTone = 615;

class TPeakDemoTest : public TDemoTest {
protected:
  // Opens the demo of ClassName from its tree node, shown at a size where a click finds the peaks.
  template <class F>
  F& Open(const std::string& ClassName) {
    F& form = OpenDemo<F>(ClassName);
    Main->resize(1200, 800);
    Main->show();
    QApplication::processEvents();
    return form;
  }
  // A left click on Chart at frequency X (axis units), half-way up the plot.
  static void ClickAt(TSpectrumChart& Chart, double X) {
    Chart.ToImage();  // lays out the axes
    const QPoint at(Chart.BottomAxis().CalcPosValue(X), (Chart.ChartRect().top() + Chart.ChartRect().bottom()) / 2);
    QTest::mouseMove(&Chart, at);
    QTest::mouseClick(&Chart, Qt::LeftButton, {}, at);
  }
  static std::vector<double> MarkedFrequencies(const TSpectrum& S) {
    std::vector<double> f;
    for (int i = 0; i < S.Marks().Count(); ++i) f.push_back(S.Marks().GetValue(i).Frequency);
    return f;
  }
  // The spectrum's amplitude at the bin nearest to F.
  static double AmpltAt(const TSpectrumAnalyzer& S, double F) {
    return S.Amplt()->Values(static_cast<int>(std::lround(F / S.HzRes())));
  }
};

}  // namespace

// A click a few bins beside a peak marks the peak itself: the mark lies within a bin (2 Hz, 1024
// samples at 2048 Hz) of the tone.
TEST_F(TPeakDemoTest, PeakMarkingMarksThePeakUnderTheMouse) {
  auto& form = Open<TPeakMarkingBasicForm>("TPeakMarkingBasicForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const double hzRes = 2;
  for (double tone : {LoneTone, Fundamental}) {
    ClickAt(*form.SpectrumChart, tone + 1.5 * hzRes);
    const std::vector<double> marked = MarkedFrequencies(*form.SpectrumAnalyzer);
    ASSERT_FALSE(marked.empty()) << tone;
    const double nearest = *std::min_element(marked.begin(), marked.end(), [tone](double a, double b) {
      return std::abs(a - tone) < std::abs(b - tone);
    });
    EXPECT_NEAR(nearest, tone, hzRes) << tone;
  }
  EXPECT_EQ(form.SpectrumAnalyzer->Marks().Count(), 2);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(TPeakDemoTest, PeakMarkingShowsPhaseAndSetsTheMarkMode) {
  auto& form = Open<TPeakMarkingBasicForm>("TPeakMarkingBasicForm");
  form.PhaseBox->click();
  EXPECT_EQ(form.SpectrumChart->SpectrumPart(), sppPhase);
  EXPECT_EQ(form.SpectrumChart->LeftAxis().Title().Caption, "Phase [degrees]");
  form.PhaseBox->click();
  EXPECT_EQ(form.SpectrumChart->LeftAxis().Title().Caption, "Amplitude");
  form.ComboBox1->setCurrentIndex(1);
  EXPECT_EQ(FindSpectrumMarkTool(*form.SpectrumChart).MarkMode(), mmHarmonic);
}

TEST_F(TPeakDemoTest, PeakFormatingOpensTheMarkToolEditor) {
  TModalRecorder modal;
  auto& form = Open<TPeakMarkingFormatingForm>("TPeakMarkingFormatingForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  form.MarkToolButton->click();
  form.SeriesButton->click();
  EXPECT_EQ(modal.Shown, (std::vector<std::string>{"TSpectrumMarkToolEditor", "TChartEditorForm"}));
  EXPECT_EQ(FindSpectrumMarkTool(*form.SpectrumChart).MarkType(), mtAmpltPhase);
}

// Two unit sines at 0.1 and 0.12 of the sampling frequency: a click on the first subtracts it, the
// second keeps its amplitude.
TEST_F(TPeakDemoTest, PeakFilteringRemovesTheMarkedOfTwoSines) {
  auto& form = Open<TPeakFilteringForm>("TPeakFilteringForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  form.ComboBox1->setCurrentIndex(1);
  TSpectrumAnalyzer& s = *form.SpectrumAnalyzer;
  const double before1 = AmpltAt(s, 0.1), before2 = AmpltAt(s, 0.12);
  ASSERT_GT(before1, 0.3);
  ASSERT_GT(before2, 0.3);
  ClickAt(*form.SpectrumChart, 0.1);
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_LT(AmpltAt(s, 0.1), before1 / 100);
  EXPECT_NEAR(AmpltAt(s, 0.12), before2, before2 / 100);
  EXPECT_EQ(s.Marks().Count(), 0);  // filtered, not marked
  // The next pull generates both again.
  s.Pull();
  EXPECT_NEAR(AmpltAt(s, 0.1), before1, before1 / 1000);
}

// A tone between two bins: the bin frequency is off by up to half a bin, the interpolated peak by
// less than a tenth of that; the amplitude of the unit sine reads 1.
TEST_F(TPeakDemoTest, PeakInterpolationIsCloserToTheToneThanTheBin) {
  auto& form = Open<TPeakInterpolateForm>("TPeakInterpolateForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  for (double f : {0.0123, 0.1234, 0.3071}) {
    form.FreqEdit->SetPosition(f);
    const TSpectrumAnalyzer& s = *form.SpectrumAnalyzer;
    ASSERT_EQ(s.Marks().Count(), 1) << f;
    const TMarkRecord mark = s.Marks().GetValue(0);
    const double bin = std::round(f / s.HzRes()) * s.HzRes();
    ASSERT_GT(std::abs(bin - f), s.HzRes() / 10) << f;  // the case is off-bin
    EXPECT_LT(std::abs(mark.Frequency - f), std::abs(bin - f) / 10) << f;
    EXPECT_NEAR(mark.Amplitude, 1, 0.01) << f;
  }
}

// The first click at the fundamental makes it the order frequency: it reads order 1, the lone
// tone then lies at order 615/97.
TEST_F(TPeakDemoTest, OrderTrackingTakesTheFirstPeakAsTheOrder) {
  auto& form = Open<TPeakMarkingOrderForm>("TPeakMarkingOrderForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  ClickAt(*form.SpectrumChart, Fundamental);
  EXPECT_NEAR(form.SpectrumAnalyzer->Peaks()->OrderFrequency(), Fundamental, 2);
  ASSERT_EQ(form.SpectrumAnalyzer->Marks().Count(), 1);
  EXPECT_NEAR(form.SpectrumAnalyzer->Marks().GetValue(0).Frequency, 1, 0.02);
  // The order frequency is the marked bin's (2 Hz apart), so the tone reads within a bin of it.
  const double order = form.SpectrumAnalyzer->Peaks()->OrderFrequency();
  ClickAt(*form.SpectrumChart, LoneTone / order);
  ASSERT_EQ(form.SpectrumAnalyzer->Marks().Count(), 2);
  EXPECT_NEAR(form.SpectrumAnalyzer->Marks().GetValue(1).Frequency, LoneTone / order, 2 / order);
}

// With peak interpolation on (picked in the analyzer's window, whose push recomputes), the clicked
// harmonics of the 97 Hz series read their orders: harmonic h lies at h times the fundamental
// (closed form). Quadratic interpolation does not suit the demo's Hann window and gives way to the
// numeric estimate; on the bins the second harmonic read 194/98 = 1.98.
TEST_F(TPeakDemoTest, OrderTrackingWithInterpolationReadsEachHarmonicsOrder) {
  auto& form = Open<TPeakMarkingOrderForm>("TPeakMarkingOrderForm");
  TSpectrumAnalyzer& s = *form.SpectrumAnalyzer;
  for (TInterpolationMethod m : {imQuadratic, imNumeric}) {
    SCOPED_TRACE(m);
    s.Marks().Clear();
    s.Peaks()->SetOrderActive(false);
    s.Peaks()->SetOrderFrequency(1);
    s.Peaks()->SetOrderActive(true);
    s.Peaks()->Interpolation()->SetMethod(m);
    s.ParamUpdate(nullptr);
    ClickAt(*form.SpectrumChart, Fundamental);
    EXPECT_NEAR(s.Peaks()->OrderFrequency(), Fundamental, 0.1);
    for (double h : {2.0, 3.0}) ClickAt(*form.SpectrumChart, h);
    ASSERT_EQ(s.Marks().Count(), 3);
    const std::vector<double> orders = MarkedFrequencies(s);
    for (int h = 1; h <= 3; ++h) EXPECT_NEAR(orders[h - 1], h, 0.01) << "harmonic " << h;
  }
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// The first peak clicked reads 1; the fundamental then reads its ratio to the lone tone. The demo
// signal is x(n) + 0.5 x(n - 50) at 2048 Hz with the fundamental's amplitude 1 and the tone's 0.3, so
// the closed form of the ratio is |1 + 0.5 exp(-j 2 pi 97 50/2048)| / (0.3 |1 + 0.5 exp(-j 2 pi 615
// 50/2048)|) = 1.686. Both lie half-way between bins, so the window's scalloping cancels.
TEST_F(TPeakDemoTest, AmpltRatiosMakesTheFirstPeakOne) {
  auto& form = Open<TAmpltRatiosForm>("TAmpltRatiosForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  ClickAt(*form.SpectrumChart, LoneTone);
  TSpectrumAnalyzer& s = *form.SpectrumAnalyzer;
  ASSERT_EQ(s.Marks().Count(), 1);
  EXPECT_NEAR(s.Marks().GetValue(0).Amplitude, 1, 1e-6);
  const double scale = s.ScaleFactor();
  ClickAt(*form.SpectrumChart, Fundamental);
  ASSERT_EQ(s.Marks().Count(), 2);
  const auto echo = [](double F) { return std::abs(1.0 + 0.5 * std::polar(1.0, -2 * std::numbers::pi * F * 50 / 2048)); };
  EXPECT_NEAR(s.Marks().GetValue(0).Amplitude, echo(Fundamental) / (0.3 * echo(LoneTone)), 0.1);
  EXPECT_EQ(s.ScaleFactor(), scale);  // later marks change nothing
}

// The bottom axis says what it shows: hertz until the first marked peak makes its frequency the
// order, then orders of that frequency.
TEST_F(TPeakDemoTest, OrderTrackingAxisSaysOrders) {
  auto& form = Open<TPeakMarkingOrderForm>("TPeakMarkingOrderForm");
  TAxisTitle& bottom = form.SpectrumChart->BottomAxis().Title();
  EXPECT_EQ(bottom.Caption, "Frequency [Hz]");
  const TChartSeries& spectrum = *form.SpectrumChart->Series(0);
  const auto& y = spectrum.YValues().Data();
  ASSERT_FALSE(y.empty());
  ClickAt(*form.SpectrumChart, spectrum.XValues().Data()[std::max_element(y.begin(), y.end()) - y.begin()]);
  ASSERT_EQ(form.SpectrumAnalyzer->Marks().Count(), 1);
  const double order = form.SpectrumAnalyzer->Peaks()->OrderFrequency();
  EXPECT_NE(order, 1);
  EXPECT_EQ(bottom.Caption, "Order (1 = " + FormatFloat("0.00", order) + " Hz)");
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// The marked peak's frequency reads with the digits its comparison with "Freq:" needs: 0.0123 and
// 0.01234 read apart, each within a unit of its last digit (the interpolation's accuracy), under the
// axis where the mark tool writes it. Pictures at the scale the test runs with.
TEST_F(TPeakDemoTest, PeakInterpolationReadsTheFrequencyToTheDigitsCompared) {
  auto& form = Open<TPeakInterpolateForm>("TPeakInterpolateForm");
  std::vector<std::string> read;
  for (double f : {0.0123, 0.01234}) {
    // Typed as a user does: the edit's own format shows four decimals, a typed fifth counts.
    TZundraFloatEdit& edit = *form.FreqEdit;
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, QString::number(f));
    QTest::keyClick(&edit, Qt::Key_Return);
    ASSERT_EQ(edit.Position(), f);
    const QImage picture = form.SpectrumChart->ToImage();
    const std::vector<TChartAxis::TPointLabel>& labels = form.SpectrumChart->BottomAxis().PointLabels();
    ASSERT_EQ(labels.size(), 1u) << f;
    const std::string text = labels[0].Text;
    EXPECT_EQ(text.size(), 7u) << text;  // "0.0" and five decimals
    EXPECT_NEAR(std::stod(text), f, 1e-5) << text;
    read.push_back(text);
    SaveTestPicture(picture, "peak_interpolation_" + text + "_" +
                                 std::to_string(std::lround(form.devicePixelRatioF() * 100)) + ".png");
  }
  EXPECT_NE(read[0], read[1]);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}
