// Bicoherence demo. The bicoherence of frequencies f1 and f2 measures how steadily the phase of the
// component at f1 + f2 equals the sum of the phases at f1 and f2:
//   b(f1, f2) = |sum X(f1) X(f2) conj(X(f1 + f2))|^2 / sum |X(f1) X(f2) conj(X(f1 + f2))|^2
// over the blocks. A product (modulation) of two components makes such a triple, so b is near 1
// there; independent components give random phases and b near 0. One line of the plane, b(f, .) for
// the frequency f of the "Freq:" edit, is shown as a spectrum.
#include "demo/BispectrumTest.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/BiSpectrumAnalyzer.h"
#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "core/ScalarMath.h"
#include "demo/BicoherencePlots.h"
#include "demo/DemoCharts.h"
#include "platform/chart/ColorLine.h"

#include <QCheckBox>

ZUNDRA_PUBLISH(TBiSpectrumTestForm) {}

namespace {
constexpr double SingleLinesUpTo = 145;  // Hz, the highest line of the single-line mode
}

TBiSpectrumTestForm::TBiSpectrumTestForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(2048);

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead1);
  SpectrumAnalyzer->SetZeroPadding(2);
  SpectrumAnalyzer->SetLogarithmic(true);
  SpectrumAnalyzer->SetWindowType(wtHanning);

  // Without Recursive the analyzer only sums the blocks; BiAnalyzer()->Update() then gives the
  // bicoherence of the whole file at once.
  BiSpectrumAnalyzer = new TBiSpectrumAnalyzer(this);
  BiSpectrumAnalyzer->SetName("BiSpectrumAnalyzer");
  BiSpectrumAnalyzer->SetInput(SignalRead1);
  BiSpectrumAnalyzer->SetZeroPadding(2);
  BiSpectrumAnalyzer->SetAverages(2);
  BiSpectrumAnalyzer->SetWindowType(wtHanning);
  BiSpectrumAnalyzer->BiAnalyzer()->SetRecursive(false);
  BiSpectrumAnalyzer->BiAnalyzer()->SetTransform(hoBicoherence);
  BiSpectrumAnalyzer->BiAnalyzer()->SetSingleLinesOnly(false);

  SpectrumChart1 =
      AddSpectrumChart(*this, "SpectrumChart1", "Bicoherence", scsSpectrumAndMarks);  // the "Chart" button's
  SpectrumChart1->Spectrums()->Add()->SetInput(BiSpectrumAnalyzer);
  UsePeakHold(*SpectrumChart1);
  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  UsePeakHold(*SpectrumChart);
  FreqLine = new TColorLineSeries(this);
  FreqLine->SetParentChart(SpectrumChart);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);

  FreqEdit = AddFloatEdit("FreqEdit", "Freq:", {.Value = 20, .Step = 0.5, .Min = 0, .Max = 1024},
                          [this] { FreqEditChange(); });
  FreqEdit->SetReFormat("0.00#;-0.00#");
  SingleLinesOnlyBox = AddCheckBox("SingleLinesOnlyBox", "Single lines up to 145 Hz only", Qt::Checked);
  ProgressLabel = AddProgressLabel(*this, "Progress: [%]");
  AddToolButton("RecalculateButton", "Recalculate", [this] { Recalculate(); });

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    SpectrumAnalyzer->Pull();
    BiSpectrumAnalyzer->Amplt()->SetVal(0.0);
    Describe({"Bicoherence shows the frequencies related to the selected frequency. Relation is defined as e^jw1 * "
              "e^jw2 = e^j(w1+w2). Bicoherence will be 1 for a frequency pair (w1,w2) which has a product of "
              "itself (e^jw1*e^jw2) in the frequency spectrum. Multiplication is also called modulation. "
              "Bicoherence will be 1, if there is modulation present. Change the Frequency parameter and observe "
              "the bicoherence to see, with which frequencies is the Frequency multiplied with. Modulation is "
              "probably the most often observed type of non-linearity in mechanical systems. You can also compute "
              "only preselected frequency lines by checking the Single lines up to 145 Hz only box (see the source "
              "code for more info). This reduces the CPU and memory resources required considerably. The "
              "bicoherence is calculated on a vibration signal coming from a lathe machine, when there is chatter "
              "present. In the example "
              "below you can see that, next to the main harmonic series, a frequency of 20 Hz is the modulating "
              "frequency causing many additional peaks."});
    Recalculate();
  });
}

void TBiSpectrumTestForm::Recalculate() {
  TWaitCursor wait;
  Rewind(*SignalRead1, 75);
  SpectrumAnalyzer->Update();
  // Single lines: only the lines 0, df, 2 df, ... up to 145 Hz (df the resolution) are computed,
  // instead of the whole plane: far less time and memory.
  const double df = SpectrumAnalyzer->HzRes();
  AverageFile(*BiSpectrumAnalyzer, *SignalRead1, SingleLinesOnlyBox->isChecked(),
              {TruncToInt(SingleLinesUpTo / df) + 1, 0, df}, *ProgressLabel, *this);
  FreqEdit->SetIncrement(SampleToStr(df, 15));
  FreqEditChange();
}

void TBiSpectrumTestForm::FreqEditChange() {
  BiSpectrumAnalyzer->BiAnalyzer()->SetFrequency(FreqEdit->Position());
  BiSpectrumAnalyzer->UpdateSpectrum();
  FreqLine->SetValue(FreqEdit->Position());
}
