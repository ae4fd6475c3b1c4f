// Median filter demo. Both filters are streaming filters: the state record keeps the last samples
// between blocks, so a signal filtered in blocks of 10 gives what it would in one piece. The median
// filter answers, for each sample, the median of the mask of samples that ends with it; on a ramp
// that is the ramp delayed by (mask - 1) / 2 samples (the mask made odd). The delay filter delays by
// exactly the mask size.
#include "demo/MedianDemo.h"

#include "charting/QuorbelTee.h"
#include "componentbase/ZundraComCtrls.h"
#include "core/QuorbelPooled.h"
#include "platform/chart/Series.h"

#include <QComboBox>
#include <QToolButton>

ZUNDRA_PUBLISH(TMedianDemoForm) {}

namespace {
constexpr bool PixelDownSample = false;  // FeedSeries: every value drawn, no pixel reduction
}  // namespace

TMedianDemoForm::TMedianDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SpectrumEditButton->hide();  // no analyzer here: the chart button only

  SignalChart1 = AddSignalChart("SignalChart1", "Time signal");
  SignalChart1->BottomAxis().Title().Caption = "Time [s]";
  Original = new TFastLineSeries(this);
  Original->SetTitle("Original");
  Original->SetParentChart(SignalChart1);
  Filtered = new TFastLineSeries(this);
  Filtered->SetTitle("Filtered");
  Filtered->SetParentChart(SignalChart1);
  SignalChart1->Legend().Visible = true;

  FilterBox = AddComboBox("FilterBox", "Filter:", {"Median", "Delay"}, [this] { Draw(); });
  StepEdit = AddFloatEdit("StepEdit", "Mask size:", {.Value = 10, .Step = 1, .Min = 0, .Max = 200, .Integer = true},
                          [this] { Draw(); });

  RunCreation([this] { Draw(); });
  Describe({"The chart shows a ramp filtered through a median or an integer delay filter. Median and delay filter "
            "are both streaming filters. The size of the block is set to 10 and the mask size can be varied. "
            "Change the mask size to test both filters. If the filter work Ok, increasing the mask size will "
            "shift the ramp to the right."});
}

void TMedianDemoForm::Draw() {
  const bool median = FilterBox->currentIndex() == 0;
  if (median)
    MedianInit(StepEdit->IntPosition(), FState);
  else
    DelayInit(StepEdit->IntPosition(), FState);
  // The state is released however the filtering ends.
  struct TRelease {
    TMedianState& State;
    bool Median;
    ~TRelease() { Median ? MedianFree(State) : DelayFree(State); }
  } release{FState, median};

  TPooled<TVec> ramp, filtered;
  ramp->SetLength(1000);
  ramp->Ramp();  // 0, 1, ..., 999
  filtered->SetLength(ramp->Length());
  // The ramp goes through the filter as a stream of 100 blocks of 10 samples.
  for (int k = 0; k < 100; ++k) {
    ramp->SetSubRange(10 * k, 10);
    filtered->SetSubRange(10 * k, 10);
    if (median)
      MedianFilter(ramp.Get(), filtered.Get(), FState);
    else
      DelayFilter(ramp.Get(), filtered.Get(), FState);
    ramp->SetFullRange();
    filtered->SetFullRange();
  }
  FeedSeries(ramp.Get(), Original, PixelDownSample, 0, 1);
  FeedSeries(filtered.Get(), Filtered, PixelDownSample, 0, 1);
}
