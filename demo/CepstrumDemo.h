#pragma once
// Cepstral analysis demo: the averaged real or complex cepstrum of the demo signal below its
// averaged spectrum.

#include "demo/DemoForm.h"

#include <memory>

class QComboBox;
class QToolButton;
class TSignal;
class TSignalRead;
class TSpectrumAnalyzer;
class TVec;

class TCepstrumDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TCepstrumDemoForm, TDemoForm)
public:
  explicit TCepstrumDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TCepstrumDemoForm() override;

  TSignalRead* SignalRead1;
  TSpectrumAnalyzer* SpectrumAnalyzer1;
  TSpectrumChart* SpectrumChart2;
  TSignal* Signal1;  // the averaged cepstrum
  TSignalChart* SignalChart1;
  TChartEditor* SpectrumChartEditor;
  QToolButton* SpectrumChartButton;
  QComboBox* CepstrumBox;

  // Reads the whole file again and averages the cepstrum afresh.
  void Compute();

private:
  void SpectrumAnalyzer1AfterUpdate();
  std::unique_ptr<TVec> FWork;
  int FFrames = 0;  // frames averaged so far
};

inline const TFormClassRegistration<TCepstrumDemoForm> CepstrumDemoFormRegistration{"TCepstrumDemoForm"};
