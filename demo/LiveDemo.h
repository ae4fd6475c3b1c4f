#pragma once
// The base of the live demo windows, which play to or record from the sound card: a timer of 50 ms
// (20 ticks a second) whose ticks run on the GUI thread, and a line above the charts that shows why
// the sound device did not start. Every tick runs guarded: a failure (no sound card, a device that
// is busy, a format it refuses) shows its message on that line, the window stays usable and the next
// tick tries again; a tick that succeeds hides the line. The destructor stops the timer before any
// component of the window goes; a derived window whose destructor does more stops it first itself
// (StopTicks).

#include "demo/DemoForm.h"

#include <string>

class QLabel;
class TAudioSignal;
class TSignalTimer;

class TLiveDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TLiveDemoForm, TDemoForm)
public:
  explicit TLiveDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TLiveDemoForm() override;

  TSignalTimer* SignalTimer1;  // enabled, interval 50 ms
  QLabel* DeviceLabel;         // the device's error text; hidden while there is none

  // The text on the device line, empty while it is hidden.
  std::string DeviceError() const;
  // One tick of the timer, guarded as the class comment says (the timer calls it; tests may too).
  void TimerTick();

protected:
  // The work of one tick; raise to show a message on the device line.
  virtual void Tick() {}
  // Starts Device unless it runs already: the recording demos' first step of every tick.
  static void EnsureStarted(TAudioSignal* Device);
  // Shows Text on the device line; an empty text hides the line.
  void ShowDeviceError(const std::string& Text);
  // Disables the timer: no tick runs after it.
  void StopTicks();
};
