#pragma once
// Spectrum estimation demo: the FFT and four autoregressive estimates of the same signal.

#include "demo/DemoForm.h"

class TSignalRead;
class TSpectrumAnalyzer;

class TAutoRegressDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TAutoRegressDemoForm, TDemoForm)
public:
  explicit TAutoRegressDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;

private:
  void BuildSeries();
};

inline const TFormClassRegistration<TAutoRegressDemoForm> AutoRegressDemoFormRegistration{"TAutoRegressDemoForm"};
