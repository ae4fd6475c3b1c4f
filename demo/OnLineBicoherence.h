#pragma once
// Bicoherence demo on live sound: the spectrum of one recorded channel and the bicoherence line of
// the frequency chosen, both averaged as the sound comes.

#include "demo/LiveDemo.h"

class QComboBox;
class TBiSpectrumAnalyzer;
class TBiSpectrumAnalyzerDialog;
class TColorLineSeries;
class TSignal;
class TSignalIn;
class TSpectrumAnalyzer;

class TOnLineBicoherenceForm : public TLiveDemoForm {
  ZUNDRA_CLASS(TOnLineBicoherenceForm, TLiveDemoForm)
public:
  explicit TOnLineBicoherenceForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TOnLineBicoherenceForm() override;

  TSignalIn* SignalIn1;
  TSignal* Signal1;  // the monitored channel
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TBiSpectrumAnalyzer* BiSpectrumAnalyzer;
  TSpectrumChart* SpectrumChart1;  // the bicoherence line, top half
  TSpectrumChart* SpectrumChart;   // the spectrum
  TColorLineSeries* FreqLine;      // the selected frequency on the spectrum
  TBiSpectrumAnalyzerDialog* BiSpectrumAnalyzerDialog1;
  TZundraFloatEdit* FreqEdit;
  QComboBox* ChannelBox;

  // Shows the bicoherence line of FreqEdit's frequency.
  void FreqEditChange();
  // Another channel: the averaging starts again.
  void ChannelBoxChange();

protected:
  void Tick() override;
};

inline const TFormClassRegistration<TOnLineBicoherenceForm> OnLineBicoherenceFormRegistration{"TOnLineBicoherenceForm"};
