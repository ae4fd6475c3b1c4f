#pragma once
// Integration/Differentiation demo: FIR differentiators and integrators designed with the Kaiser
// window or the equiripple (remez) method, drawn with their error against the ideal response; or
// the analyzer's own differentiation and integration in the frequency domain.

#include "demo/FirResponseDemo.h"

class QCheckBox;

class TDifferentiatorForm : public TFirResponseDemoForm {
  ZUNDRA_CLASS(TDifferentiatorForm, TFirResponseDemoForm)
public:
  explicit TDifferentiatorForm(TComponent* AOwner, QWidget* Parent = nullptr);

  QCheckBox* PhaseBox;

  void PhaseBoxClick();

protected:
  void Design(int Index, double B, TVec* H, TVec* E) override;
};

inline const TFormClassRegistration<TDifferentiatorForm> DifferentiatorFormRegistration{"TDifferentiatorForm"};
