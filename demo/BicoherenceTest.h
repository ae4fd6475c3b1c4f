#pragma once
// Bicoherence test demo: the bicoherence of two sines, their product and noise, as a colour grid.
//
// The bispectrum analyzer keeps its own window (Kaiser, 60 dB side lobes) through every
// recalculation; the spectrum analyzer's window, set in its editor window, applies to the spectrum
// only.

#include "demo/DemoForm.h"
#include "routines/SignalUtilsTones.h"

#include <memory>

class TBiSpectrumAnalyzer;
class TSignal;
class TSpectrumAnalyzer;
class TZundra;
class TZundraGridSeries;

class TBicoherenceTestForm : public TDemoForm {
  ZUNDRA_CLASS(TBicoherenceTestForm, TDemoForm)
public:
  explicit TBicoherenceTestForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TBicoherenceTestForm() override;

  TSignal* Signal1;
  TBiSpectrumAnalyzer* BiSpectrumAnalyzer;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSignalChart* Chart1;
  TZundraGridSeries* Series1;
  TSpectrumChart* SpectrumChart;
  TZundraFloatEdit* Freq1Edit;
  TZundraFloatEdit* Freq2Edit;
  // The plane shown: row r is the line at r Hz, counted from the bottom; column c the bin c.
  TZundra* Matrix() const { return FMatrix.get(); }

  // Restarts the tones at the edits' frequencies and averages 26 blocks.
  void Recalculate();

private:
  void Signal1AfterUpdate();
  std::unique_ptr<TZundra> FMatrix;
  TToneState FTone1, FTone2;
};

inline const TFormClassRegistration<TBicoherenceTestForm> BicoherenceTestFormRegistration{"TBicoherenceTestForm"};
