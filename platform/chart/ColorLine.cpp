/*
 * Draws a vertical line across the vertical axis at one horizontal-axis value, red and two pixels
 * wide by default. SetValue repaints only on a change.
 */
#include "platform/chart/ColorLine.h"

#include <QPainter>

ZUNDRA_PUBLISH(TColorLineSeries) { P.Prop("Value", &TColorLineSeries::Value, &TColorLineSeries::SetValue); }

TColorLineSeries::TColorLineSeries(TComponent* AOwner) : TChartSeries(AOwner) {
  SetSeriesColor(clRed);
  Pen().Width = 2;
}

void TColorLineSeries::SetValue(double Value) {
  if (Value == FValue) return;
  FValue = Value;
  Repaint();
}

void TColorLineSeries::Draw(QPainter& Painter) {
  const TChartAxis* h = GetHorizAxis();
  const TChartAxis* v = GetVertAxis();
  // A NaN value fails both comparisons and draws nothing.
  if (!h || !v || !(FValue >= h->Min() && FValue <= h->Max())) return;
  const double x = h->Scale()(FValue);
  Painter.setPen(MakePen(Pen(), SeriesColor()));
  Painter.drawLine(QPointF(x, v->IStartPos()), QPointF(x, v->IEndPos()));
}
