#pragma once
// Window based filters demo: one low-pass FIR design per window type, their responses side by side.

#include "demo/DemoForm.h"

class TSpectrumAnalyzer;
class TZundraFloatEdit;

class TWindowFiltersForm : public TDemoForm {
  ZUNDRA_CLASS(TWindowFiltersForm, TDemoForm)
public:
  explicit TWindowFiltersForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TZundraFloatEdit* FreqEdit;
  TZundraFloatEdit* TransEdit;
  TZundraFloatEdit* FilterLengthEdit;

  // Designs a filter of Length taps (one more when odd) with cut-off Cutoff for every window; Att
  // (dB) sets the Kaiser and Chebyshev windows.
  void Design(int Length, double Att, double Cutoff);
  void EditChange();
};

inline const TFormClassRegistration<TWindowFiltersForm> WindowFiltersFormRegistration{"TWindowFiltersForm"};
