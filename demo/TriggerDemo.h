#pragma once
// Recording trigger demo: the sound card records 11025 Hz stereo and the charts show a frame of
// the left channel placed around the first sample of the trigger channel that reaches the level,
// frozen until "Reset trigger" arms the trigger again.
//
// Choices:
// - A recorder that cannot start shows why above the charts and tries again at the next tick.

#include "demo/LiveDemo.h"

class QComboBox;
class QLabel;
class TSignalIn;

class TTriggerDemoForm : public TLiveDemoForm {
  ZUNDRA_CLASS(TTriggerDemoForm, TLiveDemoForm)
public:
  explicit TTriggerDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TTriggerDemoForm() override;

  TSignalIn* SignalIn1;
  TSignal* Signal1;  // the frame around the trigger
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TSignalChart* SignalChart1;
  QComboBox* ChannelBox;  // the trigger channel
  TZundraFloatEdit* AboveEdit;
  QComboBox* PositionEdit;
  QLabel* CountLabel;

  void ResetTriggerClick();

protected:
  // Starts the recorder when it is idle and searches the new samples for the trigger.
  void Tick() override;
};

inline const TFormClassRegistration<TTriggerDemoForm> TriggerDemoFormRegistration{"TTriggerDemoForm"};
