#pragma once
// Energy of bands demo: the RMS of frequency bands the user defines in the analyzer's window.

#include "demo/DemoForm.h"

class QComboBox;
class TSignalRead;
class TSpectrumAnalyzer;

class TFrequencyBandsForm : public TDemoForm {
  ZUNDRA_CLASS(TFrequencyBandsForm, TDemoForm)
public:
  explicit TFrequencyBandsForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  QComboBox* ComboBox1;

  // The chart's spectrum mark tool takes the selected mark mode. Raises "Spectrum mark tool not
  // found!" when the chart has none.
  void ComboBox1Change();
};

inline const TFormClassRegistration<TFrequencyBandsForm> FrequencyBandsFormRegistration{"TFrequencyBandsForm"};
