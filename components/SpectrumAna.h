#pragma once
// Unit SpectrumAna: TSpectrumAnaForm, the editor window of TSpectrumAnalyzer ("Spectral analysis"),
// with the pages "Basic", "Averaging", "Peaks", "Bands", "Order" and "Phase". Its controls, their
// dependencies and the band lines are TSpectrumEditorForm's (components/SpectrumEditorForm.h).
//
// Including this header registers the window class "TSpectrumAnaForm", so that TZundraDialog finds it.

#include "components/SpectrumEditorForm.h"

class TSpectrumAnaForm : public TSpectrumEditorForm {
  ZUNDRA_CLASS(TSpectrumAnaForm, TSpectrumEditorForm)
public:
  explicit TSpectrumAnaForm(TComponent* AOwner, QWidget* Parent = nullptr);
};

inline const TFormClassRegistration<TSpectrumAnaForm> SpectrumAnaFormRegistration{"TSpectrumAnaForm"};
