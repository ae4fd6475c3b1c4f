#pragma once
// Phase shifters demo: Hilbert transformers (90 degree phase shifters) designed with the Kaiser
// window or the equiripple (remez) method, drawn with their error against a flat response.

#include "demo/FirResponseDemo.h"

class TPhaseShifterForm : public TFirResponseDemoForm {
  ZUNDRA_CLASS(TPhaseShifterForm, TFirResponseDemoForm)
public:
  explicit TPhaseShifterForm(TComponent* AOwner, QWidget* Parent = nullptr);

protected:
  void Design(int Index, double B, TVec* H, TVec* E) override;
};

inline const TFormClassRegistration<TPhaseShifterForm> PhaseShifterFormRegistration{"TPhaseShifterForm"};
