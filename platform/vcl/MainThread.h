#pragma once
// Calls queued for the application's main thread: a worker thread (a sound device's I/O thread)
// queues a call, the main thread runs the queued calls when it checks for them. A GUI program installs a wake-up that asks its event loop to check (platform/gui does
// so for its application object); a program without an event loop checks by itself.
//
// Choices:
// - Calls run in the order they were queued, one at a time, on the thread that calls
//   CheckSynchronize; a call that raises ends that check: the exception propagates to the caller
//   and the calls behind it stay queued (the wake-up is sounded again for them).
// - The wake-up runs on the queuing thread, outside the queue's lock; an exception it raises is
//   swallowed there (the call stays queued), so a worker thread never dies of it.

#include <functional>

// Queues F for the main thread and sounds the wake-up. Callable from any thread.
void QueueToMainThread(std::function<void()> F);

// Runs the calls queued so far. When none is queued, waits up to TimeoutMs milliseconds for one
// (0: does not wait). Answers whether a call ran. An exception of a call propagates (see above).
bool CheckSynchronize(int TimeoutMs = 0);

// Number of calls waiting.
int PendingMainThreadCalls();

// The wake-up sounded after every queued call (an empty one removes it).
void SetMainThreadWakeup(std::function<void()> Wakeup);
