#pragma once
// Group delay demo: the group delay of the four IIR low-pass designs.

#include "demo/DemoForm.h"

class TZundraFloatEdit;

class TIirGroupDelayForm : public TDemoForm {
  ZUNDRA_CLASS(TIirGroupDelayForm, TDemoForm)
public:
  explicit TIirGroupDelayForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSpectrumChart* SpectrumChart;
  TZundraFloatEdit* OrderEdit;
  TZundraFloatEdit* AttEdit;

  // Designs the four low passes (order Order, stop-band attenuation Att dB, cut-off 0.2 of the
  // Nyquist frequency) and draws their group delays from 0 to the Nyquist frequency.
  void Design(int Order, double Att);
  void EditChange();
};

inline const TFormClassRegistration<TIirGroupDelayForm> IirGroupDelayFormRegistration{"TIirGroupDelayForm"};
