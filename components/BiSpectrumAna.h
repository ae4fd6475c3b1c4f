#pragma once
// Unit BiSpectrumAna: TBiSpectrumAnaForm, the editor window of TBiSpectrumAnalyzer ("Higher order
// spectral analysis"), with the pages "Basic", "Peaks", "Bands" and "Order". The page "Basic" holds the
// window, zero padding and conjugation settings, the averaging (the three types of the cross-spectrum
// window) and the higher order control: the analyzed frequency, "Single lines only" and "Frequency
// lines...", which edits the analyzer's lines in the value window. The controls and the band lines
// are TSpectrumEditorForm's (components/SpectrumEditorForm.h).
//
// Including this header registers the window class "TBiSpectrumAnaForm" (looked up without regard
// to case).

#include "components/BiSpectrumAnalyzer.h"
#include "components/SpectrumEditorForm.h"

class TBiSpectrumAnaForm : public TSpectrumEditorForm {
  ZUNDRA_CLASS(TBiSpectrumAnaForm, TSpectrumEditorForm)
public:
  explicit TBiSpectrumAnaForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TBiSpectrumAnalyzer* BiAnalyzer() const { return static_cast<TBiSpectrumAnalyzer*>(Component()); }
};

inline const TFormClassRegistration<TBiSpectrumAnaForm> BiSpectrumAnaFormRegistration{"TBiSpectrumAnaForm"};
