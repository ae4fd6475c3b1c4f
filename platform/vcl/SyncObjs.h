#pragma once
// `TCriticalSection`: a re-entrant lock, as the platform's is. The owning thread may enter again; each
// Enter needs its Leave. Leave from a thread that does not hold the section raises Exception instead
// of corrupting the lock. lock/unlock make it usable with std::lock_guard.

#include "platform/vcl/SysUtils.h"

#include <atomic>
#include <mutex>
#include <thread>

class TCriticalSection {
public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() {
    FMutex.lock();
    FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++FDepth;
  }
  // Raises Exception "Critical section not held by this thread" when the caller has not entered it.
  void Leave() {
    if (FOwner.load(std::memory_order_relaxed) != std::this_thread::get_id() || FDepth == 0)
      ERaise("Critical section not held by this thread");
    if (--FDepth == 0) FOwner.store(std::thread::id(), std::memory_order_relaxed);
    FMutex.unlock();
  }
  void Acquire() { Enter(); }
  void Release() { Leave(); }

  void lock() { Enter(); }
  void unlock() { Leave(); }

private:
  std::recursive_mutex FMutex;
  std::atomic<std::thread::id> FOwner{};
  int FDepth = 0;  // touched only by the owner
};
