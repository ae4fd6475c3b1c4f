/*
 * Extends the common mark tool editor with the signal tool's four modes, two format edits and a
 * disabled zoom-band box. The base hooks ToolMode, SetToolMode and Refresh read and write the
 * tool's mode and formats. The tool is reached by a cast that yields nullptr for other tools.
 * Every edit goes through the base class's Write and acts only when the tool is a signal mark
 * tool.
 */
#include "charting/SignalMarkToolEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "platform/gui/Gui.h"

ZUNDRA_PUBLISH(TSignalMarkToolEditor) {}

TSignalMarkToolEditor::TSignalMarkToolEditor(TComponent* AOwner, QWidget* Parent)
    : TMarkToolEditor(AOwner, Parent, "Signal:", {"Maximum", "Minimum", "Zero crossing", "Free style"}) {
  SetCaption("Signal mark tool");
  ConfigurationLayout->addWidget(DoubleClickClearBox);
  ConfigurationLayout->addStretch();
  AmpltFormatEdit = new QLineEdit(FormatGroup);
  TimeFormatEdit = new QLineEdit(FormatGroup);
  FormatLayout->addRow("Amplitude:", AmpltFormatEdit);
  FormatLayout->addRow("Time:", TimeFormatEdit);
  ZoomBandBox = new QCheckBox("Limit peak search band on zoom", FormatGroup->parentWidget());
  ZoomBandBox->setEnabled(false);
  DisplayLayout->addWidget(ZoomBandBox);
  DisplayLayout->addStretch();

  // Runs F on the tool while the window is not filling its controls.
  auto with = [this](const std::function<void(TSignalMarkTool&)>& F) {
    Write([&](TCursorMarkTool&) {
      if (TSignalMarkTool* t = SignalTool()) F(*t);
    });
  };
  QObject::connect(ClearButton, &QPushButton::clicked,
                   Guarded([with] { with([](TSignalMarkTool& t) { t.ClearMarks(); }); }));
  // textEdited is emitted only on typing, not by setText, so Refresh filling the edits does not
  // write back to the tool.
  QObject::connect(AmpltFormatEdit, &QLineEdit::textEdited, Guarded([with](const QString& s) {
                     with([&](TSignalMarkTool& t) { t.SetAmpltFormat(s.toStdString()); });
                   }));
  QObject::connect(TimeFormatEdit, &QLineEdit::textEdited, Guarded([with](const QString& s) {
                     with([&](TSignalMarkTool& t) { t.SetTimeFormat(s.toStdString()); });
                   }));
}

TSignalMarkTool* TSignalMarkToolEditor::SignalTool() const { return dynamic_cast<TSignalMarkTool*>(Tool()); }

// -1 is returned when the edited tool is not a signal mark tool.
int TSignalMarkToolEditor::ToolMode() const { return SignalTool() ? SignalTool()->MarkMode() : -1; }

void TSignalMarkToolEditor::SetToolMode(int Mode) {
  // A larger mode number is capped at tmFreeStyle before the cast; without a signal tool nothing
  // is set.
  if (TSignalMarkTool* t = SignalTool()) t->SetMarkMode(static_cast<TSignalMarkMode>(std::min(Mode, int(tmFreeStyle))));
}

void TSignalMarkToolEditor::Refresh() {
  // The base fills its own controls first; the format edits follow, and only when a signal tool is
  // present.
  TMarkToolEditor::Refresh();
  TSignalMarkTool* t = SignalTool();
  if (!t) return;
  FRefreshing = true;
  AmpltFormatEdit->setText(QString::fromStdString(t->AmpltFormat()));
  TimeFormatEdit->setText(QString::fromStdString(t->TimeFormat()));
  FRefreshing = false;
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterSignalMarkToolEditUnit() { RegisterFormClass<TSignalMarkToolEditor>("TSignalMarkToolEditor"); }

void UnRegisterSignalMarkToolEditUnit() { UnRegisterFormClass("TSignalMarkToolEditor"); }
