// Phase demo. The phase of a frequency response is only known modulo 360 degrees; unwrapping adds
// the multiples of 360 that make it continuous. A symmetric FIR filter of length n delays every
// frequency by (n - 1) / 2 samples: its phase falls linearly, -90 (n - 1) f degrees at f (1 = the
// Nyquist frequency), as long as its amplitude keeps its sign, which it does across the pass band.
// Zero padding samples the response more finely, so that the steps between neighbouring points
// stay below 180 degrees and the unwrapping can tell them from the wrap-arounds. In the stop band
// the amplitude changes sign at each zero between the side lobes: the phase jumps by 180 degrees
// there, which no unwrapping can remove.
#include "demo/PhaseDemo.h"

#include "charting/QuorbelTee.h"
#include "componentbase/ZundraComCtrls.h"
#include "core/QuorbelPooled.h"
#include "platform/chart/Series.h"
#include "routines/SignalUtils.h"

#include <QToolButton>

#include <cmath>
#include <numbers>

ZUNDRA_PUBLISH(TPhaseDemoForm) {}

namespace {
constexpr bool Unscaled = false;    // FrequencyResponse: the plain ratio of the transforms
constexpr bool InDegrees = false;   // PhaseUnwrap: the phase in degrees, not radians
constexpr bool PixelDownSample = false;  // FeedSeries: every value drawn, no pixel reduction
}  // namespace

TPhaseDemoForm::TPhaseDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SpectrumEditButton->hide();  // no analyzer
  SignalChart1 = AddSignalChart("SignalChart1", "Phase spectrum");
  SignalChart1->BottomAxis().Title().Caption = "Normalized frequency (1 = Nyquist)";
  SignalChart1->LeftAxis().Title().Caption = "Phase [degrees]";
  SignalChart1->Signals()->Add();
  Series1 = new TFastLineSeries(this);  // one value per frequency: a line
  Series1->SetTitle("Unwrapped phase");
  Series1->SetParentChart(SignalChart1);

  StepEdit = AddFloatEdit("StepEdit", "FIR length:", {.Value = 60, .Step = 1, .Min = 4, .Max = 64, .Integer = true},
                          [this] { EditChange(); });
  ZeroPaddEdit =
      AddFloatEdit("ZeroPaddEdit", "Zero padding power:", {.Value = 4, .Step = 1, .Min = 1, .Max = 10, .Integer = true},
                   [this] { EditChange(); });

  RunCreation([this] { EditChange(); });
  Describe({"The package also provides phase unwrapping algorithm. The example below shows the phase of a lowpass FIR "
            "filter. In the passband, the linear phase is clearly visible. The success of phase unwrapping strongly "
            "depends upon the level of zero padding. In the stop band the response passes through zero between its "
            "side lobes, and the phase jumps by 180 degrees at each zero."});
}

void TPhaseDemoForm::EditChange() {
  const int n = StepEdit->IntPosition();
  // The ideal low-pass, no window: pass band to 0.25, stop band from 0.28 of the Nyquist frequency.
  TPooled<TVec> h, response;
  h->SetLength(n);
  FirImpulse(h.Get(), {0.25, 0.28}, ftLowPass, 2);
  const int zeroPadding = TruncToInt(std::exp2(ZeroPaddEdit->Position()));
  FrequencyResponse(h.Get(), nullptr, response.Get(), zeroPadding, Unscaled, wtRectangular, 40);
  // The phase in degrees, unwrapped with tolerance 180 and nothing else taken off: the linear
  // phase is what the chart is about.
  TPooled<TVec> phase;
  phase->PhaseSpectrum(response.Get());
  phase->Scale(180 / std::numbers::pi);
  PhaseUnwrap(phase.Get(), phase.Get(), rpDefault, 1, InDegrees, 180);
  // The response's points run from 0 up to the Nyquist frequency (1) in steps of 1 / points.
  Series1->Clear();
  FeedSeries(phase.Get(), Series1, PixelDownSample, 0, 1.0 / phase->Length());
}
