#pragma once
// Integration/Differentiation demo: FIR differentiators and integrators designed with the Kaiser
// window or the equiripple (remez) method, drawn with their error against the ideal response; or
// the analyzer's own differentiation and integration in the frequency domain.

#include "demo/FirResponseDemo.h"

#include <utility>

class QCheckBox;

class TDifferentiatorForm : public TFirResponseDemoForm {
  ZUNDRA_CLASS(TDifferentiatorForm, TFirResponseDemoForm)
public:
  explicit TDifferentiatorForm(TComponent* AOwner, QWidget* Parent = nullptr);

  QCheckBox* PhaseBox;

  void PhaseBoxClick();

protected:
  void Design(int Index, double B, TVec* H, TVec* E) override;

private:
  std::pair<double, double> BandRange(const TVec& Response, const TVec& Error) const;
  void ScaleToBand();
  std::pair<double, double> FBand{0, 1};       // the design's band in Hz (1 = Nyquist)
  std::pair<double, double> FBandRange{0, 0};  // the response's and error's range in it
};

inline const TFormClassRegistration<TDifferentiatorForm> DifferentiatorFormRegistration{"TDifferentiatorForm"};
