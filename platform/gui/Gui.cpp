#include "platform/gui/Gui.h"

#include "platform/gui/Dialogs.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/SysUtils.h"

#include <QMetaObject>

#include <utility>

namespace {

std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  SetMainThreadQueue(PostToGuiThread);
}

TApplication::~TApplication() { SetMainThreadQueue(nullptr); }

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

void PostToGuiThread(std::function<void()> F) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) ERaise("No GUI application");
  QMetaObject::invokeMethod(app, [f = std::move(F)] { RunGuarded(f); }, Qt::QueuedConnection);
}

void Beep() {
  if (BeepHook())
    BeepHook()();
  else
    QApplication::beep();
}

void SetBeepHook(std::function<void()> Hook) { BeepHook() = std::move(Hook); }
