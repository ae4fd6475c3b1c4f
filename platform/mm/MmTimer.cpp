#include "platform/mm/MmTimer.h"

#include "platform/vcl/SysUtils.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

using std::chrono::nanoseconds;
using std::chrono::steady_clock;

struct TMmTimer::TState {
  std::mutex Lock;
  std::condition_variable Wake;
  bool Stopping = false;
};

TMmTimer::~TMmTimer() { Stop(); }

void TMmTimer::Start(uint32_t IntervalMs, TTickProc Tick) {
  if (IntervalMs == 0) ERaise("Interval must be at least 1 ms");
  if (!Tick) ERaise("Tick = nil");
  Stop();
  auto state = std::make_shared<TState>();
  // The thread takes the lock first: a tick that stops this timer sees FThread and FState set.
  std::lock_guard<std::mutex> hold(state->Lock);
  try {
    FThread = std::thread(Run, state, std::chrono::milliseconds(IntervalMs), std::move(Tick));
  } catch (const std::system_error&) {
    throw EOutOfResources("Unable to create MM timer!");
  }
  FState = std::move(state);
}

void TMmTimer::Stop() {
  if (!FState) return;
  {
    std::lock_guard<std::mutex> hold(FState->Lock);
    FState->Stopping = true;
  }
  FState->Wake.notify_all();
  // A tick cannot wait for itself: its thread ends on its own once the tick returns.
  if (FThread.get_id() == std::this_thread::get_id())
    FThread.detach();
  else
    FThread.join();
  FState.reset();
}

int64_t TMmTimer::NextDeadline(int64_t Done, nanoseconds Elapsed, nanoseconds Interval) {
  const int64_t ahead = Elapsed / Interval + 1;  // the first deadline after Elapsed
  return ahead > Done + 1 ? ahead : Done + 1;
}

void TMmTimer::Run(std::shared_ptr<TState> State, nanoseconds Interval, TTickProc Tick) {
  std::unique_lock<std::mutex> lock(State->Lock);
  const steady_clock::time_point start = steady_clock::now();
  int64_t k = 1;
  for (;;) {
    if (State->Wake.wait_until(lock, start + k * Interval, [&] { return State->Stopping; })) return;
    lock.unlock();
    try {
      Tick();
    } catch (...) {
      // Discarded: an exception leaving the thread would end the process.
    }
    lock.lock();
    k = NextDeadline(k, steady_clock::now() - start, Interval);
  }
}
