// Group delay demo. The group delay, minus the derivative of the phase over frequency, is how many
// samples a narrow band around each frequency is delayed. IIR filters delay the frequencies near
// their cut-off most; the steeper the edge, the higher the peak.
#include "demo/IirGroupDelay.h"

#include "charting/QuorbelTee.h"
#include "componentbase/ZundraComCtrls.h"
#include "core/QuorbelPooled.h"
#include "demo/DemoCharts.h"
#include "demo/FilterDemoSupport.h"
#include "platform/chart/Series.h"
#include "routines/SignalUtils.h"

#include <QToolButton>

ZUNDRA_PUBLISH(TIirGroupDelayForm) {}

namespace {
constexpr bool PixelDownSample = false;  // FeedSeries: every value drawn, no pixel reduction
}  // namespace

TIirGroupDelayForm::TIirGroupDelayForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SpectrumEditButton->hide();  // no analyzer here: the chart button only

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Group delay", scsNone);
  SpectrumChart->BottomAxis().Title().Caption = "Frequency (1 = FS/2)";
  SpectrumChart->LeftAxis().Title().Caption = "Delay [samples]";
  SpectrumChart->FindTool<TAxisScaleTool>()->SetAxisScaleMode(amNone);  // the chart keeps its own scale
  for (int i = 0; i < 4; ++i) (new TFastLineSeries(this))->SetParentChart(SpectrumChart);

  OrderEdit = AddFloatEdit("OrderEdit", "Order:", {.Value = 5, .Step = 1, .Min = 1, .Max = 45, .Integer = true},
                           [this] { EditChange(); });
  AttEdit = AddFloatEdit("AttEdit", "Att [dB]:", {.Value = 40, .Step = 1, .Min = 1, .Max = 200, .Integer = true},
                         [this] { EditChange(); });

  Describe({"Group delay of IIR filters. Group delay is the first derivative of the continuous phase. Change the "
            "filter parameters and observe what happens to the group delay!",
            "The frequency axis runs from 0 to the Nyquist frequency FS/2, which is 1 on the axis."});
  RunCreation([this] { Design(5, 40); });
}

void TIirGroupDelayForm::EditChange() { Design(OrderEdit->IntPosition(), AttEdit->IntPosition()); }

void TIirGroupDelayForm::Design(int Order, double Att) {
  TPooled<TVec> num, den, delay;
  for (int m = fimButter; m <= fimElliptic; ++m) {
    const auto method = static_cast<TIirFilterMethod>(m);
    RotateFirstSeries(SpectrumChart, 3);  // each method draws into its own series 0
    TChartSeries* series = SpectrumChart->Series(0);
    series->SetTitle(IirFilterMethodToString(method));
    DesignIirLowPass(method, Order, Att, 0.2, num.Get(), den.Get());
    // The delay comes over the whole circle, 0 to FS: its first half runs from 0 to FS/2.
    GroupDelay(delay.Get(), num.Get(), den.Get(), 128);
    const int half = delay->Length() / 2;
    delay->SetSubRange(0, half);
    FeedSeries(delay.Get(), series, PixelDownSample, 0, 1.0 / half);
    delay->SetFullRange();
  }
  SpectrumChart->Legend().Visible = true;
}
