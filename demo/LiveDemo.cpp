#include "demo/LiveDemo.h"

#include "components/AudioSignalBase.h"
#include "components/SignalTimer.h"

#include <QLabel>
#include <QVBoxLayout>

ZUNDRA_PUBLISH(TLiveDemoForm) {}

TLiveDemoForm::TLiveDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  DeviceLabel = new QLabel(this);
  DeviceLabel->setObjectName("DeviceLabel");
  DeviceLabel->setWordWrap(true);
  DeviceLabel->setContentsMargins(6, 3, 6, 3);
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

void TLiveDemoForm::TimerTick() {
  try {
    Tick();
    ShowDeviceError("");
  } catch (const std::exception& E) {
    ShowDeviceError(E.what());
  }
}

void TLiveDemoForm::EnsureStarted(TAudioSignal* Device) {
  if (!Device->Active()) Device->Start();
}
