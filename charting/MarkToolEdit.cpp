/*
 * Builds the editor window shared by the two mark tools: a Configuration page of series, mode and
 * cursor controls and a Display page whose Format group derived windows fill. Handlers write the
 * tool through Write, which does nothing while Refresh fills the controls; Refresh runs on each
 * show and lists the chart's series again. The mark mode is read and written only through the
 * derived window's ToolMode and SetToolMode.
 */
#include "charting/MarkToolEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/chart/Series.h"
#include "platform/gui/Gui.h"

ZUNDRA_PUBLISH(TMarkToolEditor) {}

TMarkToolEditor::TMarkToolEditor(TComponent* AOwner, QWidget* Parent, const char* SeriesCaption,
                                 const QStringList& Modes)
    : TForm(AOwner, Parent) {
  auto* layout = new QVBoxLayout(this);
  Pages = new QTabWidget(this);
  layout->addWidget(Pages);
  auto* configuration = new QWidget(Pages);
  ConfigurationLayout = new QVBoxLayout(configuration);
  auto* boxes = new QFormLayout;
  SeriesBox = new QComboBox(configuration);
  MarkSeriesBox = new QComboBox(configuration);
  MarkModeBox = new QComboBox(configuration);
  MarkModeBox->addItems(Modes);
  boxes->addRow(SeriesCaption, SeriesBox);
  boxes->addRow("Mark series:", MarkSeriesBox);
  boxes->addRow("Mark mode:", MarkModeBox);
  ConfigurationLayout->addLayout(boxes);
  ClearButton = new QPushButton("Clear peaks", configuration);
  DisplayCoordinatesBox = new QCheckBox("Display coordinates", configuration);
  CursorActiveBox = new QCheckBox("Cursor active", configuration);
  DoubleClickClearBox = new QCheckBox("Clear peaks on double click", configuration);
  ConfigurationLayout->addWidget(ClearButton, 0, Qt::AlignLeft);
  ConfigurationLayout->addWidget(DisplayCoordinatesBox);
  ConfigurationLayout->addWidget(CursorActiveBox);
  Pages->addTab(configuration, "Configuration");

  auto* display = new QWidget(Pages);
  DisplayLayout = new QVBoxLayout(display);
  FormatGroup = new QGroupBox("Format", display);
  FormatLayout = new QFormLayout(FormatGroup);
  DisplayLayout->addWidget(FormatGroup);
  Pages->addTab(display, "Display");
  AddCloseButton(layout);

  // Both series boxes share this handler and Mark picks the setter. Index i matches
  // chart->Series(i) because FillSeriesBox lists the series in that order; -1 or an index past the
  // chart's series gives nullptr.
  auto series = [this](QComboBox* Box, bool Mark) {
    QObject::connect(Box, &QComboBox::currentIndexChanged, Guarded([this, Mark](int i) {
                       Write([&](TCursorMarkTool& t) {
                         TChart* chart = t.ParentChart();
                         TChartSeries* s = chart && i >= 0 && i < chart->SeriesCount() ? chart->Series(i) : nullptr;
                         if (Mark)
                           t.SetMarkSeries(s);
                         else
                           t.SetSeries(s);
                       });
                     }));
  };
  series(SeriesBox, false);
  series(MarkSeriesBox, true);
  // The ordinal goes to the derived window's SetToolMode, so Modes must list the modes in ordinal
  // order for the index to match.
  QObject::connect(MarkModeBox, &QComboBox::currentIndexChanged, Guarded([this](int i) {
                     if (i >= 0) Write([&](TCursorMarkTool&) { SetToolMode(i); });
                   }));
  QObject::connect(CursorActiveBox, &QCheckBox::toggled,
                   Guarded([this](bool On) { Write([&](TCursorMarkTool& t) { t.SetCursorActive(On); }); }));
  QObject::connect(DoubleClickClearBox, &QCheckBox::toggled,
                   Guarded([this](bool On) { Write([&](TCursorMarkTool& t) { t.SetDoubleClickClear(On); }); }));
}

TCursorMarkTool* TMarkToolEditor::Tool() const { return dynamic_cast<TCursorMarkTool*>(EditedObject()); }

void TMarkToolEditor::Write(const std::function<void(TCursorMarkTool&)>& F) {
  if (FRefreshing) return;
  if (TCursorMarkTool* t = Tool()) F(*t);
}

void TMarkToolEditor::showEvent(QShowEvent* Event) {
  Refresh();
  TForm::showEvent(Event);
}

// Clearing the box emits an index change of -1; Refresh calls this with FRefreshing set, so that
// change does not clear the tool's series. The current entry becomes the chart's SeriesIndex of
// Current.
void TMarkToolEditor::FillSeriesBox(QComboBox* Box, const TChartSeries* Current) {
  Box->clear();
  const TChart* chart = Tool() ? Tool()->ParentChart() : nullptr;
  for (int i = 0; chart && i < chart->SeriesCount(); ++i) {
    Box->addItem(QString::fromStdString(SeriesDisplayName(*chart->Series(i), i)));
  }
  Box->setCurrentIndex(chart ? chart->SeriesIndex(Current) : -1);
}

void TMarkToolEditor::Refresh() {
  TCursorMarkTool* t = Tool();
  if (!t) return;
  // Set for the whole fill so the signal each setter emits reaches Write and stops there instead
  // of writing the same value back.
  FRefreshing = true;
  FillSeriesBox(SeriesBox, t->Series());
  FillSeriesBox(MarkSeriesBox, t->MarkSeries());
  MarkModeBox->setCurrentIndex(ToolMode());
  CursorActiveBox->setChecked(t->CursorActive());
  DoubleClickClearBox->setChecked(t->DoubleClickClear());
  FRefreshing = false;
}
