#pragma once
// Pole-Zero demo: zeros and poles of a low-pass IIR design in the z-plane.

#include "demo/DemoForm.h"

class QComboBox;
class TZundraFloatEdit;

class TIirZerosForm : public TDemoForm {
  ZUNDRA_CLASS(TIirZerosForm, TDemoForm)
public:
  explicit TIirZerosForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalChart* ZeroPoleChart;
  TChartSeries* Series1;  // "Zeros"
  TChartSeries* Series2;  // "Poles"
  TChartSeries* UnitCircle;
  TZundraFloatEdit* OrderEdit;
  TZundraFloatEdit* AttEdit;
  QComboBox* FilterBox;

  // Designs the filter chosen in FilterBox (order Order, stop-band attenuation Att dB, cut-off 0.2 of
  // the Nyquist frequency) and plots its zeros and poles.
  void Design(int Order, double Att);
  void EditChange();
};

inline const TFormClassRegistration<TIirZerosForm> IirZerosFormRegistration{"TIirZerosForm"};
