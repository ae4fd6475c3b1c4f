/*
 * Collects main-thread calls in a process-wide deque and runs them on demand. A TMainThreadCalls
 * object installs Keep as the main-thread queue and remembers the queue it replaced.
 * CheckSynchronize waits up to TimeoutMs for a call, then runs the calls pending at that moment on
 * the calling thread, each outside the lock. The destructor restores the previous queue and
 * discards calls not yet run.
 */
#include "platform/vcl/MainThreadCalls.h"

#include "platform/vcl/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace {

struct TCalls {
  std::mutex Lock;
  std::condition_variable Queued;
  std::deque<std::function<void()>> Calls;
};

TCalls& Calls() {
  static TCalls calls;
  return calls;
}

void Keep(std::function<void()> F) {
  {
    std::lock_guard lock(Calls().Lock);
    Calls().Calls.push_back(std::move(F));
  }
  // Notifies after the lock is released, waking any CheckSynchronize that is waiting.
  Calls().Queued.notify_all();
}

// The oldest queued call, or an empty function.
std::function<void()> TakeCall() {
  std::lock_guard lock(Calls().Lock);
  if (Calls().Calls.empty()) return {};
  std::function<void()> f = std::move(Calls().Calls.front());
  Calls().Calls.pop_front();
  return f;
}

}  // namespace

TMainThreadCalls::TMainThreadCalls() : FPrevious(MainThreadQueue()) { SetMainThreadQueue(Keep); }

TMainThreadCalls::~TMainThreadCalls() {
  SetMainThreadQueue(FPrevious);
  std::lock_guard lock(Calls().Lock);
  Calls().Calls.clear();
}

bool CheckSynchronize(int TimeoutMs) {
  {
    std::unique_lock lock(Calls().Lock);
    if (TimeoutMs > 0)
      Calls().Queued.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [] { return !Calls().Calls.empty(); });
    if (Calls().Calls.empty()) return false;
  }
  // A call that queues another (a device answering a queued buffer at once) does not keep this
  // check running for ever.
  int count = PendingMainThreadCalls();
  bool ran = false;
  while (count-- > 0) {
    std::function<void()> f = TakeCall();
    // The deque may have been emptied after the count was taken, by another checker or by the
    // destructor.
    if (!f) break;
    ran = true;
    // Runs outside the lock, so the call may queue further calls without deadlock.
    f();
  }
  return ran;
}

int PendingMainThreadCalls() {
  std::lock_guard lock(Calls().Lock);
  return static_cast<int>(Calls().Calls.size());
}
