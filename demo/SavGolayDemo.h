#pragma once
// Savitzky-Golay filter demo: a logarithmic spectrum smoothed by a polynomial smoothing filter.

#include "demo/DemoForm.h"

class TSignalRead;
class TSpectrumAnalyzer;
class TZundraFloatEdit;

class TSavGolayDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TSavGolayDemoForm, TDemoForm)
public:
  explicit TSavGolayDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TZundraFloatEdit* FrameSizeEdit;
  TZundraFloatEdit* OrderEdit;

  // Smooths the analyzer's amplitude spectrum in place.
  void SpectrumAnalyzerAfterUpdate();
};

inline const TFormClassRegistration<TSavGolayDemoForm> SavGolayDemoFormRegistration{"TSavGolayDemoForm"};
