#pragma once
// TSignalTimer of unit AudioSignal (code in SignalTimer.cpp): a periodic timer of millisecond
// resolution that pulls signal chains at a fixed rate. OnTimer runs on the GUI thread (a call
// queued to the main thread, platform/vcl/MainThread.h) or, with InThread set, in the timer's own
// thread (platform/mm/MmTimer.h), which keeps absolute deadlines.
//
// Choices:
// - Refused with a message, changing nothing: Interval 0; Frequency 0 or below, NaN, above 1000 Hz
//   (whole-millisecond periods allow no more) or with a period past 4294967295 ms. Frequency is
//   round(1000 / Interval), ties to even, so 0 from 2000 ms on; the timer always runs on Interval.
// - Stopping or restarting drops the ticks queued for the GUI thread and not yet delivered.
// - Exceptions of OnTimer are discarded in either thread (one leaving the timer thread would end
//   the process).
// - The destructor stops the thread, waiting for an in-thread OnTimer in progress; queued ticks are
//   not delivered afterwards. A timer whose owner is being destroyed stops before the owner deletes
//   its first component.
// - Resolution is kept and its change restarts the timer; the thread already waits with
//   sub-millisecond precision.
// - Ticks meant for the GUI thread need a main-thread queue: the application object (TApplication of
//   platform/gui/Gui.h; a plain QApplication is none) or, in a program without an event loop, a
//   TMainThreadCalls. Without one the timer does not start: the setter that would start it raises
//   NoMainThreadMessage and no timer runs; SetInThread(false) on a running timer raises it and
//   changes nothing. InThread needs none. Ticks that find the queue gone while the timer runs (the application ended) are
//   dropped.
// - Setters and the destructor belong on the GUI thread, or in the timer's own in-thread OnTimer.

#include "platform/mm/MmTimer.h"
#include "platform/vcl/Classes.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Calls OnTimer (Sender = the timer) every Interval ms while Enabled and OnTimer is assigned. Any
// change of Enabled, Interval, Frequency, Resolution or OnTimer restarts the period. Raises
// EOutOfResources "Unable to create MM timer!" from the setter that starts it when no thread can
// be made, and NoMainThreadMessage when the ticks have no main-thread queue (no timer runs then).
// Not registered for streaming by name.
//
// Published: Enabled (False), Interval (1000), Resolution (10), Frequency (no default, 1.0 at
// first), OnTimer, InThread (False).
class TSignalTimer : public TComponent {
  ZUNDRA_CLASS(TSignalTimer, TComponent)
public:
  explicit TSignalTimer(TComponent* AOwner);
  ~TSignalTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  uint32_t Interval() const { return FInterval; }
  // Sets the period in ms and Frequency := round(1000 / Value). Raises "Interval must be at least 1 ms".
  void SetInterval(uint32_t Value);
  uint32_t Resolution() const { return FResolution; }
  void SetResolution(uint32_t Value);
  double Frequency() const { return FFrequency; }
  // Sets the ticks per second and Interval := round(1000 / Value). Raises "Frequency must be above
  // 0 and at most 1000 Hz" and "Frequency too low: the period passes 4294967295 ms".
  void SetFrequency(double Value);
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  // Assigning a handler to an enabled timer starts it; removing it stops it.
  void SetOnTimer(TNotifyEvent Handler);
  bool InThread() const { return FInThread.load(std::memory_order_relaxed); }
  // Takes effect from the next tick. Raises NoMainThreadMessage when it clears the flag of a running
  // timer while no main-thread queue exists (the flag stays set).
  void SetInThread(bool Value);

  // "No GUI application: the timer's ticks need a TApplication or a TMainThreadCalls".
  static const char* const NoMainThreadMessage;

  void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
  // One tick, in the timer's thread: calls OnTimer there (InThread) or queues the call to the GUI
  // thread.
  virtual void Timer();

private:
  void UpdateTimer();
  // Raises NoMainThreadMessage when no main-thread queue can take the ticks.
  void CheckTicksDeliverable();
  void StopTicks();
  void DeliverQueuedTick(uint64_t Generation);
  void CallOnTimer();

  bool FEnabled = false;
  uint32_t FInterval = 1000;
  uint32_t FResolution = 10;
  double FFrequency = 1.0;
  TNotifyEvent FOnTimer;  // changed only while no tick runs in the timer thread
  std::atomic<bool> FInThread{false};
  // Counts stops; a queued tick of an earlier count is stale.
  std::atomic<uint64_t> FGeneration{0};
  // Queued ticks hold it weakly: once the timer is gone they find nothing.
  std::shared_ptr<TSignalTimer*> FAlive;
  TMmTimer FTimer;
};
