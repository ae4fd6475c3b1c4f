// Recording trigger demo. Each tick the recorder searches the samples recorded since the last
// search, on the trigger channel, for the first one at or above the level ("Trigger, if >="; the
// lower level is -INF, so only the upper one can fire). When one is found it copies a frame of
// Signal1's length of the left channel, starting just before that sample ("After"), ending at it
// ("Before") or centred on it, and the spectrum follows. A single-shot trigger then stays fired,
// the display frozen, until "Reset trigger". Catch-ups count the times the search fell so far
// behind the recording that samples had to be skipped.
#include "demo/TriggerDemo.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/SignalIn.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/LiveDemo.h"

#include <QComboBox>
#include <QLabel>

ZUNDRA_PUBLISH(TTriggerDemoForm) {}

TTriggerDemoForm::TTriggerDemoForm(TComponent* AOwner, QWidget* Parent) : TLiveDemoForm(AOwner, Parent) {
  SignalIn1 = new TSignalIn(this);
  SignalIn1->SetName("SignalIn1");
  SignalIn1->SetChannelCount(2);
  SignalIn1->SetSamplingFrequency(11025);
  SignalIn1->SetNumBuffers(10);
  SignalIn1->SetBufferSize(16000);
  SignalIn1->SetUsesInputs(false);

  AddMonitorCharts(4096, "Time signal just after the sample, which triggered", Signal1, SpectrumAnalyzer,
                   SpectrumChart, SignalChart1);

  ChartEditButton->hide();  // buttons "Spectrum" and "Reset trigger"
  ChannelBox = AddComboBox("ChannelBox", "Ch:", {"Left", "Right"}, [] {});
  AboveEdit = AddFloatEdit("AboveEdit", "Trigger, if >=", {.Value = 15000, .Step = 10, .Min = 0, .Max = 33000}, [] {});
  AboveEdit->setToolTip("When the first value above the specified is found, the displays will update themselves.");
  PositionEdit = AddComboBox("PositionEdit", "Frame position:", {"After", "Before", "Center"}, [] {});
  CountLabel = AddLabel("Count = 0");  // the trigger count, from the start
  CountLabel->setObjectName("CountLabel");
  AddToolButton("ResetTriggerButton", "Reset trigger", [this] { ResetTriggerClick(); });

  RunCreation([this] {
    ChannelBox->setCurrentIndex(0);
    PositionEdit->setCurrentIndex(0);
    Signal1->SetSamplingFrequency(SignalIn1->SamplingFrequency());
    Describe({"The recording is set up for 11025 Hz stereo. The channel displayed is always Left, but the channel on "
              "which the trigger condition is searched for can be altered. The best way to test this demo is to "
              "speak into the microphone. You can select the trigger channel, trigger condition and which part of "
              "the signal to view relative to the trigger found. The trigger has to be reset manually by pressing "
              "the Reset trigger button. The trigger can also be set to trigger automatically each time a trigger "
              "condition is found. The trigger condition can be searched for on a different channel from the one from which "
              "the data will be fetched. Catch-ups displayed in the title of the time signal show how many times the "
              "samples had to be skipped (see help for more info). There are many other options available."});
    SpectrumAnalyzer->Pull();
  });
}

TTriggerDemoForm::~TTriggerDemoForm() {
  StopTicks();
  SignalIn1->StopAtOnce();
}

void TTriggerDemoForm::ResetTriggerClick() { SignalIn1->ResetTrigger(); }

void TTriggerDemoForm::Tick() {
  EnsureStarted(SignalIn1);
  const auto channel = static_cast<TChannel>(std::max(0, ChannelBox->currentIndex()));
  const auto position = static_cast<TTriggerPosition>(std::max(0, PositionEdit->currentIndex()));
  if (!SignalIn1->Trigger(Signal1, nullptr, channel, static_cast<float>(AboveEdit->Position()), -INF, 0, position,
                          trAboveBelow, trSingle))
    return;
  SpectrumAnalyzer->Pull();
  SignalChart1->Title().Text = "Signal just after the sample, which triggered (Catch ups =" +
                               std::to_string(SignalIn1->CatchUps(channel)) + ")";
  CountLabel->setText(QString::fromStdString("Count = " + std::to_string(SignalIn1->TriggerCount(channel))));
}
