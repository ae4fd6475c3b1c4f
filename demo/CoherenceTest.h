#pragma once
// Cross-spectrum demo: a FIR low-pass filter as the system under test, analysed by its input and
// output spectra, cross spectrum, coherence and transfer function.

#include "demo/DemoForm.h"
#include "routines/SignalUtils.h"

class QComboBox;
class TCrossSpectrumAnalyzer;
class TSignal;
class TSignalRead;

class TCoherenceTestForm : public TDemoForm {
  ZUNDRA_CLASS(TCoherenceTestForm, TDemoForm)
public:
  explicit TCoherenceTestForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TCoherenceTestForm() override;

  TSignalRead* SignalRead1;
  TSignal* FilteredSignal;
  TCrossSpectrumAnalyzer* CrossAnalyzer;
  TSpectrumChart* SpectrumChart;
  QComboBox* SpectrumBox;

  void SpectrumBoxChange();
  // Averages the whole file and shows the selected result.
  void Compute();

private:
  void SignalRead1AfterUpdate();
  TFirState FFirState;
};

inline const TFormClassRegistration<TCoherenceTestForm> CoherenceTestFormRegistration{"TCoherenceTestForm"};
