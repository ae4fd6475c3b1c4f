// Peak interpolation demo. A sine rarely falls on a bin of the transform: its peak then sits between
// two bins and the bins' amplitudes are too low. Numeric interpolation climbs the spectrum between
// the bins (the windowed transform evaluated at any frequency) to the true maximum, and reads the
// amplitude and phase there. Peak tracing ptLargest marks the largest peak after every update, so
// the mark follows the sine when its frequency changes.
#include "demo/PeakInterpolate.h"

#include "components/SpectrumAnalyzer.h"
#include "componentbase/ZundraComCtrls.h"
#include "demo/DemoCharts.h"
#include "platform/chart/Series.h"
#include "routines/SignalUtilsTones.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <numbers>

ZUNDRA_PUBLISH(TPeakInterpolateForm) {}

namespace {
constexpr bool Real = false;  // real values, not complex
}  // namespace

TPeakInterpolateForm::TPeakInterpolateForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  // 512 samples at a sampling frequency of 1: frequencies read as cycles per sample.
  Signal1 = new TSignal(this);
  Signal1->SetName("Signal1");
  Signal1->SetLength(512);
  Signal1->SetSamplingFrequency(1);
  Signal1->SetUsesInputs(false);  // filled by Signal1AfterUpdate
  Signal1->OnAfterUpdate = [this](TObject*) { Signal1AfterUpdate(); };

  // The Kaiser window with 60 dB side lobes keeps leakage from other lines low; interpolation works
  // with any window and any zero padding.
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(Signal1);
  SpectrumAnalyzer->SetWindowType(wtKaiser);
  SpectrumAnalyzer->SetSidelobeAtt(60);
  SpectrumAnalyzer->Peaks()->Interpolation()->SetMethod(imNumeric);
  SpectrumAnalyzer->Peaks()->SetTraceMethod(ptLargest);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->FindTool<TAxisScaleTool>()->SetAxisScaleMode(amPeakHold);
  // The marked peak reads its frequency with a digit more than the "Freq:" edit shows, so that the
  // measured frequency can be compared with the sine's.
  SpectrumChart->FindTool<TSpectrumMarkTool>()->SetMarkType(mtAmpltPhase);
  SpectrumChart->FindTool<TSpectrumMarkTool>()->SetFreqFormat("0.00000");
  SignalChart = AddSignalChart("SignalChart", "Signal");
  SignalChart->Signals()->Add()->SetInput(Signal1);
  (new TFastLineSeries(this))->SetParentChart(SignalChart);
  ChartArea->setStretch(0, 5);  // the spectrum chart 1/1.8 of the height
  ChartArea->setStretch(1, 4);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);

  SignalChartEditor = AddChartEditor("SignalChartEditor", SignalChart);
  ChartEditButton->setText("Spectrum chart");
  SignalChartButton = AddToolButton("SignalChartButton", "Signal chart", [this] { SignalChartEditor->Execute(); });
  FreqEdit = AddFloatEdit("FreqEdit", "Freq:", {.Value = 0.01, .Step = 0.0002}, [this] { EditChange(); });
  FreqEdit->SetReFormat("0.0000;-0.0000");
  PhaseEdit = AddFloatEdit("PhaseEdit", "Phase:", {.Value = 0, .Step = 1}, [this] { EditChange(); });
  PhaseEdit->SetReFormat("0");
  AmpltEdit = AddFloatEdit("AmpltEdit", "Amplt:", {.Value = 1.0, .Step = 0.1}, [this] { EditChange(); });
  AmpltEdit->SetReFormat("0.0");

  RunCreation([this] {
    SpectrumAnalyzer->SetPhaseMode(pm360);
    SpectrumAnalyzer->Pull();
    Describe({"Numeric peak interpolation works with any window and any zero padding setting. Change the value "
              "of frequency, amplitude and phase and compare value measured on the marked peak with the actual "
              "sine parameter. Notice also that marked peak follows the frequency. This feature is called peak "
              "tracing. In the example below, peak tracking is set to always find and mark the largest peak."});
  });
}

void TPeakInterpolateForm::EditChange() {
  if (!AmpltEdit) return;  // an edit's first value, while the tool bar is being made
  SpectrumAnalyzer->Pull();
}

// The sine of the edits: the phase is edited in degrees, the tone wants radians.
void TPeakInterpolateForm::Signal1AfterUpdate() {
  TToneState tone;
  ToneInit(FreqEdit->Position(), PhaseEdit->Position() * std::numbers::pi / 180, AmpltEdit->Position(), tone, Real);
  Tone(Signal1->Data(), tone);
}
