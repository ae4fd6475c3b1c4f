#pragma once
// Forms: the base of the editor windows and demo windows, the form-class registry through which
// windows are created by class name, and the window settings kept in the settings store.
//
// A form is a widget and a component at once: it owns the components declared on it (TComponent
// ownership) and the controls placed on it (widget parentage). Deleting it through either side
// runs both destructors, and each side unlinks itself from the other's owner, so the two trees
// never free an object twice.
//
// Choices:
// - The registry keeps one factory per class name; look-up ignores case (ASCII). Registering a
//   second factory under a registered name replaces it.
// - ShowModal runs through the ShowModal seam of Dialogs.h; setting a modal result other than
//   mrNone ends a modal run, as closing the window does.
// - Escape closes a form shown as a window of its own, as its close box does (a modal run ends with
//   mrCancel); a form placed inside another window leaves the key to that window. A program's main
//   window turns this off (SetCloseOnEscape), so that a stray Escape does not end the program.

#include "platform/vcl/Classes.h"

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

class QBoxLayout;
class QEventLoop;
class QPushButton;

// How a window is dragged: moved as a whole (dkDrag) or docked into a host (dkDock). The window
// keeps the kind for its owner; docking hosts are the application's.
enum TDragKind { dkDrag, dkDock };

class TForm : public QWidget, public TComponent {
  ZUNDRA_CLASS(TForm, TComponent)
public:

  explicit TForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TForm() override;

  // The window title.
  std::string Caption() const;
  void SetCaption(const std::string& Value);
  // What an editor window edits (a tool, a series, a component); not owned.
  TObject* EditedObject() const { return FEditedObject; }
  void SetEditedObject(TObject* Value) { FEditedObject = Value; }

  // Whether Escape closes the form while it is a window of its own (on by default).
  bool CloseOnEscape() const { return FCloseOnEscape; }
  void SetCloseOnEscape(bool Value) { FCloseOnEscape = Value; }

  TDragKind DragKind() const { return FDragKind; }
  void SetDragKind(TDragKind Value) { FDragKind = Value; }

  int ModalResult() const { return FModalResult; }
  // A result other than mrNone ends a modal run.
  void SetModalResult(int Value);
  // Shows the form modally (through the seam) and answers the modal result (mrCancel when closed).
  int ShowModal();
  // Used by the modal run: the loop that ends when the form closes or gets a modal result.
  void SetModalLoop(QEventLoop* Loop) { FModalLoop = Loop; }

  // Adds a row with a "Close" button at the end of Layout and answers the button. It shows only
  // while the form is a window of its own: a form placed on a page of another window closes with it.
  QPushButton* AddCloseButton(QBoxLayout* Layout);

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

protected:
  // Every event of the form runs guarded (Gui.h): a failing handler is shown, the form stays usable.
  bool event(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  void EndModal();

  TObject* FEditedObject = nullptr;
  TDragKind FDragKind = dkDrag;
  bool FCloseOnEscape = true;
  QPushButton* FCloseButton = nullptr;
  int FModalResult = 0;
  QEventLoop* FModalLoop = nullptr;
};

// Makes a form of a registered class.
using TFormFactory = std::function<TForm*(TComponent* AOwner, QWidget* Parent)>;

void RegisterFormClass(const std::string& ClassName, TFormFactory Factory);
template <class F>
void RegisterFormClass(const std::string& ClassName) {
  RegisterFormClass(ClassName, [](TComponent* AOwner, QWidget* Parent) -> TForm* { return new F(AOwner, Parent); });
}
void UnRegisterFormClass(const std::string& ClassName);
// Whether a form class of that name (ignoring case) is registered.
bool FormClassRegistered(std::string_view ClassName);
// A new form of the named class; raises EClassNotFound "Class X not found" when none is registered.
TForm* CreateForm(std::string_view ClassName, TComponent* AOwner, QWidget* Parent = nullptr);

// Window placement in the settings store: values "Top", "Left", "Width" and "Height" in Section
// below Key. A missing value keeps the window's own; nothing is written by the load.
void LoadWindowPlacement(QWidget& Window, const std::string& Key, const std::string& Section);
void SaveWindowPlacement(const QWidget& Window, const std::string& Key, const std::string& Section);
