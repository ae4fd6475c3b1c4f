#pragma once
// Zoom-spectrum demo: a sub-band of the demo signal mixed down to 0 Hz and decimated, so its
// spectrum shows the band with many more lines than the spectrum of the whole signal.

#include "demo/DemoForm.h"

class TSignalDemodulator;
class TSignalRead;
class TSpectrumAnalyzer;

class TDemodulatorForm : public TDemoForm {
  ZUNDRA_CLASS(TDemodulatorForm, TDemoForm)
public:
  explicit TDemodulatorForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSignalDemodulator* SG1;
  TSpectrumAnalyzer* SpectrumAnalyzer1;
  TSpectrumAnalyzer* SpectrumAnalyzer3;
  TSpectrumChart* SpectrumChart2;
  TSpectrumChart* SpectrumChart3;
  TZundraFloatEdit* ZundraFloatEdit1;
  TZundraFloatEdit* ZundraFloatEdit2;
  TChartEditor* SpectrumChartEditor;

  void ZundraFloatEditChange();
  void SpectrumAnalyzerParameterUpdate();

private:
  void ComputeSpectra();
};

inline const TFormClassRegistration<TDemodulatorForm> DemodulatorFormRegistration{"TDemodulatorForm"};
