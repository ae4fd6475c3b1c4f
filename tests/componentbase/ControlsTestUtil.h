#pragma once
// What the control and dialog tests share: a private settings file, counted beeps, recorded message
// boxes and a scripted modal run.

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gui.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A test with its own settings file, its beeps counted and its message boxes recorded. ModalRun, when
// set, answers a modal run of a form (an unexpected one fails the test).
class ControlsTest : public ::testing::Test {
protected:
  ControlsTest() : FConfig("ZUNDRA_CONFIG_DIR", FFolder.Path().c_str()), FSeams(Seams()) {
    SetBeepHook([this] { ++Beeps; });
  }
  ~ControlsTest() override { SetBeepHook({}); }

  int Beeps = 0;
  std::vector<std::string> Boxes;
  std::function<int(TForm&)> ModalRun;

private:
  TDialogSeams Seams() {
    TDialogSeams s = DialogSeams();
    s.MessageBox = [this](const TMessageBoxRequest& R) {
      Boxes.push_back(R.Text);
      return static_cast<int>(mrOk);
    };
    s.ShowModal = [this](TForm& F) {
      if (!ModalRun) {
        ADD_FAILURE() << "unexpected modal form " << F.ClassName();
        return static_cast<int>(mrCancel);
      }
      return ModalRun(F);
    };
    return s;
  }

  TempFolder FFolder;
  EnvOverride FConfig;
  TDialogSeamsScope FSeams;
};
