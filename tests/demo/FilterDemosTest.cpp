// The filter design demos: each draws what its description promises, with responses that match
// independent references.
#include "tests/demo/DemoTestSupport.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/IIRFiltering.h"
#include "demo/IIRZeros.h"
#include "demo/IirGroupDelay.h"
#include "demo/MedianDemo.h"
#include "demo/OptimalFilters.h"
#include "demo/SavGolayDemo.h"
#include "demo/WindowFilters.h"
#include "core/ScalarMath.h"
#include "demo/RichEdit.h"
#include "platform/chart/Series.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

// Y of Series at X, linearly interpolated between the points around it (X ascending).
double YAt(const TChartSeries& S, double X) {
  const auto& x = S.XValues().Data();
  const auto& y = S.YValues().Data();
  const size_t i = std::upper_bound(x.begin(), x.end(), X) - x.begin();
  if (i == 0 || i == x.size()) throw std::runtime_error("X outside the series");
  return y[i - 1] + (y[i] - y[i - 1]) * (X - x[i - 1]) / (x[i] - x[i - 1]);
}

const TChartSeries& Titled(TChart& Chart, const std::string& Title) {
  for (int i = 0; i < Chart.SeriesCount(); ++i)
    if (Chart.Series(i)->Title() == Title) return *Chart.Series(i);
  throw std::runtime_error("no series " + Title);
}

using TFilterDemoTest = TDemoTest;

template <class F>
std::unique_ptr<F> Make() {
  return std::make_unique<F>(nullptr);
}

}  // namespace

// Magnitudes in dB from scipy 1.10.1: signal.freqz(b, a, worN=f*pi) of butter(5, 0.2),
// cheby1(5, 0.1, 0.2), cheby2(5, 40, 0.2) and ellip(5, 0.1, 40, 0.2), at f = 0.05, 0.5, 0.8 (1 = Nyquist).
TEST_F(TFilterDemoTest, IirResponsesMatchTheirDesigns) {
  auto form = Make<TIirFilteringForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_DOUBLE_EQ(form->FreqEdit->Position(), 0.2);  // the cut-off designed is the one shown
  const double f[] = {0.05, 0.5, 0.8};
  const struct {
    const char* Title;
    double Db[3];
  } cases[] = {{"Butterworth", {-3e-06, -48.822453, -97.644792}},
               {"Chebyshev type I", {-0.088518, -55.382578, -105.277924}},
               {"Chebyshev type II", {-0.000137, -40.030558, -45.941757}},
               {"Elliptic filter", {-0.074823, -41.124214, -44.49775}}};
  for (const auto& c : cases)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(YAt(Titled(*form->SpectrumChart, c.Title), f[i]), c.Db[i], 0.01) << c.Title << " " << f[i];
}

// Poles from scipy 1.10.1: signal.butter(5, 0.2, output='zpk').
TEST_F(TFilterDemoTest, PoleZeroButterworthPolesMatch) {
  auto form = Make<TIirZerosForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const TChartSeries& poles = *form->Series2;
  ASSERT_EQ(poles.Count(), 5);
  std::vector<std::pair<double, double>> got;
  for (int i = 0; i < 5; ++i) got.emplace_back(poles.XValues().Data()[i], poles.YValues().Data()[i]);
  std::sort(got.begin(), got.end());
  const std::pair<double, double> want[] = {{0.509525449494, 0.0},
                                            {0.548289732784, -0.234147669423},
                                            {0.548289732784, 0.234147669423},
                                            {0.684658597342, -0.473087455418},
                                            {0.684658597342, 0.473087455418}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 1e-9);
    EXPECT_NEAR(got[i].second, want[i].second, 1e-9);
  }
  // Butterworth's zeros all sit at z = -1.
  for (double x : form->Series1->XValues().Data()) EXPECT_NEAR(x, -1, 1e-6);
}

// The pass band shows 0 dB for every window (within the ripple and the loss of the tapered windows),
// which the removal of the taps' mean would destroy.
TEST_F(TFilterDemoTest, WindowFilterResponsesKeepTheirPassBandGain) {
  auto form = Make<TWindowFiltersForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  ASSERT_EQ(form->SpectrumChart->SeriesCount(), 11);
  for (int i = 0; i < 11; ++i) {
    const TChartSeries& s = *form->SpectrumChart->Series(i);
    for (double f : {0.01, 0.1}) EXPECT_NEAR(YAt(s, f), 0, 1) << s.Title() << " " << f;
    EXPECT_LT(YAt(s, 0.5), -20) << s.Title();
  }
}

// The group delay runs from 0 to the Nyquist frequency (1 on the axis). Butterworth's delay at 0
// and at 0.1 from scipy 1.10.1: signal.group_delay(butter(5, 0.2), w=[0, 0.1*pi]) = 4.97980, 5.69521.
TEST_F(TFilterDemoTest, GroupDelayCoversZeroToNyquist) {
  auto form = Make<TIirGroupDelayForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const TChartSeries& s = Titled(*form->SpectrumChart, "Butterworth");
  EXPECT_EQ(s.XValues().Data().front(), 0);
  EXPECT_NEAR(s.XValues().Data().back(), 1, 0.01);
  EXPECT_NEAR(s.YValues().Data().front(), 4.97979657, 1e-4);
  EXPECT_NEAR(YAt(s, 0.1), 5.69520661, 0.01);
}

// A direct median filter: output i is the median of the Length samples before input i, zeros
// before the start; the mask widens to odd. The delay filter shifts by the mask size.
TEST_F(TFilterDemoTest, MedianOutputEqualsADirectMedianFilter) {
  auto form = Make<TMedianDemoForm>();
  const struct {
    int Filter, Mask, Length;
  } cases[] = {{0, 10, 11}, {0, 7, 7}, {0, 0, 1}, {1, 10, 10}, {1, 0, 0}};
  for (const auto& c : cases) {
    form->FilterBox->setCurrentIndex(c.Filter);
    form->StepEdit->SetPosition(c.Mask);
    form->Draw();
    const auto& y = form->Filtered->YValues().Data();
    ASSERT_EQ(y.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
      double want;
      if (c.Filter == 1) {
        want = std::max(0, i - c.Length);
      } else {
        std::vector<double> mask;
        for (int j = i - c.Length + 1; j <= i; ++j) mask.push_back(std::max(0, j));  // ends with sample i
        std::nth_element(mask.begin(), mask.begin() + mask.size() / 2, mask.end());
        want = mask[mask.size() / 2];
      }
      ASSERT_EQ(y[i], want) << c.Filter << " " << c.Mask << " at " << i;
    }
  }
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(TFilterDemoTest, OptimalFilterShowsLengthAndConvergence) {
  auto form = Make<TOptimalFiltersForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_TRUE(form->FirLengthLabel->text().startsWith("FIR length = "));
  // A transition width of 0 is out of the edit's range: it stops at its least value.
  form->AttEdit->SetPosition(20);
  form->TransBWEdit->SetPosition(0);
  EXPECT_GT(form->TransBWEdit->Position(), 0);
  form->TransBWEdit->SetPosition(0.04);
  EXPECT_EQ(form->FirLengthLabel->text().toStdString().find(TOptimalFiltersForm::NotConverged), std::string::npos)
      << form->FirLengthLabel->text().toStdString();
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

namespace {

// The height in device pixels of what is drawn in Colour inside the legend of Chart (0: nothing).
int LegendSymbolHeight(TChart& Chart, TColor Colour) {
  const QImage picture = Chart.grab().toImage();
  const double dpr = picture.devicePixelRatio();
  const QRect legend = Chart.LegendRect();
  const QColor want = ToQColor(Colour);
  int top = INT_MAX, bottom = -1;
  for (int y = TruncToInt(legend.top() * dpr); y < TruncToInt((legend.bottom() + 1) * dpr); ++y)
    for (int x = TruncToInt(legend.left() * dpr); x < TruncToInt((legend.right() + 1) * dpr); ++x)
      if (picture.pixelColor(x, y).rgb() == want.rgb()) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return bottom < 0 ? 0 : bottom - top + 1;
}

}  // namespace

// One unit is as long on both axes, so the unit circle is round: its width (x from -1 to 1) and its
// height (y from -1 to 1) in pixels agree within 2 pixels, in a wide and in a tall window.
TEST_F(TFilterDemoTest, PoleZeroUnitCircleIsRoundAtEverySize) {
  auto form = Make<TIirZerosForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  TChart& chart = *form->ZeroPoleChart;
  for (const QSize size : {QSize(1100, 600), QSize(700, 900)}) {
    form->resize(size);
    form->show();
    QApplication::processEvents();
    chart.grab();  // lays the chart out
    const int width = std::abs(chart.BottomAxis().CalcPosValue(1) - chart.BottomAxis().CalcPosValue(-1));
    const int height = std::abs(chart.LeftAxis().CalcPosValue(1) - chart.LeftAxis().CalcPosValue(-1));
    EXPECT_GT(width, 100) << size.width();
    EXPECT_NEAR(width, height, 2) << size.width() << "x" << size.height();
  }
}

// The legend shows what each series draws: the markers of the zeros and poles, the circle's line.
// A line symbol is 2 pixels high, a marker 2 x 4 + 1.
TEST_F(TFilterDemoTest, PoleZeroLegendShowsMarkersForPoints) {
  auto form = Make<TIirZerosForm>();
  form->resize(900, 700);
  form->show();
  QApplication::processEvents();
  TChart& chart = *form->ZeroPoleChart;
  const double dpr = chart.grab().devicePixelRatio();
  EXPECT_GE(LegendSymbolHeight(chart, form->Series1->SeriesColor()), 6 * dpr) << "Zeros";
  EXPECT_GE(LegendSymbolHeight(chart, form->Series2->SeriesColor()), 6 * dpr) << "Poles";
  const int line = LegendSymbolHeight(chart, form->UnitCircle->SeriesColor());
  EXPECT_GT(line, 0);
  EXPECT_LE(line, 3 * dpr) << "Unit circle";
}

// The description speaks of poles and zeros, not of the IIR filters page.
TEST_F(TFilterDemoTest, PoleZeroDescribesPolesAndZeros) {
  auto form = Make<TIirZerosForm>();
  const std::string text = form->RichEdit1->toPlainText().toStdString();
  EXPECT_NE(text.find("unit circle"), std::string::npos);
  EXPECT_NE(text.find("poles"), std::string::npos);
  EXPECT_EQ(text.find("designed with all 4 methods"), std::string::npos);
}

// The response is the filters' gain down to 0 Hz: a low pass is flat there, so the first point (0
// Hz) equals the next one; an amplitude spectrum of the taps would start 6.02 dB lower.
TEST_F(TFilterDemoTest, WindowFilterResponsesReadTheirGainAtZeroHertz) {
  auto form = Make<TWindowFiltersForm>();
  ASSERT_EQ(form->SpectrumChart->SeriesCount(), 11);
  for (int i = 0; i < 11; ++i) {
    const TChartSeries& s = *form->SpectrumChart->Series(i);
    ASSERT_GT(s.Count(), 1);
    EXPECT_EQ(s.XValues().Data()[0], 0);
    EXPECT_NEAR(s.YValues().Data()[0], s.YValues().Data()[1], 0.01) << s.Title();
  }
}
