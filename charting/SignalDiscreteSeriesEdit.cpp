/*
 * Builds the stem series' editor: a colour group, an origin group and a lines button, each wired
 * to write into the edited series at once and then recompute the enabled states. Refresh copies
 * the series' settings into the controls under FRefreshing, so the origin edit's change signal
 * does not write back what it has just read. On the first show with a parent, the window also
 * creates the pointer editor for the same series, as a tab when an enclosing tab widget exists.
 */
#include "charting/SignalDiscreteSeriesEdit.h"

#include "core/ScalarMath.h"
#include "platform/chart/ChartEditors.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>


ZUNDRA_PUBLISH(TSignalDiscreteSeriesEditor) {}

TSignalDiscreteSeriesEditor::TSignalDiscreteSeriesEditor(TComponent* AOwner, QWidget* Parent) : TForm(AOwner, Parent) {
  SetCaption("Discrete series");
  auto* window = new QVBoxLayout(this);
  auto* layout = new QHBoxLayout;
  window->addLayout(layout);
  auto* colors = new QGroupBox("Color:", this);
  auto* colorsLayout = new QVBoxLayout(colors);
  ColorEachBox = new QCheckBox("Color &Each", colors);
  ColorButton = new QPushButton("&Color...", colors);
  colorsLayout->addWidget(ColorEachBox);
  colorsLayout->addWidget(ColorButton);
  auto* origin = new QGroupBox(this);
  auto* originLayout = new QVBoxLayout(origin);
  UseOriginBox = new QCheckBox("&Use Origin", origin);
  OriginLabel = new QLabel("&Origin:", origin);
  OriginEdit = new QSpinBox(origin);
  // A QSpinBox holds whole numbers only, so the origin is edited in whole units within this range.
  OriginEdit->setRange(-1000000, 1000000);
  OriginLabel->setBuddy(OriginEdit);
  originLayout->addWidget(UseOriginBox);
  originLayout->addWidget(OriginLabel);
  originLayout->addWidget(OriginEdit);
  LinesButton = new QPushButton("&Lines...", this);
  layout->addWidget(colors);
  layout->addWidget(origin);
  layout->addWidget(LinesButton, 0, Qt::AlignTop);
  AddCloseButton(window);

  // clicked is emitted only on user action, not by setChecked, so Refresh filling the box does not
  // reach the series.
  QObject::connect(ColorEachBox, &QCheckBox::clicked, Guarded([this](bool On) {
                     if (TSignalDiscreteSeries* s = Series()) s->SetColorEachPoint(On);
                     EnableControls();
                   }));
  QObject::connect(ColorButton, &QPushButton::clicked, Guarded([this] {
                     TSignalDiscreteSeries* s = Series();
                     // The series is tested before SelectColor, so without a series no dialog
                     // opens; otherwise the dialog starts from the series' colour.
                     TColor c = s ? s->SeriesColor() : clBlack;
                     if (s && SelectColor(c)) s->SetSeriesColor(c);
                   }));
  QObject::connect(UseOriginBox, &QCheckBox::clicked, Guarded([this](bool On) {
                     if (TSignalDiscreteSeries* s = Series()) s->SetUseYOrigin(On);
                     EnableControls();
                   }));
  QObject::connect(OriginEdit, &QSpinBox::valueChanged, Guarded([this](int Value) {
                     // valueChanged also fires on setValue, so the write is skipped while Refresh
                     // fills the box or while the window is hidden.
                     if (FRefreshing || !isVisible()) return;
                     if (TSignalDiscreteSeries* s = Series()) s->SetYOrigin(Value);
                   }));
  QObject::connect(LinesButton, &QPushButton::clicked, Guarded([this] {
                     TSignalDiscreteSeries* s = Series();
                     // The series is repainted only when EditChartPen returns true.
                     if (s && EditChartPen(s->LinePen())) s->Repaint();
                   }));
}

TSignalDiscreteSeries* TSignalDiscreteSeriesEditor::Series() const {
  return dynamic_cast<TSignalDiscreteSeries*>(EditedObject());
}

void TSignalDiscreteSeriesEditor::showEvent(QShowEvent* Event) {
  // Refresh runs before the base show, so the controls already hold the series' values when the
  // window appears.
  Refresh();
  TForm::showEvent(Event);
  TSignalDiscreteSeries* s = Series();
  // FPointerPage stops a second page from being added on a later show; with no series or no
  // parent, no page is made.
  if (FPointerPage || !s || !parentWidget()) return;
  // The pointer's page joins the editor that holds this window: a page of its tabs, if it has any.
  QTabWidget* tabs = nullptr;
  // Walks up from the parent to the nearest QTabWidget ancestor; with none, the page becomes a
  // child of the parent itself.
  for (QWidget* w = parentWidget(); w && !tabs; w = w->parentWidget()) tabs = dynamic_cast<QTabWidget*>(w);
  FPointerPage = new TSeriesPointerEditor(s, tabs ? static_cast<QWidget*>(tabs) : parentWidget());
  if (tabs)
    tabs->addTab(FPointerPage, "Point");
  else
    FPointerPage->show();
}

void TSignalDiscreteSeriesEditor::Refresh() {
  TSignalDiscreteSeries* s = Series();
  if (!s) return;
  FRefreshing = true;
  ColorEachBox->setChecked(s->ColorEachPoint());
  UseOriginBox->setChecked(s->UseYOrigin());
  // Example: a YOrigin of 2.6 shows as 3.
  OriginEdit->setValue(RoundToInt(s->YOrigin()));  // saturating; the up-down holds it within its range
  FRefreshing = false;
  EnableControls();
}

void TSignalDiscreteSeriesEditor::EnableControls() {
  // With a colour per point, the series colour is not used, so its button is off; the origin label
  // and edit follow Use Origin.
  ColorButton->setEnabled(!ColorEachBox->isChecked());
  OriginEdit->setEnabled(UseOriginBox->isChecked());
  OriginLabel->setEnabled(UseOriginBox->isChecked());
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterSignalDiscreteSeriesEditUnit() {
  // Registered under the same name that TSignalDiscreteSeries::EditorClass returns, so the chart
  // editor finds this window for a stem series.
  RegisterFormClass<TSignalDiscreteSeriesEditor>("TSignalDiscreteSeriesEditor");
}

void UnRegisterSignalDiscreteSeriesEditUnit() { UnRegisterFormClass("TSignalDiscreteSeriesEditor"); }
