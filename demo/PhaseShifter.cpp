// Phase shifters demo. A Hilbert transformer passes every frequency with gain 1 and shifts it by 90
// degrees; its ideal taps 2/(pi n) for odd n are antisymmetric, so the FIR approximation has an
// exactly linear phase on top of the shift. A type III filter (odd length) has zeros at DC and at
// the Nyquist frequency, its band is [b, 1 - b]; a type IV filter (even length) only at DC, its
// band is [b, 1].
#include "demo/PhaseShifter.h"

#include "routines/OptimalFIR.h"
#include "routines/SignalUtilsWindows.h"

ZUNDRA_PUBLISH(TPhaseShifterForm) {}

namespace {

// How a Hilbert filter is designed.
enum THilbertDesign { hdKaiser, hdRemez };

struct THilbertItem {
  const char* Caption;
  const char* Title;
  THilbertDesign Design;
  TSampleArray (*Edges)(double B);
  TFilterType Kind;
};

const THilbertItem Items[] = {
    {"Hilbert type III (window)", "Frequency response of a type III Hilbert filter (Kaiser).", hdKaiser,
     [](double B) { return TSampleArray{1 - B, 1}; }, ftHilbertIII},
    {"Hilbert type IV (window)", "Frequency response of a type IV Hilbert filter (Kaiser).", hdKaiser,
     [](double B) { return TSampleArray{1 - B, 1}; }, ftHilbertIV},
    {"Hilbert type III (remez)", "Frequency response of a type III Hilbert filter (remez).", hdRemez,
     [](double B) { return TSampleArray{B, 1 - B}; }, ftHilbertIII},
    {"Hilbert type IV (remez)", "Frequency response of a type IV Hilbert filter (remez).", hdRemez,
     [](double B) { return TSampleArray{B, 1}; }, ftHilbertIV},
};

// Every design: ripple 0.02, gain 1.
constexpr double Ripple = 0.02;

}  // namespace

TPhaseShifterForm::TPhaseShifterForm(TComponent* AOwner, QWidget* Parent)
    : TFirResponseDemoForm(AOwner, Parent, CaptionsOf(Items), 16) {
  SpectrumChart->FindTool<TSpectrumMarkTool>()->SetMarkMode(mmFreeStyle);
  RunCreation([this] {
    DiffBox->setCurrentIndex(0);
    Recalculate();
    SpectrumChart->Legend().Visible = true;
    Describe({"Hilbert transformers are used to obtain analytical representation of a real signal. Analytical signal "
              "is a complex signal. Hilbert transformers generate a 90 degree phase shifted version of the input "
              "signal. The input signal becomes the real part and the Hilbert transformer's output becomes the imaginary part "
              "of the new analytical signal. Hilbert transformers can be left out in many cases, if the signal is "
              "multiplied with a complex exponential (a complex sine function), which of course also results in a "
              "complex signal.",
              ""});
  });
}

// The ideal is a gain of 1 at every frequency; its error shows where the band ends.
void TPhaseShifterForm::Design(int Index, double B, TVec* H, TVec* E) {
  const THilbertItem& item = Items[std::min<size_t>(Index, std::size(Items) - 1)];
  if (item.Design == hdRemez)
    RemezImpulse(H, item.Edges(B), Ripple, item.Kind, 1, Fs);
  else
    KaiserImpulse(H, item.Edges(B), Ripple, item.Kind, 1, Fs);
  SpectrumAnalyzer->SetIntegration(inNone);
  ShowLength(H->Length());
  ResponseError(H, 1, inNone, E);
  SpectrumChart->Title().Text = item.Title;
  ProcessResponse(H);
}
