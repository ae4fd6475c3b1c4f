// Discrete series demo. The ideal low-pass impulse response of 30 taps (pass band to 0.2, stop band
// from 0.25 of the sampling frequency) is sampled at a fractional step: step 1 gives the 30 taps,
// step 0.5 twice as many points of the same curve. The stem series draws each value as a line from
// zero, the usual picture of a discrete signal.
#include "demo/DiscreteSeriesDemo.h"

#include "charting/QuorbelTee.h"
#include "charting/SignalSeriesTee.h"
#include "componentbase/ZundraComCtrls.h"
#include "core/QuorbelPooled.h"
#include "routines/SignalUtils.h"

#include <QToolButton>

ZUNDRA_PUBLISH(TDiscreteSeriesDemoForm) {}

namespace {
constexpr bool PixelDownSample = false;  // FeedSeries: every value drawn, no pixel reduction
}  // namespace

TDiscreteSeriesDemoForm::TDiscreteSeriesDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SpectrumEditButton->hide();  // no analyzer
  SignalChart1 = AddSignalChart("SignalChart1", "Time signal");
  SignalChart1->BottomAxis().Title().Caption = "Sample";
  SignalChart1->Signals()->Add();
  Series1 = new TSignalDiscreteSeries(this);
  Series1->SetUseYOrigin(true);
  Series1->SetYOrigin(0);
  Series1->SetParentChart(SignalChart1);

  StepEdit = AddFloatEdit("StepEdit", "Step:", {.Value = 0.5, .Step = 0.05, .Min = 0.1, .Max = 1},
                          [this] { StepEditChange(); });

  RunCreation([this] { StepEditChange(); });
  Describe({"A new chart series for drawing discrete signals. The example below shows an oversampled FIR filter."});
}

void TDiscreteSeriesDemoForm::StepEditChange() {
  const double step = StepEdit->Position();
  TPooled<TVec> h;
  FractionalFIRImpulse(30, 0, step, h.Get(), {0.2, 0.25}, ftLowPass, 1);
  Series1->Clear();
  FeedSeries(h.Get(), Series1, PixelDownSample, 0, step);  // on the time axis of the 30 nominal taps
}
