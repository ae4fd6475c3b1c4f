#include "components/SignalTimer.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/MainThreadCalls.h"
#include "platform/vcl/TypInfo.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Stands in for the GUI application's main-thread queue while it exists: calls queued from any
// thread wait until the test thread runs them.
class TQueuedCalls {
public:
  TQueuedCalls() : FPrevious(MainThreadQueue()) {
    SetMainThreadQueue([this](std::function<void()> F) {
      std::lock_guard<std::mutex> hold(FLock);
      FCalls.push_back(std::move(F));
    });
  }
  ~TQueuedCalls() { SetMainThreadQueue(FPrevious); }

  size_t Count() {
    std::lock_guard<std::mutex> hold(FLock);
    return FCalls.size();
  }
  // Runs the calls queued so far on this thread; answers how many ran.
  size_t RunQueued() {
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> hold(FLock);
      calls.swap(FCalls);
    }
    for (auto& f : calls) f();
    return calls.size();
  }
  void Discard() {
    std::lock_guard<std::mutex> hold(FLock);
    FCalls.clear();
  }

private:
  TMainThreadQueue FPrevious;  // the test main's application object
  std::mutex FLock;
  std::vector<std::function<void()>> FCalls;
};

// Counts OnTimer calls and where they ran; optionally fails every call.
struct TTicks {
  std::atomic<int> Calls{0};
  std::atomic<bool> OffTestThread{false};
  bool Fail = false;
  TObject* Sender = nullptr;  // read only after the timer has stopped
  std::thread::id TestThread = std::this_thread::get_id();

  TNotifyEvent Handler() {
    return [this](TObject* S) {
      Sender = S;
      if (std::this_thread::get_id() != TestThread) OffTestThread = true;
      ++Calls;
      if (Fail) throw Exception("pull failed");
    };
  }
};

bool QueuedAtLeast(TQueuedCalls& Q, size_t N) {
  return WaitFor([&] { return Q.Count() >= N; });
}

}  // namespace

TEST(SignalTimer, StartsWithItsPublishedDefaults) {
  TSignalTimer t(nullptr);
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(t.Interval(), 1000u);
  EXPECT_EQ(t.Resolution(), 10u);
  EXPECT_EQ(t.Frequency(), 1.0);
  EXPECT_FALSE(t.OnTimer());
  EXPECT_FALSE(t.InThread());
  std::vector<std::string> names;
  for (const TPropInfo* p : GetPropList(t.ClassType())) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "Enabled", "Interval", "Resolution", "Frequency",
                                             "OnTimer", "InThread"}));
  EXPECT_EQ(GetOrdProp(t, "Interval"), 1000);
}

// Frequency = round(1000 / Interval) and Interval = round(1000 / Frequency), ties to even; a long
// period reads as Frequency 0 while the timer keeps the Interval set.
TEST(SignalTimer, IntervalAndFrequencyFollowEachOther) {
  struct TCase {
    const char* Name;
    std::function<void(TSignalTimer&)> Set;
    uint32_t Interval;
    double Frequency;
  };
  const TCase cases[] = {
      {"Interval 50", [](TSignalTimer& t) { t.SetInterval(50); }, 50, 20},
      {"Frequency 3", [](TSignalTimer& t) { t.SetFrequency(3); }, 333, 3},
      {"Interval 333", [](TSignalTimer& t) { t.SetInterval(333); }, 333, 3},
      {"Interval 400 (2.5 Hz, to even)", [](TSignalTimer& t) { t.SetInterval(400); }, 400, 2},
      {"Interval 1500", [](TSignalTimer& t) { t.SetInterval(1500); }, 1500, 1},
      {"Interval 2000 (0.5 Hz, to even)", [](TSignalTimer& t) { t.SetInterval(2000); }, 2000, 0},
      {"Interval 3000", [](TSignalTimer& t) { t.SetInterval(3000); }, 3000, 0},
      {"Interval 4294967295", [](TSignalTimer& t) { t.SetInterval(4294967295u); }, 4294967295u, 0},
      {"Frequency 0.4", [](TSignalTimer& t) { t.SetFrequency(0.4); }, 2500, 0.4},
      {"Frequency 2.5", [](TSignalTimer& t) { t.SetFrequency(2.5); }, 400, 2.5},
      {"Frequency 1000", [](TSignalTimer& t) { t.SetFrequency(1000); }, 1, 1000},
      {"Frequency 1 (unchanged: Interval stays)", [](TSignalTimer& t) { t.SetFrequency(1); }, 1000, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSignalTimer t(nullptr);
    c.Set(t);
    EXPECT_EQ(t.Interval(), c.Interval);
    EXPECT_EQ(t.Frequency(), c.Frequency);
  }
}

TEST(SignalTimer, RefusesPeriodsItCannotKeepAndChangesNothing) {
  const std::string badFrequency = "Frequency must be above 0 and at most 1000 Hz";
  struct TCase {
    const char* Name;
    std::function<void(TSignalTimer&)> Set;
    std::string Message;
  };
  const TCase cases[] = {
      {"Interval 0", [](TSignalTimer& t) { t.SetInterval(0); }, "Interval must be at least 1 ms"},
      {"Frequency 0", [](TSignalTimer& t) { t.SetFrequency(0); }, badFrequency},
      {"Frequency -5", [](TSignalTimer& t) { t.SetFrequency(-5); }, badFrequency},
      {"Frequency NaN", [](TSignalTimer& t) { t.SetFrequency(std::numeric_limits<double>::quiet_NaN()); }, badFrequency},
      {"Frequency inf", [](TSignalTimer& t) { t.SetFrequency(std::numeric_limits<double>::infinity()); }, badFrequency},
      {"Frequency 1000.5", [](TSignalTimer& t) { t.SetFrequency(1000.5); }, badFrequency},
      {"Frequency 5000", [](TSignalTimer& t) { t.SetFrequency(5000); }, badFrequency},
      {"Frequency 1e-7", [](TSignalTimer& t) { t.SetFrequency(1e-7); },
       "Frequency too low: the period passes 4294967295 ms"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSignalTimer t(nullptr);
    t.SetInterval(50);
    ExpectRaise([&] { c.Set(t); }, c.Message);
    EXPECT_EQ(t.Interval(), 50u);
    EXPECT_EQ(t.Frequency(), 20);
  }
  // A stored Frequency of 0 (a long period) may be set again: nothing changes, nothing raises.
  TSignalTimer t(nullptr);
  t.SetInterval(3000);
  t.SetFrequency(0);
  EXPECT_EQ(t.Interval(), 3000u);
}

// Without a main-thread queue (a plain QApplication, or none) a timer meant for the GUI thread does
// not start, instead of dropping every tick; an in-thread timer runs, and a TMainThreadCalls is a
// queue. Before, Enabled started the timer and its ticks vanished.
TEST(SignalTimerThreads, WithoutAMainThreadQueueAGuiThreadTimerDoesNotStart) {
  const TMainThreadQueue application = MainThreadQueue();
  SetMainThreadQueue(nullptr);
  TScopeExit putBack([&] { SetMainThreadQueue(application); });
  const std::string expected = "No GUI application: the timer's ticks need a TApplication or a TMainThreadCalls";
  TTicks ticks;
  TSignalTimer t(nullptr);
  t.SetInterval(1);
  t.SetOnTimer(ticks.Handler());  // not enabled: nothing starts
  ExpectRaise([&] { t.SetEnabled(true); }, expected);
  t.SetEnabled(false);
  t.SetInThread(true);
  t.SetEnabled(true);
  EXPECT_TRUE(WaitFor([&] { return ticks.Calls >= 2; }));
  ExpectRaise([&] { t.SetInThread(false); }, expected);
  EXPECT_TRUE(t.InThread());
  t.SetEnabled(false);
  {
    TMainThreadCalls calls;
    const int before = ticks.Calls;
    t.SetInThread(false);
    t.SetEnabled(true);
    ASSERT_TRUE(WaitFor([] { return PendingMainThreadCalls() > 0; }));
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_GT(ticks.Calls, before);
    t.SetEnabled(false);
  }
}

// A 1 ms timer whose handler takes 3 ms on the GUI thread: a 50 ms stop timer still gets its turn
// and stops it, as a demo's stop button would. Before, the ticks kept the event loop from it until
// the handler stopped itself at its 1000th call.
TEST(SignalTimerThreads, AHandlerSlowerThanItsTickLeavesTheEventLoopItsTurn) {
  constexpr int Limit = 1000;
  TSignalTimer t(nullptr);
  int calls = 0;
  t.SetInterval(1);
  t.SetOnTimer([&](TObject*) {
    if (++calls >= Limit) t.SetEnabled(false);
    std::this_thread::sleep_for(3ms);
  });
  int callsWhenStopped = -1;
  QTimer::singleShot(50, [&] {
    callsWhenStopped = calls;
    t.SetEnabled(false);
  });
  t.SetEnabled(true);
  while (callsWhenStopped < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_LT(callsWhenStopped, Limit);
}

TEST(SignalTimerThreads, DeliversOnTheMainThreadOnlyWhenItsQueueRuns) {
  TQueuedCalls queue;
  TTicks ticks;
  TSignalTimer t(nullptr);
  t.SetInterval(1);
  t.SetOnTimer(ticks.Handler());
  t.SetEnabled(true);
  ASSERT_TRUE(QueuedAtLeast(queue, 3));
  EXPECT_EQ(ticks.Calls, 0);
  const size_t ran = queue.RunQueued();
  EXPECT_EQ(ticks.Calls, static_cast<int>(ran));
  t.SetEnabled(false);
  EXPECT_FALSE(ticks.OffTestThread);
  EXPECT_EQ(ticks.Sender, &t);
}

TEST(SignalTimerThreads, AFailingHandlerOnTheMainThreadIsDiscardedAndCalledAgain) {
  TQueuedCalls queue;
  TTicks ticks;
  ticks.Fail = true;
  TSignalTimer t(nullptr);
  t.SetInterval(1);
  t.SetOnTimer(ticks.Handler());
  t.SetEnabled(true);
  size_t ran = 0;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(QueuedAtLeast(queue, 1));
    EXPECT_NO_THROW(ran += queue.RunQueued());
  }
  EXPECT_EQ(ticks.Calls, static_cast<int>(ran));
  EXPECT_GE(ran, 2u);
}

TEST(SignalTimerThreads, InThreadHandlerRunsInTheTimerThreadAndMayFail) {
  TQueuedCalls queue;
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing handler" : "handler");
    TTicks ticks;
    ticks.Fail = fail;
    TSignalTimer t(nullptr);
    t.SetInThread(true);
    t.SetInterval(1);
    t.SetOnTimer(ticks.Handler());
    t.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return ticks.Calls >= 3; }));
    t.SetEnabled(false);
    EXPECT_TRUE(ticks.OffTestThread);
    EXPECT_EQ(ticks.Sender, &t);
    EXPECT_EQ(queue.Count(), 0u);
  }
}

// Enabled without OnTimer runs nothing; assigning a handler starts the ticks, removing it stops them.
TEST(SignalTimerThreads, TheHandlerStartsAndStopsAnEnabledTimer) {
  TQueuedCalls queue;
  TTicks ticks;
  TSignalTimer t(nullptr);
  t.SetInterval(1);
  t.SetEnabled(true);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(queue.Count(), 0u);
  t.SetOnTimer(ticks.Handler());
  ASSERT_TRUE(QueuedAtLeast(queue, 2));
  t.SetOnTimer(nullptr);
  queue.Discard();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(queue.Count(), 0u);
}

// Ticks queued before a stop or a restart are dropped: a stopped timer calls nothing. (The restarts
// choose periods long enough that no tick of the new period comes during the test.)
TEST(SignalTimerThreads, StoppingOrRestartingDropsTicksStillQueued) {
  const std::function<void(TSignalTimer&)> changes[] = {
      [](TSignalTimer& t) { t.SetEnabled(false); },
      [](TSignalTimer& t) { t.SetInterval(600000); },
      [](TSignalTimer& t) { t.SetFrequency(0.01); },
  };
  for (const auto& change : changes) {
    TQueuedCalls queue;
    TTicks ticks;
    TSignalTimer t(nullptr);
    t.SetInterval(1);
    t.SetOnTimer(ticks.Handler());
    t.SetEnabled(true);
    ASSERT_TRUE(QueuedAtLeast(queue, 2));
    change(t);
    queue.RunQueued();
    EXPECT_EQ(ticks.Calls, 0);
  }
}

// A handler may stop its own timer, in either thread, also by removing itself (it keeps running on
// what it captured).
TEST(SignalTimerThreads, AHandlerMayStopItsOwnTimer) {
  const std::function<void(TSignalTimer*)> stops[] = {
      [](TSignalTimer* t) { t->SetEnabled(false); },
      [](TSignalTimer* t) { t->SetOnTimer(nullptr); },
  };
  for (bool inThread : {true, false}) {
    for (const auto& stop : stops) {
      SCOPED_TRACE(inThread ? "in the timer thread" : "on the main thread");
      TQueuedCalls queue;
      std::atomic<size_t> calls{0};
      TSignalTimer t(nullptr);
      t.SetInThread(inThread);
      t.SetInterval(1);
      t.SetOnTimer([&, captured = std::string(64, 'x')](TObject* Sender) {
        stop(static_cast<TSignalTimer*>(Sender));
        calls += captured.size() / 64;
      });
      t.SetEnabled(true);
      if (!inThread) {
        ASSERT_TRUE(QueuedAtLeast(queue, 2));
        queue.RunQueued();
      }
      ASSERT_TRUE(WaitFor([&] { return calls > 0; }));
      std::this_thread::sleep_for(30ms);
      queue.RunQueued();
      EXPECT_EQ(calls, 1u);
    }
  }
}

TEST(SignalTimerThreads, NoHandlerRunsAfterDestruction) {
  {
    SCOPED_TRACE("ticks queued for the main thread");
    TQueuedCalls queue;
    TTicks ticks;
    auto t = std::make_unique<TSignalTimer>(nullptr);
    t->SetInterval(1);
    t->SetOnTimer(ticks.Handler());
    t->SetEnabled(true);
    ASSERT_TRUE(QueuedAtLeast(queue, 2));
    t.reset();
    EXPECT_GE(queue.RunQueued(), 2u);
    EXPECT_EQ(ticks.Calls, 0);
  }
  SCOPED_TRACE("a tick in progress in the timer thread");
  std::atomic<bool> entered{false}, inside{false};
  std::atomic<int> calls{0};
  auto t = std::make_unique<TSignalTimer>(nullptr);
  t->SetInThread(true);
  t->SetInterval(1);
  t->SetOnTimer([&](TObject*) {
    inside = true;
    entered = true;
    std::this_thread::sleep_for(20ms);
    ++calls;
    inside = false;
  });
  t->SetEnabled(true);
  ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
  t.reset();
  EXPECT_FALSE(inside);
  const int seen = calls;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls, seen);
}

namespace {

// A component that takes a while to go and notes how many ticks had come when it went.
class TSlowPart : public TComponent {
public:
  TSlowPart(TComponent* AOwner, std::atomic<int>& Calls, int& CallsAtDeletion)
      : TComponent(AOwner), FCalls(Calls), FCallsAtDeletion(CallsAtDeletion) {}
  ~TSlowPart() override {
    FCallsAtDeletion = FCalls;
    std::this_thread::sleep_for(30ms);
  }

private:
  std::atomic<int>& FCalls;
  int& FCallsAtDeletion;
};

}  // namespace

// The owner deletes its last component first; the timer, created before it, stops before that.
TEST(SignalTimerThreads, DestroyingTheOwnerStopsTheTimerBeforeItsOtherComponentsGo) {
  std::atomic<int> calls{0};
  int callsAtDeletion = -1;
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* t = new TSignalTimer(owner.get());
  new TSlowPart(owner.get(), calls, callsAtDeletion);
  t->SetInThread(true);
  t->SetInterval(1);
  t->SetOnTimer([&](TObject*) { ++calls; });
  t->SetEnabled(true);
  ASSERT_TRUE(WaitFor([&] { return calls >= 2; }));
  owner.reset();
  EXPECT_EQ(calls, callsAtDeletion);
}
