#pragma once
// Windows demo: the frequency responses of the time windows, one series per window type.

#include "demo/DemoForm.h"

class TSignal;
class TSpectrumAnalyzer;

class TWindowsDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TWindowsDemoForm, TDemoForm)
public:
  explicit TWindowsDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignal* Signal1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;

private:
  void BuildSeries();
};

inline const TFormClassRegistration<TWindowsDemoForm> WindowsDemoFormRegistration{"TWindowsDemoForm"};
