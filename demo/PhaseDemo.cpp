// Phase demo. The phase of a frequency response is only known modulo 360 degrees; unwrapping adds
// the multiples of 360 that make it continuous. A symmetric FIR filter of length n has the linear
// phase -180 (n - 1) f / (Fs / 2) degrees in its pass band; zero padding samples the response
// more finely, so that the jumps between neighbouring points stay below 180 degrees and the
// unwrapping can tell them from the wrap-arounds.
#include "demo/PhaseDemo.h"

#include "charting/QuorbelTee.h"
#include "charting/SignalSeriesTee.h"
#include "componentbase/ZundraComCtrls.h"
#include "core/QuorbelPooled.h"
#include "routines/SignalUtils.h"

#include <QToolButton>

#include <cmath>
#include <numbers>

ZUNDRA_PUBLISH(TPhaseDemoForm) {}

TPhaseDemoForm::TPhaseDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SpectrumEditButton->hide();  // no analyzer
  SignalChart1 = AddSignalChart("SignalChart1", "Phase spectrum");
  SignalChart1->BottomAxis().Title().Caption = "Frequency";
  SignalChart1->LeftAxis().Title().Caption = "Phase [deg]";
  SignalChart1->Signals()->Add();
  Series1 = new TSignalDiscreteSeries(this);
  Series1->SetUseYOrigin(true);
  Series1->SetYOrigin(0);
  Series1->SetParentChart(SignalChart1);

  StepEdit = AddFloatEdit("StepEdit", "FIR length:", {.Value = 60, .Step = 1, .Min = 4, .Max = 64, .Integer = true},
                          [this] { EditChange(); });
  ZeroPaddEdit =
      AddFloatEdit("ZeroPaddEdit", "Zero padding power:", {.Value = 4, .Step = 1, .Min = 1, .Max = 10, .Integer = true},
                   [this] { EditChange(); });

  RunCreation([this] { EditChange(); });
  Describe({"The package also provides phase unwrapping algorithm. The example below shows the phase of a lowpass FIR "
            "filter. In the passband, the linear phase is clearly visible. The success of phase unwrapping strongly "
            "depends upon the level of zero padding."});
}

void TPhaseDemoForm::EditChange() {
  const int n = StepEdit->IntPosition();
  // The ideal low-pass, no window: pass band to 0.25, stop band from 0.28 of the Nyquist frequency.
  TPooled<TVec> h, response;
  h->SetLength(n);
  FirImpulse(h.Get(), {0.25, 0.28}, ftLowPass, 2);
  const int zeroPadding = TruncToInt(std::exp2(ZeroPaddEdit->Position()));
  const double r = FrequencyResponse(h.Get(), nullptr, response.Get(), zeroPadding, false, wtRectangular, 40);
  // The phase in degrees, unwrapped with tolerance 180; r is the count of response points per tap.
  TPooled<TVec> phase;
  phase->PhaseSpectrum(response.Get());
  phase->Scale(180 / std::numbers::pi);
  PhaseUnwrap(phase.Get(), phase.Get(), rpConstPhase, n * r / (n - 1), false, 180);
  Series1->Clear();
  FeedSeries(phase.Get(), Series1, false, 0, 1);
}
