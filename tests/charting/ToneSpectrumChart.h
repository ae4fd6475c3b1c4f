// A spectrum chart over a 32 Hz sine (256 samples at 256 Hz) with a line series for the spectrum,
// a point series for the marks and a spectrum mark tool bound to both: the set-up the mark and axis
// tool tests share. Everything is owned by Owner.
#pragma once

#include "charting/WavorasTee.h"
#include "components/SpectrumAnalyzer.h"
#include "platform/chart/Series.h"
#include "tests/support/GuiTestHelpers.h"

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

struct TToneSpectrumChart {
  TComponent Owner{nullptr};
  TSignal* Signal;
  TSpectrumAnalyzer* Analyzer;
  TSpectrumChart* Chart;
  TLineSeries* Line;
  TPointSeries* Marks;
  TSpectrumMarkTool* Tool;

  TToneSpectrumChart() {
    Signal = new TSignal(&Owner);
    Signal->SetUsesInputs(false);
    std::vector<double> x(256);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(2 * std::numbers::pi * 32 * i / 256.0);
    Signal->Data()->SetIt(false, std::span<const double>(x));
    Signal->SetSamplingFrequency(256);
    Analyzer = new TSpectrumAnalyzer(&Owner);
    Analyzer->SetInput(Signal);
    Chart = new TSpectrumChart(&Owner);
    MakePlain(*Chart);
    Line = new TLineSeries(&Owner);
    Marks = new TPointSeries(&Owner);
    Line->SetParentChart(Chart);
    Marks->SetParentChart(Chart);
    Chart->Spectrums()->Add()->SetInput(Analyzer);
    Tool = new TSpectrumMarkTool(&Owner);
    Tool->SetParentChart(Chart);
    Tool->SetSeries(Line);
    Tool->SetMarkSeries(Marks);
  }
};
