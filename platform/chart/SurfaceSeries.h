#pragma once
// TSurfaceSeries: a surface over an irregular grid of points (X, Y, Z), Y being the height, drawn
// in two dimensions as a waterfall: the points of each Z value form one slice, a curve over X, and
// the slices stand one behind the other, shifted right and up by their depth. The slices are
// painted from the back to the front, each filled down to the base with the chart's colour, so a
// nearer slice hides what lies behind it; the curve is coloured by height from LowColor to HighColor.
//
// The horizontal and vertical axes keep their scale for the front slice (the smallest Z): the series
// widens their automatic ranges so that the front slice takes 100 - DepthPercent / 2 percent of the
// plot and the depth shift the rest, and it draws a depth axis with ticks and DepthTitle along the
// base's right end.
//
// With ColorMap set the surface is drawn from above instead: each point is a cell at (X, Z), its
// colour the height Y on the scale LowColor (least height) to HighColor (greatest), and the
// legend shows that scale as a colour bar. The vertical axis then carries Z, and both axes end at
// the outer edges of the cells, where the data ends. A cell is as wide as the least spacing between
// the X values and as high as the least spacing between the Z values.
//
// Choices:
// - A 2-D projection instead of a 3-D rendering: it needs no OpenGL and draws offscreen and on any
//   display.
// - Within a slice the points are joined in X order; a missing point (an irregular grid) is bridged
//   by the line between its neighbours.

#include "platform/chart/Series.h"

#include <string>

// Published: DepthPercent (65), DepthTitle (""), LowColor (clBlue), HighColor (clRed), ColorMap (false)
class TSurfaceSeries : public TChartSeries {
  ZUNDRA_CLASS(TSurfaceSeries, TChartSeries)
public:
  explicit TSurfaceSeries(TComponent* AOwner);

  // The depth: Z of each point (the third value list).
  int ValuesListCount() const override { return 3; }
  TChartValueList& ValuesList(int Index) override;
  TChartValueList& ZValues() { return FZ; }
  const TChartValueList& ZValues() const { return FZ; }
  int AddXYZ(double X, double Y, double Z);
  void Clear() override;

  // The share of the plot (0..100, halved) given to the depth; clamped to 0..100.
  int DepthPercent() const { return FDepthPercent; }
  void SetDepthPercent(int Value);
  const std::string& DepthTitle() const { return FDepthTitle; }
  void SetDepthTitle(const std::string& Value);
  TColor LowColor() const { return FLowColor; }
  void SetLowColor(TColor Value);
  TColor HighColor() const { return FHighColor; }
  void SetHighColor(TColor Value);
  // Drawn from above as coloured cells with a colour bar (see the header comment).
  bool ColorMap() const { return FColorMap; }
  void SetColorMap(bool Value);
  // Steps of the colour bar in the legend, from the greatest height down to the least.
  static constexpr int ColorBarSteps = 6;

  // Waterfall: widened by the depth; colour map: the cells' outer edges, Z on the vertical axis.
  double MinXValue() const override;
  double MaxXValue() const override;
  double MinYValue() const override;
  double MaxYValue() const override;
  bool StickyEdges() const override { return FColorMap; }
  // The colour bar of the colour map (none for the waterfall): ColorBarSteps entries, each the
  // height it stands for and a swatch of its colour.
  int LegendItemCount() const override;
  std::string LegendItemText(int Item) const override;
  void DrawLegendSymbol(QPainter& Painter, int Item, const QRect& Rect) const override;
  // The height legend entry Item stands for (the greatest first).
  double ColorBarValue(int Item) const;
  void Draw(QPainter& Painter) override;

private:
  // The share of the plot taken by the depth shift (0 .. 0.5).
  double DepthShare() const { return FDepthPercent / 200.0; }
  // The colour of height Y between the vertical range's ends.
  QColor HeightColor(double Y, double Low, double High) const;
  void DrawDepthAxis(QPainter& Painter, QPointF Front, QPointF Shift) const;
  void DrawWaterfall(QPainter& Painter);
  void DrawColorMap(QPainter& Painter);
  // The least positive spacing between the values of List (1 when there is none).
  static double CellSize(const TChartValueList& List);

  TChartValueList FZ;
  int FDepthPercent = 65;
  std::string FDepthTitle;
  TColor FLowColor = 0xFF0000;  // blue
  TColor FHighColor = clRed;
  bool FColorMap = false;
};
