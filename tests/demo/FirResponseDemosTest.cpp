// The differentiator and phase shifter demos: the designs they draw, the length the equiripple
// estimate gives them, and transition widths that define no filter.
#include "tests/demo/DemoTestSupport.h"

#include "componentbase/ZundraComCtrls.h"
#include "demo/Differentiator.h"
#include "demo/PhaseShifter.h"
#include "platform/chart/Series.h"
#include "routines/OptimalFIR.h"
#include "tests/support/GuiTestHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

#include <cmath>

namespace {

class TFirResponseDemoTest : public TDemoTest {};

// Whether Taps are antisymmetric about their centre: h[n] = -h[N-1-n], within Tolerance of the
// largest tap.
::testing::AssertionResult Antisymmetric(const std::vector<double>& Taps) {
  if (Taps.size() < 3) return ::testing::AssertionFailure() << "only " << Taps.size() << " taps";
  double largest = 0;
  for (double t : Taps) largest = std::max(largest, std::abs(t));
  for (size_t n = 0; n < Taps.size(); ++n)
    if (std::abs(Taps[n] + Taps[Taps.size() - 1 - n]) > 1e-9 * largest)
      return ::testing::AssertionFailure() << "tap " << n << ": " << Taps[n] << " vs " << Taps[Taps.size() - 1 - n];
  return ::testing::AssertionSuccess();
}

}  // namespace

// Every Hilbert transformer has antisymmetric taps, odd in number for type III and even for type
// IV; its response is 1 in the middle of the band (the error curve near 0 there).
TEST_F(TFirResponseDemoTest, PhaseShifterTapsAreAntisymmetric) {
  auto& form = OpenDemo<TPhaseShifterForm>("TPhaseShifterForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  for (int index = 0; index < 4; ++index) {
    SCOPED_TRACE(index);
    form.DiffBox->setCurrentIndex(index);
    EXPECT_EQ(Messages, std::vector<std::string>{});
    EXPECT_TRUE(Antisymmetric(form.Taps));
    EXPECT_EQ(form.Taps.size() % 2, index % 2 == 0 ? 1u : 0u);
    EXPECT_EQ(form.FirLengthLabel->text().toStdString(), "FIR length = " + std::to_string(form.Taps.size()));
    ASSERT_GT(form.ErrorSeries->Count(), 0);
  }
  // Remez type III, b = 0.05: the band [0.05, 0.95] with ripple 0.02.
  form.DiffBox->setCurrentIndex(2);
  EXPECT_EQ(form.SpectrumChart->Title().Text, "Frequency response of a type III Hilbert filter (remez).");
  const TChartSeries& response = *form.ResponseSeries;
  const auto& x = response.XValues().Data();
  const auto& y = response.YValues().Data();
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] >= 0.05 && x[i] <= 0.95) {
      EXPECT_NEAR(y[i], 1, 0.03) << x[i];
    }
}

// The equiripple designs take the length of the Herrmann-Rabiner-Chan estimate for ripple 0.0001
// and the item's band; the window designs are antisymmetric too.
TEST_F(TFirResponseDemoTest, DifferentiatorLengthFollowsTheEquirippleEstimate) {
  auto& form = OpenDemo<TDifferentiatorForm>("TDifferentiatorForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const double b = 0.05;
  const struct {
    int Index;
    TSampleArray Edges;
    TFilterType Kind;
  } cases[] = {{2, {0, 1 - b}, ftDifferentiatorIII},
               {3, {0, 1 - b}, ftDifferentiatorIV},
               {4, {b, 1 - b}, ftDoubleDifferentiatorIII},
               {7, {b, 1}, ftIntegratorIV},
               {9, {b, 1 - b}, ftDoubleIntegratorIV}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    form.DiffBox->setCurrentIndex(c.Index);
    EXPECT_EQ(Messages, std::vector<std::string>{});
    const int estimate = RemezFirLength(c.Edges, 0.0001, c.Kind, 2);
    EXPECT_EQ(static_cast<int>(form.Taps.size()), estimate);
    EXPECT_EQ(form.FirLengthLabel->text().toStdString(), "FIR length = " + std::to_string(estimate));
    if (c.Kind == ftDoubleDifferentiatorIII || c.Kind == ftDoubleIntegratorIV) {  // real responses: symmetric taps
      for (size_t k = 0; k < form.Taps.size(); ++k) EXPECT_EQ(form.Taps[k], form.Taps[form.Taps.size() - 1 - k]) << k;
    } else {
      EXPECT_TRUE(Antisymmetric(form.Taps));
    }
  }
  form.DiffBox->setCurrentIndex(0);
  EXPECT_TRUE(Antisymmetric(form.Taps));
}

// "Integrate twice type IV (remez)" asks for a band it can get: its symmetric taps of even length
// vanish at the Nyquist frequency, so its band is [b, 1 - b] like the type III one, and the response
// follows the closed form 1/(2 pi f)^2 within 1e-3 of it from 0.1 to 0.9 (over [b, 1] it was 22 to
// 72 % off there).
TEST_F(TFirResponseDemoTest, DoubleIntegratorTypeIVFollowsItsIdeal) {
  auto& form = OpenDemo<TDifferentiatorForm>("TDifferentiatorForm");
  form.DiffBox->setCurrentIndex(9);
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const std::vector<double>& h = form.Taps;
  ASSERT_EQ(h.size() % 2, 0u);
  for (int i = 0; i <= 400; ++i) {
    const double f = 0.1 + 0.8 * i / 400;  // in the unit of the sampling frequency 2
    double re = 0, im = 0;
    for (size_t n = 0; n < h.size(); ++n) {
      re += h[n] * std::cos(M_PI * f * n);
      im -= h[n] * std::sin(M_PI * f * n);
    }
    const double ideal = 1 / std::pow(2 * M_PI * f, 2);
    EXPECT_LE(std::abs(std::hypot(re, im) / ideal - 1), 1e-3) << f;
  }
}

// An integrator's band starts at b = 0.05: the amplitude axis spans the band, where the ideal
// 1/(2 pi f)^k is largest at b (closed form: 3.18 once, 10.13 twice), with the demo's margins
// (20 % above); the response below b, free in the design and thousands high, stays out of the
// scale. Every point of the response in the band shows. A differentiator's axis is automatic again.
TEST_F(TFirResponseDemoTest, IntegratorChartShowsItsBand) {
  auto& form = OpenDemo<TDifferentiatorForm>("TDifferentiatorForm");
  const TChartAxis& left = form.SpectrumChart->LeftAxis();
  const double b = 0.05;
  const struct {
    int Index;
    int Power;  // 1: integrate once, 2: twice
  } cases[] = {{6, 1}, {7, 1}, {8, 2}, {9, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(form.DiffBox->itemText(c.Index).toStdString());
    form.DiffBox->setCurrentIndex(c.Index);
    form.SpectrumChart->ToImage();
    const double top = 1 / std::pow(2 * M_PI * b, c.Power);
    EXPECT_GT(left.Max(), top);
    EXPECT_LT(left.Max(), 1.3 * top);
    const TChartSeries& response = *form.ResponseSeries;
    for (int i = 0; i < response.Count(); ++i)
      if (response.XValue(i) >= b && response.XValue(i) <= 1 - b) {
        EXPECT_GE(response.YValue(i), left.Min()) << response.XValue(i);
        EXPECT_LE(response.YValue(i), left.Max()) << response.XValue(i);
      }
  }
  Main->resize(1000, 640);  // a picture of "Integrate twice type IV (remez)", at the scale the test runs with
  Main->show();
  QCoreApplication::processEvents();
  const QImage picture = Main->grab().toImage();
  SaveTestPicture(picture, "integrate_twice_dpr" + std::to_string(qRound(picture.devicePixelRatio())) + ".png");
  Main->hide();
  form.DiffBox->setCurrentIndex(0);
  EXPECT_TRUE(left.Automatic());
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(TFirResponseDemoTest, DifferentiatorInFrequencyHasNoFilterAndNoError) {
  auto& form = OpenDemo<TDifferentiatorForm>("TDifferentiatorForm");
  for (int index = 10; index < 14; ++index) {
    form.DiffBox->setCurrentIndex(index);
    EXPECT_EQ(form.FirLengthLabel->text().toStdString(), "FIR length = 0");
    EXPECT_EQ(form.ErrorSeries->Count(), 0);
    EXPECT_GT(form.ResponseSeries->Count(), 0);
  }
  EXPECT_EQ(form.SpectrumAnalyzer->Integration(), inTwice);  // the last item's mode stays
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(TFirResponseDemoTest, DifferentiatorPhaseHidesTheError) {
  auto& form = OpenDemo<TDifferentiatorForm>("TDifferentiatorForm");
  form.PhaseBox->click();
  EXPECT_FALSE(form.ErrorSeries->Active());
  EXPECT_EQ(form.SpectrumChart->LeftAxis().Title().Caption, "Phase [degrees]");
  form.PhaseBox->click();
  EXPECT_TRUE(form.ErrorSeries->Active());
  EXPECT_EQ(form.SpectrumChart->LeftAxis().Title().Caption, "Amplitude");
}

// A transition width of 0 or below leaves no transition band, one of 0.5 or above no band: the
// edit does not go there, and a width that reaches the design all the same is refused with a message
// while the design drawn before stays.
TEST_F(TFirResponseDemoTest, TransitionWidthOutsideTheBandsIsRefused) {
  for (const char* name : {"TDifferentiatorForm", "TPhaseShifterForm"}) {
    SCOPED_TRACE(name);
    auto& form = OpenDemo<TFirResponseDemoForm>(name);
    form.DiffBox->setCurrentIndex(2);  // an equiripple design
    EXPECT_GT(std::stod(form.TransBWEdit->MinValue()), 0);
    EXPECT_LT(std::stod(form.TransBWEdit->MaxValue()), 0.5);
    const std::vector<double> taps = form.Taps;
    const std::vector<double> response = form.ResponseSeries->YValues().Data();
    ASSERT_FALSE(taps.empty());
    form.TransBWEdit->SetMinValue("-1");
    form.TransBWEdit->SetMaxValue("1");
    for (double b : {0.0, -0.1, 0.5}) {
      Messages.clear();
      form.TransBWEdit->SetPosition(b);
      // The reason shows in the window's message line, not in a box, and the edit shows the width
      // in force again.
      EXPECT_EQ(Messages, std::vector<std::string>{}) << b;
      EXPECT_TRUE(form.MessageLine->text().contains("Transition BW must lie between 0 and 0.5")) << b;
      EXPECT_NEAR(form.TransBWEdit->Position(), 0.05, 1e-12) << b;
      EXPECT_EQ(form.Taps, taps) << b;
      EXPECT_EQ(form.ResponseSeries->YValues().Data(), response) << b;
    }
  }
}

// The ideal Hilbert transformer passes every frequency with gain 1; its antisymmetric taps sum to 0,
// so the closed form |H(0)| = |sum of the taps| = 0 and the error at 0 Hz is 1 - 0 = 1. The error
// runs smoothly into 0 Hz (an ideal drawn as an amplitude spectrum would read 0.5 there).
TEST_F(TFirResponseDemoTest, PhaseShifterResponsesReadTheirGainAtZeroHertz) {
  auto& form = OpenDemo<TPhaseShifterForm>("TPhaseShifterForm");
  for (int index = 0; index < 4; ++index) {
    SCOPED_TRACE(index);
    form.DiffBox->setCurrentIndex(index);
    double sum = 0;
    for (double t : form.Taps) sum += t;
    ASSERT_GT(form.ResponseSeries->Count(), 1);
    EXPECT_NEAR(form.ResponseSeries->YValues().Data()[0], std::abs(sum), 1e-9);
    ASSERT_GT(form.ErrorSeries->Count(), 1);
    EXPECT_EQ(form.ErrorSeries->XValues().Data()[0], 0);
    EXPECT_NEAR(form.ErrorSeries->YValues().Data()[0], 1 - std::abs(sum), 1e-9);
  }
}
