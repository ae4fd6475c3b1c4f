// The demo program: a browser of demo windows. Every demo unit registers its window class by name
// when the program starts; the main window finds them through its demo list.
#include "demo/Main.h"
#include "platform/gui/Gui.h"

#include <QScreen>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  QApplication::setApplicationName("DSP for Quorbel");
  TfrmMain main;
  // The screen's whole work area also where no window manager maximises windows.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) main.setGeometry(screen->availableGeometry());
  main.showMaximized();
  return app.exec();
}
