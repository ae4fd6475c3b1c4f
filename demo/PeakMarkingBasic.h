#pragma once
// Peak marking demo: the spectrum of the demo signal with a spectrum mark tool; the mouse marks
// single peaks, harmonic series, side bands or free bins.

#include "demo/DemoForm.h"

class QCheckBox;
class QComboBox;
class TSignalRead;
class TSpectrumAnalyzer;

class TPeakMarkingBasicForm : public TDemoForm {
  ZUNDRA_CLASS(TPeakMarkingBasicForm, TDemoForm)
public:
  explicit TPeakMarkingBasicForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  QComboBox* ComboBox1;
  QCheckBox* PhaseBox;

  void ComboBox1Change();
  void PhaseBoxClick();
};

inline const TFormClassRegistration<TPeakMarkingBasicForm> PeakMarkingBasicFormRegistration{"TPeakMarkingBasicForm"};
