#pragma once
// The main-thread queue of a program without an event loop (a test, a command-line tool): while a
// TMainThreadCalls exists it is the queue of platform/vcl/MainThread.h, keeping the calls that any
// thread queues until the main thread runs them with CheckSynchronize.
//
// Choices:
// - Only the calls queued before a check began run in it, in the order queued, one at a time; a
//   call that raises ends the check: the exception propagates to the caller of CheckSynchronize and
//   the calls behind it stay queued.
// - One TMainThreadCalls at a time; it stands in for the queue installed before it (a GUI
//   application's) and puts that back when it is destroyed, dropping the calls it still holds.

#include "platform/vcl/MainThread.h"

class TMainThreadCalls {
public:
  TMainThreadCalls();
  ~TMainThreadCalls();
  TMainThreadCalls(const TMainThreadCalls&) = delete;
  TMainThreadCalls& operator=(const TMainThreadCalls&) = delete;

private:
  TMainThreadQueue FPrevious;
};

// Runs the calls queued so far in the TMainThreadCalls in force. When none is queued, waits up to
// TimeoutMs milliseconds for one (0: does not wait). Answers whether a call ran; false also when no
// TMainThreadCalls exists.
bool CheckSynchronize(int TimeoutMs = 0);

// Number of calls waiting in the TMainThreadCalls in force.
int PendingMainThreadCalls();
