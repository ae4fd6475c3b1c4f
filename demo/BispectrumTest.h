#pragma once
// Bicoherence demo: the bicoherence line of one frequency of a vibration signal, beside its spectrum.

#include "demo/DemoForm.h"

class QCheckBox;
class QLabel;
class TBiSpectrumAnalyzer;
class TColorLineSeries;
class TSignalRead;
class TSpectrumAnalyzer;

class TBiSpectrumTestForm : public TDemoForm {
  ZUNDRA_CLASS(TBiSpectrumTestForm, TDemoForm)
public:
  explicit TBiSpectrumTestForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TBiSpectrumAnalyzer* BiSpectrumAnalyzer;
  TSpectrumChart* SpectrumChart1;  // the bicoherence line
  TSpectrumChart* SpectrumChart;   // the spectrum
  TColorLineSeries* FreqLine;      // the selected frequency on the spectrum
  TZundraFloatEdit* FreqEdit;
  QCheckBox* SingleLinesOnlyBox;
  QLabel* ProgressLabel;

  // Averages the bicoherence over the whole file.
  void Recalculate();
  // Shows the bicoherence line of FreqEdit's frequency.
  void FreqEditChange();
};

inline const TFormClassRegistration<TBiSpectrumTestForm> BiSpectrumTestFormRegistration{"TBiSpectrumTestForm"};
