/*
 * Builds the pieces the live analysis demos share: a stereo recorder and monitor signals with
 * UsesInputs off, which are filled by copying rather than by pulling a chain; a polar chart whose
 * axis tools only widen the scale; and the polar drawing of a complex block. The builders only
 * create and configure components. ShowPolar is the one step that runs on data, turning a block
 * into angle and radius values for a series made by AddPolarChart.
 */
#include "demo/LiveScopes.h"

#include "charting/QuorbelTee.h"
#include "charting/WavorasTeeAxisTool.h"
#include "components/SignalIn.h"
#include "core/QuorbelPooled.h"
#include "platform/chart/PolarSeries.h"

#include <numbers>

namespace {
constexpr bool PixelDownSample = false;  // FeedSeries: every value drawn, no pixel reduction
}  // namespace

TSignalIn* NewStereoInput(TComponent* Owner, double Fs, int BufferSize) {
  auto* in = new TSignalIn(Owner);
  in->SetName("SignalIn1");
  in->SetChannelCount(2);
  in->SetStereo(true);
  in->SetSamplingFrequency(Fs);
  // Zero or a negative size leaves the recorder's own buffer size in place.
  if (BufferSize > 0) in->SetBufferSize(BufferSize);
  in->SetUsesInputs(false);
  return in;
}

TSignal* NewMonitorSignal(TComponent* Owner, const char* Name, int Length, double Fs) {
  auto* signal = new TSignal(Owner);
  signal->SetName(Name);
  signal->SetUsesInputs(false);
  signal->SetLength(Length);
  signal->Data()->SetVal(0.0);
  signal->SetSamplingFrequency(Fs);
  return signal;
}

TPolarSeries* AddPolarChart(TComponent* Owner, QWidget* Parent, const char* Name, const std::string& Title,
                            int ScaleTools) {
  auto* chart = new TChart(Owner, Parent);
  chart->SetName(Name);
  chart->setObjectName(Name);
  chart->Title().Text = Title;
  chart->Legend().Visible = false;
  for (int i = 0; i < 4; ++i) chart->Axis(i).SetGridVisible(false);
  auto* series = new TPolarSeries(Owner);
  series->SetCircled(true);
  series->SetAngleIncrement(45);
  series->SetParentChart(chart);
  TChartAxis* axes[] = {&chart->LeftAxis(), &chart->BottomAxis(), &chart->RightAxis(), &chart->TopAxis()};
  // No more than four tools are made, one per axis. A ScaleTools of 6 gives four tools, and a
  // ScaleTools of 2 gives only the left and bottom ones.
  for (int i = 0; i < ScaleTools && i < 4; ++i) {
    auto* scale = new TAxisScaleTool(Owner);
    scale->SetAxisScaleMode(amPeakHold);
    scale->SetUpperMargin(0);
    scale->SetLowerMargin(0);
    scale->SetDataIsSpectrum(false);
    // The axis has to be set after the chart: the order of these two calls matters, as the note on
    // this line says.
    scale->SetParentChart(chart);  // first: a tool that changes charts forgets its axis
    scale->SetAxis(axes[i]);
    axes[i]->SetAutomatic(false);  // the tool scales it
  }
  return series;
}

void ShowPolar(TVec* Z, double Rotation, TPolarSeries* Series) {
  TPooled<TVec> magnitude, phase;
  Z->CartToPolar(magnitude.Get(), phase.Get());
  // Converts radians to degrees, then adds Rotation. A phase of pi/2 becomes 90, and with a
  // Rotation of 45 it is drawn at 135.
  phase->Scale(180 / std::numbers::pi);
  phase->Offset(Rotation);
  const double peak = magnitude->Max();
  // Scaling by the peak puts the largest point on the unit circle. A block of zeros has peak 0 and
  // is left as it is, which also avoids dividing by zero.
  if (peak > 0) magnitude->Scale(1 / peak);
  FeedSeriesXY(phase.Get(), magnitude.Get(), Series, PixelDownSample);
}
