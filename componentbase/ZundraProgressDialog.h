#pragma once
// The progress dialog of unit ZundraDialogs (code in ZundraProgressDialogQt.cpp, on Qt Widgets):
// TZundraProgressDialog runs a long computation on a worker thread while the GUI thread stays
// responsive, counts its steps, reports start, progress and end, and can show a small stay-on-top
// window with a progress bar and a Cancel button while the other windows are disabled.
//
// Handlers of OnCompute must poll Stopped() (with InternalLoop they return after each step): a
// handler that ignores it cannot be stopped, and StopAndWait gives up on it after its time limit.
//
// Choices:
// - The worker thread touches only the run's shared state (Counter, Stopped, the loop range: atomics)
//   and OnCompute; the GUI thread finds the end of the body by a 10 ms watch timer, so no call
//   crosses from the worker into Qt.
// - A run uses the OnCompute, InternalLoop and InfiniteLoop it started with; the loop range stays
//   live, so a handler may redefine it (DefineLoop) from the worker thread.
// - The bar shows Counter within [Min, Max] (clamped); with InfiniteLoop it shows
//   Min + (Counter - Min) mod Loops, which stays in range for every Min and for Loops 1.
// - The end of a run puts the dialog back to idle (Stopped, no thread, windows enabled) on every
//   path, also when the mpeFinish handler raises.
// - StopAndWait sets Stopped, waits for the body to return at most TimeoutMs, then runs the end of
//   the run itself; a body still running then raises "The computation did not stop within <n> ms".
//   The destructor reports such a handler on stderr and leaves the thread to finish on its own.
// - A stream load restores the stored range exactly: Loops, Min and Max are applied together in
//   Loaded, whatever order they are read in (an absent Min or Max is its default, 0).
// - The progress window and the timers are made on first use, so a dialog that never runs needs
//   no GUI application.
// - ThreadPriority sets the worker's nice value (idle: the idle class; lowest 10, lower 5, normal 0,
//   higher -5, highest -10, time-critical -20); raising it above the process's own is kept only
//   where the system allows it.

#include "componentbase/ZundraBaseComp.h"
#include "platform/vcl/TypInfo.h"

#include <functional>
#include <memory>

class TForm;

ZUNDRA_ENUM(TThreadPriority, tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical)

enum TZundraProgressEvent { mpeStart, mpeUpdate, mpeFinish };
using TProgressUpdateEvent = std::function<void(TObject* Sender, TZundraProgressEvent Event)>;

namespace ZundraProgress {
struct TState;
class TUi;
}  // namespace ZundraProgress

class TZundraProgressDialog;

// The worker thread of one run: runs the body (OnCompute once or once per step) and marks the run's
// shared state when the body has returned. Made by Start; the dialog ends it (see the class below).
class TZundraProgressThread {
public:
  TZundraProgressThread(TZundraProgressDialog* Dialog, std::shared_ptr<ZundraProgress::TState> State,
                        TNotifyEvent Compute, TObject* Sender, bool InternalLoop, bool InfiniteLoop,
                        TThreadPriority Priority);
  // Joins a thread whose body has returned; a thread still running is left to finish on its own.
  ~TZundraProgressThread();
  TZundraProgressThread(const TZundraProgressThread&) = delete;
  TZundraProgressThread& operator=(const TZundraProgressThread&) = delete;

  TZundraProgressDialog* Dialog() const { return FDialog; }
  // The body has returned.
  bool Finished() const;
  // Waits at most TimeoutMs for the body to return; answers Finished().
  bool WaitFor(int TimeoutMs) const;
  // Applies Value to the running thread (nothing once the body has returned).
  void SetPriority(TThreadPriority Value);

private:
  struct TImpl;
  TZundraProgressDialog* FDialog;
  std::unique_ptr<TImpl> FImpl;
};

// Published, in this order (in brackets the declared default, not stored while equal): Loops (1),
// ThreadPriority (tpNormal), OnCompute, OnProgressUpdate, InternalLoop (no default: always stored),
// InfiniteLoop (false), Min (0), Max (0), UpdateInterval (200), ShowDialog (false).
class TZundraProgressDialog : public TZundraComponent {
  ZUNDRA_CLASS(TZundraProgressDialog, TZundraComponent)
public:
  explicit TZundraProgressDialog(TComponent* AOwner);
  // StopAndWait, then the timers and the window go.
  ~TZundraProgressDialog() override;

  // The step range: Loops = Max - Min + 1 always (saturated to the Integer range).
  int Loops() const;
  // Max := N + Min - 1 through SetMax.
  void SetLoops(int N);
  int Min() const;
  // Min := A; Max := max(A, Max).
  void SetMin(int A);
  int Max() const;
  // Max := B; Min := min(Min, B).
  void SetMax(int B);
  // Min := AMin, then Max := AMax, as one change (safe from the worker thread).
  void DefineLoop(int AMin, int AMax);

  TThreadPriority ThreadPriority() const { return FThreadPriority; }
  // Also applied to the running worker thread.
  void SetThreadPriority(TThreadPriority Value);
  // True: OnCompute once per step, Counter counting Min .. Max; false: OnCompute once.
  bool InternalLoop() const { return FInternalLoop; }
  void SetInternalLoop(bool Value) { FInternalLoop = Value; }
  // The steps have no end: the run ends only when stopped.
  bool InfiniteLoop() const { return FInfiniteLoop; }
  void SetInfiniteLoop(bool Value) { FInfiniteLoop = Value; }
  // Milliseconds between the mpeUpdate reports.
  int UpdateInterval() const { return FUpdateInterval; }
  void SetUpdateInterval(int Value);
  // Show the progress window (and disable the other windows) during a run.
  bool ShowDialog() const { return FShowDialog; }
  void SetShowDialog(bool Value) { FShowDialog = Value; }

  // The current step; the worker writes it, any thread may read it.
  int Counter() const;
  // Set by handlers that count their own steps (InternalLoop off).
  void SetCounter(int Value);
  // True while idle and once a run is cancelled; handlers poll it.
  bool Stopped() const;
  // Cancels the running computation (as the Cancel button does).
  void Stop();
  // The current worker thread, nullptr while idle.
  TZundraProgressThread* Thread() const { return FThread.get(); }

  // Starts a run and returns at once; nothing while a run is on (also a cancelled one that has not
  // ended yet). Raises "No GUI application" without an application object, and what the mpeStart
  // handler raises; the dialog stays idle then.
  void Start();
  // Stops the run and waits at most TimeoutMs for it to end (see the header comment).
  void StopAndWait(int TimeoutMs = DefaultStopTimeout);
  // The progress window (made on first use).
  TForm* ProgressWindow();

  // The computation; runs on the worker thread with the dialog's Owner as Sender.
  TNotifyEvent OnCompute;
  // Start and finish (Sender: the Owner) and update (Sender: the dialog) reports, on the GUI thread.
  TProgressUpdateEvent OnProgressUpdate;

  void Loaded() override;

  static constexpr int DefaultStopTimeout = 5000;

private:
  void SetRange(int AMin, int AMax);
  void StoreWhileLoading(int Which, int Value);
  void BeginRun();
  void UpdateProgress();
  void EndRun();
  void Report(TObject* Sender, TZundraProgressEvent Event);
  ZundraProgress::TUi& Ui();

  std::shared_ptr<ZundraProgress::TState> FState;
  std::unique_ptr<TZundraProgressThread> FThread;
  std::unique_ptr<ZundraProgress::TUi> FUi;
  TThreadPriority FThreadPriority = tpNormal;
  bool FInternalLoop = true;
  bool FInfiniteLoop = false;
  int FUpdateInterval = 200;
  bool FShowDialog = false;
  bool FEnding = false;
  // The range as a stream load reads it, applied in Loaded.
  struct TLoadedRange {
    bool Active = false;
    bool HasMin = false, HasMax = false, HasLoops = false;
    int Min = 0, Max = 0, Loops = 1;
  } FLoadedRange;
};
