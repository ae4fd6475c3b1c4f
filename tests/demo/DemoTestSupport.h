#pragma once
// What the demo suites share: a main window with its own settings file, message boxes collected
// instead of shown, the folder dialog answered by the test, and a stand-in for a demo window.

#include "demo/Main.h"
#include "platform/gui/Dialogs.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Writes Text to Path as it stands (no line-break translation).
inline void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream f(Path, std::ios::binary);
  f << Text;
}

// Registers a plain form under ClassName for a scope, unless a real demo window holds the name.
class TStubFormScope {
public:
  explicit TStubFormScope(std::string ClassName) : FName(std::move(ClassName)) {
    if (FormClassRegistered(FName)) return;
    RegisterFormClass(FName, [](TComponent* AOwner, QWidget* Parent) { return new TForm(AOwner, Parent); });
    FRegistered = true;
  }
  ~TStubFormScope() {
    if (FRegistered) UnRegisterFormClass(FName);
  }

private:
  std::string FName;
  bool FRegistered = false;
};

// While it lives, windows opened modally are not shown: each answers OK and its class name goes to
// Shown, in order.
class TModalRecorder {
public:
  TModalRecorder() : FScope(RecordingSeams(Shown)) {}
  TModalRecorder(const TModalRecorder&) = delete;
  TModalRecorder& operator=(const TModalRecorder&) = delete;

  std::vector<std::string> Shown;

private:
  static TDialogSeams RecordingSeams(std::vector<std::string>& Names) {
    TDialogSeams seams = DialogSeams();
    seams.ShowModal = [&Names](TForm& F) {
      Names.push_back(F.ClassName());
      return static_cast<int>(mrOk);
    };
    return seams;
  }
  TDialogSeamsScope FScope;  // after Shown, which it records into
};

// The node of the demo tree that names ClassName, -1 (and a test failure) when none does.
inline int DemoNodeOf(const std::string& ClassName) {
  const std::vector<TDemoLine> lines = ParseDemoList(DemoListLines());
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].ClassName == ClassName) return static_cast<int>(i);
  ADD_FAILURE() << ClassName << " is not in the tree";
  return -1;
}

class TDemoTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Config = std::make_unique<EnvOverride>("ZUNDRA_CONFIG_DIR", (Folder() + "/config").c_str());
    TDialogSeams seams = DialogSeams();
    seams.MessageBox = [this](const TMessageBoxRequest& R) {
      Messages.push_back(R.Text);
      return static_cast<int>(mrOk);
    };
    seams.FolderDialog = [this](TFolderDialogRequest& R) {
      FolderCaptions.push_back(R.Caption);
      if (!FolderAnswer) return false;
      R.Directory = *FolderAnswer;
      return true;
    };
    Seams = std::make_unique<TDialogSeamsScope>(std::move(seams));
  }

  std::string Folder() const { return Dir.path().toStdString(); }

  // A new main window opened on the demo of ClassName; the start-up notice is cleared from Messages.
  template <class F>
  F& OpenDemo(const std::string& ClassName) {
    TfrmMain& main = MakeMain();
    Messages.clear();
    main.SelectNode(DemoNodeOf(ClassName));
    auto* form = dynamic_cast<F*>(main.DemoWindow());
    if (!form) throw std::runtime_error(ClassName + " did not open");
    return *form;
  }

  // A new main window that finds demo sources only where the test says.
  TfrmMain& MakeMain() {
    Main = std::make_unique<TfrmMain>();
    Main->SourceFolderCandidates.clear();
    return *Main;
  }

  QTemporaryDir Dir;
  std::unique_ptr<EnvOverride> Config;
  std::vector<std::string> Messages;
  std::vector<std::string> FolderCaptions;
  std::optional<std::string> FolderAnswer;
  std::unique_ptr<TDialogSeamsScope> Seams;
  std::unique_ptr<TfrmMain> Main;  // last: goes before the seams and the settings
};
