#pragma once
// Chart series: value lists of X and Y (and more for a high-low series), drawn against a horizontal
// and a vertical axis of their chart. TChartSeries is the base that the library's own series derive
// from: it holds the values, colours, labels and marks, finds the visible points, maps them to
// pixels and draws the point marks; a derived series draws its points in Draw.
//
// Filling: AddXY for one point, or the value lists sized and written directly followed by
// RefreshSeries (the feed routines do so). X values need not ascend; while they do (the usual case)
// only the visible stretch is drawn, and a line of many more points than the plot has pixel columns
// is drawn through a per-pixel-column reduction: for each column the first, lowest, highest and last
// point, which covers the pixels of the full line. Points with a NaN or infinite value are never
// drawn (no line runs to the plot's edge for them). Lines and markers are drawn anti-aliased; a
// dense line's crowded pixel columns as bars (DrawLine).

#include "platform/chart/Chart.h"

#include <QLine>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>
#include <string>
#include <vector>

class QPainter;

// One list of values of a series (X, Y, Low, ...). Its extremes, overall and per block of
// BlockSize values, are computed once per change, or kept from the writer that found them while
// writing: drawing a line reads the values themselves only where a pixel column begins or ends.
class TChartValueList {
public:
  static constexpr int BlockSize = 32;
  // The finite extremes of each block of BlockSize values (the last one may be shorter); a block
  // without a finite value has Min +inf and Max -inf.
  struct TBlockRanges {
    std::vector<double> Min, Max;
  };

  int Count() const { return static_cast<int>(FData.size()); }
  double Value(int Index) const { return FData[static_cast<size_t>(Index)]; }
  double operator[](int Index) const { return Value(Index); }
  void SetValue(int Index, double V) {
    FData[static_cast<size_t>(Index)] = V;
    Changed();
  }
  // The values themselves, for filling in bulk (RefreshSeries afterwards).
  std::vector<double>& Data() {
    Changed();
    return FData;
  }
  const std::vector<double>& Data() const { return FData; }
  // Copies V[0 .. N-1] (N >= 0) into the list in one pass that also finds its extremes and block
  // ranges; answers whether every value is finite.
  bool Assign(const double* V, int N);
  // Makes the list X0 + j * Dx for j < Count (finite X0 and Dx), with its extremes. A list that
  // already holds exactly these, untouched since, is left as it is: new Y values on the same X
  // (a running analyzer's) cost no X.
  void SetUniform(int Count, double X0, double Dx);
  // Largest and smallest finite value; 0 when there is none.
  double MaxValue() const;
  double MinValue() const;
  // The extremes of values just written in bulk, as their writer found them while writing: kept
  // until the next change, so that drawing does not scan the values again.
  void SetExtremes(double Min, double Max) {
    FMin = Min;
    FMax = Max;
    FCached = true;
  }
  // The block ranges of the values, found at the first call after a change unless kept.
  const TBlockRanges& BlockRanges() const;

private:
  void Changed() { FCached = FUniform = FBlocked = false; }
  void Extremes() const;

  std::vector<double> FData;
  bool FUniform = false;  // FData holds FX0 + j * FDx, written by SetUniform
  double FX0 = 0, FDx = 0;
  mutable bool FCached = false;
  mutable double FMin = 0;
  mutable double FMax = 0;
  mutable bool FBlocked = false;  // FBlocks holds the ranges of FData
  mutable TBlockRanges FBlocks;
};

// What drawing a line needs besides its points, kept by a series between paintings so that a
// painting allocates nothing.
struct TLineScratch {
  QPolygonF Line;                // the line's pixels
  QPainterPath Joints;           // the stretches stroked anti-aliased
  std::vector<QLineF> Segments;  // the same, as segments, for a pen wider than a device pixel
  std::vector<QRectF> Bars;      // the crowded columns' bars
};

// Draws Line (pixels, under a TSmoothDrawing) with the painter's pen, anti-aliased. A pixel column
// that the line crosses with three or more points over three rows or more (a per-column reduction
// of a dense line gives such columns) is filled as one bar, one pixel wide, from its highest to its
// lowest point: the rows its strokes ink, with the exact edges of a whole pixel, at a fraction of
// the cost of stroking its steep segments. The joints between such columns and the rest of the
// line are stroked. A pen wider than a pixel or with a pattern strokes the whole line.
// The cost follows the device's pixels, not its pixel ratio: where the one-pixel pen is wider than
// a device pixel (ratio 2), the stretches are stroked as separate segments, at the same width.
void DrawLine(QPainter& Painter, const QPolygonF& Line, TLineScratch& Scratch);

// Whether Pen inks at most one device pixel across on Painter's device. Qt strokes such a pen along
// its one-pixel path; a wider one (a one-pixel pen at device-pixel ratio 2) goes through its general
// stroker, which costs tens of times as much over a long polyline or a dotted curve.
bool OneDevicePixel(const QPainter& Painter, const QPen& Pen);

enum THorizAxis { aBottomAxis, aTopAxis };
enum TVertAxis { aLeftAxis, aRightAxis };

// The text boxes shown beside the points.
struct TSeriesMarks {
  bool Visible = false;
  TChartFont Font{clBlack, 8, false};
  TChartBrush Brush{0xE1FFFF, bsSolid};
};

class TChartSeries : public TComponent {
  ZUNDRA_CLASS(TChartSeries, TComponent)
public:

  explicit TChartSeries(TComponent* AOwner);
  ~TChartSeries() override;

  TChart* ParentChart() const { return FChart; }
  // Moves the series to the end of Value's series list (nullptr: off any chart).
  void SetParentChart(TChart* Value);

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value);
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  TColor SeriesColor() const { return FColor; }
  void SetSeriesColor(TColor Value);
  bool ColorEachPoint() const { return FColorEachPoint; }
  void SetColorEachPoint(bool Value);
  THorizAxis HorizAxis() const { return FHorizAxis; }
  void SetHorizAxis(THorizAxis Value);
  TVertAxis VertAxis() const { return FVertAxis; }
  void SetVertAxis(TVertAxis Value);
  // The chart's axes this series draws against (nullptr off a chart).
  TChartAxis* GetHorizAxis() const;
  TChartAxis* GetVertAxis() const;
  TChartPen& Pen() { return FPen; }
  const TChartPen& Pen() const { return FPen; }
  TChartBrush& Brush() { return FBrush; }
  TSeriesMarks& Marks() { return FMarks; }
  // The text of mark ValueIndex: prefilled with the label or the formatted Y value.
  std::function<void(TChartSeries* Sender, int ValueIndex, std::string& MarkText)> OnGetMarkText;

  // ---- Values ----
  int Count() const { return FX.Count(); }
  TChartValueList& XValues() { return FX; }
  const TChartValueList& XValues() const { return FX; }
  TChartValueList& YValues() { return FY; }
  const TChartValueList& YValues() const { return FY; }
  // X, Y and the series' further lists (2 for most series).
  virtual int ValuesListCount() const { return 2; }
  // Raises "List index out of bounds (i)" past ValuesListCount.
  virtual TChartValueList& ValuesList(int Index);
  // Appends a point; Color clTeeColor is the series' colour. Answers its index.
  int AddXY(double X, double Y, const std::string& Label = {}, TColor Color = clTeeColor);
  // A point at X = Count.
  int Add(double Y, const std::string& Label = {}, TColor Color = clTeeColor);
  void Delete(int Index);
  virtual void Clear();
  // After the value lists were written directly: sizes the colour and label lists to match,
  // notes whether X ascends and repaints the chart.
  void RefreshSeries();
  // The same for X and Y lists written in bulk by a writer that found, while writing, their finite
  // extremes and whether X ascends: nothing is scanned again.
  struct TValueSummary {
    double XMin, XMax, YMin, YMax;
    bool XAscending;
  };
  void RefreshSeries(const TValueSummary& Known);
  // Repaints the chart.
  void Repaint();
  double XValue(int Index) const { return FX.Value(Index); }
  double YValue(int Index) const { return FY.Value(Index); }
  // The colour point Index is drawn in: its own, else (ColorEachPoint) the palette's, else the
  // series'. clNone: the point is not drawn.
  TColor ValueColor(int Index) const;
  void SetValueColor(int Index, TColor Value);
  std::string Label(int Index) const;
  void SetLabel(int Index, const std::string& Value);
  // Whether any point may carry a label (false: Label is empty for every point).
  bool HasLabels() const { return !FLabels.empty(); }
  // Whether X never descends.
  bool XAscending() const { return FXAscending; }

  // ---- Ranges, for the automatic axes ----
  virtual double MaxXValue() const { return FX.MaxValue(); }
  virtual double MinXValue() const { return FX.MinValue(); }
  virtual double MaxYValue() const { return FY.MaxValue(); }
  virtual double MinYValue() const { return FY.MinValue(); }
  // Whether the series fills its range edge to edge (cells, not points): automatic axes then add
  // no margin beyond it.
  virtual bool StickyEdges() const { return false; }
  // Whether the series needs a square plot, one unit the same length along both axes (a polar
  // plot): the chart then lays its plot out square, centred in the room it has.
  virtual bool SquarePlot() const { return false; }
  // How far, in pixels, the series draws beyond its points along a horizontal or vertical axis
  // (its markers): automatic axes keep at least that much room beyond the data.
  virtual int OverhangPixels(bool /*Horizontal*/) const { return 0; }

  // ---- Pixels ----
  int CalcXPos(int Index) const;
  int CalcYPos(int Index) const;
  int CalcXPosValue(double Value) const;
  int CalcYPosValue(double Value) const;
  double XScreenToValue(int Pixel) const;
  double YScreenToValue(int Pixel) const;
  // The visible stretch of points, valid during drawing (all points when X does not ascend);
  // First > Last when none is visible.
  int FirstValueIndex() const { return FFirst; }
  int LastValueIndex() const { return FLast; }
  // The point at pixel (X, Y) within a few pixels, or -1.
  virtual int Clicked(int X, int Y) const;

  // Depth order in a 3D chart (the chart draws in 2D: kept for the series that set it).
  virtual int ZOrder() const;
  // Whether another series shares this series' depth.
  virtual bool MoreSameZOrder() const { return true; }

  // The class name of the series' editor window; empty for none.
  virtual std::string EditorClass() const { return {}; }

  // ---- Chart hooks ----
  // Called by the chart at the start of every drawing, before the axis ranges and the legend are
  // computed; the base does nothing.
  virtual void DoBeforeDrawChart() {}
  // Entries the series shows in the legend; the base shows one, the series itself.
  virtual int LegendItemCount() const { return 1; }
  // The text of legend entry Item; the base answers Title, else Name (the chart writes "Series<index>"
  // for an empty text).
  virtual std::string LegendItemText(int Item) const;
  // Draws the symbol of legend entry Item into Rect; the base draws a short line in the series' colour
  // across the middle.
  virtual void DrawLegendSymbol(QPainter& Painter, int Item, const QRect& Rect) const;

  // Settings and values of another series.
  void Assign(const TPersistent* Source) override;

  // Draws the series' points; the base draws nothing. Called with the painter clipped to the plot.
  virtual void Draw(QPainter& Painter);
  // Draws the marks of the visible points (when Marks().Visible): each text (lines split by
  // TeeLineSeparator) in a box above its point, or higher up, or below it, where it overlaps no
  // other box of the series and no marked point, inside the plot where there is room.
  virtual void DrawMarks(QPainter& Painter);
  // The boxes the last DrawMarks drew, in point order of the marks shown.
  const std::vector<QRect>& MarkBoxes() const { return FMarkBoxes; }
  // The text of the mark of point Index: its label, else its value, as OnGetMarkText leaves it, with a
  // true minus sign (WithTrueMinus).
  std::string MarkText(int Index) const;
  // The pixels a mark's box takes above its point (0 while the marks are hidden): automatic
  // vertical axes keep that much room above the data, so that the boxes stand clear of the peaks.
  int MarkHeadroom() const;
  // Pixels between a point and its mark's box.
  static constexpr int MarkLift = 10;

  // The line through points [First, Last] of X and Y as pixels; reduced per pixel column when the
  // points outnumber the columns of Width pixels by more than 4 (X must ascend then).
  // YRanges, when set, are Y's block ranges (TChartValueList::BlockRanges), which spare the
  // reduction reading the values inside a column's run.
  static void BuildPolyline(const double* X, const double* Y, int First, int Last, const TAxisScale& SX,
                            const TAxisScale& SY, int Width, bool Ascending, QPolygonF& Out,
                            const TChartValueList::TBlockRanges* YRanges = nullptr);
  // The polyline of the visible points of a value list against this series' axes.
  void VisiblePolyline(const TChartValueList& Y, QPolygonF& Out) const;

protected:
  // Sets FirstValueIndex and LastValueIndex for the horizontal axis' range (the chart calls it).
  void CalcFirstLastVisible();
  // Draws the visible points of Y as a line with the painter's pen (through FScratch).
  void DrawVisibleLine(QPainter& Painter, const TChartValueList& Y);
  TLineScratch FScratch;
  TChartAxis* NeedHorizAxis() const;
  TChartAxis* NeedVertAxis() const;

private:
  friend class TChart;
  void CheckAscending();
  void SizeExtras();  // sizes Y and the colour and label lists to X

  TChart* FChart = nullptr;
  std::string FTitle;
  bool FActive = true;
  TColor FColor = clTeeColor;
  bool FColorEachPoint = false;
  THorizAxis FHorizAxis = aBottomAxis;
  TVertAxis FVertAxis = aLeftAxis;
  TChartPen FPen;
  TChartBrush FBrush;
  TSeriesMarks FMarks;
  TChartValueList FX;
  TChartValueList FY;
  std::vector<TColor> FColors;       // per point; empty while every point has the series' colour
  std::vector<std::string> FLabels;  // per point; empty while no point has a label
  bool FXAscending = true;
  std::vector<QRect> FMarkBoxes;
  int FFirst = 0;
  int FLast = -1;
};

// What lists of series (the chart editor, tool editors) show for S, the series at Index of its
// chart: its title, or "Series <Index + 1>" while it has none.
std::string SeriesDisplayName(const TChartSeries& S, int Index);

enum TSeriesPointerStyle { psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, psDiamond };

// The marker drawn at each point of line and point series.
struct TSeriesPointer {
  bool Visible = false;
  TSeriesPointerStyle Style = psRectangle;
  int HorizSize = 4;  // half width in pixels
  int VertSize = 4;
  TChartPen Pen{clBlack, 1, psSolid, true};
  // Draws the marker centred at (X, Y) in Color.
  void Draw(QPainter& Painter, double X, double Y, TColor Color) const;
};

// Line, point and area series: a line through the points, a marker at each, a filled area below.
class TCustomSeries : public TChartSeries {
  ZUNDRA_CLASS(TCustomSeries, TChartSeries)
public:
  explicit TCustomSeries(TComponent* AOwner) : TChartSeries(AOwner) {}

  TSeriesPointer& Pointer() { return FPointer; }
  const TSeriesPointer& Pointer() const { return FPointer; }
  int OverhangPixels(bool Horizontal) const override {
    return FPointer.Visible ? (Horizontal ? FPointer.HorizSize : FPointer.VertSize) + 1 : 0;
  }
  // The line's pen (the series' Pen).
  TChartPen& LinePen() { return Pen(); }
  void Draw(QPainter& Painter) override;
  // What the series draws: its line (or area) when it has one, its marker at the middle when the
  // marker is visible, so a point series shows its marker and no line.
  void DrawLegendSymbol(QPainter& Painter, int Item, const QRect& Rect) const override;
  void Assign(const TPersistent* Source) override;

protected:
  bool FDrawLine = true;
  bool FDrawArea = false;
  // Draws the markers of the visible points whose colour is not clNone.
  void DrawPointers(QPainter& Painter);

private:
  TSeriesPointer FPointer;
};

class TLineSeries : public TCustomSeries {
  ZUNDRA_CLASS(TLineSeries, TCustomSeries)
public:
  explicit TLineSeries(TComponent* AOwner);
};

class TPointSeries : public TCustomSeries {
  ZUNDRA_CLASS(TPointSeries, TCustomSeries)
public:
  explicit TPointSeries(TComponent* AOwner);
};

// The area between the line and the bottom of the vertical axis, filled with the series' colour.
class TAreaSeries : public TCustomSeries {
  ZUNDRA_CLASS(TAreaSeries, TCustomSeries)
public:
  explicit TAreaSeries(TComponent* AOwner);
};

// A plain line, the fastest series.
class TFastLineSeries : public TChartSeries {
  ZUNDRA_CLASS(TFastLineSeries, TChartSeries)
public:
  explicit TFastLineSeries(TComponent* AOwner) : TChartSeries(AOwner) {}
  void Draw(QPainter& Painter) override;
};

// Vertical bars from 0 to each value, BarWidthPercent of the closest point spacing wide.
class TBarSeries : public TChartSeries {
  ZUNDRA_CLASS(TBarSeries, TChartSeries)
public:
  explicit TBarSeries(TComponent* AOwner) : TChartSeries(AOwner) {}
  int BarWidthPercent() const { return FBarWidthPercent; }
  void SetBarWidthPercent(int Value);
  // Bars start at 0: the range includes it.
  double MaxYValue() const override;
  double MinYValue() const override;
  void Draw(QPainter& Painter) override;

private:
  int FBarWidthPercent = 70;
};

// Points with a high value (the Y list) and a low value: a band between two lines.
class THighLowSeries : public TChartSeries {
  ZUNDRA_CLASS(THighLowSeries, TChartSeries)
public:
  explicit THighLowSeries(TComponent* AOwner);

  int ValuesListCount() const override { return 3; }
  TChartValueList& ValuesList(int Index) override;
  TChartValueList& HighValues() { return YValues(); }
  TChartValueList& LowValues() { return FLow; }
  const TChartValueList& LowValues() const { return FLow; }
  int AddHighLow(double X, double High, double Low, const std::string& Label = {}, TColor Color = clTeeColor);
  // Pens and brush in clTeeColor take the series' colour.
  TChartPen& HighPen() { return FHighPen; }
  TChartPen& LowPen() { return FLowPen; }
  TChartBrush& HighBrush() { return FHighBrush; }
  void Clear() override;
  // Over the high and the low values.
  double MaxYValue() const override;
  double MinYValue() const override;
  // The band filled with HighBrush, then the high and the low line.
  void Draw(QPainter& Painter) override;
  void Assign(const TPersistent* Source) override;
  // Color, or the series' colour for clTeeColor.
  TColor Resolved(TColor Color) const { return Color == clTeeColor ? SeriesColor() : Color; }

private:
  TChartValueList FLow;
  TChartPen FHighPen{clTeeColor, 1, psSolid, true};
  TChartPen FLowPen{clTeeColor, 1, psSolid, true};
  TChartBrush FHighBrush{clTeeColor, bsClear};
};

// The lowest and highest of A[0 .. N-1] (N >= 1) in one pass; false when a value is NaN or infinite
// (Lo and Hi are then of no use). With Copy set, the pass also copies A to Copy[0 .. N-1].
bool FiniteMinMax(const double* A, int N, double& Lo, double& Hi, double* Copy = nullptr);

// Anti-aliased drawing of lines and markers while it lives, shifted half a pixel so that a
// coordinate x (aliased: pixel floor(x)) still centres on that pixel.
class TSmoothDrawing {
public:
  explicit TSmoothDrawing(QPainter& Painter);
  ~TSmoothDrawing();
  TSmoothDrawing(const TSmoothDrawing&) = delete;
  TSmoothDrawing& operator=(const TSmoothDrawing&) = delete;

private:
  QPainter& FPainter;
};

// Painter set-up helpers shared by the series. A colour clTeeColor is resolved by the caller.
QPen MakePen(const TChartPen& Pen, TColor Color);
QBrush MakeBrush(const TChartBrush& Brush, TColor Color);
QFont MakeFont(const TChartFont& Font);
