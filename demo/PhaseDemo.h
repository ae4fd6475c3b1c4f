#pragma once
// Phase demo: the unwrapped phase of a low-pass FIR filter.

#include "demo/DemoForm.h"

class TSignalDiscreteSeries;

class TPhaseDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TPhaseDemoForm, TDemoForm)
public:
  explicit TPhaseDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalChart* SignalChart1;
  TSignalDiscreteSeries* Series1;
  TZundraFloatEdit* StepEdit;
  TZundraFloatEdit* ZeroPaddEdit;

  void EditChange();
};

inline const TFormClassRegistration<TPhaseDemoForm> PhaseDemoFormRegistration{"TPhaseDemoForm"};
