#include "platform/gui/Gui.h"

#include "platform/gui/Dialogs.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/SysUtils.h"

#include <QEvent>

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

namespace {

std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}

// The calls posted to the GUI thread. A call passes from the posting thread to the GUI thread through
// this queue under its lock, where ThreadSanitizer sees the hand-over; the Qt event that wakes the
// GUI thread carries nothing of ours (Qt's own queue is invisible to ThreadSanitizer).
struct TPostedCalls {
  std::mutex Lock;
  std::deque<std::function<void()>> Calls;
  TApplication* App = nullptr;
  bool Woken = false;  // an event to run the calls is on its way
  // That event, recognised by its address: its memory was written by the posting thread, so the
  // GUI thread does not read it.
  std::atomic<const QEvent*> Wake{nullptr};
};

TPostedCalls& Posted() {
  static TPostedCalls posted;
  return posted;
}

QEvent::Type RunPostedEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Runs the calls queued when the wake event arrived, oldest first, one at a time. Calls posted
// meanwhile come with a wake event of their own, behind the timers, painting and input that are
// waiting: a worker that posts faster than the calls run cannot keep the event loop from them.
// The wake flag is cleared first, so that a call running an event loop of its own (a modal box)
// lets the calls posted meanwhile run inside it, as queued events would.
void RunPostedCalls() {
  TPostedCalls& posted = Posted();
  size_t due = 0;
  {
    std::lock_guard<std::mutex> hold(posted.Lock);
    posted.Woken = false;
    posted.Wake = nullptr;
    due = posted.Calls.size();
  }
  for (; due > 0; --due) {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> hold(posted.Lock);
      if (posted.Calls.empty()) return;  // a nested event loop ran them
      call = std::move(posted.Calls.front());
      posted.Calls.pop_front();
    }
    RunGuarded(call);
  }
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  {
    std::lock_guard<std::mutex> hold(Posted().Lock);
    Posted().App = this;
    Posted().Woken = false;
  }
  SetMainThreadQueue(PostToGuiThread);
}

// Calls still queued are dropped with the event loop that would have run them; they are destroyed
// outside the lock, since a captured object may post again as it goes.
TApplication::~TApplication() {
  SetMainThreadQueue(nullptr);
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> hold(Posted().Lock);
    Posted().App = nullptr;
    Posted().Woken = false;
    Posted().Wake = nullptr;
    dropped.swap(Posted().Calls);
  }
}

bool TApplication::event(QEvent* Event) {
  if (!Event || Event != Posted().Wake.load()) return QApplication::event(Event);
  RunPostedCalls();
  return true;
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
  bool handled = false;
  RunGuarded([&] { handled = QApplication::notify(Receiver, Event); });
  return handled;
}

void ShowException(const std::exception& E) { MessageDlg(E.what(), mtError, {mbOK}); }

bool RunGuarded(const std::function<void()>& F) {
  try {
    F();
    return true;
  } catch (const std::exception& e) {
    ShowException(e);
  }
  return false;
}

// The event is posted under the lock, so the application cannot go meanwhile.
void PostToGuiThread(std::function<void()> F) {
  TPostedCalls& posted = Posted();
  std::lock_guard<std::mutex> hold(posted.Lock);
  if (!posted.App) ERaise("No GUI application");
  posted.Calls.push_back(std::move(F));
  if (posted.Woken) return;
  posted.Woken = true;
  auto* wake = new QEvent(RunPostedEvent());
  posted.Wake = wake;
  QCoreApplication::postEvent(posted.App, wake);
}

void Beep() {
  if (BeepHook())
    BeepHook()();
  else
    QApplication::beep();
}

void SetBeepHook(std::function<void()> Hook) { BeepHook() = std::move(Hook); }
