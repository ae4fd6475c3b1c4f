#pragma once
// IIR filters demo: the four IIR design methods on the same low-pass task.

#include "demo/DemoForm.h"

class TSpectrumAnalyzer;
class TZundraFloatEdit;

class TIirFilteringForm : public TDemoForm {
  ZUNDRA_CLASS(TIirFilteringForm, TDemoForm)
public:
  explicit TIirFilteringForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TZundraFloatEdit* OrderEdit;
  TZundraFloatEdit* AttEdit;
  TZundraFloatEdit* FreqEdit;

  // Designs the four low passes of order Order, stop-band attenuation Att dB and cut-off Cutoff
  // (1 = Nyquist) and draws their responses.
  void Design(int Order, double Att, double Cutoff);
  void EditChange();
};

inline const TFormClassRegistration<TIirFilteringForm> IirFilteringFormRegistration{"TIirFilteringForm"};
