#pragma once
// TColorLineSeries: a vertical line across the whole plot at one value of the horizontal axis, to
// point at a frequency or a time on a chart. It holds no points, so it leaves the axis ranges and
// the legend to the chart's other series.
//
// Choices:
// - The line is a series rather than a tool, since series draw into the plot and tools do not.
// - A value outside the horizontal axis' range draws nothing.

#include "platform/chart/Series.h"

// Published: Value (0)
class TColorLineSeries : public TChartSeries {
  ZUNDRA_CLASS(TColorLineSeries, TChartSeries)
public:
  explicit TColorLineSeries(TComponent* AOwner);

  // The position on the horizontal axis; a change repaints.
  double Value() const { return FValue; }
  void SetValue(double Value);

  int LegendItemCount() const override { return 0; }
  void Draw(QPainter& Painter) override;

private:
  double FValue = 0;
};
