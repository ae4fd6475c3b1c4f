#include "components/ZundraEditorForm.h"

#include "componentbase/ZundraComCtrls.h"
#include "componentbase/ZundraDialogs.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"
#include "platform/vcl/SysUtils.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QFrame>
#include <QToolButton>

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

bool IsEnter(int Key) { return Key == Qt::Key_Return || Key == Qt::Key_Enter; }

QPushButton* NamedButton(const char* Name, const char* Caption, QWidget* Parent) {
  auto* b = new QPushButton(Caption, Parent);
  b->setObjectName(Name);
  return b;
}

QToolButton* BarButton(const std::string& Name, const char* Caption, QWidget* Parent) {
  auto* b = new QToolButton(Parent);
  b->setObjectName(Q(Name));
  b->setText(Caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(false);  // drawn as a button of the platform's style, not as flat text
  return b;
}

QAction* MenuAction(QMenu* Menu, const char* Name, const char* Caption, bool Checkable) {
  QAction* a = Menu->addAction(Caption);
  a->setObjectName(Name);
  a->setCheckable(Checkable);
  return a;
}

}  // namespace

ZUNDRA_PUBLISH(TZundraEditorForm) {}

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
  Stayontop1->setChecked(windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TZundraEditorForm::~TZundraEditorForm() {
  // The controls go after this part of the window: they must not call back into it.
  for (const auto& [control, apply] : FRecordEdits) {
    control->removeEventFilter(this);
    if (auto* edit = dynamic_cast<TZundraFloatEdit*>(control)) {
      edit->OnChange = nullptr;
      edit->OnExit = nullptr;
      edit->OnKeyDown = nullptr;
    }
  }
  Follow(nullptr);
}

void TZundraEditorForm::BuildTemplateRow() {
  FTemplateRow = new QWidget(this);
  auto* row = new QHBoxLayout(FTemplateRow);
  row->setContentsMargins(0, 0, 0, 0);
  TemplateCombo = new QComboBox(FTemplateRow);
  TemplateCombo->setObjectName("TemplateCombo");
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

void TZundraEditorForm::BuildMenu() {
  WindowEditMenu = new QMenu(this);
  WindowEditMenu->setObjectName("WindowEditMenu");
  Live1 = MenuAction(WindowEditMenu, "Live1", "Live", true);
  Continuous1 = MenuAction(WindowEditMenu, "Continuous1", "Continuous", true);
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
  bar->addStretch(1);
  QObject::connect(OKButton, &QToolButton::clicked, this, [this] { OKButtonClick(); });
  QObject::connect(CancelButton, &QToolButton::clicked, this, [this] { CancelButtonClick(); });
  QObject::connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
}

QAction* TZundraEditorForm::MenuItem(int Position) const { return WindowEditMenu->actions().value(Position); }

bool TZundraEditorForm::Live() const { return Live1->isChecked(); }

// ---- Component, loading and pushing ----

void TZundraEditorForm::Follow(TAnalysis* Component) {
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
  inherited::Notification(AComponent, Operation);
}

void TZundraEditorForm::UpdateEditor(bool Snapshot) {
  auto* component = dynamic_cast<TAnalysis*>(EditedObject());
  if (!component || !component->InheritsFrom(FSpec.ComponentClass)) return;
  Follow(component);
  bool saved = true;
  LineList->ZundraDisableUpdate(saved);
  FLoading = true;
  const TScopeExit done([this] {
    FLoading = false;
    bool ignored = false;
    LineList->ZundraEnableUpdate(ignored);
  });
  if (Snapshot) {
    if (!FBackup) FBackup = dynamic_cast<TAnalysis*>(component->ClassType()->NewComponent(this));
    FBackup->Assign(component);
  }
  TStreamTemplates* store = Store(*component);
  {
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
  component->OnDisplayUpdate = [this](TObject*) { UpdateDisplay(); };
}

void TZundraEditorForm::Push() {
  AsOneChange([this] {
    BeforePush();
    FComponent->ParamUpdate(this);
  });
}

void TZundraEditorForm::UpdateComp() {
  if (!FComponent || FLoading) return;
  // The gate runs first, Live or not, so that a window can show why it would refuse.
  const bool allowed = LivePushAllowed();
  if (allowed && Live() && LineList->UpdatesEnabled()) Push();
}

void TZundraEditorForm::Apply(const std::function<void()>& Change) {
  if (!Editing()) return;
  try {
    AsOneChange(Change);
  } catch (const std::exception& e) {
    ShowException(e);
    if (Editing()) RunGuarded([this] { UpdateEditor(false); });
  }
}

// ---- Record-line edits ----

void TZundraEditorForm::WatchRecordEdit(QWidget* Control, std::function<void()> ApplyEdits) {
  if (auto* edit = dynamic_cast<TZundraFloatEdit*>(Control)) {
    edit->OnChange = [this, ApplyEdits](TObject*) { RecordEditChanged(ApplyEdits); };
    edit->OnExit = [ApplyEdits](TObject*) { ApplyEdits(); };
    edit->OnKeyDown = [ApplyEdits](TObject*, int& Key, Qt::KeyboardModifiers) {
      if (IsEnter(Key)) ApplyEdits();
    };
  } else {
    Control->installEventFilter(this);
  }
  FRecordEdits[Control] = std::move(ApplyEdits);
}

void TZundraEditorForm::RecordEditChanged(const std::function<void()>& ApplyEdits) {
  if (Live()) ApplyEdits();
}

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
  Live1->setChecked(Value);
  ToolButton1->setVisible(!Value);
}

void TZundraEditorForm::ToggleContinuous(bool Value) {
  Continuous1->setChecked(Value);
  if (FComponent) FComponent->SetContinuous(Value);
}

void TZundraEditorForm::ToggleStayOnTop(bool Value) {
  Stayontop1->setChecked(Value);
  if (!isWindow() || windowFlags().testFlag(Qt::WindowStaysOnTopHint) == Value) return;
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, Value);  // hides a shown window
  if (shown) show();
}

void TZundraEditorForm::ToggleDock(bool Value) {
  Dock1->setChecked(Value);
  SetDragKind(Value ? dkDock : dkDrag);
}

void TZundraEditorForm::Live1Click() { ToggleLive(!Live1->isChecked()); }

void TZundraEditorForm::Continuous1Click() {
  Apply([this] { ToggleContinuous(!Continuous1->isChecked()); });
}

void TZundraEditorForm::StayOnTopBoxClick() { ToggleStayOnTop(!Stayontop1->isChecked()); }

void TZundraEditorForm::DockBoxClick() { ToggleDock(!Dock1->isChecked()); }

void TZundraEditorForm::Save1Click() {
  Apply([this] { SaveTemplate(FComponent); });
}

void TZundraEditorForm::Load1Click() {
  Apply([this] {
    TStreamTemplates* store = Store(*FComponent);
    store->Consolidate();
    TStringStreamList earlier;
    earlier.Assign(store->Templates());
    if (!LoadTemplate(FComponent)) return;
    if (earlier.Count() > 0 && MessageDlg(FSpec.AppendQuestion, mtConfirmation, {mbYes, mbNo}) == mrYes)
      Store(*FComponent)->Templates()->AppendFromList(earlier);
    UpdateEditor(false);
    UpdateComp();
  });
}

void TZundraEditorForm::ToolButton1Click() {
  Apply([this] { Push(); });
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

void TZundraEditorForm::OKButtonClick() { close(); }

void TZundraEditorForm::CancelButtonClick() {
  FCancelled = true;
  close();
}

void TZundraEditorForm::closeEvent(QCloseEvent* Event) {
  FormClose();
  TForm::closeEvent(Event);
}

void TZundraEditorForm::Reported(const std::function<void()>& Step) {
  try {
    Step();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void TZundraEditorForm::FormClose() {
  if (!Editing()) return;
  TAnalysis& component = *FComponent;
  if (FCancelled)
    Reported([&] { component.Assign(FBackup); });
  else
    Reported([this] { LineList->DoComboChange(nullptr); });
  FClosing = true;  // from here on no handler of the window touches the component
  component.SetEditorActive(false);
  Reported([this] { Push(); });
  component.OnDisplayUpdate = nullptr;
  Reported([&] { Store(component)->Consolidate(); });
  LineList->SetST(nullptr);
  Follow(nullptr);
}
