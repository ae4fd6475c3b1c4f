/*
 * Builds the viewer window shared by the process and feeds it. ViewerWindow makes the window once,
 * keeps it in a guarded pointer and resets its chart on every call. ShowVector and ShowMatrix then
 * set the axes, add one fresh series owned by the window, hand the values to the feed routines and
 * run the window modally. Complex input is first replaced by its magnitudes in a pooled object
 * that lives until the modal run returns. The two Chart menu entries read the value window's
 * current values and choose a line for a single row or column, and a grid otherwise.
 */
#include "charting/QuorbelTeeViewer.h"

#include "charting/QuorbelTee.h"
#include "core/QuorbelPooled.h"
#include "core/ScalarMath.h"
#include "platform/chart/Series.h"

#include <QAction>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// An axis of the viewer's chart fixed to 0 .. Max, with a title and a tick step of one index.
void FixAxis(TChartAxis& Axis, const std::string& Title, double Min, double Max) {
  Axis.Title().Caption = Title;
  // One tick per index, so every column or sample position gets its own label.
  Axis.SetIncrement(1);
  Axis.SetMinMax(Min, Max);
}

}  // namespace

ZUNDRA_PUBLISH(TViewerForm) {}

TViewerForm::TViewerForm(TComponent* AOwner, QWidget* Parent)
    : TForm(AOwner, Parent), FChart(new TChart(this, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FChart);
  AddCloseButton(layout);
  layout->itemAt(layout->count() - 1)->layout()->setContentsMargins(6, 0, 6, 6);  // off the window's edge
  resize(640, 420);
}

TViewerForm* ViewerWindow() {
  // A QPointer becomes null when the window is destroyed, so a later call builds a new window
  // instead of using a dangling one.
  static QPointer<TViewerForm> window;
  if (!window) {
    window = new TViewerForm(nullptr);
    // Placement is read only when the window is created; later calls keep whatever size and
    // position the user left.
    LoadWindowPlacement(*window, DefaultRegistryPath, "DrawIt");
  }
  TChart* chart = window->Chart();
  chart->UndoZoom();  // a zoom into the last values does not carry over
  chart->Title().Text.clear();
  chart->SetView3D(false);
  chart->SetColor(clWhite);
  chart->SetBevelOuter(bvNone);
  // Series from the previous show are dropped, so the series added by ShowVector or ShowMatrix is
  // the one drawn.
  chart->FreeAllSeries();
  chart->Zoom().Brush = {clSilver, bsFDiagonal};
  chart->Zoom().Pen = {clBlack, 1, psSolid, true};
  window->layout()->activate();  // the chart's width counts for the feed's down-sampling
  return window;
}

void ShowVector(TVec* Vec, const std::string& Caption, bool PixelDownSample) {
  NilCheck(Vec, "Vec = nil");
  TViewerForm* window = ViewerWindow();
  window->SetCaption(Caption.empty() ? "Vector values" : Caption);
  TChart* chart = window->Chart();
  chart->Legend().Visible = false;
  TChartAxis& bottom = chart->BottomAxis();
  bottom.SetOtherSide(false);
  // Example: a vector of 5 values gives a bottom axis of 0 .. 4, one tick per index.
  FixAxis(bottom, "Index", 0, Vec->Length() - 1);
  TChartAxis& left = chart->LeftAxis();
  left.SetAutomatic(true);
  left.SetIncrement(0);
  left.Title().Caption = Vec->Complex() ? "Magnitude" : "Value";
  auto* series = new TFastLineSeries(window);
  series->SetParentChart(chart);
  // The magnitudes must outlive FeedSeries, so they are held here; Vec is repointed to them, and
  // the rest of the routine then sees only real values.
  TPooled<TVec> magnitudes;
  if (Vec->Complex()) {
    magnitudes->Mag(Vec);
    Vec = magnitudes.Get();
  }
  FeedSeries(Vec, series, PixelDownSample, 0, 1);
  window->ShowModal();
}

void ShowMatrix(TZundra* A, const std::string& Caption) {
  NilCheck(A, "A = nil");
  TViewerForm* window = ViewerWindow();
  window->SetCaption(Caption.empty() ? "Matrix values" : Caption);
  TChart* chart = window->Chart();
  TChartAxis& bottom = chart->BottomAxis();
  bottom.SetOtherSide(true);
  // The axes take in the whole edge cells (a cell is centred on its index).
  FixAxis(bottom, "Index", -0.5, A->Cols() - 0.5);
  // Example: 4 rows give -0.5 .. 3.5, so row 0's cell spans -0.5 .. 0.5.
  FixAxis(chart->LeftAxis(), "Index", -0.5, A->Rows() - 0.5);
  chart->Legend().Visible = true;
  auto* series = new TZundraGridSeries(window);
  series->SetParentChart(chart);
  TPooled<TZundra> magnitudes;
  if (A->Complex()) {
    chart->Title().Text = "Magnitude";
    magnitudes->Mag(A);
    A = magnitudes.Get();
  } else {
    chart->Title().Text = "Value";
  }
  FeedGridSeries(A, series);
  // Declared after FeedGridSeries, so it exists only once the series holds the matrix. Locals are
  // destroyed in reverse order, so the series lets go before the pooled magnitudes are released,
  // even when ShowModal raises.
  const TScopeExit release([series] { series->SetMatrix(nullptr); });
  window->ShowModal();
}

// --- The value window's Chart menu entries ------------------------------------------------------------

ZUNDRA_PUBLISH(TTeeItemDrawRows) {}

TTeeItemDrawRows::TTeeItemDrawRows(TQuorbelEditForm* Form) : TZundraEditTeeItem(Form) {
  Action()->setText("Series in rows");
}

void TTeeItemDrawRows::Update() { Action()->setEnabled(Form()->Zundra()->Cols() > 1); }

void TTeeItemDrawRows::Execute() {
  TPooled<TZundra> values;
  Form()->CurrentValues(values.Get());
  // Zero rows or several rows go to the grid; only exactly one row becomes a line.
  if (values->Rows() != 1) {
    ShowMatrix(values.Get(), "");
    return;
  }
  TPooled<TVec> row;
  row->GetRow(values.Get(), 0);
  ShowVector(row.Get(), "", false);
}

ZUNDRA_PUBLISH(TTeeItemDrawCols) {}

TTeeItemDrawCols::TTeeItemDrawCols(TQuorbelEditForm* Form) : TZundraEditTeeItem(Form) {
  Action()->setText("Series in cols");
}

void TTeeItemDrawCols::Update() { Action()->setEnabled(Form()->Zundra()->Rows() > 1); }

void TTeeItemDrawCols::Execute() {
  TPooled<TZundra> values;
  Form()->CurrentValues(values.Get());
  // Transposing makes each column a grid row: a 3 x 2 matrix is shown as 2 rows of 3 cells.
  if (values->Cols() != 1) {
    TPooled<TZundra> transposed;
    transposed->Transp(values.Get());
    ShowMatrix(transposed.Get(), "");
    return;
  }
  TPooled<TVec> column;
  column->CopyZundra(values.Get());  // one column: its values row by row
  ShowVector(column.Get(), "", false);
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Puts both Chart menu entries in every value window shown from start-up on.
void RegisterQuorbelTeeViewerUnit() {
  RegisterChartMenuItem<TTeeItemDrawRows>();
  RegisterChartMenuItem<TTeeItemDrawCols>();
}

void UnRegisterQuorbelTeeViewerUnit() {
  // Entries are taken out in the reverse of the order they were registered in.
  UnregisterChartMenuItem<TTeeItemDrawCols>();
  UnregisterChartMenuItem<TTeeItemDrawRows>();
}
