// Window based filters demo. The ideal low pass, sin(x)/x, is infinitely long; cut to a length and
// multiplied by a window it becomes a FIR filter. The window sets the trade: a narrow main lobe
// gives a steep transition, low side lobes give a deep stop band. The analyzer draws each filter's
// frequency response from its taps.
#include "demo/WindowFilters.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/SpectrumAnalyzer.h"
#include "core/QuorbelPooled.h"
#include "demo/DemoCharts.h"

#include <cmath>

ZUNDRA_PUBLISH(TWindowFiltersForm) {}

namespace {
constexpr bool Real = false;  // real values, not complex
}  // namespace

TWindowFiltersForm::TWindowFiltersForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  // No input: the taps are handed to the analyzer with Process.
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetZeroPadding(16);
  SpectrumAnalyzer->SetLogarithmic(true);
  // Removing the mean of the taps would remove the filter's gain at 0 Hz: DC removal stays off.
  SpectrumAnalyzer->SetDCDump(false);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency response", scsNone);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->FindTool<TAxisScaleTool>()->SetAxisScaleMode(amNone);  // the chart keeps its own scale
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);

  const char* hint = "Applies only to Kaiser and Chebyshev";
  FreqEdit = AddFloatEdit("FreqEdit", "Cutoff freq:", {.Value = 0.2, .Step = 0.02, .Min = 0, .Max = 0.95},
                          [this] { EditChange(); });
  TransEdit = AddFloatEdit("TransEdit", "Attenuation [dB]:", {.Value = 40, .Step = 1, .Min = 13, .Max = 200},
                           [this] { EditChange(); });
  TransEdit->setToolTip(hint);
  FilterLengthEdit = AddFloatEdit("FilterLengthEdit",
                                  "Filter length:", {.Value = 128, .Step = 1, .Min = 4, .Max = 5000, .Integer = true},
                                  [this] { EditChange(); });
  FilterLengthEdit->setToolTip(hint);

  Describe({"Change the length of the filter to see how the width of the transition band changes. The attenuation "
            "in dB applies only to Kaiser and Chebyshev windows. Cutoff frequency defines the start of the "
            "attenuation."});
  RunCreation([this] { Design(128, 40, 0.2); });
}

void TWindowFiltersForm::EditChange() {
  Design(FilterLengthEdit->IntPosition(), TransEdit->Position(), FreqEdit->Position());
}

void TWindowFiltersForm::Design(int Length, double Att, double Cutoff) {
  SpectrumAnalyzer->SetWindowType(wtRectangular);  // the taps are windowed already
  SpectrumAnalyzer->SetLogarithmic(true);
  SpectrumAnalyzer->SetZeroPadding(16);
  SpectrumAnalyzer->SetLogSpan(ls200);

  TPooled<TVec> taps;
  taps->SetLength(Length + Length % 2);
  TPooled<TVec> impulse;
  impulse->Size(taps->Length(), Real);
  impulse->SetVal(0);
  impulse->SetValues(0, 1);
  SpectrumChart->FreeAllSeries();
  for (int w = wtRectangular; w <= wtChebyshev; ++w) {
    const auto window = static_cast<TSignalWindowType>(w);
    NewFirstSeries(SpectrumChart)->SetTitle(SignalWindowToString(window));
    // Frequencies normalised to a sampling frequency of 2: 1 is the Nyquist frequency. The
    // transition band runs from the cut-off to 0.05 above it.
    double param = Att;  // the Chebyshev window's side lobe attenuation
    if (window == wtBlackman) param = 0.3;
    if (window == wtKaiser) param = KaiserBetaFir(std::pow(10, -Att / 20));
    FirImpulse(taps.Get(), {Cutoff, Cutoff + 0.05}, param, ftLowPass, window, 1, 2);
    // The transfer function from a unit impulse to the taps: the filter's gain |H(f)| at every
    // line, 0 Hz included (draws series 0).
    SpectrumAnalyzer->Process(taps.Get(), impulse.Get(), nullptr, nullptr, 2);
  }
  SpectrumChart->Legend().Visible = true;
}
