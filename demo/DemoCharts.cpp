#include "demo/DemoCharts.h"

#include "components/BiSpectrumAnalyzer.h"
#include "components/CrossSpectrumAnalyzer.h"
#include "components/SpectrumAnalyzer.h"
#include "platform/chart/Series.h"

#include <memory>

namespace {

// The quantity and unit of the values a spectrum chart shows, read from its first item: linear or
// dB, amplitude, RMS, power or peak-peak, or the phase in its unit.
std::string SpectrumAxisTitle(const TSpectrumChart& Chart) {
  const TSpectrumCollection* items = Chart.Spectrums();
  const TSpectrum* spectrum = items && items->Count() > 0 ? items->Items(0)->Input() : nullptr;
  if (Chart.SpectrumPart() == sppPhase)
    return spectrum && spectrum->PhaseUnits() == puRad ? "Phase [rad]" : "Phase [degrees]";
  const auto* analyzer = dynamic_cast<const TSpectrumAnalyzer*>(spectrum);
  if (!analyzer) return "Amplitude";
  std::string quantity = "Amplitude";
  switch (analyzer->SpectrumType()) {
    case spRMS: quantity = "RMS amplitude"; break;
    case spPower: quantity = "Power"; break;
    case spPeakPeak: quantity = "Peak-peak amplitude"; break;
    default: break;
  }
  // The cross-spectrum and bispectrum analyzers show the view they are set to.
  if (const auto* cross = dynamic_cast<const TCrossSpectrumAnalyzer*>(analyzer))
    quantity = CrossTransformCaption(cross->CrossAnalyzer()->Transform());
  if (const auto* bi = dynamic_cast<const TBiSpectrumAnalyzer*>(analyzer))
    quantity = bi->BiAnalyzer()->Transform() == hoBicoherence ? "Bicoherence" : "Bispectrum";
  return analyzer->Logarithmic() ? quantity + " [dB]" : quantity;
}

}  // namespace

TSpectrumChart* AddSpectrumChart(TDemoForm& Form, const char* Name, const std::string& Title,
                                 TSpectrumChartSeries Series) {
  auto* chart = new TSpectrumChart(&Form, &Form);
  chart->SetName(Name);
  chart->setObjectName(Name);
  chart->Title().Text = Title;
  chart->BottomAxis().Title().Caption = "Frequency [Hz]";

  auto* scale = new TAxisScaleTool(&Form);
  scale->SetUpperMargin(20);
  scale->SetLowerMargin(5);
  scale->SetAxisScaleMode(amAuto);
  scale->SetDataIsSpectrum(true);
  scale->SetParentChart(chart);  // first: a new chart clears the tool's axis
  scale->SetAxis(&chart->LeftAxis());

  auto* marks = new TSpectrumMarkTool(&Form);
  marks->SetMarkMode(mmSingle);
  marks->SetMarkType(mtAmplt);
  marks->SetAmpltFormat("0.00#");
  marks->SetFreqFormat("0.00#");
  marks->SetPhaseFormat("0.00#");
  marks->SetParentChart(chart);

  if (Series == scsSpectrumAndMarks) {
    auto* line = new TFastLineSeries(&Form);
    line->SetTitle("Spectrum");
    line->SetParentChart(chart);
    auto* points = new TPointSeries(&Form);
    points->SetTitle("Marks");
    points->SetParentChart(chart);
    marks->SetSeries(line);
    marks->SetMarkSeries(points);
  }
  // The left axis says what the values are, and follows the analyzer's settings (dB or linear, the
  // spectrum type, amplitude or phase) at every drawing; a demo that writes a title of its own
  // keeps it.
  auto shown = std::make_shared<std::string>();
  chart->OnBeforeDrawChart = [chart, shown](TObject*) {
    std::string& caption = chart->LeftAxis().Title().Caption;
    if (!caption.empty() && caption != *shown) return;
    caption = *shown = SpectrumAxisTitle(*chart);
  };
  Form.AddChart(chart);
  return chart;
}

TChartSeries* NewFirstSeries(TSpectrumChart* Chart) {
  auto* series = new TFastLineSeries(Chart->Owner());
  series->SetParentChart(Chart);
  Chart->ExchangeSeries(Chart->SeriesCount() - 1, 0);
  return series;
}
