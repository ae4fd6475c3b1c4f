// The main of the GUI test suites: an offscreen application (unless the set-up chose a platform)
// and dialog seams that fail the running test instead of opening a modal window.
#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace {

TDialogSeams FailingSeams() {
  TDialogSeams s;
  s.MessageBox = [](const TMessageBoxRequest& R) {
    ADD_FAILURE() << "unexpected message box: " << R.Text;
    return static_cast<int>(mrCancel);
  };
  s.InputQuery = [](const TInputBoxRequest& R, std::string&) {
    ADD_FAILURE() << "unexpected input box: " << R.Caption;
    return false;
  };
  s.FileDialog = [](TFileDialogRequest& R) {
    ADD_FAILURE() << "unexpected file dialog: " << R.Title;
    return false;
  };
  s.FolderDialog = [](TFolderDialogRequest& R) {
    ADD_FAILURE() << "unexpected folder dialog: " << R.Caption;
    return false;
  };
  s.ColorDialog = [](TColorDialogRequest&) {
    ADD_FAILURE() << "unexpected colour dialog";
    return false;
  };
  s.ShowModal = [](TForm&) {
    ADD_FAILURE() << "unexpected modal form";
    return static_cast<int>(mrCancel);
  };
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  DialogSeams() = FailingSeams();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
