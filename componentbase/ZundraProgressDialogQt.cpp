// The progress dialog and its worker thread.

#include "componentbase/ZundraProgressDialog.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Gui.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace ZundraProgress {

// What the GUI thread and the worker share. The worker holds it too, so a thread left running by a
// stuck handler never reads freed memory of the dialog.
struct TState {
  std::atomic<int> Min{0};
  std::atomic<int> Max{0};
  std::atomic<int> Counter{0};
  std::atomic<bool> Stopped{true};
  std::mutex RangeLock;  // serialises the range setters of the two threads
};

// The end of one run's body, shared by its thread and its TZundraProgressThread.
struct TRun {
  std::mutex DoneLock;
  std::condition_variable DoneSignal;
  bool Done = false;  // under DoneLock: the body has returned
  pid_t Tid = 0;      // under DoneLock: the worker's kernel id while its body runs
};

// The window and the timers, made on first use.
class TUi {
public:
  QTimer UpdateTimer;
  QTimer WatchTimer;
  std::unique_ptr<TForm> Window;
  QProgressBar* Bar = nullptr;
  std::vector<QPointer<QWidget>> Disabled;
};

}  // namespace ZundraProgress

using ZundraProgress::TRun;
using ZundraProgress::TState;

namespace {

// How often the GUI thread looks for the end of the body.
constexpr int WatchInterval = 10;

int Saturated(int64_t V) { return static_cast<int>(std::clamp<int64_t>(V, INT_MIN, INT_MAX)); }

// The thread's nice value for Priority, relative to the process's own; idle is the idle class.
void ApplyPriority(pid_t Tid, TThreadPriority Priority) {
  static constexpr int offsets[] = {0, 10, 5, 0, -5, -10, -20};
  sched_param param{};
  if (Priority == tpIdle) {
    sched_setscheduler(Tid, SCHED_IDLE, &param);
    return;
  }
  sched_setscheduler(Tid, SCHED_OTHER, &param);
  const int base = getpriority(PRIO_PROCESS, 0);
  setpriority(PRIO_PROCESS, static_cast<id_t>(Tid), std::clamp(base + offsets[Priority], -20, 19));
}

// The body: OnCompute once, or once per step while neither stopped nor at the end of the range.
// An exception ends it; the run then ends as usual.
void RunBody(TState& S, const TNotifyEvent& Compute, TObject* Sender, bool InternalLoop, bool InfiniteLoop) {
  try {
    if (!InternalLoop) {
      if (Compute) Compute(Sender);
      return;
    }
    for (bool ended = false; !ended && !S.Stopped.load();) {
      if (Compute) Compute(Sender);
      if (InfiniteLoop || S.Counter.load() < S.Max.load())
        S.Counter.fetch_add(1);  // wraps over in an endless run (atomic arithmetic is modular)
      else
        ended = true;
    }
  } catch (...) {  // not reported: the end of the run follows
  }
}

// Every visible, enabled top-level window of the application but Except.
std::vector<QPointer<QWidget>> DisableOtherWindows(const QWidget* Except) {
  std::vector<QPointer<QWidget>> disabled;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == Except || !w->isVisible() || !w->isEnabled()) continue;
    w->setEnabled(false);
    disabled.emplace_back(w);
  }
  return disabled;
}

// The first window up the owner chain, or nullptr.
const QWidget* OwnerWindow(const TComponent* C) {
  for (const TComponent* o = C ? C->Owner() : nullptr; o; o = o->Owner())
    if (const auto* w = dynamic_cast<const QWidget*>(o)) return w->window();
  return nullptr;
}

}  // namespace

// ---- TZundraProgressThread --------------------------------------------------------------------------

struct TZundraProgressThread::TImpl {
  std::shared_ptr<TRun> Run = std::make_shared<TRun>();
  std::thread Thread;
};

TZundraProgressThread::TZundraProgressThread(TZundraProgressDialog* Dialog, std::shared_ptr<TState> State,
                                             TNotifyEvent Compute, TObject* Sender, bool InternalLoop,
                                             bool InfiniteLoop, TThreadPriority Priority)
    : FDialog(Dialog), FImpl(std::make_unique<TImpl>()) {
  FImpl->Thread = std::thread([S = std::move(State), R = FImpl->Run, Compute = std::move(Compute), Sender,
                               InternalLoop, InfiniteLoop, Priority] {
    {
      std::lock_guard lock(R->DoneLock);
      R->Tid = gettid();
      ApplyPriority(R->Tid, Priority);
    }
    RunBody(*S, Compute, Sender, InternalLoop, InfiniteLoop);
    std::lock_guard lock(R->DoneLock);
    R->Done = true;
    R->DoneSignal.notify_all();
  });
}

TZundraProgressThread::~TZundraProgressThread() {
  if (!FImpl->Thread.joinable()) return;
  if (Finished())
    FImpl->Thread.join();
  else
    FImpl->Thread.detach();
}

bool TZundraProgressThread::Finished() const {
  std::lock_guard lock(FImpl->Run->DoneLock);
  return FImpl->Run->Done;
}

bool TZundraProgressThread::WaitFor(int TimeoutMs) const {
  TRun& r = *FImpl->Run;
  std::unique_lock lock(r.DoneLock);
  return r.DoneSignal.wait_for(lock, std::chrono::milliseconds(std::max(TimeoutMs, 0)), [&] { return r.Done; });
}

void TZundraProgressThread::SetPriority(TThreadPriority Value) {
  // Under DoneLock the body has not returned, so the thread (and its id) is alive.
  std::lock_guard lock(FImpl->Run->DoneLock);
  if (!FImpl->Run->Done && FImpl->Run->Tid != 0) ApplyPriority(FImpl->Run->Tid, Value);
}

// ---- TZundraProgressDialog: properties --------------------------------------------------------------

ZUNDRA_PUBLISH(TZundraProgressDialog) {
  P.Prop("Loops", &TZundraProgressDialog::Loops, &TZundraProgressDialog::SetLoops).Default(1);
  P.Prop("ThreadPriority", &TZundraProgressDialog::ThreadPriority, &TZundraProgressDialog::SetThreadPriority)
      .Default(tpNormal);
  P.Prop("OnCompute", &TZundraProgressDialog::OnCompute);
  P.Prop("OnProgressUpdate", &TZundraProgressDialog::OnProgressUpdate);
  P.Prop("InternalLoop", &TZundraProgressDialog::InternalLoop, &TZundraProgressDialog::SetInternalLoop);
  P.Prop("InfiniteLoop", &TZundraProgressDialog::InfiniteLoop, &TZundraProgressDialog::SetInfiniteLoop)
      .Default(false);
  P.Prop("Min", &TZundraProgressDialog::Min, &TZundraProgressDialog::SetMin).Default(0);
  P.Prop("Max", &TZundraProgressDialog::Max, &TZundraProgressDialog::SetMax).Default(0);
  P.Prop("UpdateInterval", &TZundraProgressDialog::UpdateInterval, &TZundraProgressDialog::SetUpdateInterval)
      .Default(200);
  P.Prop("ShowDialog", &TZundraProgressDialog::ShowDialog, &TZundraProgressDialog::SetShowDialog).Default(false);
}

TZundraProgressDialog::TZundraProgressDialog(TComponent* AOwner)
    : TZundraComponent(AOwner), FState(std::make_shared<TState>()) {}

TZundraProgressDialog::~TZundraProgressDialog() {
  try {
    StopAndWait();
  } catch (const Exception& E) {
    // A handler that ignores Stopped: the thread keeps only its shared state and finishes alone.
    std::fprintf(stderr, "TZundraProgressDialog: %s; OnCompute must poll Stopped\n", E.Message().c_str());
    FThread.reset();
  }
  if (FUi) {
    for (const QPointer<QWidget>& w : FUi->Disabled)
      if (w) w->setEnabled(true);
  }
}

int TZundraProgressDialog::Min() const { return FState->Min.load(); }
int TZundraProgressDialog::Max() const { return FState->Max.load(); }
int TZundraProgressDialog::Loops() const { return Saturated(int64_t{Max()} - Min() + 1); }

namespace {
enum TRangeField { rfMin, rfMax, rfLoops };
}

void TZundraProgressDialog::StoreWhileLoading(int Which, int Value) {
  TLoadedRange& r = FLoadedRange;
  if (!r.Active) r = TLoadedRange{.Active = true};
  if (Which == rfMin) r.HasMin = true, r.Min = Value;
  if (Which == rfMax) r.HasMax = true, r.Max = Value;
  if (Which == rfLoops) r.HasLoops = true, r.Loops = Value;
}

void TZundraProgressDialog::SetMin(int A) {
  if (ComponentState().Contains(csLoading)) return StoreWhileLoading(rfMin, A);
  FLoadedRange.Active = false;
  std::lock_guard lock(FState->RangeLock);
  FState->Min = A;
  FState->Max = std::max(A, FState->Max.load());
}

void TZundraProgressDialog::SetMax(int B) {
  if (ComponentState().Contains(csLoading)) return StoreWhileLoading(rfMax, B);
  FLoadedRange.Active = false;
  std::lock_guard lock(FState->RangeLock);
  FState->Max = B;
  FState->Min = std::min(FState->Min.load(), B);
}

void TZundraProgressDialog::SetLoops(int N) {
  if (ComponentState().Contains(csLoading)) return StoreWhileLoading(rfLoops, N);
  SetMax(Saturated(int64_t{N} + Min() - 1));
}

void TZundraProgressDialog::SetRange(int AMin, int AMax) {
  std::lock_guard lock(FState->RangeLock);
  FState->Min = std::min(AMin, AMax);
  FState->Max = AMax;
}

void TZundraProgressDialog::DefineLoop(int AMin, int AMax) { SetRange(AMin, AMax); }

void TZundraProgressDialog::Loaded() {
  TZundraComponent::Loaded();
  // Absent from the stream means at the default: a load without them restores 0 .. 0.
  const TLoadedRange r = FLoadedRange.Active ? FLoadedRange : TLoadedRange{};
  FLoadedRange.Active = false;
  const int min = r.HasMin ? r.Min : 0;
  const int max = r.HasMax ? r.Max : r.HasLoops ? Saturated(int64_t{r.Loops} + min - 1) : 0;
  SetRange(min, max);
}

void TZundraProgressDialog::SetThreadPriority(TThreadPriority Value) {
  FThreadPriority = Value;
  if (FThread) FThread->SetPriority(Value);
}

void TZundraProgressDialog::SetUpdateInterval(int Value) {
  FUpdateInterval = Value;
  if (FUi) FUi->UpdateTimer.setInterval(std::max(Value, 0));
}

int TZundraProgressDialog::Counter() const { return FState->Counter.load(); }
void TZundraProgressDialog::SetCounter(int Value) { FState->Counter = Value; }
bool TZundraProgressDialog::Stopped() const { return FState->Stopped.load(); }
void TZundraProgressDialog::Stop() { FState->Stopped = true; }

// ---- The window -----------------------------------------------------------------------------------

ZundraProgress::TUi& TZundraProgressDialog::Ui() {
  if (!FUi) {
    FUi = std::make_unique<ZundraProgress::TUi>();
    FUi->UpdateTimer.setInterval(std::max(FUpdateInterval, 0));
    FUi->WatchTimer.setInterval(WatchInterval);
    QObject::connect(&FUi->UpdateTimer, &QTimer::timeout, Guarded([this] { UpdateProgress(); }));
    QObject::connect(&FUi->WatchTimer, &QTimer::timeout, Guarded([this] {
                       if (FThread && FThread->Finished()) EndRun();
                     }));
  }
  return *FUi;
}

TForm* TZundraProgressDialog::ProgressWindow() {
  ZundraProgress::TUi& ui = Ui();
  if (ui.Window) return ui.Window.get();
  auto window = std::make_unique<TForm>(nullptr);
  window->SetCaption("Processing");
  window->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 800, 600);
  window->resize(screen.width() / 8, screen.height() / 10);

  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* panel = new QWidget(window.get());
  panel->setFixedHeight(34);
  auto* cancel = new QPushButton("&Cancel", panel);
  QFont font = cancel->font();
  font.setPixelSize(11);
  cancel->setFont(font);
  cancel->setFixedSize(80, 24);
  cancel->setFocusPolicy(Qt::NoFocus);
  cancel->setDefault(true);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(cancel, 0, Qt::AlignCenter);
  QObject::connect(cancel, &QPushButton::clicked, Guarded([this] { Stop(); }));
  // Escape is the Cancel button here: closing the window alone would leave the work running.
  window->SetCloseOnEscape(false);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window.get());
  QObject::connect(escape, &QShortcut::activated, cancel, &QPushButton::click);

  ui.Bar = new QProgressBar(window.get());
  ui.Bar->setOrientation(Qt::Horizontal);
  ui.Bar->setTextVisible(false);
  ui.Bar->setRange(Min(), std::max(Max(), Min() + 1));
  ui.Bar->setValue(Min());
  layout->addWidget(panel);
  layout->addWidget(ui.Bar, 1);
  ui.Window = std::move(window);
  return ui.Window.get();
}

// The bar over [Min, Max] (Min = Max: [Min, Min + 1], so the bar never turns into a busy indicator)
// at Position, clamped.
static void ShowPosition(QProgressBar& Bar, int Min, int Max, int64_t Position) {
  const int top = Max > Min ? Max : Saturated(int64_t{Min} + 1);
  Bar.setRange(Min, top);
  Bar.setValue(static_cast<int>(std::clamp<int64_t>(Position, Min, top)));
}

// ---- Runs -----------------------------------------------------------------------------------------

void TZundraProgressDialog::Report(TObject* Sender, TZundraProgressEvent Event) {
  Fire(OnProgressUpdate, Sender, Event);
}

void TZundraProgressDialog::Start() {
  if (FThread || !Stopped()) return;
  if (!QCoreApplication::instance()) ERaise("No GUI application");
  ZundraProgress::TUi& ui = Ui();
  FState->Counter = Min();
  FState->Stopped = false;
  ui.UpdateTimer.start();
  if (FShowDialog || ui.Window) {
    ProgressWindow();
    ShowPosition(*ui.Bar, Min(), Max(), Min());
  }
  try {
    BeginRun();
    FThread = std::make_unique<TZundraProgressThread>(this, FState, OnCompute, Owner(), FInternalLoop,
                                                      FInfiniteLoop, FThreadPriority);
  } catch (...) {
    ui.UpdateTimer.stop();
    if (ui.Window) ui.Window->hide();
    for (const QPointer<QWidget>& w : ui.Disabled)
      if (w) w->setEnabled(true);
    ui.Disabled.clear();
    FState->Stopped = true;
    throw;
  }
  ui.WatchTimer.start();
}

void TZundraProgressDialog::BeginRun() {
  Report(Owner(), mpeStart);
  if (!FShowDialog) return;
  TForm* window = ProgressWindow();
  FUi->Disabled = DisableOtherWindows(window);
  if (const QWidget* owner = OwnerWindow(this))
    window->move(owner->geometry().center() - QPoint(window->width() / 2, window->height() / 2));
  window->show();
}

void TZundraProgressDialog::UpdateProgress() {
  Report(this, mpeUpdate);
  if (!FShowDialog || !FUi || !FUi->Bar) return;
  const int min = Min();
  const int max = Max();
  int64_t position = Counter();
  if (FInfiniteLoop) {
    const int64_t loops = std::max<int64_t>(int64_t{max} - min + 1, 1);
    position = min + ((position - min) % loops + loops) % loops;
  }
  ShowPosition(*FUi->Bar, min, max, position);
}

void TZundraProgressDialog::EndRun() {
  if (!FThread || !FThread->Finished() || FEnding) return;
  FEnding = true;
  TScopeExit idle([this] {
    FState->Stopped = true;
    FThread.reset();
    FEnding = false;
  });
  ZundraProgress::TUi& ui = *FUi;
  ui.WatchTimer.stop();
  ui.UpdateTimer.stop();
  if (ui.Window) ui.Window->hide();
  for (const QPointer<QWidget>& w : ui.Disabled)
    if (w) w->setEnabled(true);
  ui.Disabled.clear();
  // While the owner is being destroyed its handlers are gone with it.
  if (!ComponentState().Contains(csDestroying)) Report(Owner(), mpeFinish);
}

void TZundraProgressDialog::StopAndWait(int TimeoutMs) {
  if (!FThread) return;
  Stop();
  if (!FThread->WaitFor(TimeoutMs))
    ERaise("The computation did not stop within " + std::to_string(TimeoutMs) + " ms");
  EndRun();
}
