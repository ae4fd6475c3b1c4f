#pragma once
// Unit CrossSpectrumAna: TCrossSpectrumAnaForm, the editor window of TCrossSpectrumAnalyzer
// ("Cross-spectral analysis"), with the pages "Basic", "Averaging", "Peaks", "Bands" and "Order". Beside
// the spectrum window's controls it has the transform list "Spectrum:"; its method list holds "FFT"
// and "CZT", its averaging list the three types a cross spectrum averages with, its order tracing
// list "None", "N'th peak" and "Largest peak". The controls and the band lines are
// TSpectrumEditorForm's (components/SpectrumEditorForm.h).
//
// Including this header registers the window class "TCrossSpectrumAnaForm".
//
// Choices:
// - Choosing a method also enables the controls that method uses, as on loading.

#include "components/CrossSpectrumAnalyzer.h"
#include "components/SpectrumEditorForm.h"

class TCrossSpectrumAnaForm : public TSpectrumEditorForm {
  ZUNDRA_CLASS(TCrossSpectrumAnaForm, TSpectrumEditorForm)
public:
  explicit TCrossSpectrumAnaForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TCrossSpectrumAnalyzer* CrossAnalyzer() const { return static_cast<TCrossSpectrumAnalyzer*>(Component()); }
};

inline const TFormClassRegistration<TCrossSpectrumAnaForm> CrossSpectrumAnaFormRegistration{"TCrossSpectrumAnaForm"};
