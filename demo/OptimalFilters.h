#pragma once
// Parks McClellan demo: an equiripple band-pass FIR filter whose length the design chooses.

#include "demo/DemoForm.h"

class QLabel;
class TSpectrumAnalyzer;
class TZundraFloatEdit;

class TOptimalFiltersForm : public TDemoForm {
  ZUNDRA_CLASS(TOptimalFiltersForm, TDemoForm)
public:
  explicit TOptimalFiltersForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  QLabel* FirLengthLabel;
  TZundraFloatEdit* TransBWEdit;
  TZundraFloatEdit* AttEdit;

  // Designs the band pass 0.1 + Width to 0.22 - Width (1 = Nyquist) with pass- and stop-band ripple
  // Ripple and draws its response; the label tells the length, and NotConverged after it when the
  // exchange did not converge.
  void Design(double Ripple, double Width);
  void EditChange();

  static constexpr const char* NotConverged = " (the design did not converge)";
};

inline const TFormClassRegistration<TOptimalFiltersForm> OptimalFiltersFormRegistration{"TOptimalFiltersForm"};
