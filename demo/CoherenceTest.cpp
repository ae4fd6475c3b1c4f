// Cross-spectrum demo. The file's signal x goes through a low-pass FIR filter into y; the cross
// spectrum analyzer averages X conj(Y), |X|^2 and |Y|^2 over the whole file and derives from them:
//   transfer function H = Y conj(X) / |X|^2 (the filter's frequency response),
//   coherence |X conj(Y)|^2 / (|X|^2 |Y|^2), near 1 where y depends linearly on x.
#include "demo/CoherenceTest.h"

#include "components/CrossSpectrumAnalyzer.h"
#include "components/SignalRead.h"
#include "core/QuorbelPooled.h"
#include "demo/DemoCharts.h"
#include "routines/SignalUtilsWindows.h"

#include <QComboBox>

ZUNDRA_PUBLISH(TCoherenceTestForm) {}

namespace {
constexpr bool RealData = false;  // FirInit: real samples, not complex
}  // namespace

TCoherenceTestForm::TCoherenceTestForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(512);
  SignalRead1->OnAfterUpdate = [this](TObject*) { SignalRead1AfterUpdate(); };

  FilteredSignal = new TSignal(this);  // filled by SignalRead1AfterUpdate
  FilteredSignal->SetName("FilteredSignal");
  FilteredSignal->SetUsesInputs(false);

  CrossAnalyzer = new TCrossSpectrumAnalyzer(this);
  CrossAnalyzer->SetName("CrossAnalyzer");
  CrossAnalyzer->SetInput(SignalRead1);
  CrossAnalyzer->SetOutput(FilteredSignal);
  CrossAnalyzer->SetZeroPadding(8);
  CrossAnalyzer->CrossAnalyzer()->SetCrossAnalysis({caCoherence, caTransferFunction});

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(CrossAnalyzer);
  SpectrumEditButton->hide();  // the chart button only
  SpectrumBox = AddComboBox("SpectrumBox", "Spectrum:",
                            {"Input spectrum", "Output spectrum", "Cross spectrum", "Coherence", "Transfer function"},
                            [this] { SpectrumBoxChange(); });

  RunCreation([this] {
    // The system: a Kaiser-window low-pass, pass band to 0.2, stop band from 0.25 of the Nyquist
    // frequency (sampling frequency 2), ripple 0.001.
    TPooled<TVec> taps;
    KaiserImpulse(taps.Get(), {0.2, 0.25}, 0.001, ftLowPass, 1, 2);
    FirInit(taps.Get(), FFirState, RealData, 1, 0, 1, 0);
    SignalRead1->SetFileName(DemoSignalFile());
    SpectrumBox->setCurrentIndex(0);
    Compute();
  });
  DescribeWithBullets(
      "The cross spectral analysis is useful when trying to determine:",
      {"What is the transfer function of the system.",
       "Is the system linear or not. If it is not linear, at which frequencies is the system non-linear."},
      {"", "Change the value of the spectrum box to see the frequency spectrum of the signal that was sent into the "
           "system (input spectrum), what came out (output spectrum), what is the frequency response of the system "
           "(transfer function) and the test for linearity (coherence). The system in this test case is a low pass "
           "FIR filter. With sufficient averaging, coherence would converge to 1. A coherence of 1 means that the "
           "system is linear at that frequency."});
}

TCoherenceTestForm::~TCoherenceTestForm() {
  if (FFirState.Initialized) FirFree(FFirState);
}

// Each block read is sent through the filter: the filter's output is the system's response.
void TCoherenceTestForm::SignalRead1AfterUpdate() {
  FirFilter(SignalRead1->Data(), FilteredSignal->Data(), FFirState);
  FilteredSignal->SetSamplingFrequency(SignalRead1->SamplingFrequency());
}

void TCoherenceTestForm::Compute() {
  SignalRead1->SetRecordPosition(0);
  CrossAnalyzer->ResetAveraging();
  CrossAnalyzer->SetLogarithmic(true);
  CrossAnalyzer->SetWindowType(wtHanning);
  CrossAnalyzer->SetLogType(ltRelative);
  CrossAnalyzer->CrossAnalyzer()->SetRecursive(false);
  while (CrossAnalyzer->Pull()) {
  }
  CrossAnalyzer->CrossAnalyzer()->Update();
  SpectrumBoxChange();
}

// Shows another result of the same averages: nothing is read again.
void TCoherenceTestForm::SpectrumBoxChange() {
  const auto transform = static_cast<TCrossTransform>(std::max(0, SpectrumBox->currentIndex()));
  CrossAnalyzer->CrossAnalyzer()->SetCrossTransform(transform);
  SpectrumChart->Title().Text = CrossTransformCaption(transform);
  CrossAnalyzer->UpdateSpectrum();
}
