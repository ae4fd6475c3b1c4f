/*
 * Implements the axis scale tool. Before each drawing, ChartEvent reads the axis's automatic data
 * range through MarginRange, widens it by the percent margins and writes it to the axis. It does
 * so either every time or only when the range grows past the held FHeldMin..FHeldMax.
 * SpectrumIsLogarithmic keeps a spectrum's lower end at the data minimum instead of 0 in decibel
 * mode. A change of that mode restarts the held range.
 */
#include "charting/WavorasTeeAxisTool.h"

#include "charting/WavorasTee.h"

#include "charting/WavorasTeeMarkTools.h"
#include "components/SpectrumAnalyzer.h"

namespace {

// 4 units of the last place below the largest finite double; these decimal forms read back exactly.
constexpr double HeldLimit = 1.797693134862315e308;

}  // namespace

ZUNDRA_PUBLISH(TAxisScaleTool) {
  P.Prop("UpperMargin", &TAxisScaleTool::UpperMargin, &TAxisScaleTool::SetUpperMargin).Default(0);
  P.Prop("LowerMargin", &TAxisScaleTool::LowerMargin, &TAxisScaleTool::SetLowerMargin).Default(0);
  P.Prop("AxisScaleMode", &TAxisScaleTool::AxisScaleMode, &TAxisScaleTool::SetAxisScaleMode).Default(amNone);
  P.Prop("DataIsSpectrum", &TAxisScaleTool::DataIsSpectrum, &TAxisScaleTool::SetDataIsSpectrum).Default(false);
}

TAxisScaleTool::TAxisScaleTool(TComponent* AOwner) : TTeeCustomToolAxis(AOwner) { ResetScale(); }

// The held range starts inverted, with its maximum at -HeldLimit and its minimum at +HeldLimit, so
// the first peak-hold drawing finds its range beyond both and takes it whole.
void TAxisScaleTool::ResetScale() {
  FHeldMax = -HeldLimit;
  FHeldMin = HeldLimit;
}

bool TAxisScaleTool::SpectrumIsLogarithmic() {
  bool log = false;
  TChartToolList& tools = ParentChart()->Tools();
  for (int i = 0; i < tools.Count(); ++i) {
    auto* marks = dynamic_cast<TSpectrumMarkTool*>(tools[i]);
    // Inactive tools and tools of other kinds are not consulted.
    if (!marks || !marks->Active()) continue;
    const auto* analyzer = dynamic_cast<const TSpectrumAnalyzer*>(
        marks->ParentChart() && marks->Series() ? marks->BoundSpectrum() : nullptr);
    // Each active mark tool overwrites log, so the last active one in the tool list decides the
    // answer.
    log = analyzer && analyzer->Logarithmic();
    if (log != FLogSeen) marks->ChartEvent(cteBeforeDraw);  // its marks follow the new scale at once
  }
  return log;
}

void TAxisScaleTool::MarginRange(bool Logarithmic, double& Min, double& Max) const {
  TChartAxis* axis = Axis();
  axis->CalcMinMax(Min, Max);
  const double range = Max - Min;
  // The range is taken before Min moves to 0, so the lower margin is a share of the data range.
  // For data 10..50 (range 40) with margins 10 and 5, Max = 54 and Min = 0 - 2 = -2 for a linear
  // spectrum, or 10 - 2 = 8 otherwise.
  Max += FUpperMargin * 0.01 * range;
  if (FDataIsSpectrum && !Logarithmic) Min = 0;
  Min -= range * FLowerMargin * 0.01;
}

void TAxisScaleTool::ChartEvent(TChartToolEvent Event) {
  TChartAxis* axis = Axis();
  // While the chart is zoomed the axis is left to the zoom, and the held range is kept.
  if (Event != cteBeforeDraw || !axis || !ParentChart() || ParentChart()->Zoomed()) return;
  const bool log = FDataIsSpectrum && SpectrumIsLogarithmic();
  // amNone, an automatic axis or a range set by hand clears the held range, so a later return to
  // peak hold starts from the data.
  if (FAxisScaleMode == amNone || axis->Automatic() || axis->UserRange()) {
    ResetScale();
    return;
  }
  double lo = 0, hi = 0;
  MarginRange(log, lo, hi);
  if (FAxisScaleMode == amAuto) {
    ResetScale();
    if (!axis->AutomaticMinimum()) axis->SetMinimum(lo);
    if (!axis->AutomaticMaximum()) axis->SetMaximum(hi);
    return;
  }
  // A change between linear and decibel scale restarts the hold, because the held values belong to
  // the other scale.
  if (FDataIsSpectrum && log != FLogSeen) {
    FLogSeen = log;
    ResetScale();
  }
  // Each end only widens: lo replaces FHeldMin only when it is lower, and hi replaces FHeldMax
  // only when it is higher.
  if (lo < FHeldMin && !axis->AutomaticMinimum()) {
    FHeldMin = lo;
    axis->SetMinimum(lo);
  }
  if (hi > FHeldMax && !axis->AutomaticMaximum()) {
    FHeldMax = hi;
    axis->SetMaximum(hi);
  }
}
