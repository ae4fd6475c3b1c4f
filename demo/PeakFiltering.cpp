// Peak filtering demo. The mark tool is in peak filter mode: a click does not mark the peak but
// removes it from the analyzed signal. The analyzer's numeric interpolation finds the peak's exact
// frequency, amplitude and phase; a sine with those parameters is subtracted from the time signal
// and the spectrum is computed again, so the peak is gone and its neighbours stay.
#include "demo/PeakFiltering.h"

#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "core/QuorbelPooled.h"
#include "demo/DemoCharts.h"
#include "demo/PeakDemoTools.h"
#include "platform/gui/Gui.h"
#include "routines/SignalUtilsTones.h"

#include <QCheckBox>
#include <QComboBox>

ZUNDRA_PUBLISH(TPeakFilteringForm) {}

namespace {
constexpr bool Real = false;  // real values, not complex
}  // namespace

TPeakFilteringForm::TPeakFilteringForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  Signal1 = new TSignal(this);  // the two sines, written by Signal1AfterUpdate
  Signal1->SetName("Signal1");
  Signal1->SetContinuous(false);
  Signal1->OnAfterUpdate = [this](TObject*) { Signal1AfterUpdate(); };

  // Numeric interpolation climbs to the true maximum between the bins: the filter needs the exact
  // frequency, or the subtracted sine would leave most of the peak behind.
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead1);
  SpectrumAnalyzer->SetLogType(ltRelative);
  SpectrumAnalyzer->SetLogSpan(ls90);
  SpectrumAnalyzer->Peaks()->Interpolation()->SetMethod(imNumeric);
  SpectrumAnalyzer->SetWindowType(wtHanning);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->FindTool<TSpectrumMarkTool>()->SetPeakFilterMode(true);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);
  ComboBox1 = AddComboBox("ComboBox1", "Data:", {"Real world", "Two sines"}, [this] { ComboBox1Change(); });
  CheckBox1 = AddCheckBox("CheckBox1", "Logarithmic", Qt::Unchecked);
  QObject::connect(CheckBox1, &QCheckBox::clicked, this, Guarded([this] { CheckBox1Click(); }));

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    ComboBox1->setCurrentIndex(0);
    SpectrumAnalyzer->Pull();
    DescribeWithBullets("Mark a peak to filter it from the signal:",
                        {"The \"filter\" computes Amplitude and Phase from the frequency spectrum and then subtracts "
                         "a single sine from the time series. The frequency spectrum is then recalculated.",
                         "There are two data sets to chose from and it is possible to switch between logarithmic "
                         "and linear axis."},
                        {});
  });
}

// A new data set: start reading the file from its beginning, forget the held axis range and the
// marks of the previous data, and compute.
void TPeakFilteringForm::ComboBox1Change() {
  Signal1->SetUsesInputs(false);
  SignalRead1->SetRecordPosition(0);
  if (ComboBox1->currentIndex() == 1)
    SpectrumAnalyzer->SetInput(Signal1);
  else
    SpectrumAnalyzer->SetInput(SignalRead1);
  FindAxisScaleTool(*SpectrumChart).ResetScale();
  FindSpectrumMarkTool(*SpectrumChart).ClearPeaks();
  SpectrumAnalyzer->Pull();
}

// Two unit sines at 0.1 and 0.12 of the sampling frequency, generated anew on every update: a peak
// filtered out comes back with the next pull.
void TPeakFilteringForm::Signal1AfterUpdate() {
  TPooled<TVec> sine;
  sine->Size(1024, Real);
  TToneState tone;
  ToneInit(0.1, 0, 1, tone, Real);
  Tone(sine.Get(), tone);
  Signal1->Data()->Copy(sine.Get());
  ToneInit(0.12, 0, 1, tone, Real);
  Tone(sine.Get(), tone);
  Signal1->Data()->Add(sine.Get());
}

void TPeakFilteringForm::CheckBox1Click() {
  SpectrumAnalyzer->SetLogarithmic(CheckBox1->isChecked());
  SpectrumAnalyzer->Update();
}
