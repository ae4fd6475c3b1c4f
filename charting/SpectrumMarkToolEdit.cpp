/*
 * Builds the editor window of a spectrum mark tool on top of the generic mark tool editor, adding
 * format fields, a display choice, a filter button and an Interface page. Each control is wired to
 * one setter of the edited tool. User edits go from a control's signal through the local with
 * helper, which reaches the tool only when SpectrumTool finds one. Refresh goes the other way,
 * copying the tool's settings into the controls. The mode list given to the base is read and
 * written through ToolMode and SetToolMode.
 */
#include "charting/SpectrumMarkToolEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "platform/gui/Gui.h"

ZUNDRA_PUBLISH(TSpectrumMarkToolEditor) {}

// The five names fill the base's mode list; the list index the user picks reaches SetToolMode as
// Mode.
TSpectrumMarkToolEditor::TSpectrumMarkToolEditor(TComponent* AOwner, QWidget* Parent)
    : TMarkToolEditor(AOwner, Parent, "Spectrum:",
                      {"Single peak", "Harmonic series", "Modulation side bands", "Modulation modes", "Free style"}) {
  SetCaption("Spectrum mark tool");
  // The filter button gets the clear button's parent so that both can share one row.
  FilterButton = new QPushButton("Filter peaks", ClearButton->parentWidget());
  auto* buttons = new QHBoxLayout;
  // ClearButton leaves the configuration layout and goes, with FilterButton and a trailing
  // stretch, into a row inserted at position 1, so the pair takes the clear button's place.
  ConfigurationLayout->removeWidget(ClearButton);
  buttons->addWidget(ClearButton);
  buttons->addWidget(FilterButton);
  buttons->addStretch();
  ConfigurationLayout->insertLayout(1, buttons);
  ConfigurationLayout->addStretch();

  AmpltFormatEdit = new QLineEdit(FormatGroup);
  PhaseFormatEdit = new QLineEdit(FormatGroup);
  FreqFormatEdit = new QLineEdit(FormatGroup);
  FormatLayout->addRow("Amplitude:", AmpltFormatEdit);
  FormatLayout->addRow("Phase:", PhaseFormatEdit);
  FormatLayout->addRow("Frequency:", FreqFormatEdit);
  auto* display = new QFormLayout;
  // The combo index and the TSpectrumMarkType value are used interchangeably, here in the handler
  // below and in Refresh, so the item order must match the enum order.
  MarkTypeBox = new QComboBox(FormatGroup->parentWidget());
  MarkTypeBox->addItems({"Amplitude", "Phase", "Amplitude and Phase"});
  display->addRow("Display:", MarkTypeBox);
  DisplayLayout->addLayout(display);
  LabelHeadersBox = new QCheckBox("Label headers", FormatGroup->parentWidget());
  DisplayLayout->addWidget(LabelHeadersBox);
  DisplayLayout->addStretch();

  auto* interface = new QWidget(Pages);
  auto* interfaceLayout = new QVBoxLayout(interface);
  // DoubleClickClearBox, built by the base, is moved onto the Interface page.
  DoubleClickClearBox->setParent(interface);
  PeakFilterBox = new QCheckBox("Digital filter clicked peaks", interface);
  PeakZoomBandBox = new QCheckBox("Peak search band follows zoom", interface);
  interfaceLayout->addWidget(DoubleClickClearBox);
  interfaceLayout->addWidget(PeakFilterBox);
  interfaceLayout->addWidget(PeakZoomBandBox);
  interfaceLayout->addStretch();
  Pages->addTab(interface, "Interface");

  // Runs F on the tool while the window is not filling its controls.
  auto with = [this](const std::function<void(TSpectrumMarkTool&)>& F) {
    Write([&](TCursorMarkTool&) {
      // Without a spectrum tool (SpectrumTool gives nullptr) the edit is dropped.
      if (TSpectrumMarkTool* t = SpectrumTool()) F(*t);
    });
  };
  QObject::connect(ClearButton, &QPushButton::clicked,
                   Guarded([with] { with([](TSpectrumMarkTool& t) { t.ClearPeaks(); }); }));
  QObject::connect(FilterButton, &QPushButton::clicked,
                   Guarded([with] { with([](TSpectrumMarkTool& t) { t.FilterPeaks(); }); }));
  QObject::connect(AmpltFormatEdit, &QLineEdit::textEdited, Guarded([with](const QString& s) {
                     with([&](TSpectrumMarkTool& t) { t.SetAmpltFormat(s.toStdString()); });
                   }));
  QObject::connect(PhaseFormatEdit, &QLineEdit::textEdited, Guarded([with](const QString& s) {
                     with([&](TSpectrumMarkTool& t) { t.SetPhaseFormat(s.toStdString()); });
                   }));
  QObject::connect(FreqFormatEdit, &QLineEdit::textEdited, Guarded([with](const QString& s) {
                     with([&](TSpectrumMarkTool& t) { t.SetFreqFormat(s.toStdString()); });
                   }));
  QObject::connect(MarkTypeBox, &QComboBox::currentIndexChanged, Guarded([with](int i) {
                     with([&](TSpectrumMarkTool& t) {
                       // An index of -1 arrives when the box has no current item and is ignored;
                       // larger indices are clamped to mtAmpltPhase.
                       if (i >= 0) t.SetMarkType(static_cast<TSpectrumMarkType>(std::min(i, int(mtAmpltPhase))));
                     });
                   }));
  QObject::connect(LabelHeadersBox, &QCheckBox::toggled,
                   Guarded([with](bool On) { with([&](TSpectrumMarkTool& t) { t.SetLabelHeaders(On); }); }));
  QObject::connect(PeakFilterBox, &QCheckBox::toggled,
                   Guarded([with](bool On) { with([&](TSpectrumMarkTool& t) { t.SetPeakFilterMode(On); }); }));
  QObject::connect(PeakZoomBandBox, &QCheckBox::toggled,
                   Guarded([with](bool On) { with([&](TSpectrumMarkTool& t) { t.SetPeakZoomBand(On); }); }));
}

// dynamic_cast gives nullptr when the edited tool is another kind of mark tool, and every caller
// here checks for that.
TSpectrumMarkTool* TSpectrumMarkToolEditor::SpectrumTool() const { return dynamic_cast<TSpectrumMarkTool*>(Tool()); }

// -1 stands for no spectrum tool.
int TSpectrumMarkToolEditor::ToolMode() const { return SpectrumTool() ? SpectrumTool()->MarkMode() : -1; }

void TSpectrumMarkToolEditor::SetToolMode(int Mode) {
  // Modes past mmFreeStyle are clamped to it; without a spectrum tool nothing is written.
  if (TSpectrumMarkTool* t = SpectrumTool())
    t->SetMarkMode(static_cast<TSpectrumMarkMode>(std::min(Mode, int(mmFreeStyle))));
}

void TSpectrumMarkToolEditor::Refresh() {
  // The base part is refreshed first, also when the tool is not a spectrum tool; in that case the
  // spectrum controls keep their previous contents.
  TMarkToolEditor::Refresh();
  TSpectrumMarkTool* t = SpectrumTool();
  if (!t) return;
  // FRefreshing covers every setter below because setCurrentIndex and setChecked emit
  // currentIndexChanged and toggled when the value changes, and those signals feed the handlers
  // wired in the constructor. setText emits no textEdited.
  FRefreshing = true;
  AmpltFormatEdit->setText(QString::fromStdString(t->AmpltFormat()));
  PhaseFormatEdit->setText(QString::fromStdString(t->PhaseFormat()));
  FreqFormatEdit->setText(QString::fromStdString(t->FreqFormat()));
  // MarkType is used directly as the combo index (see the item order in the constructor).
  MarkTypeBox->setCurrentIndex(t->MarkType());
  LabelHeadersBox->setChecked(t->LabelHeaders());
  PeakFilterBox->setChecked(t->PeakFilterMode());
  PeakZoomBandBox->setChecked(t->PeakZoomBand());
  FRefreshing = false;
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterSpectrumMarkToolEditUnit() { RegisterFormClass<TSpectrumMarkToolEditor>("TSpectrumMarkToolEditor"); }

// Removes the class from the by-name registry under the same name it was registered with.
void UnRegisterSpectrumMarkToolEditUnit() { UnRegisterFormClass("TSpectrumMarkToolEditor"); }
