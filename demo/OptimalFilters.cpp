// Parks McClellan demo. The Remez exchange finds the FIR filter of a given length whose largest
// error over the bands is the smallest possible: the error ripples with equal heights. The length
// follows from the ripple asked for and the width of the transition bands.
#include "demo/OptimalFilters.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/SpectrumAnalyzer.h"
#include "core/QuorbelPooled.h"
#include "demo/DemoCharts.h"
#include "routines/OptimalFIR.h"

#include <QLabel>

#include <cmath>

ZUNDRA_PUBLISH(TOptimalFiltersForm) {}

TOptimalFiltersForm::TOptimalFiltersForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  // No input: the taps are handed to the analyzer with Process.
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency response", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->Legend().Visible = false;  // one response: nothing to tell apart
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);

  FirLengthLabel = AddLabel("FIR length:");
  // The two transition bands must fit between the pass band's edges: 0 < width < 0.06.
  TransBWEdit =
      AddFloatEdit("TransBWEdit", "Transition width:", {.Value = 0.04, .Step = 0.001, .Min = 0.001, .Max = 0.059},
                   [this] { EditChange(); });
  AttEdit =
      AddFloatEdit("AttEdit", "Att [dB]:", {.Value = 180, .Step = 1, .Min = 1, .Max = 400}, [this] { EditChange(); });

  Describe({"Optimal FIR filters can be designed by using Parks-McClellan algorithm. On the chart below you can see "
            "an example of \"auto-length\" band-pass filter design. Change the required stop band attenuation and "
            "the width of the transition regions. Not all combinations will result in a valid filter. You can "
            "design FIR filters with stop band attenuation down to -180 dB and filter length of up to 5000. For "
            "typical applications FIR filters of length not more than 500 are used.",
            ""});
  RunCreation([this] {
    SpectrumAnalyzer->SetLogSpan(ls350);
    SpectrumAnalyzer->SetLogarithmic(true);
    SpectrumAnalyzer->SetDCDump(false);  // the mean of the taps is part of the filter
    SpectrumAnalyzer->SetWindowType(wtRectangular);
    SpectrumAnalyzer->SetZeroPadding(8);
    Design(1e-9, 0.04);
  });
}

void TOptimalFiltersForm::EditChange() { Design(std::pow(10, -AttEdit->Position() / 20), TransBWEdit->Position()); }

void TOptimalFiltersForm::Design(double Ripple, double Width) {
  // Sampling frequency 2, so 1 is the Nyquist frequency: stop band, transition, pass band from
  // 0.1 + Width to 0.22 - Width, transition, stop band.
  TPooled<TVec> taps;
  const bool converged = RemezImpulse(taps.Get(), {0.1, 0.1 + Width, 0.22 - Width, 0.22}, Ripple, ftBandPass, 1, 2);
  // A design whose exchange did not converge is drawn all the same, and the label says so.
  std::string text = "FIR length = " + std::to_string(taps->Length());
  if (!converged) text += NotConverged;
  FirLengthLabel->setText(QString::fromStdString(text));
  SpectrumAnalyzer->Process(taps.Get(), nullptr, nullptr, nullptr, 2);
}
