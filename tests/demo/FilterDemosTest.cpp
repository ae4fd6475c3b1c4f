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
#include "platform/chart/Series.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>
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

TEST_F(TFilterDemoTest, Probe) {
  auto form = Make<TWindowFiltersForm>();
  for (int i = 0; i < form->SpectrumChart->SeriesCount(); ++i) {
    const TChartSeries& s = *form->SpectrumChart->Series(i);
    printf("%s %g %g %g\n", s.Title().c_str(), YAt(s, 0.01), YAt(s, 0.1), YAt(s, 0.5));
  }
  auto iir = Make<TIirFilteringForm>();
  for (int i = 0; i < iir->SpectrumChart->SeriesCount(); ++i) {
    const TChartSeries& s = *iir->SpectrumChart->Series(i);
    printf("%s %g %g %g\n", s.Title().c_str(), YAt(s, 0.05), YAt(s, 0.2), YAt(s, 0.5));
  }
  auto opt = Make<TOptimalFiltersForm>();
  printf("%s\n", opt->FirLengthLabel->text().toStdString().c_str());
  for (double att : {300.0, 400.0}) for (double w : {0.001, 0.01, 0.059}) {
    Messages.clear();
    opt->AttEdit->SetPosition(att);
    opt->TransBWEdit->SetPosition(w);
    printf("%g %g %s %s\n", att, w, opt->FirLengthLabel->text().toStdString().c_str(), Messages.empty() ? "" : Messages[0].c_str());
  }
  EXPECT_EQ(Messages, std::vector<std::string>{});
}
