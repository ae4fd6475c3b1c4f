#pragma once
// TPolarSeries: points given by an angle in degrees (the X values, counterclockwise from the
// positive horizontal axis) and a radius (the Y values), drawn as dots at (r cos a, r sin a) against
// the chart's axes, over a polar grid: four circles up to the largest radius both axes show, and a
// spoke every AngleIncrement degrees labelled with its angle.
//
// Choices:
// - The series spans -R .. R on both axes, R the largest |radius| (1 when every point lies at the
//   origin, so that a silent scope still shows its unit circle), so automatic axes and the axis
//   scale tools centre the origin in the plot.
// - Circled: the chart lays the plot out square (SquarePlot), so both axes span -R .. R and show
//   the same units per pixel. Circles stay round whatever the plot's shape: where a plot is not
//   square after all (too little room for the axes), the series spans the longer side
//   of the plot (as laid out at the last drawing) in proportion, -R W/H .. R W/H across a wide plot,
//   so that both axes show the same units per pixel and their labels measure the circles; drawing
//   uses the smaller pixels per unit of the two axes with the origin at the plot's centre, should
//   the ranges still differ (a first drawing, a held range). Otherwise each axis maps its own range.
// - Points are dots without a connecting line: a scope shows a cloud, not a path. Every point is
//   drawn (the angle list need not ascend, and its range is not the horizontal axis'), stamped
//   (TDotStamps) where the painter draws into pixels.
// - The outermost circle is drawn with CirclePen (hide it to leave only the inner rings and the
//   spokes); the inner circles and the spokes in a light dotted pen.

#include "platform/chart/Series.h"

#include <QColor>
#include <QImage>

#include <vector>

// Round dots of one pen stamped from pictures drawn once per quarter of a device pixel: a scope's
// thousand dots cost a copy of a few pixels each, at device-pixel ratio 2 as at 1, where stroking
// each one as a round cap goes through Qt's general stroker (its cost growing with the ratio).
class TDotStamps {
public:
  // Draws a dot of Pen (its cap taken as round) at each of Points, as QPainter::drawPoints does,
  // within an eighth of a device pixel of its place along each axis. Answers false, drawing nothing,
  // where stamps do not serve: a painter that rotates, shears or stretches, or that draws other than
  // into pixels (a picture, a printer).
  bool Draw(QPainter& Painter, const QPen& Pen, const QPolygonF& Points);

private:
  static constexpr int Phases = 4;  // stamps per device pixel along each axis
  // Draws the stamps of a dot of Width device pixels in Color unless they are drawn already.
  void Prepare(const QColor& Color, double Width);

  QColor FColor;
  double FWidth = -1;
  double FCentre = 0;           // the dot's centre in a stamp of phase 0, in device pixels
  std::vector<QImage> FStamps;  // Phases x Phases, row by row: the dot shifted by (x, y) / Phases
};

// Published: Circled (false), AngleIncrement (45)
class TPolarSeries : public TChartSeries {
  ZUNDRA_CLASS(TPolarSeries, TChartSeries)
public:
  explicit TPolarSeries(TComponent* AOwner);

  bool Circled() const { return FCircled; }
  void SetCircled(bool Value);
  // Degrees between two spokes of the grid; values below 1 are taken as 1.
  double AngleIncrement() const { return FAngleIncrement; }
  void SetAngleIncrement(double Value);
  // The pen of the outermost circle.
  TChartPen& CirclePen() { return FCirclePen; }

  double MaxXValue() const override { return Reach() * Aspect(true); }
  double MinXValue() const override { return -MaxXValue(); }
  double MaxYValue() const override { return Reach() * Aspect(false); }
  double MinYValue() const override { return -MaxYValue(); }
  // Circled: the chart lays the plot out square.
  bool SquarePlot() const override { return FCircled; }

  void Draw(QPainter& Painter) override;

  // The pixel of the point at Angle degrees and radius Radius, valid after a layout of the chart.
  QPointF PolarToPixel(double Angle, double Radius) const;
  // The box of the label of the spoke at Angle degrees (after a layout): on the spoke, wholly inside
  // 0.8 of the outermost circle's radius, and at least LabelGap pixels and the points' pen width
  // inside that circle, so that a tone's trace near the circle stays clear of it.
  QRectF AngleLabelBox(double Angle) const;
  static constexpr double LabelGap = 3;

private:
  // The largest |radius| of the points, 1 when it is 0.
  double Reach() const;
  // With Circled, how much longer the plot's horizontal (else vertical) side is than the other
  // one, at least 1; 1 without Circled.
  double Aspect(bool Horizontal) const;
  // The pixels per unit of each axis and the origin's pixel, as Circled asks.
  struct TMapping {
    double Cx, Cy, Px, Py;
  };
  TMapping Mapping() const;
  static QPointF ToPixel(const TMapping& M, double Angle, double Radius);
  // The radius of the outermost grid circle: the largest both axes show around the origin.
  double GridRadius() const;
  void DrawGrid(QPainter& Painter, const TMapping& M);
  void DrawPoints(QPainter& Painter, const TMapping& M);
  void DrawAngleLabels(QPainter& Painter, const TMapping& M);
  // The font of the angle labels: the horizontal axis's labels font, 0.85 of its size.
  QFont LabelFont() const;
  QRectF LabelBox(const TMapping& M, const QFontMetrics& Metrics, double Angle) const;

  TDotStamps FDots;
  QPolygonF FPoints;           // the points' pixels, kept between drawings
  std::vector<QLineF> FDashes;  // the grid's dashes, likewise
  bool FCircled = false;
  double FAngleIncrement = 45;
  TChartPen FCirclePen{clGray, 1, psSolid, true};
};
