/*
 * Builds the number-format window in Qt and ties each control straight to the bound edit: the
 * format fields and check boxes write on every change, and the increment is applied on Return or
 * when the focus moves to another control of the window. LoadFromEdit fills the controls with
 * their signals blocked, so loading writes nothing back, and keeps the five settings that
 * CancelButtonClick restores. Each close goes through OnClose to FormClose, which marks the window
 * closed and clears the edit's StepEditorActive. WA_DeleteOnClose then deletes the window, so
 * RunModal checks it through a QPointer before closing it again.
 */
#include "componentbase/ZundraStepEdit.h"

#include "componentbase/ZundraComCtrls.h"
#include "platform/gui/Gui.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

// Runs an action, guarded, when the focus leaves the watched widget for another one of its window
// (not when the window itself is left or closed).
class TExitWatch : public QObject {
public:
  TExitWatch(QObject* Parent, std::function<void()> Action) : QObject(Parent), FAction(std::move(Action)) {}

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::FocusOut) {
      const Qt::FocusReason why = static_cast<QFocusEvent*>(Event)->reason();
      // ActiveWindowFocusReason means the whole window lost activation, and PopupFocusReason means
      // a popup such as the line edit's context menu took the focus. Neither moves to another
      // control, so the increment is left alone.
      if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) RunGuarded(FAction);
    }
    // The base returns false, so the focus-out event still reaches the line edit itself.
    return QObject::eventFilter(Watched, Event);
  }

private:
  std::function<void()> FAction;
};

}  // namespace

ZUNDRA_PUBLISH(TZundraStepEditForm) {}

TZundraStepEditForm::TZundraStepEditForm(TComponent* AOwner, QWidget* Parent) : TForm(AOwner, Parent) {
  SetCaption("Edit number properties");
  // The window deletes itself when closed, so any code that holds a pointer to it must check it
  // first, as RunModal does with its QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  auto* formats = new QGroupBox("Number formatting", this);
  auto* formatsLayout = new QFormLayout(formats);
  RealPartEdit = new QLineEdit(formats);
  ImagPartEdit = new QLineEdit(formats);
  ScientificBox = new QCheckBox("Scientific", formats);
  AutoSelectBox = new QCheckBox("Auto select", formats);
  formatsLayout->addRow("Real part:", RealPartEdit);
  formatsLayout->addRow("Imaginary part:", ImagPartEdit);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(ScientificBox);
  boxes->addWidget(AutoSelectBox);
  boxes->addStretch();
  formatsLayout->addRow(boxes);

  auto* step = new QGroupBox("Up/Down step size", this);
  auto* stepLayout = new QFormLayout(step);
  IncrementEdit = new QLineEdit(step);
  stepLayout->addRow("Increment:", IncrementEdit);

  OKButton = new QPushButton("OK", this);
  CancelButton = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(formats);
  layout->addWidget(step);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog border: the window keeps its size

  // A format edit writes its text through Set into the bound edit on each change.
  auto onFormat = [this](void (TZundraFloatEdit::*Set)(const std::string&)) {
    // Each keystroke reaches the edit at once: typing into RealPartEdit calls SetReFormat with the
    // field's whole current text. FEdit is a QPointer, so once the edit is deleted these slots do
    // nothing.
    return Guarded([this, Set](const QString& S) {
      if (FEdit) (FEdit->*Set)(S.toStdString());
    });
  };
  QObject::connect(RealPartEdit, &QLineEdit::textChanged, onFormat(&TZundraFloatEdit::SetReFormat));
  QObject::connect(ImagPartEdit, &QLineEdit::textChanged, onFormat(&TZundraFloatEdit::SetImFormat));
  QObject::connect(ScientificBox, &QCheckBox::toggled, Guarded([this](bool On) {
                     if (FEdit) FEdit->SetScientific(On);
                     // Scientific turns off the two format fields, the same rule LoadFromEdit
                     // applies when loading.
                     RealPartEdit->setEnabled(!On);
                     ImagPartEdit->setEnabled(!On);
                   }));
  QObject::connect(AutoSelectBox, &QCheckBox::toggled, Guarded([this](bool On) {
                     if (FEdit) FEdit->SetAutoSelect(On);
                   }));
  QObject::connect(IncrementEdit, &QLineEdit::returnPressed, Guarded([this] {
                     ApplyIncrement();
                     OKButton->setFocus();
                   }));
  // The watch is a child of IncrementEdit, so Qt would delete it along with the edit; the
  // destructor deletes it earlier than that.
  FIncrementWatch = new TExitWatch(IncrementEdit, [this] { ApplyIncrement(); });
  IncrementEdit->installEventFilter(FIncrementWatch);
  QObject::connect(OKButton, &QPushButton::clicked, Guarded([this] { OKButtonClick(); }));
  QObject::connect(CancelButton, &QPushButton::clicked, Guarded([this] { CancelButtonClick(); }));
  // OnClose is the single close path, reached by OK, by Cancel, by RunModal and by the window's
  // own close button.
  OnClose = [this](TObject*) { FormClose(); };
}

// The watch goes first: the controls are deleted after this body, and one losing the focus then
// must not reach the window's members.
TZundraStepEditForm::~TZundraStepEditForm() { delete FIncrementWatch; }

void TZundraStepEditForm::LoadFromEdit() {
  // With no edit bound, the controls and FKept keep their defaults (AutoSelect true, Scientific
  // false, empty texts).
  if (!FEdit) return;
  // Without blocking, the textChanged and toggled slots would write each loaded value straight
  // back into the edit. IncrementEdit needs no blocker because it has no textChanged slot.
  const QSignalBlocker b1(RealPartEdit), b2(ImagPartEdit), b3(ScientificBox), b4(AutoSelectBox);
  ScientificBox->setChecked(FEdit->Scientific());
  RealPartEdit->setEnabled(!FEdit->Scientific());
  ImagPartEdit->setEnabled(!FEdit->Scientific());
  RealPartEdit->setText(QString::fromStdString(FEdit->ReFormat()));
  ImagPartEdit->setText(QString::fromStdString(FEdit->ImFormat()));
  AutoSelectBox->setChecked(FEdit->AutoSelect());
  IncrementEdit->setText(QString::fromStdString(FEdit->Increment()));
  // The kept values are read from the edit, not from the controls, so Cancel restores exactly what
  // the edit held.
  FKept = {FEdit->AutoSelect(), FEdit->Scientific(), FEdit->ReFormat(), FEdit->ImFormat(), FEdit->Increment()};
}

void TZundraStepEditForm::ApplyIncrement() {
  if (!FEdit) return;
  const std::string typed = IncrementEdit->text().toStdString();
  FEdit->SetIncrement(typed);
  // SetIncrement may store a text other than the one typed; when the read-back differs, the field
  // shows the edit's text so both agree.
  if (FEdit->Increment() != typed) IncrementEdit->setText(QString::fromStdString(FEdit->Increment()));
}

void TZundraStepEditForm::RunModal() {
  // The window may be deleted during the modal run, since it deletes itself on close, so members
  // are reached only through self.
  QPointer<TZundraStepEditForm> self(this);
  ShowModal();
  // A run that ended without closing the window (FClosed still false) closes it here, so FormClose
  // runs exactly once.
  if (self && !self->FClosed) self->close();
}

void TZundraStepEditForm::OKButtonClick() { close(); }

void TZundraStepEditForm::CancelButtonClick() {
  // The controls are not reset because the window closes straight after; with the edit gone, only
  // the close happens.
  if (FEdit) {
    FEdit->SetAutoSelect(FKept.AutoSelect);
    FEdit->SetScientific(FKept.Scientific);
    FEdit->SetReFormat(FKept.ReFormat);
    FEdit->SetImFormat(FKept.ImFormat);
    FEdit->SetIncrement(FKept.Increment);
  }
  close();
}

void TZundraStepEditForm::FormClose() {
  // FClosed is set first, so RunModal sees the close and does not close again.
  FClosed = true;
  if (FEdit) FEdit->SetStepEditorActive(false);
}
