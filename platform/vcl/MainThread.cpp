#include "platform/vcl/MainThread.h"

#include "platform/vcl/SysUtils.h"

#include <mutex>
#include <utility>

namespace {

struct TQueueSlot {
  std::mutex Lock;
  TMainThreadQueue Queue;
};

TQueueSlot& Slot() {
  static TQueueSlot slot;
  return slot;
}

}  // namespace

void SetMainThreadQueue(TMainThreadQueue Queue) {
  std::lock_guard<std::mutex> hold(Slot().Lock);
  Slot().Queue = std::move(Queue);
}

bool HasMainThreadQueue() {
  std::lock_guard<std::mutex> hold(Slot().Lock);
  return static_cast<bool>(Slot().Queue);
}

void QueueToMainThread(std::function<void()> F) {
  // Called outside the lock: the queue may take its own locks, and a copy stays valid when the
  // queue is replaced meanwhile.
  TMainThreadQueue queue;
  {
    std::lock_guard<std::mutex> hold(Slot().Lock);
    queue = Slot().Queue;
  }
  if (!queue) ERaise("No GUI application");
  queue(std::move(F));
}
