#pragma once
// The spectrum chart the demos share, shown on the "Source code" tab beside each demo that uses it:
// the chart with its axis scale tool and its spectrum mark tool, and a new first series for the
// demos that keep every spectrum they draw.

#include "demo/DemoForm.h"

// The series a new spectrum chart gets.
enum TSpectrumChartSeries {
  scsNone,             // none: the demo adds its own
  scsSpectrumAndMarks  // a line series "Spectrum", the mark tool's, and a point series "Marks" for its marks
};

// A spectrum chart titled Title in Form's chart area (the first chart made is the "Chart" button's),
// bottom axis "Frequency [Hz]", with
// - an axis scale tool on the left axis: automatic, upper margin 20, lower margin 5, data is a
//   spectrum (the scale follows the spectrum's range, with room above the peaks);
// - a spectrum mark tool: single marks of the amplitude, numbers formatted "0.00#";
// - a left axis title naming the values of its first item (e.g. "Amplitude [dB]"), kept up to date
//   at every drawing, unless the demo sets a title of its own.
TSpectrumChart* AddSpectrumChart(TDemoForm& Form, const char* Name, const std::string& Title,
                                 TSpectrumChartSeries Series);

// A new line series moved to the first place of Chart, which the chart's first item draws into;
// the series that were first keep what they show.
TChartSeries* NewFirstSeries(TSpectrumChart* Chart);
