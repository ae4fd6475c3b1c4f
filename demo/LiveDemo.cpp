#include "demo/LiveDemo.h"

#include "components/AudioSignalBase.h"
#include "components/SignalOut.h"
#include "components/SignalTimer.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

ZUNDRA_PUBLISH(TLiveDemoForm) {}

namespace {

// The device line: its text wrapped, never narrower than 50 characters (a narrower one would stack
// up line after line), and as high as its text at its width: the layouts take that height as it
// stands (no height-for-width guess of their own), and the chart column's least size measures the
// text at the column's least width (TDemoForm).
class TDeviceNotice : public QLabel {
public:
  explicit TDeviceNotice(QWidget* Parent) : QLabel(Parent) {
    setWordWrap(true);
    setMinimumWidth(50 * fontMetrics().averageCharWidth());
  }
  bool hasHeightForWidth() const override { return false; }
  QSize minimumSizeHint() const override {
    return {minimumWidth(), heightForWidth(std::max(width(), minimumWidth()))};
  }
  QSize sizeHint() const override { return minimumSizeHint(); }

protected:
  void resizeEvent(QResizeEvent* Event) override {
    QLabel::resizeEvent(Event);
    if (sizeHint().height() != height()) updateGeometry();
  }
};

}  // namespace

TLiveDemoForm::TLiveDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  DeviceLabel = new TDeviceNotice(this);
  DeviceLabel->setObjectName("DeviceLabel");
  DeviceLabel->setContentsMargins(6, 2, 6, 2);  // a line of text with little around it: the charts need the room
  DeviceLabel->setStyleSheet("QLabel { color: rgb(160, 0, 0); background: rgb(255, 240, 240); }");
  DeviceLabel->hide();
  ChartArea->addWidget(DeviceLabel);

  SignalTimer1 = new TSignalTimer(this);
  SignalTimer1->SetName("SignalTimer1");
  SignalTimer1->SetInterval(50);
  SignalTimer1->SetOnTimer([this](TObject*) { TimerTick(); });
  SignalTimer1->SetEnabled(true);
}

TLiveDemoForm::~TLiveDemoForm() { StopTicks(); }

void TLiveDemoForm::StopTicks() { SignalTimer1->SetEnabled(false); }

std::string TLiveDemoForm::DeviceError() const {
  return DeviceLabel->isHidden() ? std::string() : DeviceLabel->text().toStdString();
}

void TLiveDemoForm::ShowDeviceError(const std::string& Text) {
  DeviceLabel->setText(QString::fromStdString(Text));
  DeviceLabel->setVisible(!Text.empty());
}

bool TLiveDemoForm::RunDeviceStep(const std::function<void()>& Step) {
  try {
    Step();
    ShowDeviceError("");
    FTickShown = false;
    return true;
  } catch (const std::exception& E) {
    ShowDeviceError(E.what());
    FTickShown = false;
    return false;
  }
}

void TLiveDemoForm::TimerTick() {
  try {
    Tick();
    if (FTickShown) ShowDeviceError("");
    FTickShown = false;
  } catch (const std::exception& E) {
    ShowDeviceError(E.what());
    FTickShown = true;
  }
}

void TLiveDemoForm::EnsureStarted(TAudioSignal* Device) {
  if (!Device->Active()) StartDevice(Device);
}

// A missing device would otherwise read "No such sound device (No such file or directory).", which
// after a file was opened looks as if the file were missing.
void TLiveDemoForm::StartDevice(TAudioSignal* Device) {
  try {
    Device->Start();
  } catch (const Exception&) {
    const bool playback = dynamic_cast<TSignalOut*>(Device) != nullptr;
    const int result = playback ? WaveOutQuery(Device->WaveDevice(), Device->Format())
                                : WaveInQuery(Device->WaveDevice(), Device->Format());
    if (!WaveDeviceMissing(result)) throw;
    ERaise(std::string(playback ? "Playback" : "Recording") + " needs a sound device: \"" +
           WaveDeviceNameOf(Device->WaveDevice()) + "\" cannot be opened. " +
           (playback ? WaveOutErrorText(result) : WaveInErrorText(result)));
  }
}

void TLiveDemoForm::AddMonitorCharts(int Length, const std::string& TimeTitle, TSignal*& Signal,
                                     TSpectrumAnalyzer*& Analyzer, TSpectrumChart*& Spectrum, TSignalChart*& Time) {
  Signal = new TSignal(this);  // filled from the device's buffers
  Signal->SetName("Signal1");
  Signal->SetUsesInputs(false);
  Signal->SetLength(Length);
  Signal->Data()->SetVal(0.0);
  Analyzer = new TSpectrumAnalyzer(this);
  Analyzer->SetName("SpectrumAnalyzer");
  Analyzer->SetInput(Signal);
  Analyzer->SetWindowType(wtHanning);
  SpectrumAnalyzerDialog->SetSource(Analyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);

  Spectrum = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  Spectrum->Spectrums()->Add()->SetInput(Analyzer);
  Time = AddSignalChart("SignalChart1", TimeTitle);
  (new TFastLineSeries(this))->SetParentChart(Time);
  Time->Signals()->Add()->SetInput(Signal);
}
