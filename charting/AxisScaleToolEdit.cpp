/*
 * Builds the axis scale tool's editor window and ties each control to the tool it edits. The
 * constructor lays out the controls and connects their signals; each handler writes the tool or
 * its axis at once. Refresh copies the tool's state back into the controls with FRefreshing set,
 * so the change signals that filling emits return without writing, and showEvent refreshes before
 * the window appears.
 */
#include "charting/AxisScaleToolEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/gui/Gui.h"

namespace {

// Margins are whole percents 0..1000; the spin box clamps typed values to that range, so the
// tool's margin setters only see integers in it.
QSpinBox* MarginEdit(QWidget* Parent) {
  auto* edit = new QSpinBox(Parent);
  edit->setRange(0, 1000);
  return edit;
}

}  // namespace

ZUNDRA_PUBLISH(TAxisScaleToolEditor) {}

TAxisScaleToolEditor::TAxisScaleToolEditor(TComponent* AOwner, QWidget* Parent) : TForm(AOwner, Parent) {
  SetCaption("Axis scale");
  setWindowFlags(windowFlags() | Qt::Dialog);
  auto* grid = new QGridLayout(this);
  AxisBox = new QComboBox(this);
  AxisBox->addItems({"Left", "Bottom", "Right", "Top"});
  auto* axisLabel = new QLabel("&Axis:", this);
  axisLabel->setBuddy(AxisBox);
  ScaleModeBox = new QComboBox(this);
  ScaleModeBox->addItems({"None", "Peak hold", "Auto"});
  UpperMarginEdit = MarginEdit(this);
  LowerMarginEdit = MarginEdit(this);
  AutomaticMinimumBox = new QCheckBox("Automatic minimum", this);
  AutomaticMaximumBox = new QCheckBox("Automatic maximum", this);
  DataIsSpectrumBox = new QCheckBox("Data is frequency spectrum", this);
  ResetButton = new QPushButton("Reset peak hold", this);
  grid->addWidget(axisLabel, 0, 0);
  grid->addWidget(AxisBox, 0, 1, 1, 2);
  grid->addWidget(new QLabel("Scale mode:", this), 1, 0);
  grid->addWidget(ScaleModeBox, 1, 1, 1, 2);
  grid->addWidget(new QLabel("Upper margin:", this), 2, 0);
  grid->addWidget(UpperMarginEdit, 2, 1);
  grid->addWidget(new QLabel("[%]", this), 2, 2);
  grid->addWidget(new QLabel("Lower margin:", this), 3, 0);
  grid->addWidget(LowerMarginEdit, 3, 1);
  grid->addWidget(new QLabel("[%]", this), 3, 2);
  grid->addWidget(AutomaticMinimumBox, 4, 0, 1, 3);
  grid->addWidget(AutomaticMaximumBox, 5, 0, 1, 3);
  grid->addWidget(DataIsSpectrumBox, 6, 0, 1, 3);
  grid->addWidget(ResetButton, 7, 0, 1, 3, Qt::AlignLeft);
  // Row 8 takes the spare height, keeping the controls at the top and the close button (row 9) at
  // the bottom.
  grid->setRowStretch(8, 1);
  auto* close = new QVBoxLayout;
  grid->addLayout(close, 9, 0, 1, 3);
  AddCloseButton(close);

  // Index i is the position in Left, Bottom, Right, Top; -1 (the blank entry Refresh sets when the
  // tool's axis is none of the four) or a tool off any chart gives nullptr. Refresh follows so the
  // other controls show the new axis's settings.
  QObject::connect(AxisBox, &QComboBox::currentIndexChanged, Guarded([this](int i) {
                     TAxisScaleTool* t = Tool();
                     if (FRefreshing || !t) return;
                     TChart* chart = t->ParentChart();
                     t->SetAxis(chart && i >= 0 && i < 4 ? &chart->Axis(i) : nullptr);
                     Refresh();
                   }));
  // std::min clamps the index to amAuto; -1 (no selection) writes nothing, as does a tool with no
  // axis.
  QObject::connect(ScaleModeBox, &QComboBox::currentIndexChanged, Guarded([this](int i) {
                     WithAxis([&](TAxisScaleTool& t, TChartAxis&) {
                       if (i >= 0) t.SetAxisScaleMode(static_cast<TAxisScaleMode>(std::min(i, int(amAuto))));
                     });
                   }));
  // Unlike the WithAxis handlers, the margins are written even when the tool has no axis.
  QObject::connect(UpperMarginEdit, &QSpinBox::valueChanged, Guarded([this](int v) {
                     if (TAxisScaleTool* t = Tool(); t && !FRefreshing) t->SetUpperMargin(v);
                   }));
  QObject::connect(LowerMarginEdit, &QSpinBox::valueChanged, Guarded([this](int v) {
                     if (TAxisScaleTool* t = Tool(); t && !FRefreshing) t->SetLowerMargin(v);
                   }));
  QObject::connect(AutomaticMinimumBox, &QCheckBox::toggled, Guarded([this](bool On) {
                     WithAxis([&](TAxisScaleTool&, TChartAxis& a) { a.SetAutomaticMinimum(On); });
                   }));
  QObject::connect(AutomaticMaximumBox, &QCheckBox::toggled, Guarded([this](bool On) {
                     WithAxis([&](TAxisScaleTool&, TChartAxis& a) { a.SetAutomaticMaximum(On); });
                   }));
  QObject::connect(DataIsSpectrumBox, &QCheckBox::toggled, Guarded([this](bool On) {
                     WithAxis([&](TAxisScaleTool& t, TChartAxis&) { t.SetDataIsSpectrum(On); });
                   }));
  // Reset needs neither an axis nor the refresh check, since filling the controls never clicks it.
  QObject::connect(ResetButton, &QPushButton::clicked, Guarded([this] {
                     if (TAxisScaleTool* t = Tool()) t->ResetScale();
                   }));
}

TAxisScaleTool* TAxisScaleToolEditor::Tool() const { return dynamic_cast<TAxisScaleTool*>(EditedObject()); }

void TAxisScaleToolEditor::WithAxis(const std::function<void(TAxisScaleTool&, TChartAxis&)>& F) {
  TAxisScaleTool* t = Tool();
  if (!FRefreshing && t && t->Axis()) F(*t, *t->Axis());
}

void TAxisScaleToolEditor::showEvent(QShowEvent* Event) {
  Refresh();
  TForm::showEvent(Event);
}

void TAxisScaleToolEditor::Refresh() {
  TAxisScaleTool* t = Tool();
  if (!t) return;
  FRefreshing = true;
  // Clears the flag on every return, including the early one when there is no axis.
  const TScopeExit done([this] { FRefreshing = false; });
  TChart* chart = t->ParentChart();
  int index = -1;
  // Finds which of the four axes the tool's axis is, e.g. the chart's Bottom axis gives 1; no
  // match or no chart leaves -1, which blanks the box.
  for (int i = 0; chart && i < 4; ++i)
    if (&chart->Axis(i) == t->Axis()) index = i;
  AxisBox->setCurrentIndex(index);
  TChartAxis* axis = t->Axis();
  // With no axis the remaining controls keep whatever they last showed.
  if (!axis) return;
  ScaleModeBox->setCurrentIndex(t->AxisScaleMode());
  UpperMarginEdit->setValue(t->UpperMargin());
  LowerMarginEdit->setValue(t->LowerMargin());
  AutomaticMinimumBox->setChecked(axis->AutomaticMinimum());
  AutomaticMaximumBox->setChecked(axis->AutomaticMaximum());
  DataIsSpectrumBox->setChecked(t->DataIsSpectrum());
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterAxisScaleToolEditUnit() { RegisterFormClass<TAxisScaleToolEditor>("TAxisScaleToolEditor"); }

void UnRegisterAxisScaleToolEditUnit() { UnRegisterFormClass("TAxisScaleToolEditor"); }
