// Bicoherence surface demo. The bicoherence b(f1, f2) of every frequency pair of the signal is
// computed (or of a few lines f1 only) and drawn as a surface seen from above: f2 along the bottom
// axis, f1 up the left axis, b as the colour of each cell, read on the colour bar beside the plot.
// Dark cells near 1 mark pairs whose sum frequency is their product (modulation); the rest of the
// plane stays pale, near 0. Both axes end where the computed plane ends.
#include "demo/BispectrumSurface.h"

#include "components/BiSpectrumAnalyzer.h"
#include "components/SignalRead.h"
#include "core/QuorbelPooled.h"
#include "core/ScalarMath.h"
#include "demo/BicoherencePlots.h"
#include "platform/chart/SurfaceSeries.h"

#include "platform/gui/Gui.h"

#include <QCheckBox>
#include <QToolButton>

#include <algorithm>

ZUNDRA_PUBLISH(TBiSpectrumSurfaceForm) {}

TBiSpectrumSurfaceForm::TBiSpectrumSurfaceForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(256);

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
  Chart1->Legend().Visible = true;  // the colour bar
  Chart1->BottomAxis().Title().Caption = "Frequency [Hz]";
  Chart1->LeftAxis().Title().Caption = "Frequency [Hz]";
  Series1 = new TSurfaceSeries(this);
  Series1->SetName("Series1");
  Series1->SetColorMap(true);
  Series1->SetLowColor(clWhite);
  Series1->SetHighColor(0xFF0000);  // blue
  Series1->SetParentChart(Chart1);
  SpectrumEditButton->hide();  // the chart button only

  SingleLinesOnlyBox = AddCheckBox("SingleLinesOnlyBox", "Only a few lines", Qt::Unchecked);
  QObject::connect(SingleLinesOnlyBox, &QCheckBox::clicked, this, Guarded([this] { Recalculate(); }));
  ProgressLabel = AddProgressLabel(*this, "Progress: [%]");
  AddToolButton("RecalculateButton", "Recalculate", [this] { Recalculate(); });

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    BiSpectrumAnalyzer->Amplt()->SetVal(0.0);
    Describe({"Bicoherence shows peaks where the frequency pair is related to a third frequency component defined "
              "as e^jw1 * e^jw2 = e^j(w1+w2). Bicoherence will be 1 for a frequency pair (w1,w2) which has a "
              "product of itself (e^jw1*e^jw2) in the frequency spectrum. You can also compute only preselected "
              "frequency lines by checking the Only a few lines box."});
    Recalculate();
  });
}

void TBiSpectrumSurfaceForm::Recalculate() {
  TWaitCursor wait;
  Rewind(*SignalRead1, 50);
  // A few lines: the 32 lines from 16 df on (df the file's resolution).
  const double df = SignalRead1->HzRes();
  AverageFile(*BiSpectrumAnalyzer, *SignalRead1, SingleLinesOnlyBox->isChecked(), {32, 16 * df, df},
              *ProgressLabel, *this);
  ClearFPU();
  DrawSurface();
}

// Line k of the plane (f1 = k df) is decoded into a vector over f2; its non-zero values become the
// surface's points (f2, b) at f1.
void TBiSpectrumSurfaceForm::DrawSurface() {
  Series1->Clear();
  TBiAnalyzer* bi = BiSpectrumAnalyzer->BiAnalyzer();
  const double df = BiSpectrumAnalyzer->HzRes();
  TPooled<TVec> line;
  for (int k = 0; k < BiSpectrumAnalyzer->Length() / 2; ++k) {
    bi->SetFrequency(k * df);
    if (bi->SingleLinesOnly())
      bi->DecodeSingleLineMatrix(line.Get());
    else
      bi->DecodeBispectrumMatrix(line.Get());
    const TVec& v = *line.Get();
    for (int b = 0; b < std::min(v.Length(), BiSpectrumAnalyzer->Length()); ++b)
      if (v[b] != 0) Series1->AddXYZ(b * df, v[b], k * df);
  }
}
