#include "platform/vcl/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace {

struct TMainQueue {
  std::mutex Lock;
  std::condition_variable Queued;
  std::deque<std::function<void()>> Calls;
  std::function<void()> Wakeup;
};

TMainQueue& Queue() {
  static TMainQueue queue;
  return queue;
}

void SoundWakeup() {
  std::function<void()> wakeup;
  {
    std::lock_guard lock(Queue().Lock);
    wakeup = Queue().Wakeup;
  }
  if (!wakeup) return;
  try {
    wakeup();
  } catch (...) {
    // The call stays queued; a later check runs it.
  }
}

// The oldest queued call, or an empty function.
std::function<void()> TakeCall() {
  std::lock_guard lock(Queue().Lock);
  if (Queue().Calls.empty()) return {};
  std::function<void()> f = std::move(Queue().Calls.front());
  Queue().Calls.pop_front();
  return f;
}

}  // namespace

void QueueToMainThread(std::function<void()> F) {
  {
    std::lock_guard lock(Queue().Lock);
    Queue().Calls.push_back(std::move(F));
  }
  Queue().Queued.notify_all();
  SoundWakeup();
}

bool CheckSynchronize(int TimeoutMs) {
  {
    std::unique_lock lock(Queue().Lock);
    if (TimeoutMs > 0)
      Queue().Queued.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [] { return !Queue().Calls.empty(); });
    if (Queue().Calls.empty()) return false;
  }
  // Only the calls queued before this check began run now; a call that queues another (a device
  // answering a queued buffer at once) does not keep the check running for ever.
  int count = PendingMainThreadCalls();
  bool ran = false;
  while (count-- > 0) {
    std::function<void()> f = TakeCall();
    if (!f) break;
    ran = true;
    try {
      f();
    } catch (...) {
      if (PendingMainThreadCalls() > 0) SoundWakeup();
      throw;
    }
  }
  return ran;
}

int PendingMainThreadCalls() {
  std::lock_guard lock(Queue().Lock);
  return static_cast<int>(Queue().Calls.size());
}

void SetMainThreadWakeup(std::function<void()> Wakeup) {
  std::lock_guard lock(Queue().Lock);
  Queue().Wakeup = std::move(Wakeup);
}
