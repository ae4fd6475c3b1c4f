#pragma once
// The periodic timer in place of the platform's multimedia timer: a thread of its own that calls a
// tick at the absolute deadlines start + k * Interval (k = 1, 2, ...), so the period does not drift
// with the time the ticks take or the thread's wake-up delays. Headless.
//
// Choices:
// - A tick that overruns its period skips the deadlines it missed, and the next tick comes at the
//   first deadline still ahead: ticks never pile up inside the timer thread.
// - An exception escaping a tick is discarded and the timer goes on; nothing escapes the thread
//   (which would end the process).
// - The thread waits on the monotonic clock, with the system's sub-millisecond precision; there is
//   no system-wide resolution to request.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class TMmTimer {
public:
  using TTickProc = std::function<void()>;

  TMmTimer() = default;
  TMmTimer(const TMmTimer&) = delete;
  TMmTimer& operator=(const TMmTimer&) = delete;
  // Stops the timer.
  ~TMmTimer();

  // Calls Tick in the timer's thread every IntervalMs milliseconds, the first time one interval
  // from now; a running timer is stopped first. Raises "Interval must be at least 1 ms" and
  // "Tick = nil"; EOutOfResources "Unable to create MM timer!" when no thread can be made (no
  // timer runs then).
  void Start(uint32_t IntervalMs, TTickProc Tick);
  // Stops the ticks and returns once a tick in progress has returned: no tick runs afterwards.
  // Called from inside a tick, it returns at once, and the thread ends when that tick returns
  // without touching this object again (so the tick may even delete it).
  void Stop();
  bool Running() const { return FState != nullptr; }

  // The index of the deadline to wait for once tick Done has returned, Elapsed after the start:
  // Done + 1, or the first deadline still ahead when the tick overran.
  static int64_t NextDeadline(int64_t Done, std::chrono::nanoseconds Elapsed,
                              std::chrono::nanoseconds Interval);

private:
  struct TState;
  static void Run(std::shared_ptr<TState> State, std::chrono::nanoseconds Interval, TTickProc Tick);

  std::shared_ptr<TState> FState;  // shared with the thread: it may outlive a Stop from a tick
  std::thread FThread;
};
