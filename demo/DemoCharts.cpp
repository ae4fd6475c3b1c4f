#include "demo/DemoCharts.h"

#include "platform/chart/Series.h"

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
  Form.AddChart(chart);
  return chart;
}

TChartSeries* NewFirstSeries(TSpectrumChart* Chart) {
  auto* series = new TFastLineSeries(Chart->Owner());
  series->SetParentChart(Chart);
  Chart->ExchangeSeries(Chart->SeriesCount() - 1, 0);
  return series;
}
