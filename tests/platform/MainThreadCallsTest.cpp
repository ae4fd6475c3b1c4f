/*
 * Checks TMainThreadCalls, an object whose lifetime installs a queue that QueueToMainThread fills
 * and CheckSynchronize drains on the calling thread. Calls from worker threads must run on the
 * test thread in each worker's order; a raising call propagates out of CheckSynchronize while
 * later calls stay queued; and when the object goes out of scope, calls still queued are dropped
 * and the queue that was in place before is put back.
 */
#include "platform/vcl/MainThread.h"
#include "platform/vcl/MainThreadCalls.h"
#include "platform/vcl/SysUtils.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Calls queued by worker threads run on the checking thread, each thread's in its order.
TEST(MainThreadCallsThreads, QueuedCallsRunOnTheCheckingThreadInOrder) {
  TMainThreadCalls calls;
  constexpr int Threads = 4, Calls = 500;
  std::vector<std::vector<int>> seen(Threads);
  const auto main = std::this_thread::get_id();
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
  // Polls with a 50 ms wait until all 2000 calls have run. The seen vectors are written only by
  // the calls, which run on this thread, so reading them here needs no lock.
  while (total < Threads * Calls) {
    CheckSynchronize(50);
    total = 0;
    for (const auto& s : seen) total += static_cast<int>(s.size());
  }
  // Joined only after the drain, when every call each worker queued has already run.
  for (auto& w : workers) w.join();
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<size_t>(Calls));
    for (int i = 0; i < Calls; ++i) EXPECT_EQ(s[static_cast<size_t>(i)], i);
  }
  EXPECT_EQ(PendingMainThreadCalls(), 0);
}

TEST(MainThreadCallsThreads, CheckWaitsForACallFromAnotherThread) {
  TMainThreadCalls calls;
  bool ran = false;
  std::thread worker([&] { QueueToMainThread([&] { ran = true; }); });
  // CheckSynchronize answers true once it has run a call, so the loop repeats until the worker's
  // call arrives.
  while (!CheckSynchronize(1000)) {
  }
  worker.join();
  EXPECT_TRUE(ran);
}

TEST(MainThreadCalls, AFailingCallPropagatesAndLeavesTheRestQueued) {
  int ran = 0;
  {
    TMainThreadCalls calls;
    ASSERT_TRUE(HasMainThreadQueue());
    QueueToMainThread([&] { ++ran; });
    QueueToMainThread([] { ERaise("failed call"); });
    QueueToMainThread([&] { ++ran; });
    // The second call raises after the first has run; the third stays queued for the next check.
    ExpectRaise([] { CheckSynchronize(); }, "failed call");
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(CheckSynchronize());
    QueueToMainThread([&] { ++ran; });  // dropped with the queue
  }
  EXPECT_FALSE(HasMainThreadQueue());  // as before
  EXPECT_FALSE(CheckSynchronize());
  EXPECT_EQ(ran, 2);
}

TEST(MainThreadCalls, PutsBackTheQueueItStoodInFor) {
  int outer = 0;
  // The outer queue only counts what reaches it; the object stands in for it while alive.
  SetMainThreadQueue([&](std::function<void()>) { ++outer; });
  {
    TMainThreadCalls calls;
    QueueToMainThread([] {});
    EXPECT_EQ(PendingMainThreadCalls(), 1);
  }
  // With the object gone, calls reach the outer queue again, so outer becomes 1.
  QueueToMainThread([] {});
  EXPECT_EQ(outer, 1);
  SetMainThreadQueue(nullptr);
}
