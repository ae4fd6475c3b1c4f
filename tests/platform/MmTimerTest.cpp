/*
 * Checks TMmTimer, which calls a tick function on a thread of its own at multiples of an interval
 * in milliseconds after Start. NextDeadline picks the index of the next deadline from the ticks
 * done and the time elapsed. The threaded tests check that ticks never come early, that Stop waits
 * for a running tick and none follows, that starting again replaces the tick, that a tick may stop
 * or delete its own timer, and that a raising tick does not end the timer.
 */
#include "platform/mm/MmTimer.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using std::chrono::steady_clock;

TEST(MmTimer, NextDeadlineSkipsOnlyTheDeadlinesAlreadyPassed) {
  struct TCase {
    int64_t Done;
    nanoseconds Elapsed;
    int64_t Want;
  };
  const nanoseconds period = 10ms;
  const TCase cases[] = {
      {1, 12ms, 2},   // on time: the next one
      {1, 9ms, 2},    // never goes back
      {1, 35ms, 4},   // overran by two periods: 2 and 3 are skipped
      {3, 30ms, 4},   // at a deadline exactly: that one is due now, not ahead
      {2, 50ms, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Done);
    // Trace of the last case: 50 ms at a 10 ms period reaches deadline 5, so the next one is 6.
    EXPECT_EQ(TMmTimer::NextDeadline(c.Done, c.Elapsed, period), c.Want);
  }
}

TEST(MmTimer, StartRefusesAZeroIntervalAndAMissingTick) {
  TMmTimer timer;
  ExpectRaise([&] { timer.Start(0, [] {}); }, "Interval must be at least 1 ms");
  ExpectRaise([&] { timer.Start(5, nullptr); }, "Tick = nil");
  // Both refusals leave the timer stopped.
  EXPECT_FALSE(timer.Running());
}

// Tick k comes in the timer's thread, never before start + k * Interval.
TEST(MmTimerThreads, TicksComeInTheirOwnThreadNotBeforeTheirDeadlines) {
  std::mutex lock;
  std::vector<steady_clock::time_point> times;
  std::vector<std::thread::id> threads;
  TMmTimer timer;
  const steady_clock::time_point before = steady_clock::now();
  // The tick runs on the timer's thread while the test reads the same vectors, so both sides take
  // the mutex.
  timer.Start(3, [&] {
    std::lock_guard<std::mutex> hold(lock);
    times.push_back(steady_clock::now());
    threads.push_back(std::this_thread::get_id());
  });
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> hold(lock);
    return times.size() >= 5;
  }));
  timer.Stop();
  for (size_t k = 0; k < times.size(); ++k) {
    // The time before is taken ahead of Start, so measuring from it can only make each tick look
    // later, never earlier.
    EXPECT_GE(times[k] - before, (k + 1) * 3ms) << "tick " << k + 1;
    EXPECT_NE(threads[k], std::this_thread::get_id());
  }
}

TEST(MmTimerThreads, StopWaitsForTheTickInProgressAndNoneFollows) {
  std::atomic<bool> entered{false}, inside{false};
  std::atomic<int> ticks{0};
  TMmTimer timer;
  timer.Start(1, [&] {
    inside = true;
    entered = true;
    // A tick of 30 ms makes Stop land while a tick is still inside.
    std::this_thread::sleep_for(30ms);
    ++ticks;
    inside = false;
  });
  ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
  timer.Stop();
  // Stop returned only after the tick had left.
  EXPECT_FALSE(inside);
  EXPECT_FALSE(timer.Running());
  const int seen = ticks;
  EXPECT_GE(seen, 1);
  // A wait of 50 ms, well past a tick and many intervals, shows no tick followed Stop.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ticks, seen);
}

TEST(MmTimerThreads, StartingAgainReplacesTheTicks) {
  std::atomic<int> first{0}, second{0};
  TMmTimer timer;
  timer.Start(1, [&] { ++first; });
  ASSERT_TRUE(WaitFor([&] { return first > 0; }));
  timer.Start(1, [&] { ++second; });
  // Read after the second Start returns; the first tick must not run again from then on.
  const int seen = first;
  ASSERT_TRUE(WaitFor([&] { return second >= 3; }));
  EXPECT_EQ(first, seen);
}

TEST(MmTimerThreads, ATickMayStopOrDeleteItsOwnTimer) {
  {
    std::atomic<int> ticks{0};
    TMmTimer timer;
    timer.Start(1, [&] {
      // Stop called from inside the tick returns and the tick finishes, so ticks reaches 1 and
      // stays there.
      timer.Stop();
      ++ticks;
    });
    ASSERT_TRUE(WaitFor([&] { return ticks > 0; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks, 1);
  }
  std::atomic<int> ticks{0};
  auto owned = std::make_unique<TMmTimer>();
  TMmTimer* timer = owned.get();
  timer->Start(1, [&] {
    // Destroys the timer from its own tick; afterwards the tick touches only ticks, not the timer.
    owned.reset();
    ++ticks;
  });
  ASSERT_TRUE(WaitFor([&] { return ticks > 0; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(owned, nullptr);
}

TEST(MmTimerThreads, AFailingTickIsDiscardedAndTheTimerGoesOn) {
  std::atomic<int> ticks{0};
  TMmTimer timer;
  timer.Start(1, [&] {
    ++ticks;
    // The tick raises every time, yet reaching three ticks shows each exception is dropped and the
    // timer keeps going.
    throw Exception("pull failed");
  });
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
}
