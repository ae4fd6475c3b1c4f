#pragma once
// Median filter demo: a ramp streamed in blocks through a median or an integer delay filter.

#include "demo/DemoForm.h"
#include "routines/SignalUtils.h"

class QComboBox;
class TZundraFloatEdit;

class TMedianDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TMedianDemoForm, TDemoForm)
public:
  explicit TMedianDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalChart* SignalChart1;
  TChartSeries* Original;
  TChartSeries* Filtered;
  QComboBox* FilterBox;
  TZundraFloatEdit* StepEdit;

  // Filters the ramp with the filter and mask size of the controls and draws both.
  void Draw();

private:
  TMedianState FState;
};

inline const TFormClassRegistration<TMedianDemoForm> MedianDemoFormRegistration{"TMedianDemoForm"};
