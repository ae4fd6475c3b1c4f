// The application object is the main-thread queue: a call queued by a worker thread (a sound
// device's I/O thread) runs in its event loop, guarded like a posted call.

#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <thread>
#include <vector>

TEST(GuiMainThread, AFailingQueuedCallIsShownAndTheNextOnesStillRun) {
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      QueueToMainThread([&, i] {
        order.push_back(i);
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
  QCoreApplication::processEvents();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(shown, (std::vector<std::string>{"device failure"}));
}
