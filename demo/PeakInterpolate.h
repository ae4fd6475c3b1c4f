#pragma once
// Peak interpolation demo: a generated sine of chosen frequency, amplitude and phase; the largest
// peak of its spectrum is traced and marked with its interpolated frequency, amplitude and phase.
//
// Choice: the spectrum chart takes 1/1.8 of the chart area and the signal chart the rest, in a
// fixed proportion that follows every resize.

#include "demo/DemoForm.h"

class QToolButton;
class TSignal;
class TSpectrumAnalyzer;

class TPeakInterpolateForm : public TDemoForm {
  ZUNDRA_CLASS(TPeakInterpolateForm, TDemoForm)
public:
  explicit TPeakInterpolateForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignal* Signal1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TSignalChart* SignalChart;
  TChartEditor* SignalChartEditor;
  QToolButton* SignalChartButton;  // "Signal chart"
  TZundraFloatEdit* FreqEdit = nullptr;
  TZundraFloatEdit* PhaseEdit = nullptr;
  TZundraFloatEdit* AmpltEdit = nullptr;

  // Any of the three edits changed: a new sine, a new spectrum, the largest peak marked.
  void EditChange();

private:
  void Signal1AfterUpdate();
};

inline const TFormClassRegistration<TPeakInterpolateForm> PeakInterpolateFormRegistration{"TPeakInterpolateForm"};
