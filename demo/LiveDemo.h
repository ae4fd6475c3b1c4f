#pragma once
// The base of the live demo windows, which play to or record from the sound card: a timer of 50 ms
// (20 ticks a second) whose ticks run on the GUI thread, and a line above the charts that shows why
// the sound device did not start. Every tick runs guarded: a failure (no sound card, a device that
// is busy, a format it refuses) shows its message on that line, the window stays usable and the next
// tick tries again; a tick that succeeds hides the line. A device step outside the ticks (playback
// started from a button) runs guarded the same way through RunDeviceStep; its failure stays on the
// line until the next device step succeeds, since ticks that find no device running hide only what
// a tick showed. The destructor stops the timer before any component of the window goes; a derived
// window whose destructor does more stops it first itself (StopTicks).
//
// Most sound demos watch one signal the same way, built by AddMonitorCharts: the monitor signal
// (filled by hand from the device: UsesInputs off) feeds a spectrum analyzer with the Hanning window,
// whose spectrum chart takes the top half of the chart area, and the signal's time chart the other.

#include "demo/DemoForm.h"

#include <functional>
#include <string>

class QLabel;
class TAudioSignal;
class TSignal;
class TSignalTimer;
class TSpectrumAnalyzer;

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
  // Runs Step guarded: a failure shows on the device line, success hides the line. Answers whether
  // Step succeeded.
  bool RunDeviceStep(const std::function<void()>& Step);

protected:
  // The work of one tick; raise to show a message on the device line.
  virtual void Tick() {}
  // Starts Device unless it runs already: the recording demos' first step of every tick.
  static void EnsureStarted(TAudioSignal* Device);
  // Starts Device. When its sound device does not exist the failure says what needs it and names
  // it: "Playback needs a sound device: "default" cannot be opened. " followed by the device's
  // text ("Recording ..." for an input); other failures pass as they are.
  static void StartDevice(TAudioSignal* Device);
  // Shows Text on the device line; an empty text hides the line.
  void ShowDeviceError(const std::string& Text);
  // Disables the timer: no tick runs after it.
  void StopTicks();

  // The monitor chain of the class comment, into the window's members: Signal ("Signal1", Length
  // zeros), Analyzer ("SpectrumAnalyzer", the "Spectrum" button's, Hanning window), Spectrum
  // ("SpectrumChart", on top) and Time ("SignalChart1", titled TimeTitle, below). Nothing is
  // computed yet.
  void AddMonitorCharts(int Length, const std::string& TimeTitle, TSignal*& Signal, TSpectrumAnalyzer*& Analyzer,
                        TSpectrumChart*& Spectrum, TSignalChart*& Time);

private:
  bool FTickShown = false;  // the line shows a tick's failure
};
