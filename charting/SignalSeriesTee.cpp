/*
 * Implements the two signal series on top of the chart library's point and high-low series. The
 * discrete series keeps a baseline setting, which widens its value range and decides where each
 * stem starts, and a fixed depth order that overrides the chart's. Its Draw strokes the stems and
 * then lets the point series draw the markers. The high-low series switches on its mode between
 * one solid line over the high values and a filled band with both edges, and its value range
 * follows the same switch.
 */
#include "charting/SignalSeriesTee.h"

#include "platform/chart/Gallery.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A point with a NaN or infinite coordinate has no pixel, so no stem is drawn for it.
bool Finite(double X, double Y) { return std::isfinite(X) && std::isfinite(Y); }

}  // namespace

// ---- TSignalDiscreteSeries ----

ZUNDRA_PUBLISH(TSignalDiscreteSeries) {
  P.Prop("UseYOrigin", &TSignalDiscreteSeries::UseYOrigin, &TSignalDiscreteSeries::SetUseYOrigin).Default(false);
  P.Prop("YOrigin", &TSignalDiscreteSeries::YOrigin, &TSignalDiscreteSeries::SetYOrigin);
}

TSignalDiscreteSeries::TSignalDiscreteSeries(TComponent* AOwner) : TPointSeries(AOwner) {}

void TSignalDiscreteSeries::SetUseYOrigin(bool Value) {
  // An unchanged value returns early, so setting the same value causes no repaint.
  if (Value == FUseYOrigin) return;
  FUseYOrigin = Value;
  Repaint();
}

void TSignalDiscreteSeries::SetYOrigin(double Value) {
  if (Value == FYOrigin) return;
  FYOrigin = Value;
  Repaint();
}

double TSignalDiscreteSeries::MaxYValue() const {
  const double m = TPointSeries::MaxYValue();
  // Example: values 2 .. 5 with YOrigin 0 give a range of 0 .. 5, so stems starting at the origin
  // stay inside the plot.
  return FUseYOrigin ? std::max(m, FYOrigin) : m;
}

double TSignalDiscreteSeries::MinYValue() const {
  const double m = TPointSeries::MinYValue();
  return FUseYOrigin ? std::min(m, FYOrigin) : m;
}

// A fixed order of 0 or more takes precedence; any negative value leaves the order to the chart,
// and MoreSameZOrder follows the same test.
int TSignalDiscreteSeries::ZOrder() const { return FFixedZOrder >= 0 ? FFixedZOrder : TPointSeries::ZOrder(); }

bool TSignalDiscreteSeries::MoreSameZOrder() const {
  return FFixedZOrder >= 0 ? false : TPointSeries::MoreSameZOrder();
}

void TSignalDiscreteSeries::Assign(const TPersistent* Source) {
  inherited::Assign(Source);
  // Only another discrete series carries the baseline settings; any other source leaves them as
  // they were.
  if (const auto* s = dynamic_cast<const TSignalDiscreteSeries*>(Source)) {
    FUseYOrigin = s->FUseYOrigin;
    FYOrigin = s->FYOrigin;
    Repaint();
  }
}

int TSignalDiscreteSeries::BaselinePixel() const {
  return FUseYOrigin ? CalcYPosValue(FYOrigin) : NeedVertAxis()->IEndPos();
}

void TSignalDiscreteSeries::Draw(QPainter& Painter) {
  const TSmoothDrawing smooth(Painter);
  const TAxisScale sx = NeedHorizAxis()->Scale(), sy = NeedVertAxis()->Scale();
  // The baseline is computed once per draw; every stem runs from its value's pixel down or up to
  // this row.
  const double base = BaselinePixel();
  if (LinePen().Visible)
    for (int i = FirstValueIndex(); i <= LastValueIndex(); ++i) {
      const TColor c = ValueColor(i);
      // clNone marks a hidden point, and such points are skipped along with non-finite ones.
      if (c == clNone || !Finite(XValue(i), YValue(i))) continue;
      Painter.setPen(MakePen(LinePen(), c));
      const double x = std::floor(sx(XValue(i)));  // a crisp stem on the value's pixel column
      Painter.drawLine(QPointF(x, sy(YValue(i))), QPointF(x, base));
    }
  // Markers are painted after the stems, so they lie on top of them.
  if (Pointer().Visible) DrawPointers(Painter);
}

// ---- TSignalHighLowSeries ----

ZUNDRA_PUBLISH(TSignalHighLowSeries) {
  P.Prop("SeriesMode", &TSignalHighLowSeries::SeriesMode, &TSignalHighLowSeries::SetSeriesMode);
}

TSignalHighLowSeries::TSignalHighLowSeries(TComponent* AOwner) : THighLowSeries(AOwner) {
  HighBrush().Style = bsSolid;
}

void TSignalHighLowSeries::SetSeriesMode(TSignalSeriesMode Value) {
  FSeriesMode = Value;
  Repaint();
}

double TSignalHighLowSeries::MaxYValue() const {
  return FSeriesMode == ssmLine ? YValues().MaxValue() : THighLowSeries::MaxYValue();
}

double TSignalHighLowSeries::MinYValue() const {
  return FSeriesMode == ssmLine ? YValues().MinValue() : THighLowSeries::MinYValue();
}

void TSignalHighLowSeries::Assign(const TPersistent* Source) {
  inherited::Assign(Source);
  if (const auto* s = dynamic_cast<const TSignalHighLowSeries*>(Source)) FSeriesMode = s->FSeriesMode;
}

void TSignalHighLowSeries::Draw(QPainter& Painter) {
  // The band needs one low value per high value. Example: 5 high values and 3 low values leave 5
  // zeros as the low values.
  if (LowValues().Count() != Count()) LowValues().Data().assign(static_cast<size_t>(Count()), 0.0);
  QPolygonF upper;
  VisiblePolyline(YValues(), upper);
  if (FSeriesMode == ssmLine) {
    const TSmoothDrawing smooth(Painter);
    TChartPen pen = Pen();
    pen.Style = psSolid;
    Painter.setPen(MakePen(pen, SeriesColor()));
    DrawLine(Painter, upper, FScratch);
    return;
  }
  QPolygonF lower;
  VisiblePolyline(LowValues(), lower);
  const int first = FirstValueIndex(), last = LastValueIndex();
  // last > first means at least two visible points; with one, the series colour is used.
  const TColor fill = last > first ? ValueColor(first + 1) : SeriesColor();
  const QBrush brush = MakeBrush(HighBrush(), fill);
  if (brush.style() != Qt::NoBrush && !upper.isEmpty()) {
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(brush);
    // Quadrilaterals are used only when both polylines kept every visible point, e.g. first 10 and
    // last 19 with 10 points each. A reduced curve has no index-by-index pairing.
    if (upper.size() == last - first + 1 && lower.size() == upper.size()) {
      for (qsizetype i = 0; i + 1 < upper.size(); ++i)
        Painter.drawPolygon(QPolygonF({upper[i], upper[i + 1], lower[i + 1], lower[i]}));
    } else {  // reduced curves (or skipped values): the band as one polygon
      QPolygonF band = upper;
      // The lower curve is appended backwards, so the outline runs along the upper edge and back
      // along the lower edge as one ring. Winding fill keeps areas where the edges cross filled.
      for (qsizetype i = lower.size() - 1; i >= 0; --i) band.append(lower[i]);
      Painter.drawPolygon(band, Qt::WindingFill);
    }
  }
  // Both edges are drawn after the fill, so they stay visible over it.
  Painter.setPen(MakePen(HighPen(), Resolved(HighPen().Color)));
  Painter.drawPolyline(upper);
  Painter.setPen(MakePen(LowPen(), Resolved(LowPen().Color)));
  Painter.drawPolyline(lower);
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Puts both series in the gallery page "DSP" at start-up and takes them out at exit.
void RegisterSignalSeriesTeeUnit() {
  RegisterTeeSeries(&TSignalDiscreteSeries::StaticClass(), "Signal point", "DSP", 2);
  RegisterTeeSeries(&TSignalHighLowSeries::StaticClass(), "Signal high-low", "DSP", 2);
}

void UnRegisterSignalSeriesTeeUnit() {
  UnRegisterTeeSeries(&TSignalDiscreteSeries::StaticClass());
  UnRegisterTeeSeries(&TSignalHighLowSeries::StaticClass());
}
