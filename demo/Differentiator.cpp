// Integration/Differentiation demo. An ideal differentiator multiplies frequency f by j 2 pi f, an
// integrator divides by it; a FIR filter with antisymmetric taps (type III odd length, type IV even
// length) approximates them with an exactly linear phase. The window (Kaiser) design follows from
// the ripple alone; the equiripple (remez) design spreads the error evenly over the band, and its
// length comes from the Herrmann-Rabiner-Chan estimate for the ripple and the transition width b.
// A type III filter has a zero at the Nyquist frequency, so its band stops b below it; integrators
// also need a zero at DC, so their band starts at b. The second derivative and the double integral
// have symmetric taps (a real response), which vanish at the Nyquist frequency for an even length:
// their type IV bands stop b below it too.
#include "demo/Differentiator.h"

#include "platform/chart/Series.h"
#include "routines/OptimalFIR.h"
#include "routines/SignalUtilsWindows.h"
#include "platform/gui/Gui.h"

#include <QCheckBox>

#include <algorithm>
#include <cmath>
#include <limits>

ZUNDRA_PUBLISH(TDifferentiatorForm) {}

namespace {
constexpr bool Real = false;  // real values, not complex
}  // namespace

namespace {

enum TDesign { dsKaiser, dsRemez, dsNone };

struct TDiffItem {
  const char* Caption;
  const char* Title;
  TDesign Method;
  int Edges;  // 0: [1 - b, 1], 1: [0, 1 - b], 2: [b, 1 - b], 3: [b, 1]
  TFilterType Kind;
  TIntegration Ideal;  // the analyzer's mode that gives the ideal response
};

const TDiffItem Items[] = {
    {"Differentiate type III (window)", "Frequency response of a type III differentiator filter (Kaiser).", dsKaiser,
     0, ftDifferentiatorIII, diffOnce},
    {"Differentiate type IV (window)", "Frequency response of a type IV linear phase differentiator filter (Kaiser).",
     dsKaiser, 0, ftDifferentiatorIV, diffOnce},
    {"Differentiate type III (remez)", "Frequency response of a type III differentiator filter (remez).", dsRemez, 1,
     ftDifferentiatorIII, diffOnce},
    {"Differentiate type IV (remez)", "Frequency response of a type IV differentiator filter (remez).", dsRemez, 1,
     ftDifferentiatorIV, diffOnce},
    {"Differentiate twice type III (remez)", "Frequency response of a type III 2x differentiator filter (remez).",
     dsRemez, 2, ftDoubleDifferentiatorIII, diffTwice},
    {"Differentiate twice type IV (remez)", "Frequency response of a type IV 2x differentiator filter (remez).",
     dsRemez, 2, ftDoubleDifferentiatorIV, diffTwice},
    {"Integrate type III (remez)", "Frequency response of a type III integrator filter (remez).", dsRemez, 2,
     ftIntegratorIII, inOnce},
    {"Integrate type IV (remez)", "Frequency response of a type IV integrator filter (remez).", dsRemez, 3,
     ftIntegratorIV, inOnce},
    {"Integrate twice type III (remez)", "Frequency response of a type III 2x integrator filter (remez).", dsRemez,
     2, ftDoubleIntegratorIII, inTwice},
    {"Integrate twice type IV (remez)", "Frequency response of a type IV 2x integrator filter (remez).", dsRemez, 2,
     ftDoubleIntegratorIV, inTwice},
    {"Differentiate in frequency 1x", "Differentiator applied in frequency domain.", dsNone, 0, ftLowPass, diffOnce},
    {"Differentiate in frequency 2x", "Differentiator applied twice in frequency domain.", dsNone, 0, ftLowPass,
     diffTwice},
    {"Integrate in frequency 1x", "Integrator applied in frequency domain.", dsNone, 0, ftLowPass, inOnce},
    {"Integrate in frequency 2x", "Integrator applied twice in frequency domain.", dsNone, 0, ftLowPass, inTwice},
};

// Every design: ripple 0.0001, gain 1.
constexpr double Ripple = 0.0001;

}  // namespace

TDifferentiatorForm::TDifferentiatorForm(TComponent* AOwner, QWidget* Parent)
    : TFirResponseDemoForm(AOwner, Parent, CaptionsOf(Items), 8) {
  SpectrumAnalyzer->SetUnwrapPhase(true);
  PhaseBox = AddCheckBox("PhaseBox", "Phase", Qt::Unchecked);
  QObject::connect(PhaseBox, &QCheckBox::clicked, this, Guarded([this] { PhaseBoxClick(); }));

  RunCreation([this] {
    DiffBox->setCurrentIndex(0);
    Recalculate();
    SpectrumChart->Legend().Visible = true;
    Describe({"Differentiation is often required to obtain velocity and acceleration from a sensor returning "
              "displacement. Likewise, integration is required to obtain velocity and displacement from "
              "acceleration as returned by the accelerometers. If the integrated/differentiated signal is not "
              "required, the integration/differentiation can be performed in frequency domain only while analyzing "
              "the frequency spectrum. The advantage of using a FIR filter over numerical "
              "differentiation/integration methods is the linear phase. The Integrator filter also filters the DC "
              "component.",
              ""});
  });
}

void TDifferentiatorForm::Design(int Index, double B, TVec* H, TVec* E) {
  const TDiffItem& item = Items[std::min<size_t>(Index, std::size(Items) - 1)];
  if (item.Method == dsNone) {
    // The frequency-domain operation on a unit impulse: the response is the ideal one itself.
    H->Size(128, Real);
    H->SetVal(0);
    H->SetValues(0, 1);
    SpectrumAnalyzer->SetIntegration(item.Ideal);
    ShowLength(0);
    E->Size(0, Real);
  } else {
    const TSampleArray edges[] = {{1 - B, 1}, {0, 1 - B}, {B, 1 - B}, {B, 1}};
    if (item.Method == dsKaiser)
      KaiserImpulse(H, edges[item.Edges], Ripple, item.Kind, 1, Fs);
    else
      RemezImpulse(H, edges[item.Edges], Ripple, item.Kind, 1, Fs);
    SpectrumAnalyzer->SetIntegration(inNone);
    ShowLength(H->Length());
    ResponseError(H, 1, item.Ideal, E);
  }
  SpectrumChart->Title().Text = item.Title;
  ProcessResponse(H);
  const bool fromB = item.Method == dsRemez && item.Edges >= 2;  // a band that starts at b, not at 0 Hz
  FBand = {fromB ? B : 0.0, 1.0};
  FBandRange = BandRange(*SpectrumAnalyzer->Amplt(), *E);
  ScaleToBand();
}

// The amplitude range of the response and of the error inside FBand (lines i·HzRes).
std::pair<double, double> TDifferentiatorForm::BandRange(const TVec& Response, const TVec& Error) const {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const TVec* v : {&Response, &Error})
    for (int i = 0; i < v->Length(); ++i) {
      const double f = i * SpectrumAnalyzer->HzRes(), y = v->Values(i);
      if (f < FBand.first || f > FBand.second || !std::isfinite(y)) continue;
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
  return {lo, hi};
}

// An integrator's band starts at b: below it the design is free, and its response there grows
// towards 0 Hz to many times the band's values (about 6,500 for the double integrator, against 10
// at most in its band, 1/(2 pi b)^2 with b = 0.05). The amplitude axis then spans the band's response and error, with the
// margins the demo's axis scaling keeps (5 % below, 20 % above); elsewhere it is automatic. A range
// the user set stays.
void TDifferentiatorForm::ScaleToBand() {
  TChartAxis& left = SpectrumChart->LeftAxis();
  if (left.UserRange()) return;
  auto* scaling = SpectrumChart->FindTool<TAxisScaleTool>();
  const auto [lo, hi] = FBandRange;
  const bool band = FBand.first > 0 && !PhaseBox->isChecked() && lo < hi;
  if (scaling) scaling->SetActive(!band);  // it would scale to the whole response again
  if (!band) {
    left.SetAutomatic(true);
    return;
  }
  left.SetMinMax(lo - 0.05 * (hi - lo), hi + 0.2 * (hi - lo));
}

// The phase of a linear-phase filter is a straight line; the error curve belongs to the amplitude.
void TDifferentiatorForm::PhaseBoxClick() {
  const bool phase = PhaseBox->isChecked();
  SpectrumChart->SetSpectrumPart(phase ? sppPhase : sppAmplt);
  SpectrumChart->LeftAxis().Title().Caption = phase ? "Phase [degrees]" : "Amplitude";
  ErrorSeries->SetActive(!phase);
  ScaleToBand();
}
