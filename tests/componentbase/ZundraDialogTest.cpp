/*
 * Tests a dialog component that opens the editor window named by its source's EditorClass, looking
 * the class up without regard to case. The fixture registers TProbeEditorForm for each test and
 * creates a probe source and a recording dialog under one owner component; SetUp links the two.
 * The tests check the order Execute keeps: OnBeforeUpdate receives the new window before
 * InternalExecute runs. They also check that the source's EditorActive flag clears however the
 * window goes, and that modal runs go through the ModalRun seam. Further tests cover embedding in
 * a parent, settings handed to the window's numeric edits, published defaults, and template saving
 * through the file dialog seam.
 */
#include "componentbase/ZundraComCtrls.h"
#include "componentbase/ZundraDialogs.h"
#include "core/ScalarMath.h"
#include "platform/vcl/Settings.h"
#include "tests/componentbase/ControlsTestUtil.h"
#include "tests/support/GuiTestHelpers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// The component under edit; its editor window class is named in another case than registered.
class TEditedProbe : public TZundraComponent {
  ZUNDRA_CLASS(TEditedProbe, TZundraComponent)
public:
  explicit TEditedProbe(TComponent* AOwner) : TZundraComponent(AOwner) {}
  std::string EditorClass() const override { return FEditorClass; }
  // Upper case while the class is registered in mixed case, so a found window proves the lookup
  // ignores case; tests set it to an unregistered name or empty to check that nothing opens.
  std::string FEditorClass = "TPROBEEDITORFORM";
};

// An editor window with two numeric edits whose values it sets itself; counts its closes.
class TProbeEditorForm : public TForm {
  ZUNDRA_CLASS(TProbeEditorForm, TForm)
public:
  explicit TProbeEditorForm(TComponent* AOwner, QWidget* Parent = nullptr) : TForm(AOwner, Parent) {
    SetCaption("Probe editor");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Frequency:", this));
    Edit1 = new TZundraFloatEdit(this, this);
    Edit1->SetName("Edit1");
    // The window sets Edit1's value itself, so the registry test can show that a stored Value does
    // not replace it.
    Edit1->SetValue("2.5");
    layout->addWidget(Edit1);
    layout->addWidget(new QLabel("Gain:", this));
    Edit2 = new TZundraFloatEdit(this, this);
    Edit2->SetName("Edit2");
    layout->addWidget(Edit2);
    // Each test expects exactly one increment per end of the window, whether it ends by close,
    // modal result or modal loop.
    OnClose = [this](TObject*) { ++Closes; };
    ++Created;
  }
  TZundraFloatEdit* Edit1;
  TZundraFloatEdit* Edit2;
  int Closes = 0;
  // Static and never reset, so a test compares against the count it read first rather than against
  // zero.
  static inline int Created = 0;
};

// Records what the hooks of Execute see.
class TRecordingDialog : public TZundraDialog {
  ZUNDRA_CLASS(TRecordingDialog, TZundraDialog)
public:
  using TZundraDialog::TZundraDialog;
  int Calls = 0;
  bool LastModal = false;
  bool ActiveAtCall = false;

protected:
  // Calls stays 0 when Execute opens nothing or OnBeforeUpdate raises, and stays 1 when a second
  // Execute only reshows an open window.
  void InternalExecute(bool Modal) override {
    ++Calls;
    LastModal = Modal;
    ActiveAtCall = Source()->EditorActive();
  }
};

}  // namespace

ZUNDRA_PUBLISH(TEditedProbe) {}
ZUNDRA_PUBLISH(TProbeEditorForm) {}
ZUNDRA_PUBLISH(TRecordingDialog) {}

class ZundraDialogTest : public ControlsTest {
protected:
  // Registered per test and removed in the destructor, so no registration outlives its fixture.
  ZundraDialogTest() { RegisterFormClass<TProbeEditorForm>("TProbeEditorForm"); }
  ~ZundraDialogTest() override { UnRegisterFormClass("TProbeEditorForm"); }

  // Declared before the next two members because their initializers pass its address as owner.
  TComponent owner{nullptr};
  TEditedProbe* source = new TEditedProbe(&owner);
  TRecordingDialog* dialog = new TRecordingDialog(&owner);
  void SetUp() override {
    // The name becomes the last part of the registry key the numeric-edits test builds.
    dialog->SetName("SpecDialog1");
    dialog->SetSource(source);
  }
  // Null when no editor window is open or it is not a TProbeEditorForm.
  TProbeEditorForm* Window() const { return dynamic_cast<TProbeEditorForm*>(dialog->EditorForm()); }
};

TEST_F(ZundraDialogTest, NothingOpensWithoutSourceOrRegisteredWindowClass) {
  // A dialog with no owner and no source.
  TRecordingDialog empty(nullptr);
  empty.Execute(true);
  EXPECT_EQ(empty.Calls, 0);

  source->FEditorClass = "TNobodysForm";
  dialog->Execute(false);
  EXPECT_EQ(dialog->EditorForm(), nullptr);
  EXPECT_FALSE(source->EditorActive());
  source->FEditorClass = "";
  dialog->Execute(false);
  EXPECT_EQ(dialog->Calls, 0);
}

TEST_F(ZundraDialogTest, ModelessExecuteFindsTheWindowByClassNameAndShowsItOnce) {
  // Read first because Created also counts windows made by earlier tests.
  const int created = TProbeEditorForm::Created;
  TObject* beforeUpdate = nullptr;
  dialog->OnBeforeUpdate = [&](TObject* Sender) {
    beforeUpdate = Sender;
    EXPECT_EQ(dialog->Calls, 0) << "OnBeforeUpdate comes before InternalExecute";
  };
  dialog->Execute(false);
  TProbeEditorForm* w = Window();
  ASSERT_NE(w, nullptr);
  // OnBeforeUpdate's Sender is the editor window, not the dialog.
  EXPECT_EQ(beforeUpdate, w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->EditedObject(), source);
  EXPECT_EQ(w->Owner(), dialog);
  EXPECT_TRUE(source->EditorActive());
  EXPECT_TRUE(dialog->ActiveAtCall);
  EXPECT_FALSE(dialog->LastModal);
  EXPECT_EQ(w->DragKind(), dkDrag);

  w->hide();
  dialog->Execute(true);  // open: shown again, modeless, no second window
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(TProbeEditorForm::Created, created + 1);
  EXPECT_EQ(dialog->Calls, 1);
}

TEST_F(ZundraDialogTest, EveryWayTheWindowGoesClearsTheEditorFlag) {
  // Closed by the user.
  dialog->Execute(false);
  // QPointer lets the later cases tell whether the window has been freed.
  QPointer<TProbeEditorForm> w = Window();
  w->close();
  EXPECT_EQ(w->Closes, 1);
  EXPECT_EQ(dialog->EditorForm(), nullptr);
  EXPECT_FALSE(source->EditorActive());

  // Closed and freed by its own close, as the editor windows do.
  dialog->Execute(false);
  w = Window();
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->close();
  EXPECT_FALSE(source->EditorActive());
  // Runs the deleteLater queued by WA_DeleteOnClose, so the QPointer becomes null only after this
  // line.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(dialog->EditorForm(), nullptr);

  // Deleted by someone.
  dialog->Execute(false);
  delete Window();
  EXPECT_EQ(dialog->EditorForm(), nullptr);
  EXPECT_FALSE(source->EditorActive());

  // Gone with the dialog that owns it.
  dialog->Execute(false);
  QPointer<TProbeEditorForm> last = Window();
  // The window's owner is the dialog, as the modeless test checks, so deleting the dialog deletes
  // the window too.
  delete dialog;
  EXPECT_TRUE(last.isNull());
  EXPECT_FALSE(source->EditorActive());
}

TEST_F(ZundraDialogTest, AModalRunEndedByAModalResultRunsTheClosePathOnce) {
  TProbeEditorForm* seen = nullptr;
  ModalRun = [&](TForm& F) {
    seen = dynamic_cast<TProbeEditorForm*>(&F);
    EXPECT_TRUE(source->EditorActive());
    // A modal result ends the run; the dialog must then close the window itself, and Closes shows
    // it does so once.
    F.SetModalResult(mrOk);
    return static_cast<int>(mrOk);
  };
  dialog->Execute(true);
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(dialog->LastModal);
  EXPECT_EQ(seen->Closes, 1);
  EXPECT_FALSE(source->EditorActive());
  EXPECT_EQ(dialog->EditorForm(), nullptr);

  ModalRun = [&](TForm& F) {
    seen = dynamic_cast<TProbeEditorForm*>(&F);
    F.close();  // the window closes itself: nothing more to run
    return static_cast<int>(mrCancel);
  };
  dialog->Execute(true);
  EXPECT_EQ(seen->Closes, 1);
  EXPECT_FALSE(source->EditorActive());
}

TEST_F(ZundraDialogTest, TheRealModalLoopEndsByCloseOrModalResultAndClosesOnce) {
  // Uses the real modal loop instead of a stub that returns at once.
  ModalRun = [](TForm& F) { return QtDialogSeams().ShowModal(F); };
  using TEnd = std::function<void(TForm&)>;
  const TEnd ends[] = {[](TForm& F) { F.close(); }, [](TForm& F) { F.SetModalResult(mrOk); }};
  for (const TEnd& end : ends) {
    QPointer<TProbeEditorForm> seen;
    dialog->OnBeforeUpdate = [&](TObject* Sender) {
      seen = dynamic_cast<TProbeEditorForm*>(Sender);
      // Queued with zero delay so it fires inside the modal loop Execute enters after this hook;
      // the captured references stay valid because Execute does not return before the loop ends.
      QTimer::singleShot(0, [&] { end(*seen); });
    };
    dialog->Execute(true);
    ASSERT_FALSE(seen.isNull());
    EXPECT_EQ(seen->Closes, 1);
    EXPECT_FALSE(seen->isVisible());
    EXPECT_FALSE(source->EditorActive());
    EXPECT_EQ(dialog->EditorForm(), nullptr);
  }
}

TEST_F(ZundraDialogTest, AParentControlEmbedsTheWindowModelessAndBorderless) {
  QWidget parent;
  parent.resize(300, 200);
  parent.show();
  dialog->Execute(true, &parent);  // no modal run: the seam would fail the test
  TProbeEditorForm* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(dialog->LastModal);
  EXPECT_EQ(w->parentWidget(), &parent);
  EXPECT_FALSE(w->isWindow());
  EXPECT_TRUE(w->isVisible());
  // The embedded window fills the parent's rect and follows it on resize, from 300 by 200 to 400
  // by 250.
  EXPECT_EQ(w->geometry(), parent.rect());
  parent.resize(400, 250);
  EXPECT_EQ(w->geometry(), parent.rect());
  SaveTestPicture(parent.grab().toImage(), "dialog_embedded.png");
}

TEST_F(ZundraDialogTest, DesigningShowsModallyWithoutOwnerAndTheOptionsReachTheWindow) {
  dialog->SetStayOnTop(true);
  dialog->SetDocking(true);
  TProbeEditorForm* seen = nullptr;
  ModalRun = [&](TForm& F) {
    seen = dynamic_cast<TProbeEditorForm*>(&F);
    EXPECT_TRUE(F.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(F.DragKind(), dkDock);
    // While designing the window has no owner, so the test deletes it at the end.
    EXPECT_EQ(F.Owner(), nullptr);
    return static_cast<int>(mrCancel);
  };
  dialog->SetDesigning(true, false);
  // Asked for a modeless run, yet ModalRun is called, as the checks above show.
  dialog->Execute(false);
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(dialog->LastModal) << "InternalExecute sees the Modal it was given";
  EXPECT_FALSE(source->EditorActive());
  delete seen;
}

TEST_F(ZundraDialogTest, NumericEditsGetTheDialogsKeyAndItsStoredSettings) {
  // The dialog's RegistryPath default joined with its name, as written under Edit1 before the
  // window opens.
  const std::string key = DefaultRegistryPath + "\\SpecDialog1";
  {
    TRegIniFile ini(key);
    ini.WriteString("Edit1", "Value", "7");
    ini.WriteString("Edit1", "ReFormat", "0.0000");
    ini.WriteString("Edit1", "Increment", "0.5");
  }
  dialog->Execute(false);  // StoreInRegistry off: the path is handed over, nothing is read
  EXPECT_EQ(Window()->Edit1->RegistryPath(), key);
  // The edit's own default format remains because nothing was read.
  EXPECT_EQ(Window()->Edit1->ReFormat(), "0.00#;-0.00#");
  Window()->close();

  dialog->SetStoreInRegistry(true);
  dialog->Execute(false);
  TProbeEditorForm* w = Window();
  EXPECT_TRUE(w->Edit1->StoreInRegistry());
  EXPECT_EQ(w->Edit1->ReFormat(), "0.0000");
  EXPECT_EQ(w->Edit1->Increment(), "0.5");
  EXPECT_EQ(w->Edit1->Value(), "2.50") << "the value the window gave it stays";
  EXPECT_FALSE(w->Edit1->FreezeDisplay());
  EXPECT_EQ(w->Edit2->RegistryPath(), key);

  w->Edit2->SetValue("3.25");
  w->close();
  delete w;  // the edits write their settings as they go
  // A fresh reader finds the value Edit2 stored under its own section.
  EXPECT_EQ(TRegIniFile(key).ReadString("Edit2", "Value", ""), "3.25");
}

TEST_F(ZundraDialogTest, AFailingOnBeforeUpdatePassesOnAndLeavesTheFlagSet) {
  dialog->OnBeforeUpdate = [](TObject*) { ERaise("not now"); };
  // The error from the hook reaches the caller of Execute unchanged.
  ExpectRaise([&] { dialog->Execute(false); }, "not now");
  EXPECT_TRUE(source->EditorActive());
  EXPECT_EQ(dialog->Calls, 0);
}

TEST_F(ZundraDialogTest, ADeletedSourceIsForgotten) {
  delete source;
  // Deleting the source clears the dialog's reference, so the next Execute opens nothing.
  EXPECT_EQ(dialog->Source(), nullptr);
  dialog->Execute(false);
  EXPECT_EQ(dialog->EditorForm(), nullptr);
}

TEST_F(ZundraDialogTest, PublishedDefaultsAndTheirOrder) {
  TZundraDialog fresh(nullptr);
  EXPECT_EQ(fresh.RegistryPath(), DefaultRegistryPath);
  EXPECT_FALSE(fresh.StoreInRegistry() || fresh.StayOnTop() || fresh.Docking() || fresh.ShowLive());
  std::vector<std::string> names;
  for (const TPropInfo* p : TZundraDialog::StaticClass().Props) names.push_back(p->Name);
  // The published properties come in this fixed order, the dialog's own after the inherited Name
  // and Tag.
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "RegistryPath", "StoreInRegistry", "StayOnTop", "Docking",
                                             "ShowLive", "OnBeforeUpdate"}));
}

TEST_F(ZundraDialogTest, TemplateFilesGoThroughTheFileDialogOfTheGuiLayer) {
  SetTemplateFileDialogFactory(GuiTemplateFileDialog);
  // Restores the factory at scope end so later tests get none.
  const TScopeExit reset([] { SetTemplateFileDialogFactory(nullptr); });
  TempFolder dir;
  TFileDialogRequest seen;
  TDialogSeams seams = DialogSeams();
  seams.FileDialog = [&](TFileDialogRequest& R) {
    seen = R;
    // A name without extension and filter 1 make SaveTemplate write probe.cfg, as the last check
    // expects.
    R.FileName = dir.File("probe");
    R.FilterIndex = 1;
    return true;
  };
  // The replaced file dialog stays in force only for this scope.
  TDialogSeamsScope scope(seams);
  EXPECT_TRUE(SaveTemplate(source));
  EXPECT_EQ(seen.Mode, fdmSave);
  EXPECT_EQ(seen.Filter, TemplateDialogFilter);
  EXPECT_TRUE(std::filesystem::exists(dir.File("probe.cfg")));
}
