#pragma once
// Phase demo: the unwrapped phase of a low-pass FIR filter.

#include "demo/DemoForm.h"

class TChartSeries;

class TPhaseDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TPhaseDemoForm, TDemoForm)
public:
  explicit TPhaseDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalChart* SignalChart1;
  TChartSeries* Series1;  // "Unwrapped phase", a line
  TZundraFloatEdit* StepEdit;
  TZundraFloatEdit* ZeroPaddEdit;

  void EditChange();
};

inline const TFormClassRegistration<TPhaseDemoForm> PhaseDemoFormRegistration{"TPhaseDemoForm"};
