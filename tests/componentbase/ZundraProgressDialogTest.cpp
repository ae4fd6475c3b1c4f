// The progress dialog: its step range, stream round trip, runs on the worker thread (counter order,
// cancel, one finish per run, Start twice, stuck handlers, destruction during a run) and its window.

#include "componentbase/ZundraProgressDialog.h"

#include "platform/gui/Forms.h"
#include "platform/vcl/Streams.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// ---- The step range ----

struct TRangeCase {
  const char* Name;
  std::function<void(TZundraProgressDialog&)> Change;
  int Min, Max, Loops;
};

TEST(ProgressRange, SettersKeepLoopsEqualToTheRange) {
  const TRangeCase cases[] = {
      {"defaults", [](TZundraProgressDialog&) {}, 0, 0, 1},
      {"DefineLoop(1, 10)", [](TZundraProgressDialog& d) { d.DefineLoop(1, 10); }, 1, 10, 10},
      {"Loops 5 with Min 3", [](TZundraProgressDialog& d) { d.SetMin(3), d.SetLoops(5); }, 3, 7, 5},
      {"Min 20 with Max 10", [](TZundraProgressDialog& d) { d.SetMax(10), d.SetMin(20); }, 20, 20, 1},
      {"Max -5 with Min 0", [](TZundraProgressDialog& d) { d.SetMax(-5); }, -5, -5, 1},
      {"Loops 0 moves Min down", [](TZundraProgressDialog& d) { d.SetLoops(0); }, -1, -1, 1},
      {"DefineLoop(8, 2)", [](TZundraProgressDialog& d) { d.DefineLoop(8, 2); }, 2, 2, 1},
      {"whole Integer range saturates Loops", [](TZundraProgressDialog& d) { d.DefineLoop(INT_MIN, INT_MAX); },
       INT_MIN, INT_MAX, INT_MAX},
      {"Loops at the Integer limit", [](TZundraProgressDialog& d) { d.SetMin(10), d.SetLoops(INT_MAX); }, 10,
       INT_MAX, INT_MAX - 9},
  };
  for (const TRangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TZundraProgressDialog d(nullptr);
    c.Change(d);
    EXPECT_EQ(d.Min(), c.Min);
    EXPECT_EQ(d.Max(), c.Max);
    EXPECT_EQ(d.Loops(), c.Loops);
  }
}

TEST(ProgressRange, NewDialogIsIdleWithThePublishedDefaults) {
  TZundraProgressDialog d(nullptr);
  EXPECT_TRUE(d.Stopped());
  EXPECT_EQ(d.Thread(), nullptr);
  EXPECT_TRUE(d.InternalLoop());
  EXPECT_FALSE(d.InfiniteLoop());
  EXPECT_EQ(d.UpdateInterval(), 200);
  EXPECT_EQ(d.ThreadPriority(), tpNormal);
  EXPECT_FALSE(d.ShowDialog());
}

// A load gives back the stored range whatever range the dialog had and in whatever order the three
// properties come (Loops is read first; an absent Min or Max is its default 0).
TEST(ProgressRange, StreamLoadRestoresTheSavedRangeExactly) {
  const std::pair<int, int> saved[] = {{0, 10}, {-5, 0}, {-5, -2}, {3, 3}, {0, 0}, {4, 9}};
  const std::pair<int, int> before[] = {{7, 20}, {-100, -50}, {0, 0}};
  for (auto [min, max] : saved) {
    for (auto [min0, max0] : before) {
      SCOPED_TRACE(std::to_string(min) + ".." + std::to_string(max) + " over " + std::to_string(min0) + ".." +
                   std::to_string(max0));
      TZundraProgressDialog source(nullptr);
      source.DefineLoop(min, max);
      TMemoryStream stream;
      source.SaveToStream(stream);
      TZundraProgressDialog target(nullptr);
      target.DefineLoop(min0, max0);
      stream.SetPosition(0);
      target.LoadFromStream(stream);
      EXPECT_EQ(target.Min(), min);
      EXPECT_EQ(target.Max(), max);
      EXPECT_EQ(target.Loops(), max - min + 1);
    }
  }
}

// ---- Runs ----

// A dialog owned by a component, recording its reports (GUI thread) and its computations (worker).
class ProgressRun : public ::testing::Test {
protected:
  ProgressRun() : Dialog(new TZundraProgressDialog(&Owner)) {
    Dialog->SetUpdateInterval(5);
    Dialog->OnProgressUpdate = [this](TObject* Sender, TZundraProgressEvent Event) {
      Events.push_back(Event);
      Senders.push_back(Sender);
    };
  }

  // Runs the event loop until the run has ended.
  bool WaitUntilIdle(int TimeoutMs = 10000) {
    return QTest::qWaitFor([&] { return Dialog->Thread() == nullptr && Dialog->Stopped(); }, TimeoutMs);
  }
  int Count(TZundraProgressEvent E) const { return static_cast<int>(std::count(Events.begin(), Events.end(), E)); }
  std::vector<int> Computed() {
    std::lock_guard lock(Lock);
    return Counters;
  }
  void Record(int Counter) {
    std::lock_guard lock(Lock);
    Counters.push_back(Counter);
    ComputeThreads.push_back(std::this_thread::get_id());
  }
  // Makes every step record its counter (when Recording) and hold until Release is set.
  void HoldEachStep(bool Recording = true) {
    Dialog->OnCompute = [this, Recording](TObject*) {
      if (Recording) Record(Dialog->Counter());
      Inside = true;
      while (!Release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }
  bool WaitInsideStep() { return QTest::qWaitFor([&] { return Inside.load(); }, 10000); }

  std::atomic<bool> Inside{false}, Release{false};  // before Owner: a held step reads them
  TComponent Owner{nullptr};
  TZundraProgressDialog* Dialog;  // owned by Owner
  std::vector<TZundraProgressEvent> Events;
  std::vector<TObject*> Senders;
  std::mutex Lock;
  std::vector<int> Counters;
  std::vector<std::thread::id> ComputeThreads;
};

TEST_F(ProgressRun, ThreadsRunEveryStepInOrderOnTheWorker) {
  struct TCase {
    int Min, Max;
    std::vector<int> Steps;
  };
  const TCase cases[] = {{0, 0, {0}}, {1, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {-2, 1, {-2, -1, 0, 1}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Min) + ".." + std::to_string(c.Max));
    Counters.clear();
    ComputeThreads.clear();
    Events.clear();
    Senders.clear();
    TObject* computeSender = nullptr;
    Dialog->DefineLoop(c.Min, c.Max);
    Dialog->OnCompute = [&](TObject* Sender) {
      computeSender = Sender;
      Record(Dialog->Counter());
    };
    Dialog->Start();
    EXPECT_FALSE(Dialog->Stopped());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Computed(), c.Steps);
    for (std::thread::id id : ComputeThreads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(computeSender, &Owner);
    ASSERT_GE(Events.size(), 2u);
    EXPECT_EQ(Events.front(), mpeStart);
    EXPECT_EQ(Senders.front(), &Owner);
    EXPECT_EQ(Events.back(), mpeFinish);
    EXPECT_EQ(Senders.back(), &Owner);
    EXPECT_EQ(Count(mpeStart), 1);
    EXPECT_EQ(Count(mpeFinish), 1);
    for (size_t i = 1; i + 1 < Events.size(); ++i) {
      EXPECT_EQ(Events[i], mpeUpdate);
      EXPECT_EQ(Senders[i], Dialog);
    }
  }
}

// Without InternalLoop the handler runs once, counts its own steps and polls Stopped.
TEST_F(ProgressRun, ThreadsHandlerOwnLoopCountsAndStops) {
  Dialog->SetInternalLoop(false);
  Dialog->DefineLoop(0, 1000000);
  std::atomic<int> calls{0};
  Dialog->OnCompute = [&](TObject*) {
    ++calls;
    for (int i = 0; i <= 1000000 && !Dialog->Stopped(); ++i) {
      Dialog->SetCounter(i);
      if (i == 50) Dialog->Stop();
    }
  };
  Dialog->Start();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Dialog->Counter(), 50);
  EXPECT_EQ(Count(mpeFinish), 1);
}

// Cancel (the window's button) during a computation: no further step runs, the run ends once.
TEST_F(ProgressRun, ThreadsCancelStopsBeforeTheNextStep) {
  Dialog->SetShowDialog(true);
  Dialog->DefineLoop(1, 100);
  HoldEachStep();
  Dialog->Start();
  ASSERT_TRUE(WaitInsideStep());
  auto* cancel = Dialog->ProgressWindow()->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(Dialog->Stopped());
  Release = true;
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Computed(), std::vector<int>{1});
  EXPECT_EQ(Count(mpeFinish), 1);
}

TEST_F(ProgressRun, ThreadsStartTwiceMakesNoSecondRun) {
  Dialog->DefineLoop(1, 3);
  HoldEachStep();
  Dialog->Start();
  ASSERT_TRUE(WaitInsideStep());
  TZundraProgressThread* first = Dialog->Thread();
  ASSERT_NE(first, nullptr);
  Dialog->Start();
  EXPECT_EQ(Dialog->Thread(), first);
  // Cancelled but not yet ended: still no second run.
  Dialog->Stop();
  Dialog->Start();
  EXPECT_EQ(Dialog->Thread(), first);
  Release = true;
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Computed(), std::vector<int>{1});
  EXPECT_EQ(Count(mpeStart), 1);
  EXPECT_EQ(Count(mpeFinish), 1);
  // Idle again: a new run starts.
  Release = true;
  Dialog->Start();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Computed(), (std::vector<int>{1, 1, 2, 3}));
  EXPECT_EQ(Count(mpeFinish), 2);
}

TEST_F(ProgressRun, ThreadsExceptionInComputeStillEndsTheRunOnce) {
  Dialog->DefineLoop(1, 5);
  Dialog->OnCompute = [&](TObject*) {
    Record(Dialog->Counter());
    if (Dialog->Counter() == 2) ERaise("failed step");
  };
  Dialog->Start();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Computed(), (std::vector<int>{1, 2}));
  EXPECT_EQ(Count(mpeFinish), 1);
}

// A handler that ignores Stopped: StopAndWait gives up after its limit, the run ends later as usual.
TEST_F(ProgressRun, ThreadsStopAndWaitReportsAStuckHandler) {
  HoldEachStep(false);
  Dialog->Start();
  ASSERT_TRUE(WaitInsideStep());
  ExpectRaise([&] { Dialog->StopAndWait(50); }, "The computation did not stop within 50 ms");
  EXPECT_NE(Dialog->Thread(), nullptr);
  EXPECT_EQ(Count(mpeFinish), 0);
  Release = true;
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Count(mpeFinish), 1);
}

TEST_F(ProgressRun, ThreadsDestroyingDuringARunEndsItFirst) {
  Dialog->SetInfiniteLoop(true);
  std::atomic<int> steps{0};
  Dialog->OnCompute = [&](TObject*) { ++steps; };
  Dialog->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return steps.load() > 10; }, 10000));
  delete Dialog;
  EXPECT_EQ(Count(mpeFinish), 1);
  const int after = steps;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(steps, after);
}

// The worker's nice value follows ThreadPriority, relative to the process's own.
TEST_F(ProgressRun, ThreadsTakeTheirPriority) {
  const int base = getpriority(PRIO_PROCESS, 0);
  std::atomic<int> nice{-100};
  Dialog->SetThreadPriority(tpLowest);
  Dialog->OnCompute = [&](TObject*) { nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
  Dialog->Start();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(nice, std::min(base + 10, 19));
}

// ---- The window ----

// The bar during a run in which the handler holds Counter at Value.
class ProgressBarRun : public ProgressRun {
protected:
  QProgressBar* Bar() { return Dialog->ProgressWindow()->findChild<QProgressBar*>(); }
  // Starts a run holding Counter at Value; answers once the bar shows Expected.
  bool ShowsWhileHeld(int Value, int Expected) {
    Dialog->SetShowDialog(true);
    Dialog->SetInternalLoop(false);
    Release = false;
    Dialog->OnCompute = [this, Value](TObject*) {
      Dialog->SetCounter(Value);
      while (!Release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    Dialog->Start();
    return QTest::qWaitFor([&] { return Bar()->value() == Expected && Dialog->Counter() == Value; }, 10000);
  }
  void EndRun() {
    Release = true;
    ASSERT_TRUE(WaitUntilIdle());
  }
  std::atomic<bool> Release{false};
};

TEST_F(ProgressBarRun, ThreadsBarPositionStaysWithinTheRange) {
  struct TCase {
    const char* Name;
    int Min, Max;
    bool Infinite;
    int Counter, Expected;
  };
  const TCase cases[] = {
      {"plain", 0, 100, false, 40, 40},
      {"above Max", 3, 5, false, 100, 5},
      {"infinite, Min 3", 3, 5, true, 7, 4},  // 3 + (7 - 3) mod 3
      {"infinite, one loop", 0, 0, true, 9, 0},
      {"infinite, below Min", 10, 13, true, 8, 12},  // 10 + (-2 mod 4)
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Dialog->DefineLoop(c.Min, c.Max);
    Dialog->SetInfiniteLoop(c.Infinite);
    EXPECT_TRUE(ShowsWhileHeld(c.Counter, c.Expected)) << "bar at " << Bar()->value();
    EXPECT_GE(Bar()->value(), Bar()->minimum());
    EXPECT_LE(Bar()->value(), Bar()->maximum());
    EndRun();
  }
}

TEST_F(ProgressBarRun, ThreadsWindowShowsDuringTheRunWithOtherWindowsDisabled) {
  QWidget other;
  other.show();
  Dialog->DefineLoop(0, 100);
  ASSERT_TRUE(ShowsWhileHeld(0, 0));
  TForm* window = Dialog->ProgressWindow();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(other.isEnabled());
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(window->Caption(), "Processing");
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  auto* cancel = window->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "&Cancel");
  EXPECT_EQ(cancel->size(), QSize(80, 24));
  EXPECT_EQ(cancel->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(cancel->isDefault());
  EndRun();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(other.isEnabled());
}

// The window at 0, 50 and 100 %, saved for a look; the bar's filled part grows with the counter.
TEST_F(ProgressBarRun, ThreadsWindowPictures) {
  Dialog->DefineLoop(0, 100);
  std::vector<QColor> quarters;
  for (int percent : {0, 50, 100}) {
    SCOPED_TRACE(percent);
    ASSERT_TRUE(ShowsWhileHeld(percent, percent));
    const QImage image = Dialog->ProgressWindow()->grab().toImage();
    SaveTestPicture(image, "progress_" + std::to_string(percent) + ".png");
    // Samples of the bar a quarter and three quarters along: filled up to the counter's share.
    const QRect bar = Bar()->geometry();
    const int y = bar.center().y();
    const QColor quarter = image.pixelColor(bar.left() + bar.width() / 4, y);
    const QColor threeQuarters = image.pixelColor(bar.left() + 3 * bar.width() / 4, y);
    EXPECT_EQ(quarter == threeQuarters, percent != 50);
    quarters.push_back(quarter);
    EndRun();
  }
  EXPECT_NE(quarters[0], quarters[2]);  // empty and full
  EXPECT_EQ(quarters[1], quarters[2]);  // the first quarter is filled at 50 %
}

}  // namespace
