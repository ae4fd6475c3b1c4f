/*
 * Drives the OnTimer handler every Interval ms from FTimer's callback, calling it on the timer's
 * thread when InThread is set and otherwise queuing it to the main thread. Every setter that
 * changes the schedule ends in UpdateTimer, which stops the ticks and restarts them only when the
 * timer is enabled, has a handler and is not being destroyed. StopTicks stops FTimer and raises
 * FGeneration. A queued tick carries the generation of its queuing and a weak reference to FAlive,
 * so ticks queued before a stop, a restart or destruction arrive and do nothing. Delivery to the
 * main thread needs its queue, which is checked when ticks start and when InThread is turned off.
 */
#include "components/SignalTimer.h"

#include "core/ScalarMath.h"
#include "platform/vcl/MainThread.h"

#include <limits>
#include <utility>

const char* const TSignalTimer::NoMainThreadMessage =
    "No GUI application: the timer's ticks need a TApplication or a TMainThreadCalls";

ZUNDRA_PUBLISH(TSignalTimer) {
  P.Prop("Enabled", &TSignalTimer::Enabled, &TSignalTimer::SetEnabled).Default(false);
  P.Prop("Interval", &TSignalTimer::Interval, &TSignalTimer::SetInterval).Default(1000);
  P.Prop("Resolution", &TSignalTimer::Resolution, &TSignalTimer::SetResolution).Default(10);
  P.Prop("Frequency", &TSignalTimer::Frequency, &TSignalTimer::SetFrequency);
  P.Prop("OnTimer", &TSignalTimer::OnTimer, &TSignalTimer::SetOnTimer);
  P.Prop("InThread", &TSignalTimer::InThread, &TSignalTimer::SetInThread).Default(false);
}

// Queued ticks hold only weak references to this pointer, so once the destructor resets it they
// lock nothing.
TSignalTimer::TSignalTimer(TComponent* AOwner)
    : TComponent(AOwner), FAlive(std::make_shared<TSignalTimer*>(this)) {}

TSignalTimer::~TSignalTimer() {
  // The timer thread is stopped before members go, and then FAlive is released.
  FEnabled = false;
  StopTicks();
  FAlive.reset();
}

void TSignalTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TSignalTimer::SetInterval(uint32_t Value) {
  if (Value == 0) ERaise("Interval must be at least 1 ms");
  if (Value == FInterval) return;
  FInterval = Value;
  // The derived frequency is rounded. For example, Interval 3 gives 333, and Interval 3000 gives
  // 0.333, which rounds to 0.
  FFrequency = RoundToInt(1000.0 / Value);
  UpdateTimer();
}

void TSignalTimer::SetResolution(uint32_t Value) {
  if (Value == FResolution) return;
  FResolution = Value;
  UpdateTimer();
}

void TSignalTimer::SetFrequency(double Value) {
  // Checked after the comparison, so that a stored Frequency of 0 (a long Interval) reads back.
  if (Value == FFrequency) return;
  // The negated form also rejects NaN, since each comparison with it is false.
  if (!(Value > 0 && Value <= 1000)) ERaise("Frequency must be above 0 and at most 1000 Hz");
  // For example, 0.2 Hz gives 5000 ms and 3 Hz gives 333 ms, while Frequency keeps 3 as given.
  const int64_t interval = RoundToInt64(1000.0 / Value);
  if (interval > std::numeric_limits<uint32_t>::max())
    ERaise("Frequency too low: the period passes 4294967295 ms");
  FFrequency = Value;
  FInterval = static_cast<uint32_t>(interval);
  UpdateTimer();
}

void TSignalTimer::SetOnTimer(TNotifyEvent Handler) {
  StopTicks();  // the timer thread reads the handler
  FOnTimer = std::move(Handler);
  UpdateTimer();
}

void TSignalTimer::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // A destroyed owner deletes its components one by one: stop before the first one goes.
  if (Operation == opRemove && ComponentState().Contains(csDestroying)) StopTicks();
}

void TSignalTimer::Timer() {
  if (InThread()) {
    CallOnTimer();
    return;
  }
  if (!HasMainThreadQueue()) return;  // the application went while the timer ran
  // The generation is captured when the tick is queued, not when it is delivered.
  QueueToMainThread([alive = std::weak_ptr<TSignalTimer*>(FAlive), generation = FGeneration.load()] {
    if (const std::shared_ptr<TSignalTimer*> timer = alive.lock()) (*timer)->DeliverQueuedTick(generation);
  });
}

void TSignalTimer::UpdateTimer() {
  StopTicks();
  if (FInterval == 0 || !FEnabled || !FOnTimer || ComponentState().Contains(csDestroying)) return;
  // Raising here leaves the timer stopped.
  if (!InThread()) CheckTicksDeliverable();
  FTimer.Start(FInterval, [this] { Timer(); });
}

void TSignalTimer::SetInThread(bool Value) {
  // Raising here leaves InThread unchanged. Timer reads the flag on each tick, so nothing
  // restarts.
  if (!Value && FTimer.Running()) CheckTicksDeliverable();
  FInThread.store(Value, std::memory_order_relaxed);
}

void TSignalTimer::CheckTicksDeliverable() {
  if (!HasMainThreadQueue()) ERaise(NoMainThreadMessage);
}

void TSignalTimer::StopTicks() {
  FTimer.Stop();
  // This runs after the stop, so every tick queued up to here carries an older generation.
  ++FGeneration;
}

void TSignalTimer::DeliverQueuedTick(uint64_t Generation) {
  // Runs on the main thread and drops ticks from before the last StopTicks, as well as ticks
  // arriving during destruction.
  if (Generation != FGeneration.load() || ComponentState().Contains(csDestroying)) return;
  try {
    CallOnTimer();
  } catch (...) {
    // Discarded: a failing pull in a timer handler stops nothing and shows nothing.
  }
}

void TSignalTimer::CallOnTimer() {
  // Called through a copy: the handler may replace or remove itself.
  if (const TNotifyEvent handler = FOnTimer) handler(this);
}
