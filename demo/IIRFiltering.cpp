// IIR filters demo. Butterworth is flat in the pass band, Chebyshev I trades pass-band ripple and
// Chebyshev II stop-band ripple for a steeper edge, elliptic has both ripples and the steepest edge
// of all for its order. The analyzer draws each response from numerator and denominator: Process
// with both computes the spectrum of the numerator over that of the denominator.
#include "demo/IIRFiltering.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/SpectrumAnalyzer.h"
#include "core/QuorbelPooled.h"
#include "demo/DemoCharts.h"
#include "demo/FilterDemoSupport.h"
#include "platform/chart/Series.h"

ZUNDRA_PUBLISH(TIirFilteringForm) {}

TIirFilteringForm::TIirFilteringForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  // No input: the coefficients are handed to the analyzer with Process.
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetZeroPadding(16);
  SpectrumAnalyzer->SetLogarithmic(true);
  // Removing the means of numerator and denominator would change the filter: DC removal stays off.
  SpectrumAnalyzer->SetDCDump(false);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency response", scsNone);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->FindTool<TAxisScaleTool>()->SetAxisScaleMode(amNone);  // the chart keeps its own scale
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);
  for (int i = 0; i < 4; ++i) (new TFastLineSeries(this))->SetParentChart(SpectrumChart);

  OrderEdit = AddFloatEdit("OrderEdit", "Order:", {.Value = 5, .Step = 1, .Min = 1, .Max = 45, .Integer = true},
                           [this] { EditChange(); });
  AttEdit = AddFloatEdit("AttEdit", "Att [dB]:", {.Value = 40, .Step = 1, .Min = 1, .Max = 200, .Integer = true},
                         [this] { EditChange(); });
  // The cut-off lies inside the band from 0 to the Nyquist frequency (1).
  FreqEdit = AddFloatEdit("FreqEdit", "Freq:", {.Value = 0.2, .Step = 0.01, .Min = 0.01, .Max = 0.99},
                          [this] { EditChange(); });

  Describe({"DSP for Quorbel features 4 different filter design methods for infinite impulse response filters: "
            "Butterworth, Chebyshev type I and type II and elliptic filters. Change the order and attenuation in "
            "the stop band of a low-pass IIR filter designed with all 4 methods."});
  RunCreation([this] { EditChange(); });
}

void TIirFilteringForm::EditChange() {
  Design(OrderEdit->IntPosition(), AttEdit->IntPosition(), FreqEdit->Position());
}

void TIirFilteringForm::Design(int Order, double Att, double Cutoff) {
  SpectrumAnalyzer->SetWindowType(wtRectangular);
  SpectrumAnalyzer->SetLogarithmic(true);
  SpectrumAnalyzer->SetLogSpan(ls200);
  SpectrumAnalyzer->SetZeroPadding(128);  // the coefficients are short: pad for a smooth curve

  TPooled<TVec> num, den;
  for (int m = fimButter; m <= fimElliptic; ++m) {
    const auto method = static_cast<TIirFilterMethod>(m);
    RotateFirstSeries(SpectrumChart, 3);  // each method draws into its own series 0
    SpectrumChart->Series(0)->SetTitle(IirFilterMethodToString(method));
    DesignIirLowPass(method, Order, Att, Cutoff, num.Get(), den.Get());
    SpectrumAnalyzer->Process(num.Get(), den.Get(), nullptr, nullptr, 2);
  }
  SpectrumChart->Legend().Visible = true;
}
