/*
 * Checks the process-wide main-thread queue without a TMainThreadCalls object, together with the
 * wakeup hook set by SetMainThreadWakeup and removed by passing an empty function. Calls from
 * worker threads run on the checking thread in each worker's order, the hook sounds once per
 * queued call, and a failing call propagates while the calls behind it stay queued and the hook
 * sounds again.
 */
#include "platform/vcl/MainThread.h"
#include "platform/vcl/SysUtils.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Calls queued by worker threads run on the checking thread, each thread's in its order.
TEST(MainThreadThreads, QueuedCallsRunOnTheCheckingThreadInOrder) {
  constexpr int Threads = 4, Calls = 500;
  std::vector<std::vector<int>> seen(Threads);
  const auto main = std::this_thread::get_id();
  std::atomic<int> wakeups{0};
  // Counted atomically, since four threads queue at once.
  SetMainThreadWakeup([&] { ++wakeups; });
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < Calls; ++i)
        QueueToMainThread([&, t, i] {
          EXPECT_EQ(std::this_thread::get_id(), main);
          seen[static_cast<size_t>(t)].push_back(i);
        });
    });
  int total = 0;
  while (total < Threads * Calls) {
    CheckSynchronize(50);
    total = 0;
    for (const auto& s : seen) total += static_cast<int>(s.size());
  }
  for (auto& w : workers) w.join();
  SetMainThreadWakeup({});
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<size_t>(Calls));
    for (int i = 0; i < Calls; ++i) EXPECT_EQ(s[static_cast<size_t>(i)], i);
  }
  // One wakeup per queued call: 4 times 500 is 2000.
  EXPECT_EQ(wakeups, Threads * Calls);
  EXPECT_EQ(PendingMainThreadCalls(), 0);
}

TEST(MainThreadThreads, AFailingCallPropagatesAndLeavesTheRestQueued) {
  int ran = 0, wakeups = 0;
  QueueToMainThread([&] { ++ran; });
  QueueToMainThread([] { ERaise("failed call"); });
  QueueToMainThread([&] { ++ran; });
  // Installed after the three calls were queued, so every wakeup counted comes from the check
  // itself.
  SetMainThreadWakeup([&] { ++wakeups; });
  ExpectRaise([] { CheckSynchronize(); }, "failed call");
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(wakeups, 1);  // sounded again for the call left
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(CheckSynchronize());
  // Removed before the locals it captures go out of scope.
  SetMainThreadWakeup({});
}

TEST(MainThreadThreads, CheckWaitsForACallFromAnotherThread) {
  bool ran = false;
  std::thread worker([&] { QueueToMainThread([&] { ran = true; }); });
  while (!CheckSynchronize(1000)) {
  }
  worker.join();
  EXPECT_TRUE(ran);
}
