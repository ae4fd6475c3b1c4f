#include "platform/chart/PolarSeries.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

ZUNDRA_PUBLISH(TPolarSeries) {
  P.Prop("Circled", &TPolarSeries::Circled, &TPolarSeries::SetCircled).Default(false);
  P.Prop("AngleIncrement", &TPolarSeries::AngleIncrement, &TPolarSeries::SetAngleIncrement).Default(45.0);
}

namespace {
constexpr double DegToRad = std::numbers::pi / 180;
constexpr int GridCircles = 4;
constexpr TColor GridColor = 0xC0C0C0;
}  // namespace

TPolarSeries::TPolarSeries(TComponent* AOwner) : TChartSeries(AOwner) { Pen().Width = 3; }

void TPolarSeries::SetCircled(bool Value) {
  FCircled = Value;
  Repaint();
}

void TPolarSeries::SetAngleIncrement(double Value) {
  FAngleIncrement = std::isfinite(Value) ? std::max(1.0, Value) : 45.0;
  Repaint();
}

double TPolarSeries::Reach() const {
  const double r = std::max(std::abs(YValues().MaxValue()), std::abs(YValues().MinValue()));
  return r > 0 ? r : 1;
}

double TPolarSeries::Aspect(bool Horizontal) const {
  if (!FCircled || !ParentChart()) return 1;
  const QRect plot = ParentChart()->ChartRect();
  if (plot.width() < 2 || plot.height() < 2) return 1;
  const double ratio = Horizontal ? double(plot.width()) / plot.height() : double(plot.height()) / plot.width();
  return std::max(1.0, ratio);
}

TPolarSeries::TMapping TPolarSeries::Mapping() const {
  const TChartAxis* h = NeedHorizAxis();
  const TChartAxis* v = NeedVertAxis();
  const TAxisScale sx = h->Scale(), sy = v->Scale();
  const double spanX = h->Max() - h->Min(), spanY = v->Max() - v->Min();
  TMapping m{sx(0), sy(0), spanX > 0 ? h->IAxisSize() / spanX : 0, spanY > 0 ? v->IAxisSize() / spanY : 0};
  if (FCircled) {
    const double p = std::min(m.Px, m.Py);
    m.Cx = (h->IStartPos() + h->IEndPos()) / 2.0 - (h->Min() + h->Max()) / 2 * p;
    m.Cy = (v->IStartPos() + v->IEndPos()) / 2.0 + (v->Min() + v->Max()) / 2 * p;
    m.Px = m.Py = p;
  }
  return m;
}

QPointF TPolarSeries::ToPixel(const TMapping& M, double Angle, double Radius) {
  const double a = Angle * DegToRad;
  return {M.Cx + Radius * std::cos(a) * M.Px, M.Cy - Radius * std::sin(a) * M.Py};
}

QPointF TPolarSeries::PolarToPixel(double Angle, double Radius) const { return ToPixel(Mapping(), Angle, Radius); }

double TPolarSeries::GridRadius() const {
  const TChartAxis* h = NeedHorizAxis();
  const TChartAxis* v = NeedVertAxis();
  return std::max(0.0, std::min({h->Max(), -h->Min(), v->Max(), -v->Min()}));
}

namespace {

// The dashes of Pen's pattern along a curve of Length pixels whose point at arc length s is At(s),
// laid as Qt lays them (a square cap adds half the width at both ends of a dash), appended to Out
// as segments for a solid pen of Pen's width with flat caps.
template <class Curve>
void AppendDashes(const QPen& Pen, double Length, Curve At, std::vector<QLineF>& Out) {
  const double width = Pen.widthF() > 0 ? Pen.widthF() : 1;
  const double cap = Pen.capStyle() == Qt::SquareCap ? width / 2 : 0;
  const QList<qreal> pattern = Pen.dashPattern();
  double period = 0;
  for (qreal v : pattern) period += v * width;
  if (pattern.size() < 2 || !(period > 0) || !(Length > 0) || !std::isfinite(Length)) return;
  double s = 0;
  for (qsizetype k = 0; s < Length; k = (k + 1) % pattern.size()) {
    const double next = s + pattern[k] * width;
    if (k % 2 == 0) Out.emplace_back(At(s - cap), At(std::min(next, Length) + cap));
    s = next;
  }
}

}  // namespace

// The dotted rings and spokes: where their pen is wider than a device pixel, their dashes are
// stroked as plain segments, which Qt fills directly, instead of dashing the curves through its
// general stroker.
void TPolarSeries::DrawGrid(QPainter& Painter, const TMapping& M) {
  const double r = GridRadius();
  if (!(r > 0)) return;
  const QPointF centre(M.Cx, M.Cy);
  Painter.setBrush(Qt::NoBrush);
  QPen dotted(ToQColor(GridColor), 1, Qt::DotLine);
  if (OneDevicePixel(Painter, dotted) || M.Px != M.Py) {
    Painter.setPen(dotted);
    for (int k = 1; k < GridCircles; ++k)
      Painter.drawEllipse(centre, r * k / GridCircles * M.Px, r * k / GridCircles * M.Py);
    for (double a = 0; a < 360 - 1e-9; a += FAngleIncrement) Painter.drawLine(centre, ToPixel(M, a, r));
  } else {
    FDashes.clear();
    for (int k = 1; k < GridCircles; ++k) {
      const double ring = r * k / GridCircles * M.Px;
      AppendDashes(dotted, 2 * std::numbers::pi * ring, [&](double s) {
        return centre + ring * QPointF(std::cos(s / ring), -std::sin(s / ring));
      }, FDashes);
    }
    for (double a = 0; a < 360 - 1e-9; a += FAngleIncrement) {
      const QLineF spoke(centre, ToPixel(M, a, r));
      AppendDashes(dotted, spoke.length(), [&](double s) { return spoke.pointAt(s / spoke.length()); }, FDashes);
    }
    dotted.setStyle(Qt::SolidLine);
    dotted.setCapStyle(Qt::FlatCap);
    Painter.setPen(dotted);
    Painter.drawLines(FDashes.data(), static_cast<int>(FDashes.size()));
  }
  Painter.setPen(MakePen(FCirclePen, FCirclePen.Color));
  Painter.drawEllipse(centre, r * M.Px, r * M.Py);
}

QFont TPolarSeries::LabelFont() const {
  QFont font = MakeFont(NeedHorizAxis()->LabelsFont());
  if (font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * 0.85);
  else
    font.setPixelSize(std::max(1, font.pixelSize() * 85 / 100));
  return font;
}

// The box's centre on the spoke, as far out as keeps the whole box inside the circle of radius
// r = min(0.8 L, L - LabelGap - the points' pen width), L the outer circle's: its outermost corner,
// at rho (|dx|, |dy|) + (w/2, h/2) for the spoke's direction (dx, dy), lies at r where
// rho^2 + 2 b rho + (w^2 + h^2)/4 = r^2, with b = |dx| w/2 + |dy| h/2. A tone's trace runs near the
// outer circle (the axes hold its largest radius), so the labels keep inside a fifth of the radius.
QRectF TPolarSeries::LabelBox(const TMapping& M, const QFontMetrics& Metrics, double Angle) const {
  const QString text = QString::number(Angle, 'g', 4);
  QRectF box(0, 0, Metrics.horizontalAdvance(text) + 4, Metrics.height());
  const QPointF centre(M.Cx, M.Cy), outer = ToPixel(M, Angle, GridRadius());
  const QPointF spoke = outer - centre;
  const double length = std::hypot(spoke.x(), spoke.y());
  if (!(length > 0)) return {};
  const QPointF d = spoke / length;
  const double w = box.width() / 2, h = box.height() / 2;
  const double inner = std::min(0.8 * length, length - LabelGap - std::max(1, Pen().Width));
  const double b = std::abs(d.x()) * w + std::abs(d.y()) * h;
  const double rho = -b + std::sqrt(std::max(0.0, b * b - (w * w + h * h - inner * inner)));
  box.moveCenter(centre + d * std::max(0.0, rho));
  return box;
}

QRectF TPolarSeries::AngleLabelBox(double Angle) const {
  if (!ParentChart() || !(GridRadius() > 0)) return {};
  return LabelBox(Mapping(), QFontMetrics(LabelFont()), Angle);
}

// Each spoke's angle inside the outer circle, under the points: the data stays on top.
void TPolarSeries::DrawAngleLabels(QPainter& Painter, const TMapping& M) {
  if (!(GridRadius() > 0)) return;
  Painter.setFont(LabelFont());
  const QFontMetrics metrics(Painter.font());
  Painter.setPen(ToQColor(clGray));
  for (double a = 0; a < 360 - 1e-9; a += FAngleIncrement)
    Painter.drawText(LabelBox(M, metrics, a), Qt::AlignCenter, QString::number(a, 'g', 4));
}

void TPolarSeries::DrawPoints(QPainter& Painter, const TMapping& M) {
  const TSmoothDrawing smooth(Painter);
  QPen pen = MakePen(Pen(), SeriesColor());
  pen.setCapStyle(Qt::RoundCap);
  FPoints.clear();
  FPoints.reserve(Count());
  const double* angle = XValues().Data().data();
  const double* radius = YValues().Data().data();
  for (int i = 0; i < Count(); ++i)
    if (std::isfinite(angle[i]) && std::isfinite(radius[i])) FPoints.append(ToPixel(M, angle[i], radius[i]));
  if (pen.style() == Qt::NoPen || FDots.Draw(Painter, pen, FPoints)) return;
  Painter.setPen(pen);
  Painter.drawPoints(FPoints);
}

void TPolarSeries::Draw(QPainter& Painter) {
  const TMapping m = Mapping();
  DrawGrid(Painter, m);
  DrawAngleLabels(Painter, m);
  DrawPoints(Painter, m);
}

// ---- Dot stamps ----

void TDotStamps::Prepare(const QColor& Color, double Width) {
  if (Color == FColor && Width == FWidth) return;
  FColor = Color;
  FWidth = Width;
  const int side = static_cast<int>(std::ceil(Width)) + 4;
  FCentre = side / 2;
  QPen pen(Color, Width);
  pen.setCapStyle(Qt::RoundCap);
  FStamps.clear();
  for (int y = 0; y < Phases; ++y)
    for (int x = 0; x < Phases; ++x) {
      QImage& stamp = FStamps.emplace_back(side, side, QImage::Format_ARGB32_Premultiplied);
      stamp.fill(Qt::transparent);
      QPainter p(&stamp);
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(pen);
      p.drawPoint(QPointF(FCentre + static_cast<double>(x) / Phases, FCentre + static_cast<double>(y) / Phases));
    }
}

bool TDotStamps::Draw(QPainter& Painter, const QPen& Pen, const QPolygonF& Points) {
  const QPaintEngine* engine = Painter.paintEngine();
  const QTransform t = Painter.deviceTransform();
  if (!engine || engine->type() != QPaintEngine::Raster || t.type() > QTransform::TxScale || t.m11() != t.m22() ||
      !(t.m11() > 0) || Pen.brush().style() != Qt::SolidPattern)
    return false;
  const double width = Pen.widthF() > 0 ? Pen.widthF() : 1;
  Prepare(Pen.color(), Pen.isCosmetic() ? width : width * t.m11());
  // Where a stamp goes: the whole device pixel and the phase of its top left corner.
  auto place = [](double At, int& Pixel, int& Phase) {
    const double corner = std::floor(At);
    Phase = static_cast<int>(std::lround((At - corner) * Phases));
    Pixel = static_cast<int>(corner) + Phase / Phases;
    Phase %= Phases;
  };
  Painter.save();
  Painter.setWorldTransform(t.inverted() * Painter.worldTransform());  // device pixels from here on
  constexpr double Far = 1e7;  // device pixels: no stamp this far off shows, and its place fits an int
  for (const QPointF& p : Points) {
    const QPointF d = t.map(p) - QPointF(FCentre, FCentre);
    if (!(std::abs(d.x()) < Far && std::abs(d.y()) < Far)) continue;
    int x, y, px, py;
    place(d.x(), x, px);
    place(d.y(), y, py);
    Painter.drawImage(QPoint(x, y), FStamps[static_cast<size_t>(py * Phases + px)]);
  }
  Painter.restore();
  return true;
}
