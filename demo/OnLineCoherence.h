#pragma once
// Cross spectrum demo on live sound: the left channel is the input of a system, the right channel
// its output; their spectra, cross spectrum, coherence and transfer function, averaged as they come.

#include "demo/LiveDemo.h"

class QComboBox;
class TCrossSpectrumAnalyzer;
class TCrossSpectrumAnalyzerDialog;
class TSignal;
class TSignalIn;

class TOnLineCoherenceForm : public TLiveDemoForm {
  ZUNDRA_CLASS(TOnLineCoherenceForm, TLiveDemoForm)
public:
  explicit TOnLineCoherenceForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TOnLineCoherenceForm() override;

  TSignalIn* SignalIn1;
  TSignal* Signal1;  // left
  TSignal* Signal2;  // right
  TCrossSpectrumAnalyzer* CrossAnalyzer;
  TSpectrumChart* SpectrumChart;
  TCrossSpectrumAnalyzerDialog* CrossSpectrumAnalyzerDialog;
  QComboBox* SpectrumBox;

  void SpectrumBoxChange();
  // The editor window changed the analyzer: the list follows its view.
  void CrossAnalyzerParameterUpdate();

protected:
  void Tick() override;

private:
  void ShowTransform();
};

inline const TFormClassRegistration<TOnLineCoherenceForm> OnLineCoherenceFormRegistration{"TOnLineCoherenceForm"};
