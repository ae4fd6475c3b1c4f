#pragma once
// Discrete series demo: an oversampled FIR impulse response drawn as stems.

#include "demo/DemoForm.h"

class TSignalDiscreteSeries;

class TDiscreteSeriesDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TDiscreteSeriesDemoForm, TDemoForm)
public:
  explicit TDiscreteSeriesDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalChart* SignalChart1;
  TSignalDiscreteSeries* Series1;
  TZundraFloatEdit* StepEdit;

  void StepEditChange();
};

inline const TFormClassRegistration<TDiscreteSeriesDemoForm> DiscreteSeriesDemoFormRegistration{
    "TDiscreteSeriesDemoForm"};
