// Monitor playback demo. The player pulls the file reader once per device buffer and converts the
// frame into 16-bit samples for the sound card, scaled from the file's precision to the player's.
// The display runs apart from it: every timer tick copies the samples the card is playing at that
// moment (MonitorData) into Signal1, whose spectrum the analyzer computes from 2048 samples. The
// audio never waits for the charts, and the charts never wait for the audio.
#include "demo/PlaybackDemo.h"

#include "components/SignalOut.h"
#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/BicoherencePlots.h"
#include "demo/LiveDemo.h"
#include "platform/gui/Dialogs.h"

#include <QComboBox>

#include <cmath>

ZUNDRA_PUBLISH(TPlaybackDemoForm) {}

namespace {
constexpr int PlaybackBufferBytes = 30000;
}

TPlaybackDemoForm::TPlaybackDemoForm(TComponent* AOwner, QWidget* Parent) : TLiveDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(2048);
  SignalOut1 = new TSignalOut(this);
  SignalOut1->SetName("SignalOut1");
  SignalOut1->SetSamplingFrequency(22050);
  SignalOut1->SetBufferSize(PlaybackBufferBytes);
  SignalOut1->SetInput(SignalRead1);
  // One frame of the reader fills one buffer of the player.
  SignalRead1->SetLength(SignalOut1->BufferSize() / (SignalOut1->Quantization() / 8));
  SignalOut1->OnStop = [this](TObject*) { SignalOut1Stop(); };

  AddMonitorCharts(2048, "Time signal", Signal1, SpectrumAnalyzer, SpectrumChart, SignalChart1);
  UsePeakHold(*SpectrumChart);
  SignalChart1->BottomAxis().Title().Caption = "Time [s]";

  ChannelBox = AddComboBox("ChannelBox", "Monitor channel:", {"Left", "Right"}, [] {});
  OpenFileButton = AddToolButton("OpenFileButton", "Open file", [this] { OpenFileButtonClick(); });

  RunCreation([this] {
    ChannelBox->setCurrentIndex(0);
    Describe({"Open an uncompressed PCM wav file. The signal display and spectrum analyzer will be updated with a "
              "frequency independent of the audio stream being played back. Note the smooth and very responsive "
              "display next to the clean playback. The screen update frequency is 20 Hz, frequency spectrum is "
              "based on 2048 samples and this requires only 20% of 1GHz CPU."});
  });
}

TPlaybackDemoForm::~TPlaybackDemoForm() {
  StopTicks();
  SignalOut1->OnStop = nullptr;
}

void TPlaybackDemoForm::OpenFileButtonClick() {
  TFileDialogRequest request;
  request.Filter = "Uncompressed PCM wav|*.wav";
  request.DefaultExt = "*.wav";
  if (PromptForFileName(request)) Play(request.FileName);
}

// A running player is stopped at once: its buffers come back unplayed and the device closes. The
// new file starts when the device reports the close (SignalOut1Stop), so the reader never changes
// under a buffer still on its way.
void TPlaybackDemoForm::Play(const std::string& FileName) {
  FPendingFile = FileName;
  if (FStopping) return;  // the stop under way starts it
  if (SignalOut1->Active()) {
    FStopping = true;
    SignalOut1->StopAtOnce();
    return;
  }
  StartPendingFile();
}

// The close arrives as a device message; the start is posted behind it, so it runs after the
// message's handler has returned, and not at all once the window is gone.
void TPlaybackDemoForm::SignalOut1Stop() {
  if (!FStopping) return;  // a file that played to its end
  FStopping = false;
  QMetaObject::invokeMethod(this, [this] { StartPendingFile(); }, Qt::QueuedConnection);
}

void TPlaybackDemoForm::StartPendingFile() {
  const std::string file = std::exchange(FPendingFile, {});
  if (file.empty()) return;
  RunDeviceStep([&] {
    SignalRead1->SetFileName(file);
    SignalRead1->OpenFile();
    // The reader keeps the file's own sample scale (an 8-bit file peaks at 128, a float one at 1);
    // scaled to the player's, every file plays at its own level.
    const double fileFullScale = SignalRead1->FullScale();
    const double playerFullScale = std::ldexp(1.0, SignalOut1->Quantization() - 1);
    SignalRead1->SetScaleFactor(fileFullScale > 0 ? playerFullScale / fileFullScale : 1);
    SignalRead1->SetRecordPosition(0);
    StartDevice(SignalOut1);
  });
}

void TPlaybackDemoForm::Tick() {
  if (!SignalOut1->Active()) return;
  if (ChannelBox->currentIndex() == 1)
    SignalOut1->MonitorData(nullptr, Signal1);
  else
    SignalOut1->MonitorData(Signal1, nullptr);
  SpectrumAnalyzer->Pull();
}
