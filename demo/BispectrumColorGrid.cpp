// Bicoherence grid demo. The bicoherence b(f1, f2) of the file is shown as a colour grid: one cell
// per frequency pair, white for 0 and dark blue for 1. Modulation of a component at f2 by one at f1
// makes dark dots, since the product's phase is the sum of the two phases in every block.
#include "demo/BispectrumColorGrid.h"

#include "charting/ZundraGridSeries.h"
#include "components/BiSpectrumAnalyzer.h"
#include "components/SignalRead.h"
#include "demo/BicoherencePlots.h"

#include "platform/gui/Gui.h"

#include <QCheckBox>
#include <QToolButton>

ZUNDRA_PUBLISH(TBiSpectrumGridForm) {}

TBiSpectrumGridForm::TBiSpectrumGridForm(TComponent* AOwner, QWidget* Parent)
    : TDemoForm(AOwner, Parent), FMatrix(std::make_unique<TZundra>()) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(2048);

  BiSpectrumAnalyzer = new TBiSpectrumAnalyzer(this);
  BiSpectrumAnalyzer->SetName("BiSpectrumAnalyzer");
  BiSpectrumAnalyzer->SetInput(SignalRead1);
  BiSpectrumAnalyzer->SetAverages(2);
  BiSpectrumAnalyzer->SetWindowType(wtHanning);
  BiSpectrumAnalyzer->BiAnalyzer()->SetRecursive(false);  // sum the blocks, normalise once at the end
  BiSpectrumAnalyzer->BiAnalyzer()->SetTransform(hoBicoherence);
  BiSpectrumAnalyzer->BiAnalyzer()->SetSingleLinesOnly(false);

  Chart1 = AddSignalChart("Chart1", "Bicoherence");
  Chart1->SetView3D(true);
  Chart1->BottomAxis().Title().Caption = "Frequency bin";
  Chart1->LeftAxis().Title().Caption = "Line";
  Series1 = new TZundraGridSeries(this);
  Series1->SetName("Series1");
  Series1->SetParentChart(Chart1);
  SpectrumEditButton->hide();  // the chart button only

  SingleLinesOnlyBox = AddCheckBox("SingleLinesOnlyBox", "Only a few lines", Qt::Checked);
  QObject::connect(SingleLinesOnlyBox, &QCheckBox::clicked, this, Guarded([this] { Recalculate(); }));
  ProgressLabel = AddProgressLabel(*this, "Progress: 0 [%]");
  AddToolButton("RecalculateButton", "Recalculate", [this] { Recalculate(); });

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    BiSpectrumAnalyzer->Amplt()->SetVal(0.0);
    Describe({"Bicoherence shows dark blue dots where the frequency pair is related to a third frequency component "
              "defined as e^jw1 * e^jw2 = e^j(w1+w2). Bicoherence will be 1 for a frequency pair (w1,w2) which "
              "has a product of itself (e^jw1*e^jw2) in the frequency spectrum. You can also compute only "
              "preselected frequency lines by checking the Only a few lines box."});
    Recalculate();
  });
}

TBiSpectrumGridForm::~TBiSpectrumGridForm() { Series1->SetMatrix(nullptr); }

void TBiSpectrumGridForm::Recalculate() {
  TWaitCursor wait;
  Rewind(*SignalRead1, 50);
  // A few lines: the 128 lines from 64 df on (df the file's resolution).
  const double df = SignalRead1->HzRes();
  AverageFile(*BiSpectrumAnalyzer, *SignalRead1, SingleLinesOnlyBox->isChecked(), {128, 64 * df, df},
              *ProgressLabel, *this);
  ShowBicoherenceGrid(*BiSpectrumAnalyzer, *FMatrix, *Series1);
}
