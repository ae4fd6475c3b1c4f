#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gui.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/Settings.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Seams that record the message boxes shown and answer with a fixed result.
struct TRecordedBoxes {
  std::vector<TMessageBoxRequest> Shown;
  int Answer = mrOk;
  TDialogSeams Seams() {
    TDialogSeams s = DialogSeams();
    s.MessageBox = [this](const TMessageBoxRequest& R) {
      Shown.push_back(R);
      return Answer;
    };
    return s;
  }
};

// A form whose mouse press handler fails the way a component failure does.
class TFailingWidget : public TForm {
public:
  TFailingWidget() : TForm(nullptr) {}
  int Presses = 0;

protected:
  void mousePressEvent(QMouseEvent*) override {
    ++Presses;
    throw Exception("Analyzer: Input = nil!");
  }
};

}  // namespace

TEST(GuiCatchPoint, ExceptionFromAnEventHandlerIsShownAndTheProgramGoesOn) {
  TRecordedBoxes boxes;
  TDialogSeamsScope scope(boxes.Seams());
  TFailingWidget w;
  w.resize(50, 50);
  w.show();
  QTest::mouseClick(&w, Qt::LeftButton);
  QTest::mouseClick(&w, Qt::LeftButton);
  EXPECT_EQ(w.Presses, 2);
  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[0].Text, "Analyzer: Input = nil!");
  EXPECT_EQ(boxes.Shown[0].Type, mtError);
  EXPECT_TRUE(boxes.Shown[0].Buttons.Contains(mbOK));
}

TEST(GuiCatchPoint, GuardedHandlersOfSignalsShowTheirFailure) {
  TRecordedBoxes boxes;
  TDialogSeamsScope scope(boxes.Seams());
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, Guarded([] { throw Exception("timer handler"); }));
  timer.setSingleShot(true);
  timer.start(0);
  QTest::qWait(20);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Text, "timer handler");
}

TEST(GuiCatchPoint, RunGuardedAnswersWhetherTheCallFailed) {
  TRecordedBoxes boxes;
  TDialogSeamsScope scope(boxes.Seams());
  EXPECT_TRUE(RunGuarded([] {}));
  EXPECT_FALSE(RunGuarded([] { throw Exception("boom"); }));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Text, "boom");
}

namespace {

// Posts calls 0, 1, 2 from a worker thread through Post, then runs the GUI thread's events, and
// expects them to run there, in order, and not before.
void ExpectPostedCallsRunOnTheGuiThreadInOrder(const std::function<void(std::function<void()>)>& Post) {
  std::vector<int> order;
  std::vector<bool> onGui;
  QThread* gui = QThread::currentThread();
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      Post([&, i] {
        order.push_back(i);
        onGui.push_back(QThread::currentThread() == gui);
      });
  });
  worker.join();
  EXPECT_TRUE(order.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(onGui, (std::vector<bool>{true, true, true}));
}

}  // namespace

TEST(GuiPost, CallsPostedFromAnotherThreadRunOnTheGuiThreadInOrder) {
  ExpectPostedCallsRunOnTheGuiThreadInOrder(PostToGuiThread);
}

// The headless layers (the timer, the sound devices) reach the GUI thread through the main-thread
// queue, which the application object provides.
TEST(GuiPostThreads, TheApplicationIsTheMainThreadQueueOfTheHeadlessLayers) {
  ASSERT_TRUE(HasMainThreadQueue());
  ExpectPostedCallsRunOnTheGuiThreadInOrder(QueueToMainThread);
}

// A worker writes plain memory, posts a call that reads it and runs on while the GUI thread runs the
// call. The posted call is the only ordering between the write and the read, so under
// ThreadSanitizer this passes only when the hand-over is one it can see. (Qt's glib event loop
// often takes a lock that ThreadSanitizer sees on the way; with QT_NO_GLIB=1 nothing else orders
// the two, and a call handed over through Qt's own queue is reported every time.)
TEST(GuiPostThreads, APostedCallSeesWhatTheWorkerWroteBeforePosting) {
  struct TBlock {
    std::vector<int> Values;
  };
  std::atomic<bool> release{false};
  std::vector<int> seen;
  bool ran = false;
  std::thread worker([&] {
    auto block = std::make_shared<TBlock>();
    block->Values = {1, 2, 3};
    PostToGuiThread([&, block] {
      seen = block->Values;
      ran = true;
    });
    block.reset();  // the call keeps the block
    while (!release.load()) std::this_thread::yield();
  });
  for (int i = 0; i < 2000 && !ran; ++i) {
    QCoreApplication::processEvents();
    if (!ran) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  release = true;
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(GuiPost, AFailingPostedCallIsShown) {
  TRecordedBoxes boxes;
  TDialogSeamsScope scope(boxes.Seams());
  PostToGuiThread([] { throw Exception("late failure"); });
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Text, "late failure");
}

// A posted call that posts the next one, 1000 times: the event loop runs its timers and events
// between them. Before, one wake event ran the whole chain, and a timer due at its start fired only
// after the last call.
TEST(GuiPost, CallsPostedWhileTheQueueRunsWaitForTheEventLoop) {
  constexpr int Chain = 1000;
  int ran = 0;
  std::function<void()> step = [&] {
    if (++ran < Chain) PostToGuiThread(step);
  };
  int seenByTimer = -1;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] { seenByTimer = ran; });
  timer.start(0);
  PostToGuiThread(step);
  int seenByEvent = -1;
  QMetaObject::invokeMethod(&timer, [&] { seenByEvent = ran; }, Qt::QueuedConnection);
  while (ran < Chain || seenByTimer < 0) QCoreApplication::processEvents();
  EXPECT_EQ(seenByEvent, 1);  // posted right behind the first call's wake event
  EXPECT_GE(seenByTimer, 0);
  // The timer due at once fires right behind the first call (1 here, whatever the machine's speed:
  // the order is the event loop's); one wake event for the whole chain gave 1000.
  EXPECT_LE(seenByTimer, 10);
}

// A worker posts a call every millisecond, each taking 3 ms on the GUI thread: the queue only grows,
// yet a 50 ms timer fires while the worker still posts. Before, the event loop never ran again until
// the worker stopped, which the 1000th call makes it do (after 3 s).
TEST(GuiPostThreads, ABurstOfPostedCallsLeavesTheEventLoopItsTurn) {
  constexpr int Limit = 1000;
  std::atomic<bool> stop{false};
  int ran = 0;
  auto slowCall = [&] {
    if (++ran >= Limit) stop = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  };
  std::thread worker([&] {
    while (!stop.load()) {
      PostToGuiThread(slowCall);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int ranWhenFired = -1;
  QTimer::singleShot(50, [&] {
    ranWhenFired = ran;
    stop = true;
  });
  while (ranWhenFired < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  QCoreApplication::processEvents();  // what is still queued runs
  // Each wake runs the calls queued when it came, and the queue grows about threefold per run, so
  // the timer fires behind the run that passes 50 ms: 66 to 95 calls here (under load). Where the
  // event loop never got its turn the count reached the Limit.
  EXPECT_LT(ranWhenFired, 300);
}

TEST(GuiBeep, TheHookReplacesThePlatformBeep) {
  int beeps = 0;
  SetBeepHook([&] { ++beeps; });
  Beep();
  Beep();
  SetBeepHook(nullptr);
  EXPECT_EQ(beeps, 2);
}

TEST(GuiDialogs, SeamsAnswerForTheDialogsAndAreRestored) {
  TDialogSeams s = DialogSeams();
  s.InputQuery = [](const TInputBoxRequest& R, std::string& Value) {
    if (R.Prompt == "cancel") return false;
    Value += "!";
    return true;
  };
  s.FileDialog = [](TFileDialogRequest& R) {
    R.FileName = "/tmp/x.wav";
    R.FilterIndex = 2;
    return R.Mode == fdmOpen;
  };
  s.FolderDialog = [](TFolderDialogRequest& R) {
    R.Directory = "/tmp";
    return true;
  };
  {
    TDialogSeamsScope scope(s);
    EXPECT_EQ(InputBox("Name", "accept", "abc"), "abc!");
    EXPECT_EQ(InputBox("Name", "cancel", "abc"), "abc");
    TFileDialogRequest open{fdmOpen, "Open", "Wave files|*.wav|All files|*.*", "wav", "", "", 1};
    EXPECT_TRUE(PromptForFileName(open));
    EXPECT_EQ(open.FileName, "/tmp/x.wav");
    EXPECT_EQ(open.FilterIndex, 2);
    TFileDialogRequest save{fdmSave, "Save", "", "", "", "", 1};
    EXPECT_FALSE(PromptForFileName(save));
    TFolderDialogRequest folder{"Folder", ""};
    EXPECT_TRUE(SelectDirectory(folder));
    EXPECT_EQ(folder.Directory, "/tmp");
  }
}

namespace {

class TTestForm : public TForm {
public:
  using TForm::TForm;
};

}  // namespace

TEST(GuiForms, RegistryFindsClassesIgnoringCase) {
  RegisterFormClass<TTestForm>("TTestForm");
  EXPECT_TRUE(FormClassRegistered("ttestform"));
  std::unique_ptr<TForm> form(CreateForm("TTESTFORM", nullptr));
  EXPECT_NE(dynamic_cast<TTestForm*>(form.get()), nullptr);
  UnRegisterFormClass("tTestForm");
  EXPECT_FALSE(FormClassRegistered("TTestForm"));
  EXPECT_EQ(MessageOf([] { delete CreateForm("TNoSuchForm", nullptr); }), "Class TNoSuchForm not found");
}

TEST(GuiForms, AFormOwnsItsComponentsAndUnlinksFromBothTrees) {
  QWidget parent;
  TComponent owner(nullptr);
  auto* form = new TForm(&owner, &parent);
  auto* part = new TComponent(form);
  part->SetName("Part");
  EXPECT_EQ(form->FindComponent("part"), part);
  EXPECT_EQ(parent.children().size(), 1);
  delete form;  // removed from the owner and from the parent widget, its components with it
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_TRUE(parent.children().isEmpty());

  auto* second = new TForm(&owner, &parent);
  (void)second;
  owner.DestroyComponents();  // the component side frees it: the widget side forgets it
  EXPECT_TRUE(parent.children().isEmpty());
}

TEST(GuiForms, ShowModalEndsWithTheModalResult) {
  TForm form(nullptr);
  TDialogSeamsScope scope(QtDialogSeams());
  QTimer::singleShot(0, &form, [&] { form.SetModalResult(mrOk); });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_FALSE(form.isVisible());
  QTimer::singleShot(0, &form, [&] { form.close(); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST(GuiForms, WindowPlacementRoundTripsThroughTheSettingsStore) {
  QWidget w;
  w.setGeometry(30, 40, 300, 200);
  SaveWindowPlacement(w, "\\Software\\Orvanth\\Quorbel", "DrawIt");
  QWidget v;
  v.setGeometry(1, 2, 100, 100);
  LoadWindowPlacement(v, "\\Software\\Orvanth\\Quorbel", "DrawIt");
  EXPECT_EQ(v.geometry(), QRect(30, 40, 300, 200));
  QWidget u;
  u.setGeometry(5, 6, 70, 80);
  LoadWindowPlacement(u, "\\Software\\Orvanth\\Nowhere", "DrawIt");
  EXPECT_EQ(u.geometry(), QRect(5, 6, 70, 80));
}

// Escape closes a form shown as a window of its own, also a modal one, and only such a form.
TEST(GuiForms, EscapeClosesAWindowButNotAFormInsideOneNorAMainWindow) {
  TForm window(nullptr);
  window.show();
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());

  TDialogSeamsScope scope(QtDialogSeams());
  QTimer::singleShot(0, &window, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
  EXPECT_EQ(window.ShowModal(), mrCancel);

  TForm host(nullptr);
  TForm* inside = new TForm(nullptr, &host);
  host.show();
  QTest::keyClick(inside, Qt::Key_Escape);  // goes up to the host, a window: it closes
  EXPECT_TRUE(inside->isVisibleTo(&host));
  EXPECT_FALSE(host.isVisible());

  TForm main(nullptr);
  main.SetCloseOnEscape(false);
  main.show();
  QTest::keyClick(&main, Qt::Key_Escape);
  EXPECT_TRUE(main.isVisible());
}

// The close button a window adds shows while the form is a window and closes it.
TEST(GuiForms, TheCloseButtonShowsOnlyOnAWindowAndClosesIt) {
  TForm window(nullptr);
  auto* layout = new QVBoxLayout(&window);
  QPushButton* close = window.AddCloseButton(layout);
  EXPECT_EQ(close->text(), "Close");
  window.show();
  EXPECT_TRUE(close->isVisible());
  close->click();
  EXPECT_FALSE(window.isVisible());

  QWidget host;
  TForm inside(nullptr, &host);
  QPushButton* hidden = inside.AddCloseButton(new QVBoxLayout(&inside));
  host.show();
  EXPECT_FALSE(hidden->isVisibleTo(&host));
}
