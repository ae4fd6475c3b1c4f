#pragma once
// Filter editor demo: a signal filter designed in its editor window, with its frequency response
// (the spectrum of a filtered impulse) above its taps.
//
// Choices:
// - The analyzer's DCDump is off: removing the mean of the filtered impulse would cut the response
//   at 0 Hz out of the chart. The line at 0 Hz shows half the gain there (-6 dB for a gain of 1):
//   the analyzer's single-sided amplitude scale does not double it.
// - The two charts sit in a panel of their own that places them by hand on every resize, so that
//   the spectrum chart's height is exactly the panel's height / 1.8, truncated, wherever that leaves
//   each chart its least (readable) height; in a lower panel the taps chart keeps its least height
//   and the spectrum chart takes the rest (never less than its own), so that no title is cut.
// - The spectrum chart is titled "Frequency response".
// - The taps are not stored with the window: the filter starts unprepared, so its first block designs
//   the taps of the selected template.
// - The taps chart shows the unit response's taps as a single 1 (the filter copies without holding
//   any); for the median, envelope and wavelet responses, which have no taps, it says so in the plot.
// - The description is written before the first computation, so that a failing design leaves it
//   in place.

#include "demo/DemoForm.h"

#include <QPointer>

class QToolButton;
class TFIRDesignForm;
class TSignal;
class TSignalDiscreteSeries;
class TSignalFilter;
class TSignalFilterDialog;
class TSpectrumAnalyzer;

class TFiltersDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TFiltersDemoForm, TDemoForm)
public:
  explicit TFiltersDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignal* Signal1;  // the impulse the filter filters
  TSignalFilter* SignalFilter1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TSignal* Signal2;  // the taps
  TSignalChart* SignalChart;
  TSignalDiscreteSeries* TapsSeries;
  TChartEditor* SignalChartEditor;
  TSignalFilterDialog* SignalFilterDialog1;
  QToolButton* SignalChartButton;  // "Signal chart"
  QToolButton* FilterEditButton;   // "Filter editor"
  QWidget* ChartPanel;             // the spectrum chart on top, the taps chart below

  // The filter design window, modeless.
  void FilterEditButtonClick();
  // A template chosen in the design window: the "Hilbert" template with the Hilbert response.
  void TemplateChosen(TFIRDesignForm& Window);
  // Every change made in the design window: the response again.
  void SignalFilter1ParameterUpdate();
  // After every block of the filter: its taps into the taps chart.
  void SignalFilter1AfterUpdate();
  // The spectrum chart gets the panel's height / 1.8 (truncated), the taps chart the rest, each at
  // least its least height.
  void ChartPanelResize();

  // The amplitude axis of a flat response, as the source says.
  void ScaleFlatResponse();
  static constexpr double FlatSpan = 1;  // dB

private:
  bool FFlatShown = false;                 // the axis spans a flat response
  QPointer<TFIRDesignForm> FDesignWindow;  // the design window whose template list is followed
};

inline const TFormClassRegistration<TFiltersDemoForm> FiltersDemoFormRegistration{"TFiltersDemoForm"};
