/*
 * Provides a pen editor window, the modal helper EditChartPen, and an editor page for a series'
 * point markers. The pen editor keeps its own TChartPen, and each control's handler updates one
 * field of it. SetPen loads a pen into the controls, and EditChartPen copies the result back only
 * when the window closes with OK. The point editor instead writes all of its controls into the
 * series' pointer and repaints on each change.
 */
#include "platform/chart/ChartEditors.h"

#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

ZUNDRA_PUBLISH(TChartPenEditor) {}

TChartPenEditor::TChartPenEditor(TComponent* AOwner, QWidget* Parent) : TForm(AOwner, Parent) {
  SetCaption("Pen");
  auto* form = new QFormLayout(this);
  ColorButton = new QPushButton("&Color...", this);
  WidthEdit = new QSpinBox(this);
  WidthEdit->setRange(1, 10);
  StyleBox = new QComboBox(this);
  // The items follow TPenStyle's order, psSolid to psClear, so a combo index is the style value.
  StyleBox->addItems({"Solid", "Dash", "Dot", "Dash dot", "Clear"});
  VisibleBox = new QCheckBox("&Visible", this);
  OkButton = new QPushButton("OK", this);
  form->addRow(ColorButton);
  form->addRow("&Width:", WidthEdit);
  form->addRow("&Style:", StyleBox);
  form->addRow(VisibleBox);
  form->addRow(OkButton);
  // SelectColor edits FPen.Color in place; no control shows the colour.
  QObject::connect(ColorButton, &QPushButton::clicked, Guarded([this] { SelectColor(FPen.Color); }));
  QObject::connect(WidthEdit, &QSpinBox::valueChanged, Guarded([this](int v) { FPen.Width = v; }));
  QObject::connect(StyleBox, &QComboBox::currentIndexChanged,
                   Guarded([this](int i) { FPen.Style = static_cast<TPenStyle>(std::clamp(i, 0, int(psClear))); }));
  QObject::connect(VisibleBox, &QCheckBox::toggled, Guarded([this](bool v) { FPen.Visible = v; }));
  QObject::connect(OkButton, &QPushButton::clicked, Guarded([this] { SetModalResult(mrOk); }));
  SetPen(FPen);  // the controls show the default pen until one is given
}

void TChartPenEditor::SetPen(const TChartPen& Value) {
  FPen = Value;
  WidthEdit->setValue(Value.Width);
  StyleBox->setCurrentIndex(Value.Style);
  VisibleBox->setChecked(Value.Visible);
  // This also restores fields the controls changed, e.g. a width of 20 echoed back as the spin
  // box's clamped 10.
  FPen = Value;  // the controls' echoes above wrote the same values back
}

bool EditChartPen(TChartPen& Pen) {
  // Closing without OK returns false and leaves Pen untouched.
  TChartPenEditor editor(nullptr);
  editor.SetPen(Pen);
  if (editor.ShowModal() != mrOk) return false;
  Pen = editor.Pen();
  return true;
}

TSeriesPointerEditor::TSeriesPointerEditor(TCustomSeries* Series, QWidget* Parent)
    : QWidget(Parent), FSeries(Series) {
  setObjectName("Point");
  auto* form = new QFormLayout(this);
  const TSeriesPointer& p = Series->Pointer();
  VisibleBox = new QCheckBox("Vi&sible", this);
  VisibleBox->setChecked(p.Visible);
  StyleBox = new QComboBox(this);
  StyleBox->addItems({"Rectangle", "Circle", "Triangle", "Down triangle", "Cross", "Diagonal cross", "Star", "Diamond"});
  // The index is cast straight back to TSeriesPointerStyle below, so the item order is the enum
  // order.
  StyleBox->setCurrentIndex(p.Style);
  WidthEdit = new QSpinBox(this);
  WidthEdit->setRange(1, 100);
  WidthEdit->setValue(p.HorizSize);
  HeightEdit = new QSpinBox(this);
  HeightEdit->setRange(1, 100);
  HeightEdit->setValue(p.VertSize);
  form->addRow(VisibleBox);
  form->addRow("St&yle:", StyleBox);
  form->addRow("&Width:", WidthEdit);
  form->addRow("&Height:", HeightEdit);
  // Each signal rewrites the whole pointer from all four controls, so they stay consistent
  // whichever one changed.
  auto changed = [this] {
    TSeriesPointer& q = FSeries->Pointer();
    q.Visible = VisibleBox->isChecked();
    q.Style = static_cast<TSeriesPointerStyle>(std::clamp(StyleBox->currentIndex(), 0, int(psDiamond)));
    q.HorizSize = WidthEdit->value();
    q.VertSize = HeightEdit->value();
    FSeries->Repaint();
  };
  // The connections come after the initial values are set, so building the page neither writes the
  // pointer nor repaints.
  QObject::connect(VisibleBox, &QCheckBox::toggled, Guarded(changed));
  QObject::connect(StyleBox, &QComboBox::currentIndexChanged, Guarded(changed));
  QObject::connect(WidthEdit, &QSpinBox::valueChanged, Guarded(changed));
  QObject::connect(HeightEdit, &QSpinBox::valueChanged, Guarded(changed));
}
