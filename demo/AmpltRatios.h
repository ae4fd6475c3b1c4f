#pragma once
// Amplt ratios demo: the first marked peak reads 1 and every other peak its amplitude relative to it.

#include "demo/DemoForm.h"

class QComboBox;
class TSignalRead;
class TSpectrumAnalyzer;

class TAmpltRatiosForm : public TDemoForm {
  ZUNDRA_CLASS(TAmpltRatiosForm, TDemoForm)
public:
  explicit TAmpltRatiosForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  QComboBox* ComboBox1;

  void ComboBox1Change();
  void SpectrumChartAfterMarkPeak();
};

inline const TFormClassRegistration<TAmpltRatiosForm> AmpltRatiosFormRegistration{"TAmpltRatiosForm"};
