// The application object is the main thread of the main-thread queue: calls queued by a worker
// thread (a sound device's I/O thread) run in its event loop, guarded like posted calls.

#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <string>
#include <thread>
#include <vector>

TEST(GuiMainThread, QueuedCallsRunInTheEventLoopAndFailuresAreShown) {
  std::vector<int> order;
  QThread* gui = QThread::currentThread();
  bool onGui = true;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      QueueToMainThread([&, i] {
        order.push_back(i);
        onGui = onGui && QThread::currentThread() == gui;
        if (i == 1) throw Exception("device failure");
      });
  });
  worker.join();
  std::vector<std::string> shown;
  TDialogSeams seams;
  seams.MessageBox = [&](const TMessageBoxRequest& Request) {
    shown.push_back(Request.Text);
    return mrOk;
  };
  TDialogSeamsScope scope(seams);
  for (int i = 0; i < 5 && order.size() < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(onGui);
  EXPECT_EQ(shown, (std::vector<std::string>{"device failure"}));
}
