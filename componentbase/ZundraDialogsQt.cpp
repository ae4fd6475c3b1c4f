// The GUI part of unit ZundraDialogs: TZundraDialog and the template file dialog.
#include "componentbase/ZundraDialogs.h"

#include "componentbase/ZundraComCtrls.h"
#include "core/ScalarMath.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gui.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

// ---- The template file dialog ----

namespace {

class TGuiFileDialog : public TFileDialogIntf {
public:
  explicit TGuiFileDialog(TFileDialogKind Kind) { FRequest.Mode = Kind == fdkSave ? fdmSave : fdmOpen; }
  bool Execute(const std::string& Filter) override {
    FRequest.Filter = Filter;
    return PromptForFileName(FRequest);
  }
  std::string FileName() const override { return FRequest.FileName; }
  int FilterIndex() const override { return FRequest.FilterIndex; }

private:
  TFileDialogRequest FRequest;
};

struct TDialogsGuiUnit {
  TDialogsGuiUnit() { SetTemplateFileDialogFactory(GuiTemplateFileDialog); }
};
const TDialogsGuiUnit DialogsGuiUnit;

}  // namespace

std::unique_ptr<TFileDialogIntf> GuiTemplateFileDialog(TFileDialogKind Kind) {
  return std::make_unique<TGuiFileDialog>(Kind);
}

// ---- The window link ----

// Watches an editor window for its close and, for an embedded one, its parent for resizes.
// Deleting the link detaches it from both.
class TZundraDialogLink : public QObject {
public:
  TZundraDialogLink(TZundraDialog& Dialog, TForm& Window, QWidget* Parent)
      : FDialog(Dialog), FWindow(&Window), FParent(Parent) {
    Window.installEventFilter(this);
    if (Parent) {
      Parent->installEventFilter(this);
      Window.setGeometry(Parent->rect());
    }
  }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == FParent && Event->type() == QEvent::Resize) {
      if (FWindow) FWindow->setGeometry(FParent->rect());
    } else if (Watched == FWindow && Event->type() == QEvent::Close && !FDelivering) {
      return DeliverClose(Event);
    }
    return false;
  }

private:
  // Lets the window handle its close first: only a close it accepts ends the editor session.
  bool DeliverClose(QEvent* Event) {
    const QPointer<QObject> self(this);  // a window deleted by its close handler takes the link along
    FDelivering = true;
    // notify, not sendEvent: the event keeps its spontaneous flag, so the window knows a close by
    // the close box from one by the program.
    QCoreApplication::instance()->notify(FWindow, Event);
    if (!self) return true;
    FDelivering = false;
    if (Event->isAccepted()) FDialog.EditorGone();  // deletes this link: touch nothing after it
    return true;
  }

  TZundraDialog& FDialog;
  QPointer<TForm> FWindow;
  QPointer<QWidget> FParent;
  bool FDelivering = false;
};

// ---- TZundraDialog ----

ZUNDRA_PUBLISH(TZundraDialog) {
  P.Prop("RegistryPath", &TZundraDialog::RegistryPath, &TZundraDialog::SetRegistryPath);
  P.Prop("StoreInRegistry", &TZundraDialog::StoreInRegistry, &TZundraDialog::SetStoreInRegistry).Default(false);
  P.Prop("StayOnTop", &TZundraDialog::StayOnTop, &TZundraDialog::SetStayOnTop).Default(false);
  P.Prop("Docking", &TZundraDialog::Docking, &TZundraDialog::SetDocking).Default(false);
  P.Prop("ShowLive", &TZundraDialog::ShowLive, &TZundraDialog::SetShowLive);
  P.Prop("OnBeforeUpdate", &TZundraDialog::OnBeforeUpdate);
}

TZundraDialog::TZundraDialog(TComponent* AOwner) : TComponent(AOwner), FRegistryPath(DefaultRegistryPath) {}

TZundraDialog::~TZundraDialog() {
  if (FEditorForm) {
    FEditorForm->RemoveFreeNotification(this);
    EditorGone();  // an owned window is deleted by the inherited destructor
  }
  SetSource(nullptr);
}

void TZundraDialog::SetSource(TZundraComponent* Value) {
  if (Value == FSource) return;
  if (FSource) FSource->RemoveFreeNotification(this);
  FSource = Value;
  if (FSource) FSource->FreeNotification(this);
}

void TZundraDialog::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    if (AComponent == FSource) FSource = nullptr;
    if (AComponent && AComponent == FEditorForm) EditorGone();
  }
  inherited::Notification(AComponent, Operation);
}

void TZundraDialog::InternalExecute(bool) {}

void TZundraDialog::Execute(bool Modal, QWidget* ParentControl) {
  if (!FSource) return;
  if (FSource->EditorActive()) {
    if (FEditorForm) FEditorForm->show();
    return;
  }
  const std::string className = FSource->EditorClass();
  if (className.empty() || !FormClassRegistered(className)) return;
  const bool designing = ComponentState().Contains(csDesigning);
  TForm* window = CreateForm(className, designing ? nullptr : this);
  Track(window, ParentControl);
  PrepareFloatEdits(*window);
  window->SetEditedObject(FSource);
  FSource->SetEditorActive(true);
  window->SetDragKind(FDocking ? dkDock : dkDrag);
  if (FStayOnTop) window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (ParentControl) Modal = false;  // embedded: Track made it a borderless child filling the parent
  Fire(OnBeforeUpdate, window);
  InternalExecute(Modal);
  if (Modal || designing)
    RunModal(window);
  else
    window->show();
}

void TZundraDialog::PrepareFloatEdits(TForm& Window) {
  for (int i = 0; i < Window.ComponentCount(); ++i) {
    auto* edit = dynamic_cast<TZundraFloatEdit*>(Window.Components(i));
    if (!edit) continue;
    edit->SetRegistryPath(FRegistryPath + "\\" + Name());
    edit->SetStoreInRegistry(FStoreInRegistry);
    edit->SetFreezeDisplay(true);
    const TScopeExit thaw([edit] { edit->SetFreezeDisplay(false); });
    edit->LoadFromRegistry();
  }
}

void TZundraDialog::Track(TForm* Window, QWidget* Parent) {
  FEditorForm = Window;
  Window->FreeNotification(this);
  if (Parent) Window->setParent(Parent, Qt::Widget);  // a child widget has no border
  FLink = std::make_unique<TZundraDialogLink>(*this, *Window, Parent);
}

void TZundraDialog::EditorGone() {
  if (!FEditorForm) return;
  FEditorForm = nullptr;
  FLink.reset();
  if (FSource) FSource->SetEditorActive(false);
}

void TZundraDialog::RunModal(TForm* Window) {
  Window->ShowModal();
  if (FEditorForm == Window) Window->close();  // ended by a modal result: run the close path
}
