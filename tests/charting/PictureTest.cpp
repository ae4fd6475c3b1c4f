// Renders a spectrum chart of a two-tone signal to a picture in the build folder, for a person to
// look at: readable labels, round tick steps, no overlapping text.
#include "charting/SignalSeriesTee.h"
#include "charting/WavorasTee.h"
#include "components/SpectrumAnalyzer.h"
#include "platform/chart/Series.h"
#include "tests/support/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace {

// Two tones (1 kHz at amplitude 1, 3.3 kHz at 0.01) sampled at 8 kHz, 1024 samples.
std::vector<double> TwoTones() {
  std::vector<double> x(1024);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = std::sin(2 * std::numbers::pi * 1000 * i / 8000.0) + 0.01 * std::sin(2 * std::numbers::pi * 3300 * i / 8000.0);
  return x;
}

}  // namespace

// signal (filled by hand) -> spectrum analyzer (Hanning window, decibels) -> spectrum chart.
TEST(ChartPicture, TwoToneSpectrum) {
  TComponent owner(nullptr);
  auto* signal = new TSignal(&owner);
  signal->SetUsesInputs(false);
  auto* analyzer = new TSpectrumAnalyzer(&owner);
  analyzer->SetInput(signal);
  analyzer->SetWindowType(wtHanning);
  analyzer->SetLogarithmic(true);
  auto* chart = new TSpectrumChart(&owner);
  chart->resize(800, 450);
  chart->Title().Text = "Frequency spectrum";
  chart->BottomAxis().Title().Caption = "Frequency [Hz]";
  chart->LeftAxis().Title().Caption = "Amplitude [dB]";
  auto* series = new TFastLineSeries(&owner);
  series->SetTitle("Two tones");
  series->SetParentChart(chart);
  chart->Spectrums()->Add()->SetInput(analyzer);
  const std::vector<double> x = TwoTones();
  signal->Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
  signal->SetSamplingFrequency(8000);
  ASSERT_TRUE(analyzer->Pull());
  ASSERT_EQ(series->Count(), 512);
  EXPECT_NEAR(series->XValue(128), 1000, 1e-9);
  const std::string path = SaveTestPicture(chart->ToImage(), "spectrum_chart.png");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
  // The tones stand 40 dB apart.
  EXPECT_NEAR(series->YValue(128) - series->YValues().Data()[422], 40, 3);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Min(), -0.03 * 3992.1875);  // the bins' range and a margin
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Max(), 1.03 * 3992.1875);
}

// A harmonic series marked with the mouse: three tones at 500, 1000 and 1500 Hz, the spectrum
// mark tool in mmHarmonic showing amplitude and phase, the axis scale tool leaving room above the
// highest mark. The marked frequencies label the axis in two rows; its title moves below them.
TEST(ChartPicture, MarkedHarmonics) {
  TComponent owner(nullptr);
  auto* signal = new TSignal(&owner);
  signal->SetUsesInputs(false);
  std::vector<double> x(1024);
  for (size_t i = 0; i < x.size(); ++i)
    for (int h = 1; h <= 3; ++h) x[i] += std::sin(2 * std::numbers::pi * 500 * h * i / 8000.0) / (1 << (h - 1));
  signal->Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
  signal->SetSamplingFrequency(8000);
  auto* analyzer = new TSpectrumAnalyzer(&owner);
  analyzer->SetInput(signal);
  analyzer->SetHarmonics(3);
  auto* chart = new TSpectrumChart(&owner);
  chart->resize(800, 450);
  chart->Title().Text = "Harmonics";
  chart->BottomAxis().Title().Caption = "Frequency [Hz]";
  chart->LeftAxis().Title().Caption = "Amplitude";
  auto* line = new TFastLineSeries(&owner);
  line->SetTitle("Spectrum");
  line->SetParentChart(chart);
  auto* marks = new TSignalDiscreteSeries(&owner);
  marks->SetTitle("Marks");
  marks->Pointer().Visible = true;
  marks->Marks().Visible = true;
  marks->SetParentChart(chart);
  chart->Spectrums()->Add()->SetInput(analyzer);
  auto* tool = new TSpectrumMarkTool(&owner);
  tool->SetParentChart(chart);
  tool->SetSeries(line);
  tool->SetMarkSeries(marks);
  tool->SetMarkMode(mmHarmonic);
  tool->SetMarkType(mtAmpltPhase);
  auto* scale = new TAxisScaleTool(&owner);
  scale->SetParentChart(chart);
  scale->SetAxis(&chart->LeftAxis());
  scale->SetAxisScaleMode(amAuto);
  scale->SetUpperMargin(30);
  scale->SetDataIsSpectrum(true);
  chart->LeftAxis().SetMinMax(0, 1);
  ASSERT_TRUE(analyzer->Pull());
  chart->show();
  chart->ToImage();
  const QPoint at(chart->BottomAxis().CalcPosValue(490), chart->ChartRect().center().y());
  QTest::mouseMove(chart, at);
  QTest::mouseClick(chart, Qt::LeftButton, {}, at);
  ASSERT_EQ(analyzer->Marks().Count(), 3);
  for (int h = 1; h <= 3; ++h) EXPECT_NEAR(analyzer->Marks().GetValue(h - 1).Frequency, 500.0 * h, 1e-9);
  EXPECT_NEAR(analyzer->Marks().GetValue(1).Amplitude, 0.5, 1e-3);  // on a bin: the Hanning-corrected amplitude
  const QImage image = chart->ToImage();
  EXPECT_EQ(chart->BottomAxis().Title().Caption, "\nFrequency [Hz]");
  EXPECT_NEAR(chart->LeftAxis().Max(), 1.3 * line->MaxYValue() - 0.3 * line->MinYValue(), 1e-9);
  SaveTestPicture(image, "marked_harmonics.png");
}
