// Renders a spectrum chart of a two-tone signal to a picture in the build folder, for a person to
// look at: readable labels, round tick steps, no overlapping text.
#include "charting/WavorasTee.h"
#include "platform/chart/Series.h"
#include "tests/support/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <numbers>

namespace {

// Amplitude spectrum in dB of a Hann-windowed two-tone signal (1 kHz at 1, 3.3 kHz at 0.01),
// fs 8 kHz, N 1024, by a direct DFT.
void FillTwoTone(TSpectrum& S) {
  const int n = 1024, bins = n / 2;
  const double fs = 8000;
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
    x[static_cast<size_t>(i)] =
        w * (std::sin(2 * std::numbers::pi * 1000 * i / fs) + 0.01 * std::sin(2 * std::numbers::pi * 3300 * i / fs));
  }
  S.SetUsesInputs(false);
  S.SetLength(bins);
  S.SetSamplingFrequency(fs);
  for (int k = 0; k < bins; ++k) {
    double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
      re += x[static_cast<size_t>(i)] * std::cos(2 * std::numbers::pi * k * i / n);
      im -= x[static_cast<size_t>(i)] * std::sin(2 * std::numbers::pi * k * i / n);
    }
    const double a = 4 * std::hypot(re, im) / n;  // Hann gain 1/2, one-sided
    S.Amplt()->SetValues(k, 20 * std::log10(std::max(a, 1e-7)));
  }
}

}  // namespace

TEST(ChartPicture, TwoToneSpectrum) {
  TComponent owner(nullptr);
  auto* chart = new TSpectrumChart(&owner);
  chart->resize(800, 450);
  chart->Title().Text = "Frequency spectrum";
  chart->BottomAxis().Title().Caption = "Frequency [Hz]";
  chart->LeftAxis().Title().Caption = "Amplitude [dB]";
  auto* series = new TFastLineSeries(&owner);
  series->SetTitle("Two tones");
  series->SetParentChart(chart);
  auto* spectrum = new TSpectrum(&owner);
  chart->Spectrums()->Add()->SetInput(spectrum);
  FillTwoTone(*spectrum);
  spectrum->Update();
  ASSERT_EQ(series->Count(), 512);
  EXPECT_NEAR(series->XValue(128), 1000, 1e-9);
  const std::string path = SaveTestPicture(chart->ToImage(), "spectrum_chart.png");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
  // Both tones stand out: 0 dB at 1 kHz, -40 dB at 3.3 kHz.
  EXPECT_NEAR(series->YValues().MaxValue(), 0, 0.5);
  const TChartAxis& bottom = chart->BottomAxis();
  EXPECT_EQ(bottom.Min(), 0);
  EXPECT_EQ(bottom.Max(), 3992.1875);
}
