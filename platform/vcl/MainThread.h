#pragma once
// Queuing a call to the main (GUI) thread from any thread, for the headless layers. The GUI layer's
// application object installs the queue while it exists; the call then runs on its event loop, in
// the order queued. Headless programs have no main-thread queue.

#include <functional>

using TMainThreadQueue = std::function<void(std::function<void()> F)>;

// Installs the queue (an empty one removes it). Safe to call while other threads queue.
void SetMainThreadQueue(TMainThreadQueue Queue);
// Whether a queue is installed.
bool HasMainThreadQueue();
// Queues F to run on the main thread; callable from any thread. Raises "No GUI application" when no
// queue is installed.
void QueueToMainThread(std::function<void()> F);
