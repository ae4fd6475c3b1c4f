/*
 * Builds and runs a Qt editor window for one analysis component: a template row, a grid view of
 * lines, an options menu, and a bar with OK, Cancel, Options, Update and a message line.
 * UpdateEditor loads the component into the controls and can snapshot a backup first. Bindings
 * pair each control with a getter and setter, so a change on a control writes through its binding
 * and, when Live is checked, pushes to the component. FNotInForce tracks edits whose text differs
 * from what the component holds, and the message line reports refusals and altered values. Closing
 * either restores the backup (Cancel) or pushes the last values, then detaches from the component;
 * TRows lays out labelled rows and records each control's labels for Enable and RowName.
 */
#include "components/ZundraEditorForm.h"

#include "componentbase/QuorbelEdit.h"
#include "componentbase/ZundraComCtrls.h"
#include "componentbase/ZundraDialogs.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"
#include "platform/gui/MessageLine.h"
#include "platform/vcl/SysUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QFrame>
#include <QToolButton>

#include <cmath>

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Both the main Return key and the keypad Enter count as finishing an edit.
bool IsEnter(int Key) { return Key == Qt::Key_Return || Key == Qt::Key_Enter; }

// Makes a text-only tool button with the given object name; used for the four buttons of the edit
// bar.
QToolButton* BarButton(const std::string& Name, const char* Caption, QWidget* Parent) {
  auto* b = new QToolButton(Parent);
  b->setObjectName(Q(Name));
  b->setText(Caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(false);  // drawn as a button of the platform's style, not as flat text
  return b;
}

// Adds a named action to Menu; checkable actions carry the state that the Toggle methods set.
QAction* MenuAction(QMenu* Menu, const char* Name, const char* Caption, bool Checkable) {
  QAction* a = Menu->addAction(Caption);
  a->setObjectName(Name);
  a->setCheckable(Checkable);
  return a;
}

}  // namespace

ZUNDRA_PUBLISH(TZundraEditorForm) {}

QPushButton* TZundraEditorForm::NamedButton(const char* Name, const char* Caption, QWidget* Parent) {
  auto* b = new QPushButton(Caption, Parent);
  b->setObjectName(Name);
  return b;
}

// Order matters: BuildTemplateRow creates TemplateCombo before the grid is given it, and BuildMenu
// creates WindowEditMenu before BuildEditPanel attaches it to OptionsButton. WA_DeleteOnClose
// deletes the form once a close is accepted, so FormClose must finish all detaching first.
TZundraEditorForm::TZundraEditorForm(TComponent* AOwner, QWidget* Parent, TEditorFormSpec Spec)
    : TForm(AOwner, Parent), FSpec(std::move(Spec)) {
  SetCaption(FSpec.Caption);
  setAttribute(Qt::WA_DeleteOnClose);
  BuildTemplateRow();
  LineList = new TZundraGridView(this, this);
  LineList->setObjectName(Q(FSpec.LineListName));
  LineList->SetComboBox(TemplateCombo);
  BuildMenu();
  BuildEditPanel();
  // The Stay-on-top check starts from the window's actual flag rather than a fixed default.
  Stayontop1->setChecked(windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TZundraEditorForm::~TZundraEditorForm() {
  // The controls go after this part of the window: they must not call back into it (a focused
  // edit hears of its focus leaving as it goes).
  const auto quiet = [](QObject* Control) {
    if (auto* edit = dynamic_cast<TZundraFloatEdit*>(Control)) {
      edit->OnChange = nullptr;
      edit->OnExit = nullptr;
      edit->OnKeyDown = nullptr;
    }
  };
  // Non-float record edits have this form as event filter; removing it keeps eventFilter from
  // running for them during teardown.
  for (const auto& [control, apply] : FRecordEdits) {
    control->removeEventFilter(this);
    quiet(control);
  }
  for (QObject* control : FBindingOrder) quiet(control);
  // Drops the free-notification link so the component does not notify a form that is gone.
  Follow(nullptr);
}

void TZundraEditorForm::BuildTemplateRow() {
  FTemplateRow = new QWidget(this);
  auto* row = new QHBoxLayout(FTemplateRow);
  row->setContentsMargins(0, 0, 0, 0);
  TemplateCombo = new QComboBox(FTemplateRow);
  TemplateCombo->setObjectName("TemplateCombo");
  // The combo keeps room for at least 12 characters and takes the row's spare width (stretch 1
  // below).
  TemplateCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  TemplateCombo->setMinimumContentsLength(12);
  auto* label = new QLabel("Templates:", FTemplateRow);
  label->setBuddy(TemplateCombo);
  NewButton = NamedButton("NewButton", "&New...", FTemplateRow);
  DeleteTemplateButton = NamedButton("DeleteTemplateButton", "&Delete", FTemplateRow);
  SaveAsButton = NamedButton("SaveAsButton", "&Save As...", FTemplateRow);
  row->addWidget(label);
  row->addWidget(TemplateCombo, 1);
  row->addWidget(NewButton);
  row->addWidget(DeleteTemplateButton);
  row->addWidget(SaveAsButton);
  QObject::connect(NewButton, &QPushButton::clicked, this, [this] { NewButtonClick(); });
  QObject::connect(DeleteTemplateButton, &QPushButton::clicked, this, [this] { DeleteTemplateButtonClick(); });
  QObject::connect(SaveAsButton, &QPushButton::clicked, this, [this] { SaveAsButtonClick(); });
}

// Action positions are fixed by this order: Live 0, Continuous 1, separator 2, Stay on top 3, Dock
// 4, separator 5, Save 6, Load 7; MenuItem indexes them this way.
void TZundraEditorForm::BuildMenu() {
  WindowEditMenu = new QMenu(this);
  WindowEditMenu->setObjectName("WindowEditMenu");
  Live1 = MenuAction(WindowEditMenu, "Live1", "Live", true);
  Continuous1 = MenuAction(WindowEditMenu, "Continuous1", "Continuous", true);
  // Continuous starts checked; UpdateEditor later sets it from the component.
  Continuous1->setChecked(true);
  WindowEditMenu->addSeparator()->setObjectName("N1");
  Stayontop1 = MenuAction(WindowEditMenu, "Stayontop1", "Stay on top", true);
  Dock1 = MenuAction(WindowEditMenu, "Dock1", "Dock", true);
  Dock1->setChecked(FSpec.DockChecked);
  WindowEditMenu->addSeparator()->setObjectName("N2");
  Save1 = MenuAction(WindowEditMenu, "Save1", "Save settings...", false);
  Load1 = MenuAction(WindowEditMenu, "Load1", "Load settings...", false);
  // triggered: the check has already flipped; the handlers flip it themselves, so undo Qt's flip.
  const auto flipped = [this](QAction* Item, void (TZundraEditorForm::*Handler)()) {
    // Example: Live is unchecked and clicked; Qt checks it, this line unchecks it, and Live1Click
    // then calls ToggleLive(!false), which checks it again.
    QObject::connect(Item, &QAction::triggered, this, [this, Item, Handler] {
      Item->setChecked(!Item->isChecked());
      (this->*Handler)();
    });
  };
  flipped(Live1, &TZundraEditorForm::Live1Click);
  flipped(Continuous1, &TZundraEditorForm::Continuous1Click);
  flipped(Stayontop1, &TZundraEditorForm::StayOnTopBoxClick);
  flipped(Dock1, &TZundraEditorForm::DockBoxClick);
  QObject::connect(Save1, &QAction::triggered, this, [this] { Save1Click(); });
  QObject::connect(Load1, &QAction::triggered, this, [this] { Load1Click(); });
}

// The bar holds the buttons at their natural width and gives the message line the leftover width
// (stretch 1); OptionsButton opens the menu on press.
void TZundraEditorForm::BuildEditPanel() {
  EditPanel = new QFrame(this);
  EditPanel->setObjectName("EditPanel");
  EditPanel->setFrameShape(QFrame::StyledPanel);
  auto* panel = new QHBoxLayout(EditPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  EditBar = new QWidget(EditPanel);
  EditBar->setObjectName("EditBar");
  panel->addWidget(EditBar);
  auto* bar = new QHBoxLayout(EditBar);
  bar->setContentsMargins(4, 4, 4, 4);
  bar->setSpacing(4);
  OKButton = BarButton(FSpec.OKButtonName, "OK", EditBar);
  CancelButton = BarButton("CancelButton", "Cancel", EditBar);
  OptionsButton = BarButton("OptionsButton", "Options", EditBar);
  OptionsButton->setMenu(WindowEditMenu);
  OptionsButton->setPopupMode(QToolButton::InstantPopup);
  ToolButton1 = BarButton("ToolButton1", "Update", EditBar);
  for (QToolButton* b : {OKButton, CancelButton, OptionsButton, ToolButton1}) bar->addWidget(b);
  MessageLine = new TMessageLine(EditBar);
  bar->addWidget(MessageLine, 1);
  QObject::connect(OKButton, &QToolButton::clicked, this, [this] { OKButtonClick(); });
  QObject::connect(CancelButton, &QToolButton::clicked, this, [this] { CancelButtonClick(); });
  QObject::connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
}

// QList::value returns a null pointer for a position outside the list, so callers must allow for
// null.
QAction* TZundraEditorForm::MenuItem(int Position) const { return WindowEditMenu->actions().value(Position); }

bool TZundraEditorForm::Live() const { return Live1->isChecked(); }

// ---- Component, loading and pushing ----

void TZundraEditorForm::Follow(TAnalysis* Component) {
  // Keeps a single free-notification link: the same component returns early so it is not
  // registered twice, and the old link is removed before the new one is made.
  if (Component == FComponent) return;
  if (FComponent) FComponent->RemoveFreeNotification(this);
  FComponent = Component;
  if (FComponent) FComponent->FreeNotification(this);
}

void TZundraEditorForm::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent && AComponent == FComponent) {
    FComponent = nullptr;  // its free-notification link is being undone by the component itself
    // Closed from the event loop: whoever else follows the component hears of its end first.
    QTimer::singleShot(0, this, [this] { close(); });
  }
  // The base class still sees every notification, including ones for other components.
  inherited::Notification(AComponent, Operation);
}

void TZundraEditorForm::UpdateEditor(bool Snapshot) {
  auto* component = dynamic_cast<TAnalysis*>(EditedObject());
  // Returns without change unless the edited object is a TAnalysis of the spec's class.
  if (!component || !component->InheritsFrom(FSpec.ComponentClass)) return;
  Follow(component);
  // Grid updates stay off for the whole load and are turned on again when the scope ends.
  const TUpdatesOff off(*LineList, TUpdatesOff::ThenOn);
  // While FLoading is set, UpdateComp does nothing, so filling the controls never pushes back into
  // the component.
  FLoading = true;
  const TScopeExit done([this] { FLoading = false; });
  if (Snapshot) {
    // The backup is created once, as a component of the same class owned by the form; later
    // snapshots only copy into it. Cancel restores from it in FormClose.
    if (!FBackup) FBackup = dynamic_cast<TAnalysis*>(component->ClassType()->NewComponent(this));
    FBackup->Assign(component);
  }
  TStreamTemplates* store = Store(*component);
  {
    // Signals are blocked so that clearing and refilling the combo does not fire its index-change
    // handlers.
    const QSignalBlocker quiet(TemplateCombo);
    TemplateCombo->clear();
    const TStringStreamList& names = *store->Templates();
    for (int i = 0; i < names.Count(); ++i) TemplateCombo->addItem(Q(names.Strings(i)));
    TemplateCombo->setCurrentIndex(store->TemplateIndex());
  }
  LineList->SetST(store);
  LineList->DoComboChange(nullptr);
  TemplateCombo->setFocus();
  LoadControls();
  Continuous1->setChecked(component->Continuous());
  // The component calls back into UpdateDisplay through this; FormClose clears it before
  // detaching.
  component->OnDisplayUpdate = [this](TObject*) { UpdateDisplay(); };
}

void TZundraEditorForm::Push() {
  // BeforePush runs ahead of ParamUpdate as one change; an exception is left to the caller, and
  // Apply and FormClose both catch it.
  AsOneChange([this] {
    BeforePush();
    FComponent->ParamUpdate(this);
  });
}

// A live push needs all of: a followed component, no load in progress, the gate allowing, Live
// checked and grid updates on.
void TZundraEditorForm::UpdateComp() {
  if (!FComponent || FLoading) return;
  // The gate runs first, Live or not, so that a window can show why it would refuse.
  const bool allowed = LivePushAllowed();
  if (allowed && Live() && LineList->UpdatesEnabled()) Push();
}

// Returns whether Change completed. On a std::exception it counts a failure, shows it, and reloads
// the controls from the component without a snapshot, so the window shows what the component
// really holds.
bool TZundraEditorForm::Apply(const std::function<void()>& Change) {
  if (!Editing()) return false;
  try {
    AsOneChange(Change);
    return true;
  } catch (const std::exception& e) {
    ++FFailures;
    ShowException(e);
    if (Editing()) RunGuarded([this] { UpdateEditor(false); });
    return false;
  }
}

// Clears the message line after an edit that neither said anything nor failed. Example: FMessages
// 5 and FFailures 0 before; an edit that shows nothing leaves 5 and 0, so the line is cleared; if
// NoteInForce spoke, FMessages is 6 and its message stays. An empty message also counts, because
// ShowInMessageLine increments FMessages.
void TZundraEditorForm::AsAnEdit(const std::function<void()>& Edit) {
  const unsigned said = FMessages, failed = FFailures;
  Edit();
  if (Editing() && said == FMessages && failed == FFailures) ShowInMessageLine("");
}

// ---- Record-line edits ----

void TZundraEditorForm::WatchRecordEdit(QWidget* Control, std::function<void()> ApplyEdits) {
  // Float edits report through their own callbacks; any other control gets this form as event
  // filter, so FocusOut or Enter applies its line.
  if (auto* edit = dynamic_cast<TZundraFloatEdit*>(Control)) {
    edit->OnChange = [this, edit, ApplyEdits](TObject*) { RecordEditChanged(edit, ApplyEdits); };
    // A typed value is an edit; leaving or Enter without typing applies the line as it shows.
    const auto finish = [this, edit, ApplyEdits] {
      // Without typing, the line is applied directly, outside AsAnEdit, so the message line is
      // left as it is.
      if (!edit->Typing()) return ApplyEdits();
      edit->setModified(false);
      AsAnEdit(ApplyEdits);
    };
    edit->OnExit = [finish](TObject*) { finish(); };
    edit->OnKeyDown = [finish](TObject*, int& Key, Qt::KeyboardModifiers) {
      if (IsEnter(Key)) finish();
    };
    WhenTypingEnds(edit, finish);
  } else {
    Control->installEventFilter(this);
  }
  // Keyed by control: a second call for the same control replaces its apply function.
  FRecordEdits[Control] = std::move(ApplyEdits);
}

void TZundraEditorForm::RecordEditChanged(QObject* Source, const std::function<void()>& ApplyEdits) {
  // Nothing applies while values are being shown or while grid updates are off, and only Live
  // applies on each change.
  if (Showing() || !LineList->UpdatesEnabled()) return;  // the window is showing values
  const auto* edit = dynamic_cast<const TZundraFloatEdit*>(Source);
  if (edit && edit->Typing()) return;  // applied when the typing is finished
  if (Live()) AsAnEdit(ApplyEdits);
}

// The event is always passed on to TForm, so focus and key handling go on as usual after the line
// is applied.
bool TZundraEditorForm::eventFilter(QObject* Watched, QEvent* Event) {
  const auto it = FRecordEdits.find(Watched);
  const bool leaving = Event->type() == QEvent::FocusOut;
  const bool enter = Event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(Event)->key());
  if (it != FRecordEdits.end() && (leaving || enter)) {
    const std::function<void()> apply = it->second;  // the map may change inside
    RunGuarded(apply);
  }
  return TForm::eventFilter(Watched, Event);
}

// ---- Menu commands ----

void TZundraEditorForm::ToggleLive(bool Value) {
  // The Update button is shown only when Live is off, since then pushes happen only on request.
  Live1->setChecked(Value);
  ToolButton1->setVisible(!Value);
}

void TZundraEditorForm::ToggleContinuous(bool Value) {
  Continuous1->setChecked(Value);
  // The component's own continuous setting is changed too, when one is followed.
  if (FComponent) FComponent->SetContinuous(Value);
}

void TZundraEditorForm::ToggleStayOnTop(bool Value) {
  Stayontop1->setChecked(Value);
  // Only a top-level window is changed, and only when the flag differs, which avoids a needless
  // hide and show.
  if (!isWindow() || windowFlags().testFlag(Qt::WindowStaysOnTopHint) == Value) return;
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, Value);  // hides a shown window
  if (shown) show();
}

void TZundraEditorForm::ToggleDock(bool Value) {
  Dock1->setChecked(Value);
  SetDragKind(Value ? dkDock : dkDrag);
}

// The flipped wrapper has already put the check back to its old state, so negating it gives the
// new state.
void TZundraEditorForm::Live1Click() { ToggleLive(!Live1->isChecked()); }

void TZundraEditorForm::Continuous1Click() {
  // Goes through Apply because it changes the component; on failure the controls are reloaded from
  // the component.
  Apply([this] { ToggleContinuous(!Continuous1->isChecked()); });
}

void TZundraEditorForm::StayOnTopBoxClick() { ToggleStayOnTop(!Stayontop1->isChecked()); }

void TZundraEditorForm::DockBoxClick() { ToggleDock(!Dock1->isChecked()); }

void TZundraEditorForm::Save1Click() {
  Apply([this] { SaveTemplate(FComponent); });
}

// Copies the current templates before loading; if the load succeeds and there were earlier
// templates, the user is asked whether to append them to the loaded ones.
void TZundraEditorForm::Load1Click() {
  Apply([this] {
    TStreamTemplates* store = Store(*FComponent);
    store->Consolidate();
    TStringStreamList earlier;
    earlier.Assign(store->Templates());
    // A load that reports false ends the command without reloading the window.
    if (!LoadTemplate(FComponent)) return;
    if (earlier.Count() > 0 && MessageDlg(FSpec.AppendQuestion, mtConfirmation, {mbYes, mbNo}) == mrYes)
      Store(*FComponent)->Templates()->AppendFromList(earlier);
    // Reloads the controls from the loaded settings, then pushes them if Live allows.
    UpdateEditor(false);
    UpdateComp();
  });
}

void TZundraEditorForm::ToolButton1Click() {
  // Pending typing is stored first, so the push carries what the user typed; afterwards marked
  // edits show the values the component took.
  FinishTyping();
  Apply([this] { Push(); });
  if (Editing()) ShowValuesInForce();
}

void TZundraEditorForm::NewButtonClick() {
  Apply([this] { LineList->ZundraNewTemplate(); });
}

void TZundraEditorForm::DeleteTemplateButtonClick() {
  Apply([this] { LineList->ZundraDeleteTemplate(); });
}

void TZundraEditorForm::SaveAsButtonClick() {
  Apply([this] { LineList->ZundraSaveAsTemplate(); });
}

// ---- Closing ----

void TZundraEditorForm::OKButtonClick() {
  // Marks this close as the user's, so FormClose may refuse it when the push fails.
  FUserClose = true;
  const TScopeExit done([this] { FUserClose = false; });  // a refused close leaves the window open
  close();
}

void TZundraEditorForm::CancelButtonClick() {
  FCancelled = true;
  close();
}

// A close is refusable when the user asked (OK, Escape, or a spontaneous close from the window
// system). A close from Notification's timer is neither, so FormClose never refuses it.
void TZundraEditorForm::closeEvent(QCloseEvent* Event) {
  if (!FormClose(FUserClose || Event->spontaneous())) {
    Event->ignore();
    return;
  }
  TForm::closeEvent(Event);
}

void TZundraEditorForm::keyPressEvent(QKeyEvent* Event) {
  // If the base handling of this key closes the window, the close counts as the user's only for
  // Escape.
  FUserClose = Event->key() == Qt::Key_Escape;
  const TScopeExit done([this] { FUserClose = false; });
  TForm::keyPressEvent(Event);
}

// Shows an exception instead of letting it out, so the closing steps after a failed one still run.
void TZundraEditorForm::Reported(const std::function<void()>& Step) {
  try {
    Step();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

// Returns false to keep the window open. Cancel restores the backup; otherwise pending typing is
// stored, which may itself end editing. A refusable, non-cancelled close pushes first and stays
// open if the push throws. Then editing is switched off, the component is pushed if that has not
// happened, and the callback, grid and free-notification link are detached.
bool TZundraEditorForm::FormClose(bool Refusable) {
  if (!Editing()) return true;
  TAnalysis& component = *FComponent;
  if (FCancelled) {
    Reported([&] { component.Assign(FBackup); });
  } else {
    FinishTyping();
    if (!Editing()) return true;
    Reported([this] { LineList->DoComboChange(nullptr); });
  }
  bool pushed = false;
  if (!FCancelled && Refusable) {
    // The changes are kept only as far as the component takes them.
    try {
      Push();
      pushed = true;
    } catch (const std::exception& e) {
      ShowInMessageLine(e.what());
      return false;
    }
  }
  FClosing = true;  // from here on no handler of the window touches the component
  component.SetEditorActive(false);
  // After Cancel this pushes the restored backup; for a non-refusable close it pushes the last
  // values. Errors are only shown here.
  if (!pushed) Reported([this] { Push(); });
  component.OnDisplayUpdate = nullptr;
  Reported([&] { Store(component)->Consolidate(); });
  LineList->SetST(nullptr);
  Follow(nullptr);
  return true;
}

// ---- Rows ----

TZundraEditorForm::TRows::TRows(TZundraEditorForm* Form, QWidget* Parent, const char* Title, bool WideControls)
    : Box(new QGroupBox(Title, Parent)), FForm(Form), FWide(WideControls) {
  // Columns: 0 holds labels, 1 controls (stretched), 2 units or side checks.
  FGrid = new QGridLayout(Box);
  FGrid->setColumnStretch(1, 1);
}

// Each item's data is Values[i], or its index when Values is empty. Example: Items {"a","b"} with
// Values {} gives data 0 and 1; with Values {10,20} it gives 10 and 20. A non-empty Values needs
// an entry for every item.
QComboBox* TZundraEditorForm::TRows::List(const char* Name, const char* Label, std::initializer_list<const char*> Items,
                                          std::vector<int> Values, const char* Unit) {
  auto* box = new QComboBox(Box);
  box->setObjectName(Name);
  int i = 0;
  for (const char* item : Items) {
    box->addItem(item, Values.empty() ? i : Values[static_cast<size_t>(i)]);
    ++i;
  }
  Row(box, Label, Unit);
  return box;
}

QComboBox* TZundraEditorForm::TRows::List(const char* Name, const char* Label, TItems Items, const char* Unit) {
  auto* box = new QComboBox(Box);
  box->setObjectName(Name);
  for (const auto& [caption, ordinal] : Items) box->addItem(caption, ordinal);
  Row(box, Label, Unit);
  return box;
}

TZundraFloatEdit* TZundraEditorForm::TRows::Edit(const char* Name, const char* Label, const TEditKind& Kind,
                                                 const char* Unit) {
  // The edit is created with the form as its first argument. A null Kind.Format means scientific
  // display, and Max and Min are applied only when nonzero.
  auto* e = new TZundraFloatEdit(FForm, Box);
  e->SetName(Name);
  e->setObjectName(Name);
  e->SetIntegerIncrement(Kind.Integer);
  e->SetIncrement(Kind.Increment);
  e->SetScientific(!Kind.Format);
  if (Kind.Format) e->SetReFormat(Kind.Format);
  if (Kind.Max) e->SetMaxValue(Kind.Max);
  if (Kind.Min) e->SetMinValue(Kind.Min);
  e->setMinimumHeight(e->height());  // the height the edit keeps for itself: layouts give it no less
  Row(e, Label, Unit);
  return e;
}

QCheckBox* TZundraEditorForm::TRows::Check(const char* Name, const char* Caption) {
  auto* c = new QCheckBox(Caption, Box);
  c->setObjectName(Name);
  FGrid->addWidget(c, FRow++, 0, 1, 3);
  return c;
}

// Goes into column 2 of the row just added, so it must follow a call that made a row.
QCheckBox* TZundraEditorForm::TRows::CheckBeside(const char* Name, const char* Caption) {
  auto* c = new QCheckBox(Caption, Box);
  c->setObjectName(Name);
  FGrid->addWidget(c, FRow - 1, 2);
  return c;
}

void TZundraEditorForm::TRows::Widget(QWidget* W) { FGrid->addWidget(W, FRow++, 0, 1, 3); }

// Uses columns 1 and 2 and leaves the label column empty.
void TZundraEditorForm::TRows::Pair(QWidget* Left, QWidget* Right) {
  FGrid->addWidget(Left, FRow, 1);
  FGrid->addWidget(Right, FRow, 2);
  ++FRow;
}

// The row after the last one takes spare height; call it after all rows are added.
void TZundraEditorForm::TRows::Stretch() { FGrid->setRowStretch(FRow, 1); }

// Names the label of the most recent row.
QLabel* TZundraEditorForm::TRows::NamedLabel(const char* Name) {
  Label->setObjectName(Name);
  return Label;
}

void TZundraEditorForm::TRows::Row(QWidget* Control, const char* Caption, const char* Unit) {
  Label = new QLabel(Caption, Box);
  Label->setBuddy(Control);
  FGrid->addWidget(Label, FRow, 0);
  // A wide row with no unit spans the control over columns 1 and 2.
  if (FWide && !Unit)
    FGrid->addWidget(Control, FRow, 1, 1, 2);
  else
    FGrid->addWidget(Control, FRow, 1);
  // The labels are recorded so that Enable greys them with the control and RowName can name the
  // row.
  std::vector<QWidget*>& labels = FForm->FLabelsOf[Control];
  labels.push_back(Label);
  // Reset so UnitLabel is null when this row has no unit.
  UnitLabel = nullptr;
  if (Unit) {
    UnitLabel = new QLabel(Unit, Box);
    FGrid->addWidget(UnitLabel, FRow, 2);
    labels.push_back(UnitLabel);
  }
  ++FRow;
}

void TZundraEditorForm::Enable(QWidget* Control, bool Value) {
  // A null control is ignored.
  if (!Control) return;
  Control->setEnabled(Value);
  const auto it = FLabelsOf.find(Control);
  if (it != FLabelsOf.end())
    for (QWidget* label : it->second) label->setEnabled(Value);
}

// ---- Bindings ----

template <class T>
void TZundraEditorForm::Bind(QObject* Control, std::function<T()> Get, std::function<void(T)> Set,
                             std::function<std::optional<T>()> Read, std::function<void(T)> Show,
                             std::function<void()> Then, bool Pushes) {
  // Load shows Get's value. Write reads the control (nothing read means refused, nothing stored),
  // then runs Set, Then and an optional push. Any exception puts the old value back through Set
  // and rethrows, so Apply can report it.
  TBinding b;
  b.Load = [Get, Show] { Show(Get()); };
  b.Write = [this, Get, Set, Read, Then, Pushes] {
    const std::optional<T> value = Read();
    if (!value) return;
    const T old = Get();
    try {
      Set(*value);
      if (Then) Then();
      if (Pushes) UpdateComp();
    } catch (...) {
      Set(old);
      throw;
    }
  };
  // FBindingOrder keeps first-bind order without duplicates; rebinding replaces only the
  // functions.
  if (!FBindings.count(Control)) FBindingOrder.push_back(Control);
  FBindings[Control] = std::move(b);
}

// Explicit instantiations for the three value types the bindings use.
template void TZundraEditorForm::Bind<int>(QObject*, std::function<int()>, std::function<void(int)>,
                                           std::function<std::optional<int>()>, std::function<void(int)>,
                                           std::function<void()>, bool);
template void TZundraEditorForm::Bind<double>(QObject*, std::function<double()>, std::function<void(double)>,
                                              std::function<std::optional<double>()>, std::function<void(double)>,
                                              std::function<void()>, bool);
template void TZundraEditorForm::Bind<bool>(QObject*, std::function<bool()>, std::function<void(bool)>,
                                            std::function<std::optional<bool>()>, std::function<void(bool)>,
                                            std::function<void()>, bool);

void TZundraEditorForm::ListBinding(QComboBox* Box, std::function<int()> Get, std::function<void(int)> Set,
                                    std::function<void()> Then) {
  Bind<int>(
      Box, std::move(Get), std::move(Set),
      [Box]() -> std::optional<int> {
        // No selection reads as nothing, so nothing is stored.
        if (Box->currentIndex() < 0) return std::nullopt;
        return Box->currentData().toInt();
      },
      [Box](int V) { Box->setCurrentIndex(Box->findData(V)); }, std::move(Then));
  QObject::connect(Box, &QComboBox::currentIndexChanged, this, [this, Box] { Changed(Box); });
}

// The store compares what was typed with what Get returns after Set. Example: 150 is typed and the
// component keeps 100; the message says "<row> takes 100 in place of 150." and the edit is marked
// not in force.
void TZundraEditorForm::EditBinding(TZundraFloatEdit* Edit, std::function<double()> Get, std::function<void(double)> Set,
                                    bool Integer, bool Strict, std::function<void()> Then, bool Pushes) {
  // Each store notes whether the component holds what was typed.
  auto store = [this, Edit, Get, Set](double X) {
    Set(X);
    NoteInForce(Edit, X, Get());
  };
  Bind<double>(
      Edit, Get, std::move(store),
      [this, Edit, Integer, Strict]() -> std::optional<double> {
        const std::string text = Edit->text().toStdString();
        double value = 0;
        try {
          // Strict parses the text itself; otherwise the edit's own Position is used.
          value = Strict ? StrToVal(text) : Edit->Position();
        } catch (const EConvertError&) {
          ShowInMessageLine(RowName(Edit) + ": " + text + " is not a number.");
          FNotInForce.insert(Edit);
          return std::nullopt;
        }
        if (RefusedValue(Edit, text, value, Integer)) {
          FNotInForce.insert(Edit);
          return std::nullopt;
        }
        return value;
      },
      [Edit, Integer](double X) {
        // Integer edits show the value rounded to a whole number.
        if (Integer)
          Edit->SetIntPosition(RoundToInt(X));
        else
          Edit->SetPosition(X);
      },
      std::move(Then), Pushes);
  // Typing stores nothing: a text on its way ("1e40" before "1e400") is never in force. A spin
  // step is a finished value and stores at once.
  Edit->OnChange = [this, Edit](TObject*) {
    if (!Edit->Typing()) Changed(Edit);
  };
  // Leaving the edit, or Enter, stores what was typed, then shows the value in force.
  const auto finish = [this, Edit] {
    if (Edit->Typing()) {
      Edit->setModified(false);
      Changed(Edit);
    }
    // After storing, an edit whose value was not taken is reloaded from the component. TShowing
    // keeps that reload from being handled as a new change.
    if (!FNotInForce.count(Edit) || !Editing()) return;
    FNotInForce.erase(Edit);
    const TShowing showing(*this);
    FBindings[Edit].Load();
  };
  Edit->OnExit = [finish](TObject*) { finish(); };
  Edit->OnKeyDown = [finish](TObject*, int& Key, Qt::KeyboardModifiers) {
    if (IsEnter(Key)) finish();
  };
  WhenTypingEnds(Edit, finish);
}

void TZundraEditorForm::CheckBinding(QCheckBox* Box, std::function<bool()> Get, std::function<void(bool)> Set,
                                     std::function<void()> Then) {
  Bind<bool>(
      Box, std::move(Get), std::move(Set), [Box]() -> std::optional<bool> { return Box->isChecked(); },
      [Box](bool V) { Box->setChecked(V); }, std::move(Then));
  QObject::connect(Box, &QCheckBox::toggled, this, [this, Box] { Changed(Box); });
}

// Shows every bound control from the component in binding order, after which no edit is marked not
// in force.
void TZundraEditorForm::LoadBindings() {
  for (QObject* control : FBindingOrder) FBindings[control].Load();
  FNotInForce.clear();
}

// ---- Message line and values in force ----

void TZundraEditorForm::ShowInMessageLine(const std::string& Text) {
  // Counted so that AsAnEdit can tell whether an edit said anything.
  ++FMessages;
  MessageLine->Say(Text);
}

// Uses the first label's text without '&' and trims trailing colons and spaces, so "&Gain:" gives
// "Gain"; with no label the object name is used.
std::string TZundraEditorForm::RowName(const QWidget* Control) const {
  const auto it = FLabelsOf.find(const_cast<QWidget*>(Control));
  std::string name = it != FLabelsOf.end() && !it->second.empty()
                         ? static_cast<QLabel*>(it->second.front())->text().remove('&').toStdString()
                         : Control->objectName().toStdString();
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

bool TZundraEditorForm::RefusedValue(const QWidget* Control, const std::string& Text, double Value, bool Whole) {
  const std::string why = EditValueRefusal(RowName(Control), Text, Value, Whole);
  // An empty reason means the value is accepted.
  if (why.empty()) return false;
  ShowInMessageLine(why);
  return true;
}

void TZundraEditorForm::NoteInForce(TZundraFloatEdit* Edit, double Typed, double InForce) {
  // Exact comparison: any difference at all marks the edit and is reported.
  if (InForce == Typed) {
    FNotInForce.erase(Edit);
    ShowInMessageLine("");
    return;
  }
  FNotInForce.insert(Edit);
  ShowInMessageLine(RowName(Edit) + " takes " + SampleToStr(InForce, 0) + " in place of " + Edit->text().toStdString() + ".");
}

// Reloads only the marked controls, with showing on so no writes follow, then refreshes the grid
// if its updates are on.
void TZundraEditorForm::ShowValuesInForce() {
  const TShowing showing(*this);
  for (QObject* control : FBindingOrder)
    if (FNotInForce.count(control)) FBindings[control].Load();
  FNotInForce.clear();
  if (LineList->UpdatesEnabled()) LineList->UpdateDisplay();
}

// One finisher per edit: a later call replaces the earlier one, and registration order is kept.
void TZundraEditorForm::WhenTypingEnds(TZundraFloatEdit* Edit, std::function<void()> Finish) {
  const auto it = std::find_if(FFinishTyping.begin(), FFinishTyping.end(), [Edit](const auto& E) { return E.first == Edit; });
  if (it != FFinishTyping.end())
    it->second = std::move(Finish);
  else
    FFinishTyping.emplace_back(Edit, std::move(Finish));
}

void TZundraEditorForm::FinishTyping() {
  // Finishers are collected first and run while editing lasts; a finisher can end editing, and the
  // rest are then skipped.
  std::vector<std::function<void()>> typed;  // the handlers may change the map
  for (const auto& [edit, finish] : FFinishTyping)
    if (edit->Typing()) typed.push_back(finish);
  for (const auto& finish : typed)
    if (Editing()) RunGuarded(finish);
}

void TZundraEditorForm::Changed(QObject* Control) {
  // Changes are ignored while values are shown or when not editing.
  if (Showing() || !Editing()) return;
  const auto it = FBindings.find(Control);
  if (it == FBindings.end()) return;
  // Copied because writing may reload the window and change FBindings; a failing write counts as a
  // failure, so AsAnEdit keeps its message.
  const std::function<void()> write = it->second.Write;
  AsAnEdit([this, &write] { Apply(write); });
}
