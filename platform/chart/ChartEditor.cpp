/*
 * Builds the modal chart editor window and the component that opens it. The constructor lays out a
 * series page and a chart page, then fills them from the chart with ReadSeries and ReadAxis. Each
 * control's handler writes straight into the chart and calls Changed, which clears the message
 * line and fires OnChartChanged. FReading is raised while the window fills its own controls, so
 * their change signals are not taken for user edits. TChartEditor keeps its chart pointer under
 * free notification and, in Execute, forwards the form's OnChartChanged to its own OnChange before
 * showing the form modally.
 */
#include "platform/chart/ChartEditor.h"

#include "platform/chart/Series.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"
#include "platform/gui/MessageLine.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

ZUNDRA_PUBLISH(TChartEditorForm) {}
ZUNDRA_PUBLISH(TChartEditor) {}

namespace {

QString SeriesCaption(const TChartSeries& S, int Index) {
  return QString::fromStdString(SeriesDisplayName(S, Index));
}

// V with one decimal more than the axis's labels show, so that a limit reads as the scale does;
// without a scale yet, six significant digits.
QString AxisText(const TChartAxis& Axis, double V) {
  const std::vector<double>& ticks = Axis.TickValues();
  // The step comes from the first two ticks; with fewer than two ticks it is 0, which selects the
  // six-digit form below.
  const double step = ticks.size() >= 2 ? std::abs(ticks[1] - ticks[0]) : 0;
  QString text;
  if (step > 0 && !Axis.Logarithmic() && std::isfinite(V)) {
    // Worked steps: step 0.5 gives ceil(0.301)+1 = 2 decimals, step 10 gives ceil(-1)+1 = 0, step
    // 1 gives 1. The 1e-9 keeps an exact power of ten, where log10 may land a hair above an
    // integer, from gaining one more decimal.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)) + 1, 0, 12);
    text = QString::number(V, 'f', decimals);
  } else {
    text = QString::number(V, 'g', 6);
  }
  // For example V = -0.001 shown with 2 decimals prints "-0.00", which reads as 0 and loses its
  // sign.
  if (text.startsWith('-') && text.toDouble() == 0) text.remove(0, 1);  // no "-0.0"
  return text;
}

// The number in Edit: nothing when its text is not a number; an infinity for one too large.
std::optional<double> EditNumber(const QLineEdit& Edit) {
  bool ok = false;
  const double v = Edit.text().trimmed().toDouble(&ok);
  // An overflowing text fails the conversion yet yields an infinity; it is kept, so LimitRefusal
  // can say "not a finite number" instead of "not a number".
  if (!ok && !std::isinf(v)) return std::nullopt;
  return v;
}

}  // namespace

TChartEditorForm::TChartEditorForm(TComponent* AOwner, TChart* Chart, QWidget* Parent)
    : TForm(AOwner, Parent), FChart(Chart) {
  // Raised before any control is built, since every page reads FChart.
  if (!Chart) ERaise("Chart = nil");
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  pages->addTab(BuildSeriesPage(), "Series");
  pages->addTab(BuildChartPage(), "Chart");
  layout->addWidget(pages);
  CloseButton = new QPushButton("Close", this);
  CloseButton->setObjectName("CloseButton");
  MessageLine = new TMessageLine(this);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(MessageLine, 1);
  bottom->addWidget(CloseButton);
  layout->addLayout(bottom);
  // Closing goes through closeEvent, which applies limits still typed in the edits.
  QObject::connect(CloseButton, &QPushButton::clicked, this, Guarded([this] { SetModalResult(mrOk); close(); }));
  ReadSeries();
  // AdjustAxes runs before ReadAxis, so the edits and the tick step that AxisText uses are read
  // after the chart has adjusted its axes.
  FChart->AdjustAxes();
  for (int i = 0; i < 2; ++i) ReadAxis(i);
  resize(440, 360);
}

QWidget* TChartEditorForm::BuildSeriesPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  SeriesList = new QListWidget(page);
  SeriesList->setObjectName("SeriesList");
  // The list spans rows 0 to 4; row 4 has no button and gets the stretch below, so the buttons
  // stay at the top.
  grid->addWidget(SeriesList, 0, 0, 5, 1);
  auto button = [&](const char* Name, const char* Caption, int Row) {
    auto* b = new QPushButton(Caption, page);
    b->setObjectName(Name);
    grid->addWidget(b, Row, 1);
    return b;
  };
  FirstButton = button("FirstButton", "To first place", 0);
  UpButton = button("UpButton", "Up", 1);
  DownButton = button("DownButton", "Down", 2);
  ColorButton = button("ColorButton", "Colour...", 3);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(new QLabel("Title:", page));
  SeriesTitleEdit = new QLineEdit(page);
  SeriesTitleEdit->setObjectName("SeriesTitleEdit");
  titleRow->addWidget(SeriesTitleEdit);
  grid->addLayout(titleRow, 5, 0, 1, 2);
  grid->setRowStretch(4, 1);

  QObject::connect(FirstButton, &QPushButton::clicked, this,
                   Guarded([this] { MoveSeries(SeriesList->currentRow(), 0); }));
  QObject::connect(UpButton, &QPushButton::clicked, this, Guarded([this] {
    const int row = SeriesList->currentRow();
    MoveSeries(row, row - 1);
  }));
  QObject::connect(DownButton, &QPushButton::clicked, this, Guarded([this] {
    const int row = SeriesList->currentRow();
    MoveSeries(row, row + 1);
  }));
  QObject::connect(ColorButton, &QPushButton::clicked, this, Guarded([this] {
    TChartSeries* s = SelectedSeries();
    if (!s) return;
    uint32_t color = s->SeriesColor();
    // When SelectColor answers false, the series keeps its colour and no change is reported.
    if (!SelectColor(color)) return;
    s->SetSeriesColor(color);
    Changed();
  }));
  QObject::connect(SeriesList, &QListWidget::currentRowChanged, this, Guarded([this] { SeriesSelected(); }));
  QObject::connect(SeriesList, &QListWidget::itemChanged, this, Guarded([this](QListWidgetItem* Item) {
    // itemChanged also fires while ReadSeries builds items and when a title is rewritten; FReading
    // drops those.
    if (FReading) return;
    // The list row indexes the chart's series because ReadSeries builds the list in chart order.
    TChartSeries* s = FChart->Series(SeriesList->row(Item));
    s->SetActive(Item->checkState() == Qt::Checked);
    Changed();
  }));
  QObject::connect(SeriesTitleEdit, &QLineEdit::textEdited, this, Guarded([this](const QString& Text) {
    TChartSeries* s = SelectedSeries();
    if (!s) return;
    s->SetTitle(Text.toStdString());
    // Setting the item's text emits itemChanged; the guard keeps it from being read as a check box
    // toggle.
    FReading = true;
    SeriesList->currentItem()->setText(SeriesCaption(*s, SeriesList->currentRow()));
    FReading = false;
    Changed();
  }));
  return page;
}

QWidget* TChartEditorForm::BuildChartPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* titleRow = new QFormLayout;
  // The chart title is read only here, when the page is built.
  ChartTitleEdit = new QLineEdit(QString::fromStdString(FChart->Title().Text), page);
  ChartTitleEdit->setObjectName("ChartTitleEdit");
  titleRow->addRow("Title:", ChartTitleEdit);
  layout->addLayout(titleRow);
  QObject::connect(ChartTitleEdit, &QLineEdit::textEdited, this, Guarded([this](const QString& Text) {
    FChart->Title().Text = Text.toStdString();
    FChart->Invalidate();
    Changed();
  }));
  const char* captions[2] = {"Left axis", "Bottom axis"};
  for (int i = 0; i < 2; ++i) {
    auto* box = new QGroupBox(captions[i], page);
    auto* form = new QFormLayout(box);
    AutomaticBox[i] = new QCheckBox("Automatic", box);
    MinimumEdit[i] = new QLineEdit(box);
    MaximumEdit[i] = new QLineEdit(box);
    form->addRow(AutomaticBox[i]);
    form->addRow("Minimum:", MinimumEdit[i]);
    form->addRow("Maximum:", MaximumEdit[i]);
    layout->addWidget(box);
    QObject::connect(AutomaticBox[i], &QCheckBox::toggled, this, Guarded([this, i] { WriteAxis(i); }));
    // editingFinished fires on Return or when the edit loses the focus; all three controls go to
    // WriteAxis.
    QObject::connect(MinimumEdit[i], &QLineEdit::editingFinished, this, Guarded([this, i] { WriteAxis(i); }));
    QObject::connect(MaximumEdit[i], &QLineEdit::editingFinished, this, Guarded([this, i] { WriteAxis(i); }));
  }
  layout->addStretch();
  return page;
}

TChartAxis& TChartEditorForm::EditedAxis(int Index) {
  // Any index other than 0 means the bottom axis.
  return Index == 0 ? FChart->LeftAxis() : FChart->BottomAxis();
}

void TChartEditorForm::ReadAxis(int Index) {
  FReading = true;
  TChartAxis& axis = EditedAxis(Index);
  // setChecked emits toggled, and WriteAxis returns at once while FReading is set.
  AutomaticBox[Index]->setChecked(axis.Automatic());
  // The range in force, whoever set it (the data, a scaling tool, the user).
  MinimumEdit[Index]->setText(AxisText(axis, axis.Min()));
  MaximumEdit[Index]->setText(AxisText(axis, axis.Max()));
  // The limits can be typed only while the axis is not automatic.
  MinimumEdit[Index]->setEnabled(!axis.Automatic());
  MaximumEdit[Index]->setEnabled(!axis.Automatic());
  FReading = false;
}

std::string TChartEditorForm::LimitRefusal(int Index, const QLineEdit& Edit, const char* Name) const {
  // For example "Left axis Minimum: ", followed by the typed text and the reason.
  const std::string edit = std::string(Index == 0 ? "Left" : "Bottom") + " axis " + Name + ": ";
  const std::string text = Edit.text().trimmed().toStdString();
  const auto v = EditNumber(Edit);
  if (!v) return edit + text + " is not a number.";
  if (!std::isfinite(*v)) return edit + text + " is not a finite number.";
  return {};
}

void TChartEditorForm::Changed() {
  // Clearing the line here makes a refusal disappear at the next change that succeeds.
  MessageLine->Say("");
  Fire(OnChartChanged, this);
}

// A range typed or kept with "Automatic" off is the user's (TChartAxis::UserRange): tools that scale
// the axis leave it as it is. A limit that is not a finite number, or a minimum not below the
// maximum, is refused in the message line and the edits show the axis again.
void TChartEditorForm::WriteAxis(int Index) {
  // Signals raised by ReadAxis filling the controls end here.
  if (FReading) return;
  TChartAxis& axis = EditedAxis(Index);
  std::string refusal;
  if (AutomaticBox[Index]->isChecked()) {
    axis.SetAutomatic(true);
  } else {
    // The minimum is checked first, and only the first refusal is reported.
    refusal = LimitRefusal(Index, *MinimumEdit[Index], "Minimum");
    if (refusal.empty()) refusal = LimitRefusal(Index, *MaximumEdit[Index], "Maximum");
    // The value_or(0) fallbacks are never used for the range: with a refusal set, neither lo nor
    // hi reaches SetMinMax.
    const double lo = EditNumber(*MinimumEdit[Index]).value_or(0), hi = EditNumber(*MaximumEdit[Index]).value_or(0);
    // For example 5 and 5 are refused; NaN and infinities were already refused above.
    if (refusal.empty() && !(lo < hi)) refusal = "The minimum must be a number below the maximum";
    if (refusal.empty()) {
      axis.SetMinMax(lo, hi);
      axis.SetUserRange(true);
    } else if (axis.Automatic()) {
      // "Automatic" just cleared: the range in force becomes the user's.
      refusal.clear();
      // Since the edits are disabled while the axis is automatic, this branch is reached when the
      // box is unchecked with unusable edits; the refusal is dropped and the current range is
      // fixed as the user's.
      axis.SetMinMax(axis.Min(), axis.Max());
      axis.SetUserRange(true);
    }
  }
  FChart->AdjustAxes();
  FChart->Invalidate();
  // ReadAxis runs after AdjustAxes, so the edits show the range in force, replacing refused text.
  ReadAxis(Index);
  if (refusal.empty())
    Changed();
  else
    MessageLine->Say(refusal);
}

TChartSeries* TChartEditorForm::SelectedSeries() const {
  const int row = SeriesList->currentRow();
  // Answers null for row -1 and for any row beyond the chart's series.
  return row >= 0 && row < FChart->SeriesCount() ? FChart->Series(row) : nullptr;
}

void TChartEditorForm::ApplyEditedAxes() {
  for (int i = 0; i < 2; ++i)
    if (!AutomaticBox[i]->isChecked() && (MinimumEdit[i]->isModified() || MaximumEdit[i]->isModified()))
      WriteAxis(i);
}

void TChartEditorForm::closeEvent(QCloseEvent* Event) {
  RunGuarded([this] { ApplyEditedAxes(); });
  TForm::closeEvent(Event);
}

void TChartEditorForm::SeriesSelected() {
  TChartSeries* s = SelectedSeries();
  SeriesTitleEdit->setEnabled(s != nullptr);
  ColorButton->setEnabled(s != nullptr);
  const int row = SeriesList->currentRow();
  // First and Up are disabled at row 0, Down at the last row.
  FirstButton->setEnabled(s && row > 0);
  UpButton->setEnabled(s && row > 0);
  DownButton->setEnabled(s && row < FChart->SeriesCount() - 1);
  // setText does not emit textEdited, so showing the title does not write it back to the series.
  SeriesTitleEdit->setText(s ? QString::fromStdString(s->Title()) : QString());
}

void TChartEditorForm::ReadSeries() {
  FReading = true;
  // The row is taken before clear(), which drops the selection.
  const int row = SeriesList->currentRow();
  SeriesList->clear();
  for (int i = 0; i < FChart->SeriesCount(); ++i) {
    auto* item = new QListWidgetItem(SeriesCaption(*FChart->Series(i), i), SeriesList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(FChart->Series(i)->Active() ? Qt::Checked : Qt::Unchecked);
  }
  FReading = false;
  // For example row 5 with 3 series selects row 2, and row -1 selects row 0; the row change fires
  // SeriesSelected after FReading is lowered.
  if (FChart->SeriesCount() > 0) SeriesList->setCurrentRow(std::clamp(row, 0, FChart->SeriesCount() - 1));
  // Also reached with an empty chart, where no row change fires, so the buttons still get
  // disabled.
  SeriesSelected();
}

void TChartEditorForm::MoveSeries(int From, int To) {
  const int n = FChart->SeriesCount();
  if (From < 0 || From >= n || To < 0 || To >= n || From == To) return;
  const int step = To < From ? -1 : 1;
  // Adjacent exchanges carry the series step by step: From 3 to 0 swaps (3,2), (2,1), (1,0), so
  // the others shift by one and keep their order.
  for (int i = From; i != To; i += step) FChart->ExchangeSeries(i, i + step);
  FChart->Invalidate();
  ReadSeries();
  // ReadSeries keeps the old row, From, so the moved series is selected again at To.
  SeriesList->setCurrentRow(To);
  Changed();
}

std::string ChartEditorCaption(TChart& Chart) {
  return Chart.Title().Text.empty() ? "Chart" : "Chart: " + Chart.Title().Text;
}

TChartEditor::TChartEditor(TComponent* AOwner) : TComponent(AOwner) {}

void TChartEditor::SetChart(TChart* Value) {
  if (FChart == Value) return;
  // The old chart must stop notifying this component, which no longer refers to it.
  if (FChart) FChart->RemoveFreeNotification(this);
  FChart = Value;
  if (FChart) FChart->FreeNotification(this);
}

void TChartEditor::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // With the chart freed, Execute raises instead of using a dangling pointer.
  if (Operation == opRemove && AComponent == FChart) FChart = nullptr;
}

void TChartEditor::Execute() {
  if (!FChart) ERaise("Chart = nil");
  // The form lives on the stack, so the OnChartChanged lambda capturing this is only called while
  // Execute runs.
  TChartEditorForm form(nullptr, FChart);
  form.SetCaption(FTitle.empty() ? ChartEditorCaption(*FChart) : FTitle);
  form.OnChartChanged = [this](TObject*) { Fire(OnChange, this); };
  form.ShowModal();
}
