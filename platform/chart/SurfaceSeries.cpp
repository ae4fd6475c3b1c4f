/*
 * Keeps a third value list of depths beside each point's X and height, and draws the series either
 * as waterfall slices painted back to front or, with ColorMap set, as a top-down grid of coloured
 * cells. The overridden Min/Max value methods give the axes their extents: the waterfall widens
 * the X and height ranges by the depth share, and the colour map pads X and Z by half a cell. Draw
 * dispatches each paint to one of the two renderers. Both colour by height through HeightColor
 * over the base-class height range, and the waterfall ends by drawing its depth axis. Each setter
 * stores its value and repaints.
 */
#include "platform/chart/SurfaceSeries.h"

#include "platform/vcl/FloatText.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

ZUNDRA_PUBLISH(TSurfaceSeries) {
  P.Prop("DepthPercent", &TSurfaceSeries::DepthPercent, &TSurfaceSeries::SetDepthPercent).Default(65);
  P.Prop("DepthTitle", &TSurfaceSeries::DepthTitle, &TSurfaceSeries::SetDepthTitle);
  P.Prop("LowColor", &TSurfaceSeries::LowColor, &TSurfaceSeries::SetLowColor).Default(0xFF0000);
  P.Prop("HighColor", &TSurfaceSeries::HighColor, &TSurfaceSeries::SetHighColor).Default(clRed);
  P.Prop("ColorMap", &TSurfaceSeries::ColorMap, &TSurfaceSeries::SetColorMap).Default(false);
}

namespace {

// A tick step of 1, 2 or 5 times a power of ten giving about Count ticks over Range.
double NiceStep(double Range, int Count) {
  // Example: Range 12 and Count 5 give raw 2.4 and decade 1, so the loop returns 5.
  const double raw = Range / Count;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * decade >= raw) return m * decade;
  // Reached when raw lies above five times its decade: Range 37 and Count 5 give raw 7.4, which no
  // multiplier covers, so the step is 10.
  return 10 * decade;
}

// Max widened so that [Min, Max] takes the share 1 - Share of the widened range.
double Widened(double Min, double Max, double Share) { return Max + (Max - Min) * Share / (1 - Share); }

}  // namespace

TSurfaceSeries::TSurfaceSeries(TComponent* AOwner) : TChartSeries(AOwner) {}

// Index 2 is the depth list; 0 and 1 stay the base class's X and height lists.
TChartValueList& TSurfaceSeries::ValuesList(int Index) { return Index == 2 ? FZ : TChartSeries::ValuesList(Index); }

int TSurfaceSeries::AddXYZ(double X, double Y, double Z) {
  // Pads FZ with zeros (or truncates it) to the current point count, so the new Z lands at the
  // same index as the point AddXY is about to add.
  FZ.Data().resize(static_cast<size_t>(Count()), 0.0);
  FZ.Data().push_back(Z);
  return AddXY(X, Y);
}

void TSurfaceSeries::Clear() {
  // FZ is emptied together with the base lists, so Z indices keep matching point indices.
  FZ.Data().clear();
  TChartSeries::Clear();
}

void TSurfaceSeries::SetDepthPercent(int Value) {
  FDepthPercent = std::clamp(Value, 0, 100);
  Repaint();
}

void TSurfaceSeries::SetDepthTitle(const std::string& Value) {
  FDepthTitle = Value;
  Repaint();
}

void TSurfaceSeries::SetLowColor(TColor Value) {
  FLowColor = Value;
  Repaint();
}

void TSurfaceSeries::SetHighColor(TColor Value) {
  FHighColor = Value;
  Repaint();
}

void TSurfaceSeries::SetColorMap(bool Value) {
  FColorMap = Value;
  Repaint();
}

double TSurfaceSeries::CellSize(const TChartValueList& List) {
  // Sorts a copy so that the list's own point order is untouched.
  std::vector<double> v(List.Data().begin(), List.Data().end());
  std::sort(v.begin(), v.end());
  double least = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i] > v[i - 1] && (least == 0 || v[i] - v[i - 1] < least)) least = v[i] - v[i - 1];
  return least > 0 ? least : 1;
}

double TSurfaceSeries::MinXValue() const {
  const double x = TChartSeries::MinXValue();
  // Half a cell past the first centre, so the leftmost cell is drawn whole.
  return FColorMap && Count() > 0 ? x - CellSize(XValues()) / 2 : x;
}

double TSurfaceSeries::MaxXValue() const {
  const double x = TChartSeries::MaxXValue();
  if (FColorMap) return Count() > 0 ? x + CellSize(XValues()) / 2 : x;
  // Example: X from 0 to 10 with DepthPercent 65 (share 0.325) gives a maximum of 10 + 10 * 0.325
  // / 0.675, about 14.81, leaving [0, 10] with 67.5 percent of the axis.
  return Widened(TChartSeries::MinXValue(), x, DepthShare());
}

double TSurfaceSeries::MinYValue() const {
  if (!FColorMap) return TChartSeries::MinYValue();
  // In colour-map mode the vertical axis spans the depths, padded by half a Z cell; with no depths
  // it is 0.
  return FZ.Count() > 0 ? FZ.MinValue() - CellSize(FZ) / 2 : 0;
}

double TSurfaceSeries::MaxYValue() const {
  if (!FColorMap) return Widened(TChartSeries::MinYValue(), TChartSeries::MaxYValue(), DepthShare());
  return FZ.Count() > 0 ? FZ.MaxValue() + CellSize(FZ) / 2 : 0;
}

// ColorBarSteps entries, and only while the colour map has points.
int TSurfaceSeries::LegendItemCount() const { return FColorMap && Count() > 0 ? ColorBarSteps : 0; }

double TSurfaceSeries::ColorBarValue(int Item) const {
  const double low = TChartSeries::MinYValue(), high = TChartSeries::MaxYValue();
  // Item 0 gives the greatest height and the last item the least. Example: heights 0 to 10 put
  // Item 2 at 10 - 10 * 2 / 5 = 6.
  return high - (high - low) * Item / (ColorBarSteps - 1);
}

std::string TSurfaceSeries::LegendItemText(int Item) const { return FormatFloat("0.00", ColorBarValue(Item)); }

void TSurfaceSeries::DrawLegendSymbol(QPainter& Painter, int Item, const QRect& Rect) const {
  const int mid = Rect.top() + Rect.height() / 2;
  Painter.setPen(QColor(128, 128, 128));
  // Uses the base-class height range, because this class's own MinYValue and MaxYValue return the
  // depth range or the widened range.
  Painter.setBrush(HeightColor(ColorBarValue(Item), TChartSeries::MinYValue(), TChartSeries::MaxYValue()));
  Painter.drawRect(QRect(Rect.left(), mid - 5, Rect.width() - 1, 10));
}

QColor TSurfaceSeries::HeightColor(double Y, double Low, double High) const {
  // With a flat range (High not above Low), every height takes HighColor. Example: Y 2.5 over 0 to
  // 10 gives t 0.25, a quarter of the way from LowColor to HighColor in each channel.
  const double t = High > Low ? std::clamp((Y - Low) / (High - Low), 0.0, 1.0) : 1.0;
  const QColor a = ToQColor(FLowColor), b = ToQColor(FHighColor);
  auto mix = [t](float p, float q) { return static_cast<float>(p + (q - p) * t); };
  return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()));
}

void TSurfaceSeries::Draw(QPainter& Painter) {
  if (FColorMap)
    DrawColorMap(Painter);
  else
    DrawWaterfall(Painter);
}

// Each point a cell centred on (X, Z), filled with the colour of its height.
void TSurfaceSeries::DrawColorMap(QPainter& Painter) {
  const TChartAxis* h = GetHorizAxis();
  const TChartAxis* v = GetVertAxis();
  // Counting only up to the shorter list keeps FZ[i] in bounds when points were added without a Z.
  const int n = std::min(Count(), FZ.Count());
  if (!h || !v || n == 0) return;
  const TAxisScale sx = h->Scale(), sy = v->Scale();
  // Colours follow the true heights, not the Z range this series reports as its vertical extent.
  const double low = TChartSeries::MinYValue(), high = TChartSeries::MaxYValue();
  const double dx = CellSize(XValues()) / 2, dz = CellSize(FZ) / 2;
  Painter.setPen(Qt::NoPen);
  for (int i = 0; i < n; ++i) {
    // Point a pairs the left X edge with the upper Z edge and b the right edge with the lower; the
    // rectangle's size is taken as b minus a.
    const QPointF a(sx(XValue(i) - dx), sy(FZ[i] + dz)), b(sx(XValue(i) + dx), sy(FZ[i] - dz));
    Painter.setBrush(HeightColor(YValue(i), low, high));
    // At least a pixel each way, so that a plane finer than the screen still shows every cell.
    Painter.drawRect(QRectF(a, QSizeF(std::max(b.x() - a.x(), 1.0), std::max(b.y() - a.y(), 1.0))));
  }
  // Leaves the painter without the last cell's brush.
  Painter.setBrush(Qt::NoBrush);
}

void TSurfaceSeries::DrawWaterfall(QPainter& Painter) {
  const TChartAxis* h = GetHorizAxis();
  const TChartAxis* v = GetVertAxis();
  const int n = std::min(Count(), FZ.Count());
  if (!h || !v || n == 0) return;
  const TAxisScale sx = h->Scale(), sy = v->Scale();
  const double yLow = TChartSeries::MinYValue(), yHigh = TChartSeries::MaxYValue();
  const double zMin = FZ.MinValue(), zMax = FZ.MaxValue();
  const double share = DepthShare();
  // The back slice moves right by share times the horizontal axis size and up by share times the
  // vertical one. Example: share 0.325 on a 400-pixel axis is a 130-pixel shift.
  const QPointF shift(share * h->IAxisSize(), -share * v->IAxisSize());
  // Slices are closed down to the pixel of the least height.
  const double base = sy(yLow);

  // Points ordered by depth (back first), then by X.
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // A greater Z sorts first, so the nearest slice is painted last and covers those behind it.
  std::sort(order.begin(), order.end(), [this](int a, int b) {
    return FZ[a] != FZ[b] ? FZ[a] > FZ[b] : XValue(a) < XValue(b);
  });

  // Without a parent chart the fill is white.
  const QColor fill = ParentChart() ? ToQColor(ParentChart()->Color()) : QColor(Qt::white);
  QPolygonF slice;
  for (size_t first = 0; first < order.size();) {
    size_t last = first;
    while (last + 1 < order.size() && FZ[order[last + 1]] == FZ[order[first]]) ++last;
    // The front slice (zMin) gets no shift and the back slice the whole shift; a slice halfway in
    // depth moves half of it.
    const double t = zMax > zMin ? (FZ[order[first]] - zMin) / (zMax - zMin) : 0;
    const QPointF d = shift * t;
    slice.clear();
    // The first and last entries of the polygon sit on the base, so the fill reaches down from the
    // curve.
    slice << QPointF(sx(XValue(order[first])), base) + d;
    for (size_t i = first; i <= last; ++i) slice << QPointF(sx(XValue(order[i])), sy(YValue(order[i]))) + d;
    slice << QPointF(sx(XValue(order[last])), base) + d;
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(fill);
    Painter.drawPolygon(slice);
    // Slice entries 0 and size - 1 are base corners, so the loop draws only the segments between
    // data points, with entry i matching order[first + i - 1].
    for (int i = 1; i + 1 < slice.size() - 1; ++i) {
      // Each segment takes the colour of the higher of its two ends.
      Painter.setPen(QPen(HeightColor(std::max(YValue(order[first + i - 1]), YValue(order[first + i])), yLow, yHigh), 1));
      Painter.drawLine(slice[i], slice[i + 1]);
    }
    first = last + 1;
  }
  Painter.setBrush(Qt::NoBrush);
  // Anchored at the base-class X maximum, the right end of the front slice rather than of the
  // widened axis.
  DrawDepthAxis(Painter, QPointF(sx(TChartSeries::MaxXValue()), base), shift);
}

// The depth axis runs from the front slice's right end at the base to the back slice's; its labels
// stand to its right, its title below them.
void TSurfaceSeries::DrawDepthAxis(QPainter& Painter, QPointF Front, QPointF Shift) const {
  const double zMin = FZ.MinValue(), zMax = FZ.MaxValue();
  Painter.setPen(QPen(Qt::black, 1));
  Painter.drawLine(Front, Front + Shift);
  Painter.setFont(MakeFont(TChartFont{clBlack, 8, false}));
  if (zMax > zMin) {
    const double step = NiceStep(zMax - zMin, 5);
    // The small tolerance keeps a tick that lands on zMax despite rounding in the repeated
    // additions; with equal depths no ticks are drawn.
    for (double z = std::ceil(zMin / step) * step; z <= zMax + step * 1e-9; z += step) {
      const QPointF p = Front + Shift * ((z - zMin) / (zMax - zMin));
      Painter.drawLine(p, p + QPointF(4, 0));
      Painter.drawText(p + QPointF(6, 4), QString::fromStdString(FloatToStrGeneral(z, 15, 0)));
    }
  }
  if (!FDepthTitle.empty()) {
    // Beside the middle of the axis, past its labels, on the side away from the plot.
    const double length = std::hypot(Shift.x(), Shift.y());
    // A unit vector perpendicular to the axis; a zero-length axis falls back to straight down.
    const QPointF away = length > 0 ? QPointF(-Shift.y(), Shift.x()) / length : QPointF(0, 1);
    Painter.save();
    Painter.translate(Front + Shift * 0.5 + away * 36);
    // Turns the text to the axis direction in degrees, and the text is centred on the axis
    // midpoint by half its advance.
    Painter.rotate(std::atan2(Shift.y(), Shift.x()) * 180 / 3.141592653589793);
    Painter.drawText(QPointF(-Painter.fontMetrics().horizontalAdvance(QString::fromStdString(FDepthTitle)) / 2.0, 0),
                     QString::fromStdString(FDepthTitle));
    Painter.restore();
  }
}
