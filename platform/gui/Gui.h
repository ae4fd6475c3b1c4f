#pragma once
// The application side of the GUI layer: the application object with the one catch point for
// exceptions that escape event handlers, posting a call to the GUI thread, and the beep hook.
//
// Choices:
// - RunGuarded is the one catch point: an Exception thrown by an event handler is shown in a
//   message box through the message-box seam (Dialogs.h) and the program keeps running; other
//   std::exceptions are shown the same way. Qt's own frames are not exception-safe, so the catch
//   sits as close to the handler as the handler's owner allows: forms and charts guard their own
//   event(), connected handlers are wrapped with Guarded, and the application guards its event
//   delivery as the last resort for everything else.
// - Posted calls run on the GUI thread's event loop in the order they were posted, also guarded.
//   They pass through a queue of our own under a lock, and one Qt event runs what is queued: the
//   hand-over between threads is then one that ThreadSanitizer sees (it cannot see through Qt's
//   queue). Calls still queued when the application object goes are dropped.
// - One wake event runs the calls queued when it arrives; calls posted while they run wait for the
//   next one, behind the timers, painting and input already waiting, so that a burst of posted calls
//   (a worker, a timer whose handler is slower than its tick) cannot freeze the window.
// - The application object is the main-thread queue of the headless layers (platform/vcl/MainThread.h)
//   while it exists: their queued calls are posted calls.

#include <QApplication>

#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>

// The application object. Create one before any window; its event delivery is guarded. It installs
// PostToGuiThread as the main-thread queue and removes it again when it is destroyed.
class TApplication : public QApplication {
public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;
  bool notify(QObject* Receiver, QEvent* Event) override;

protected:
  // Runs the posted calls (PostToGuiThread) on their event.
  bool event(QEvent* Event) override;
};

// The application's exception handler: shows E's message as an error box through the seam.
void ShowException(const std::exception& E);

// Runs F; an exception escaping it goes to ShowException. Answers false when one escaped.
bool RunGuarded(const std::function<void()>& F);

namespace GuiDetail {
// Calls H with A through RunGuarded, or without arguments when H takes none (signals may carry
// arguments the handler does not take, such as QTimer's private tag).
template <class F, class... A>
void CallGuarded(const F& H, A&&... Args) {
  if constexpr (std::is_invocable_v<const F&, A...>) {
    auto args = std::forward_as_tuple(std::forward<A>(Args)...);
    RunGuarded([&] { std::apply(H, args); });
  } else {
    RunGuarded([&] { H(); });
  }
}
}  // namespace GuiDetail

// F wrapped in RunGuarded, for handlers connected to Qt signals. Constrained, so that Qt's probe of
// how many signal arguments the handler takes sees a plain "not callable".
template <class F>
auto Guarded(F Handler) {
  return [h = std::move(Handler)](auto&&... Args) -> void
    requires(std::is_invocable_v<const F&, decltype(Args)...> || std::is_invocable_v<const F&>)
  { GuiDetail::CallGuarded(h, std::forward<decltype(Args)>(Args)...); };
}

// Queues F to run on the GUI thread (callable from any thread). Raises "No GUI application" when no
// application object (TApplication) exists.
void PostToGuiThread(std::function<void()> F);

// Sounds the beep: the hook when one is set, else the platform's beep.
void Beep();
// Replaces the beep (tests count beeps); an empty hook restores the platform's.
void SetBeepHook(std::function<void()> Hook);
