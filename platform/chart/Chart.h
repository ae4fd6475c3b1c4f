#pragma once
// The chart widget: a series list drawn against four axes (left, bottom, right, top), with title,
// legend, grid, zoom and scroll by mouse, and a list of tools that see the mouse and draw before and
// after the series.
//
// Mouse, as chart users expect: dragging a rectangle with the left button from top-left to
// bottom-right zooms into it; dragging it the other way undoes the zoom; dragging with the right
// button scrolls. Plain moves (no button held) reach the tools too.
//
// Drawing order: tools' cteBeforeDraw; axis ranges; background, title, legend, grid; tools'
// cteBeforeDrawSeries; the series in list order (clipped to the plot); axes and labels; tools'
// cteAfterDraw.
//
// Choices:
// - Pixels follow aliased painting: a coordinate x lights pixel floor(x), so the pixel of a value is
//   the floor of its mapped coordinate, and the plot's first and last pixel rows and columns carry
//   the axis ends.
// - An automatic axis end lies AutoMargin (3 %) of the data's range beyond the data's end (no
//   rounding to ticks), and at least the pixels a series' markers reach beyond their points, so
//   that peaks, floors and markers at the ends stay whole; an automatic vertical axis also keeps
//   room above the data for the boxes of visible marks; series that fill
//   their range edge to edge (StickyEdges, the grid series) get no margin. An empty axis spans
//   0..1 and a zero-width range is widened by 1 on each side (a decade on a logarithmic axis).
// - Ticks step by 1, 2 or 5 times a power of ten, the smallest step whose labels keep a comfortable
//   distance (closer, though never touching, when that leaves fewer than three ticks);
//   logarithmic axes tick at decades (and at 2 and 5 when fewer than three decades show).
// - The chart deletes the series and tools still in its lists when it is deleted.
// - View3D is kept as a flag: the chart draws in two dimensions.
// - The numeric scale and its grid stay whatever the series hold. A horizontal axis whose series
//   carry point labels (LabelStyle talAuto) shows them at their points besides the values: line k
//   of a label in row k under the axis (a label starting with a line separator sits in the second
//   row); a value's label is left out only where it would overlap a point label of the first row.
//   A point label whose line would overlap a label placed before it in its row moves down a row
//   (TPointLabel::Row), and rows beyond the second get room of their own under the axis.
// - Series lines and markers are drawn anti-aliased, shifted half a pixel so that a coordinate x
//   still centres on pixel floor(x); grid, axes and cells stay aliased. Tick labels use the
//   application's default font size and a true minus sign (U+2212).
// - A chart showing a series that needs equal units on both axes (a circled polar plot) lays its
//   plot out square, centred in the room left by title, legend and axes, and gives that series'
//   two axes the same span (the shorter range widens about its centre).
// - A horizontal axis's title longer than the plot's side is left out rather than cut; a vertical
//   axis's title, in a column of its own, reaches beyond the plot's side as far as the chart's
//   margins allow (centred on the plot where it can be), and is left out only where the chart is
//   shorter than it.

#include "platform/chart/ChartTypes.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Sets.h"

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TChart;
class TChartSeries;
class TTeeCustomTool;
class QPainter;
class QFontMetrics;

enum TAxisLabelStyle { talAuto, talValue };

// Value to pixel along one axis: pixel = A + B * v (v = log10(value) on a logarithmic axis).
struct TAxisScale {
  double A = 0;
  double B = 1;
  bool Log = false;
  // Pixels are held within +-1e5 so that off-plot points stay drawable.
  double operator()(double V) const;
};

struct TAxisTitle {
  std::string Caption;  // lines split by TeeLineSeparator
  TChartFont Font{clBlack, 9, false};
  int Size = 0;  // pixels kept for the title; 0: as its text needs
};

class TChartAxis {
public:
  TChartAxis(TChart* Chart, bool Horizontal, bool OtherSide);

  bool Horizontal() const { return FHorizontal; }
  bool Automatic() const { return FAutomaticMinimum && FAutomaticMaximum; }
  // Both ends.
  void SetAutomatic(bool Value);
  bool AutomaticMinimum() const { return FAutomaticMinimum; }
  void SetAutomaticMinimum(bool Value);
  bool AutomaticMaximum() const { return FAutomaticMaximum; }
  void SetAutomaticMaximum(bool Value);
  // The manual ends, used where the end is not automatic.
  double Minimum() const { return FMinimum; }
  void SetMinimum(double Value);
  double Maximum() const { return FMaximum; }
  void SetMaximum(double Value);
  // Both manual ends, and both ends no longer automatic.
  void SetMinMax(double AMin, double AMax);
  // The manual ends are the user's own choice (the chart editor sets it with a range typed or kept
  // there): tools that scale axes leave such an axis alone. Making an end automatic clears it. The
  // range belongs to the quantity the axis's title names when it is set: once the title names
  // another (linear and dB, amplitude and phase), the chart makes the axis automatic again at its
  // next drawing and says so through TChart::OnUserRangeReleased (a range set while the axis had
  // no title stays).
  bool UserRange() const { return FUserRange; }
  void SetUserRange(bool Value);
  // The title the user's range was set under.
  const std::string& UserRangeTitle() const { return FUserRangeTitle; }
  bool Logarithmic() const { return FLogarithmic; }
  void SetLogarithmic(bool Value);
  bool Inverted() const { return FInverted; }
  void SetInverted(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // Drawn on the other side of the plot (bottom axis at the top, left axis at the right).
  bool OtherSide() const { return FOtherSide; }
  void SetOtherSide(bool Value);
  // Tick step; 0: chosen from the range and the labels' size.
  double Increment() const { return FIncrement; }
  void SetIncrement(double Value);
  bool GridVisible() const { return FGridVisible; }
  void SetGridVisible(bool Value);
  TColor GridColor() const { return FGridColor; }
  void SetGridColor(TColor Value);
  bool LabelsVisible() const { return FLabelsVisible; }
  void SetLabelsVisible(bool Value);
  // talAuto: the point labels of the active series on this horizontal axis are shown at their
  // points besides the values; talValue, and vertical axes: values only.
  TAxisLabelStyle LabelStyle() const { return FLabelStyle; }
  void SetLabelStyle(TAxisLabelStyle Value);
  TChartFont& LabelsFont() { return FLabelsFont; }
  const TChartFont& LabelsFont() const { return FLabelsFont; }
  TAxisTitle& Title() { return FTitle; }
  const TAxisTitle& Title() const { return FTitle; }

  // The range in force: the automatic ends from the data of the active series on this axis, the
  // others from Minimum and Maximum. Computed by AdjustMaxMin (every drawing does it).
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  void AdjustMaxMin();
  // The data range of the active series on this axis (0..1 without data).
  void CalcMinMax(double& AMin, double& AMax) const;
  // Whether any active series uses this axis.
  bool IsUsed() const;

  // Pixel span along the axis (left..right or top..bottom of the plot), valid after a layout.
  int IStartPos() const { return FStartPos; }
  int IEndPos() const { return FEndPos; }
  int IAxisSize() const { return FEndPos - FStartPos; }
  TAxisScale Scale() const;
  // The pixel a value is drawn on, and the value at a pixel.
  int CalcPosValue(double Value) const;
  double CalcPosPoint(int Pixel) const;

  // Tick values inside the range, chosen by the last layout.
  const std::vector<double>& TickValues() const { return FTicks; }
  // The label of tick Index of the last layout: the value's text.
  std::string TickText(int Index) const;
  // Whether the last layout shows the label of tick Index (false where it would overlap a point label).
  bool TickLabelShown(int Index) const;
  // The label text of a tick value ("−" for minus).
  std::string LabelText(double Value) const;
  // A point label of a series, at its X value. Line k of its text stands in row Row + k away from
  // the plot (row 0 beside the tick labels): Row is 0 unless a line would overlap a label placed
  // before it in its row, then the first row down where every line is clear.
  struct TPointLabel {
    double Value;
    std::string Text;  // lines split by TeeLineSeparator
    int Row = 0;
  };
  // The point labels inside the range shown by the last layout (talAuto horizontal axes), by value.
  const std::vector<TPointLabel>& PointLabels() const { return FPointLabels; }
  // The rows of text the point labels of the last layout take (0 without any).
  int PointLabelRows() const { return FPointLabelRows; }
  // The rows of point labels beyond the two the axis has room for (the tick labels' row, and the
  // one a mark tool keeps by moving the title down): the layout gives the axis that much more room.
  int ExtraLabelRows() const;
  // A point label's rows reach no further than this many rows.
  static constexpr int MaxPointLabelRows = 6;
  // Share of the data's range added beyond each automatic end.
  static constexpr double AutoMargin = 0.03;

private:
  friend class TChart;
  void Changed();
  void SetPixels(int Start, int End) {
    FStartPos = Start;
    FEndPos = End;
  }
  // Chooses the ticks for the current range and pixel span: labels LabelSpace pixels apart, or
  // MinSpace when that leaves fewer than three ticks.
  void CalcTicks(double LabelSpace, double MinSpace);
  // The multiples of the step inside the range.
  void FillTicks();
  // With talAuto on a horizontal axis, collects the point labels of the active series on this axis
  // that lie inside the range, and hides the value labels (in Font) that would overlap their first rows.
  void CollectPointLabels(const QFontMetrics& Font);
  // The data range of the active series on this axis; false without data. Margins: whether any
  // series asks for margins beyond its data; Overhang: the most pixels a series draws beyond them;
  // Headroom: the most pixels a series' mark boxes take above its top (vertical axes).
  bool DataRange(double& AMin, double& AMax, bool& Margins, int& Overhang, int& Headroom) const;
  double Step() const { return FStep; }

  TChart* FChart;
  bool FHorizontal;
  bool FOtherSide;
  bool FAutomaticMinimum = true;
  bool FAutomaticMaximum = true;
  bool FUserRange = false;
  double FMinimum = 0;
  double FMaximum = 0;
  bool FLogarithmic = false;
  bool FInverted = false;
  bool FVisible = true;
  double FIncrement = 0;
  bool FGridVisible = true;
  TColor FGridColor = 0xDCDCDC;
  bool FLabelsVisible = true;
  TChartFont FLabelsFont{clBlack, 8, false};
  TAxisTitle FTitle;
  double FMin = 0;
  double FMax = 1;
  double FStep = 0;
  int FStartPos = 0;
  int FEndPos = 1;
  TAxisLabelStyle FLabelStyle = talAuto;
  std::vector<double> FTicks;
  std::vector<bool> FTickHidden;  // per tick: its label overlaps a point label
  std::vector<TPointLabel> FPointLabels;
  int FPointLabelRows = 0;
  std::string FUserRangeTitle;
};

struct TChartTitle {
  std::string Text;  // lines split by TeeLineSeparator
  bool Visible = true;
  TChartFont Font{clBlack, 10, true};
};

struct TChartLegend {
  bool Visible = true;
  // A check box before each entry; clicking it switches the series' Active.
  bool CheckBoxes = false;
  TChartFont Font{clBlack, 8, false};
};

struct TChartZoom {
  bool Allow = true;
  bool AllowPanning = true;
  int MinimumPixels = 16;
  TChartPen Pen{clBlack, 1, psSolid, true};
  TChartBrush Brush{clNone, bsClear};
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;
enum TChartMouseEvent { cmeDown, cmeMove, cmeUp };
enum TChartToolEvent { cteBeforeDraw, cteBeforeDrawSeries, cteAfterDraw };

// The tools of a chart, in the order they were added.
class TChartToolList {
public:
  explicit TChartToolList(TChart* Chart) : FChart(Chart) {}
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises "List index out of bounds (i)".
  TTeeCustomTool* Items(int Index) const;
  TTeeCustomTool* operator[](int Index) const { return Items(Index); }
  // Puts Tool on the chart (its SetParentChart).
  void Add(TTeeCustomTool* Tool);
  int IndexOf(const TTeeCustomTool* Tool) const;

private:
  friend class TChart;
  TChart* FChart;
  std::vector<TTeeCustomTool*> FItems;
};

class TChart : public QWidget, public TComponent {
  ZUNDRA_CLASS(TChart, TComponent)
public:

  explicit TChart(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TChart() override;

  // ---- Series ----
  int SeriesCount() const { return static_cast<int>(FSeries.size()); }
  // Raises "List index out of bounds (i)".
  TChartSeries* Series(int Index) const;
  // Appends Series (its SetParentChart); a series of another chart moves here.
  void AddSeries(TChartSeries* Series);
  // Takes Series out of the list (it stays alive).
  void RemoveSeries(TChartSeries* Series);
  int SeriesIndex(const TChartSeries* Series) const;
  void ExchangeSeries(int A, int B);
  // Deletes every series of the list.
  void FreeAllSeries();
  // The highest depth index of the series (0 in a 2D chart).
  int MaxZOrder() const;
  // Whether an active series needs a square plot (TChartSeries::SquarePlot).
  bool SquarePlot() const;

  TChartToolList& Tools() { return FTools; }
  // The first tool on the chart that is a TTool (or derives from it), in the order the tools were
  // added; nullptr when there is none. The typed look-up of the chart's tools, as
  // QObject::findChild is of a widget's children: Chart->FindTool<TAxisScaleTool>().
  template <class TTool>
  TTool* FindTool() const {
    for (TTeeCustomTool* tool : FTools.FItems)
      if (auto* found = dynamic_cast<TTool*>(tool)) return found;
    return nullptr;
  }

  // ---- Axes and decoration ----
  TChartAxis& LeftAxis() { return FAxes[0]; }
  TChartAxis& BottomAxis() { return FAxes[1]; }
  TChartAxis& RightAxis() { return FAxes[2]; }
  TChartAxis& TopAxis() { return FAxes[3]; }
  // The four axes: left, bottom, right, top.
  TChartAxis& Axis(int Index) { return FAxes[Index]; }
  TChartTitle& Title() { return FTitle; }
  TChartLegend& Legend() { return FLegend; }
  TChartZoom& Zoom() { return FZoom; }
  // A note drawn across the middle of the plot while no active series holds a point: why the chart
  // is empty (lines wrap at the plot's width). Empty: none.
  const std::string& EmptyText() const { return FEmptyText; }
  void SetEmptyText(const std::string& Value);
  bool View3D() const { return FView3D; }
  void SetView3D(bool Value) { FView3D = Value; }
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);

  // ---- Zoom ----
  bool Zoomed() const { return FZoomed; }
  // Zooms the axes to the values at the rectangle's edges (pixels); the ranges in force follow at
  // once, so that tools map the mouse with them before the next drawing.
  void ZoomRect(const QRect& Rect);
  // Puts back the axis settings from before the first zoom or scroll (ranges in force at once).
  void UndoZoom();

  // ---- Drawing ----
  // Draws the chart into Rect of any paint device.
  void Draw(QPainter& Painter, const QRect& Rect);
  // The chart drawn into an image of its size.
  QImage ToImage();
  // The plot rectangle of the last layout.
  QRect ChartRect() const { return FChartRect; }
  // The legend's frame of the last layout (empty without legend).
  QRect LegendRect() const { return FLegendRect; }
  // The texts of the legend's entries of the last layout, in the order shown (column by column).
  std::vector<std::string> LegendTexts() const;
  // Whether the last layout left out the titles and the legend for want of room.
  bool Compact() const { return FCompact; }
  // The least size that shows the plot readably with the titles: a few label heights of plot
  // beside and above the axes, and the chart's title whole. Smaller charts draw the plot without titles and legend, with fewer
  // ticks; they never turn an axis round.
  QSize minimumSizeHint() const override;
  // Schedules a repaint (a series' values changed); nothing while the chart draws, since tools
  // change series and axes in their drawing events and the drawing in progress shows that.
  void Invalidate();
  // Recomputes the axis ranges (drawing does it too); whether any range changed.
  bool AdjustAxes();

  TNotifyEvent OnBeforeDrawChart;
  TNotifyEvent OnAfterDraw;
  // A drawing made Axis automatic again: the range the user set applied to the quantity WasTitle
  // named, and the axis's title names another now (TChartAxis::UserRange).
  std::function<void(TChartAxis& Axis, const std::string& WasTitle)> OnUserRangeReleased;

protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  // Over a legend that scrolls, the wheel scrolls it.
  void wheelEvent(QWheelEvent* Event) override;
  // The tools hear that the mouse left the chart.
  void leaveEvent(QEvent* Event) override;

private:
  friend class TChartSeries;
  friend class TTeeCustomTool;
  void InsertSeries(TChartSeries* Series);
  void ExtractSeries(TChartSeries* Series);
  void InsertTool(TTeeCustomTool* Tool);
  void ExtractTool(TTeeCustomTool* Tool);
  void ToolsEvent(TChartToolEvent Event);
  void ToolsMouse(TChartMouseEvent Kind, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SaveAxesForZoom();
  void EqualSpans();
  // Places title, legend, axes and plot in Rect; where the plot would get fewer than MinPlotRows
  // label heights or MinPlotColumns label heights across, again without the chart's title, the
  // axes' titles and the legend (Compact).
  void Layout(const QRect& Rect);
  // LayoutOnce, again where the rows the point labels took differ from the rows it left room for.
  void LayoutWithLabelRows(const QRect& Rect);
  void LayoutOnce(const QRect& Rect);
  // Makes every axis whose user range was set under another title automatic again.
  void ReleaseStaleUserRanges();
  int LabelHeight() const;
  static constexpr int MinPlotRows = 4;
  static constexpr int MinPlotColumns = 8;
  void DrawBackground(QPainter& Painter, const QRect& Rect);
  void DrawTitle(QPainter& Painter);
  void DrawLegend(QPainter& Painter);
  void DrawGrid(QPainter& Painter);
  void DrawAxes(QPainter& Painter, const QRect& Rect);
  // The point labels of a horizontal axis, row by row away from the plot (Far: above it).
  void DrawPointLabels(QPainter& Painter, const TChartAxis& Axis, bool Far);
  void DrawZoomRubber(QPainter& Painter);
  void DrawEmptyText(QPainter& Painter);
  // One line of the legend: entry Item of series Series.
  struct TLegendRow {
    int Series;
    int Item;
  };
  // The legend's entries: every entry of every series, in columns of as many lines as fit in Height
  // pixels where they come from several series (each series named, each check box shown); where
  // those columns are wider than Width, one column of as many lines as fit that scrolls (the mouse
  // wheel over the legend, or its arrows). The entries of a single series (a colour scale) that do
  // not all fit: as many as fit, evenly spaced from the first entry to the last, in one column.
  void CollectLegendRows(int Height, int Width);
  // Moves a scrolling legend by Lines entries (negative: up), within its entries.
  void ScrollLegend(int Lines);
  void DrawLegendArrows(QPainter& Painter);
  int LegendColumnCount() const;
  // One column's width inside the legend's padding: check box, symbol, gap and the widest text of
  // every entry.
  int LegendColumnWidth() const;
  int LegendWidth() const;
  int LegendLineHeight() const;
  // The legend's text of a row: the series' text of the entry, else "Series<index>".
  std::string LegendText(const TLegendRow& Row) const;
  void LegendClick(const QPoint& P);

  struct TSavedAxis {
    bool AutoMin, AutoMax;
    double Min, Max;
  };

  std::vector<TChartSeries*> FSeries;
  TChartToolList FTools{this};
  TChartAxis FAxes[4];
  TChartTitle FTitle;
  TChartLegend FLegend;
  TChartZoom FZoom;
  std::string FEmptyText;
  bool FView3D = true;
  TBevelCut FBevelOuter = bvRaised;
  TColor FColor = 0xF0F0F0;
  QRect FChartRect;
  QRect FTitleRect;
  QRect FLegendRect;
  std::vector<TLegendRow> FLegendRows;
  int FLegendColumnRows = 0;  // the lines of a legend column (the last column may hold fewer)
  bool FLegendScrolls = false;  // the last layout's legend shows FLegendColumnRows entries from FLegendFirst
  int FLegendFirst = 0;
  int FLegendMore = 0;  // the entries below those a scrolling legend shows
  QRect FLegendUp;      // a scrolling legend's arrows, as last drawn
  QRect FLegendDown;
  // The check boxes drawn, one per series (on its first line shown), with the series' index.
  std::vector<std::pair<QRect, int>> FLegendBoxes;
  bool FZoomed = false;
  bool FDrawing = false;
  bool FCompact = false;  // the last layout left out the titles and the legend
  QSize FLeastAnnounced;  // the least size when a drawing last told the layout
  TSavedAxis FSavedAxes[4]{};
  // Mouse state of zoom and scroll.
  bool FDragging = false;
  bool FPanning = false;
  QPoint FDragStart;
  QPoint FDragNow;
};

// Maps Qt's mouse buttons and modifiers to the shift state.
TShiftState ShiftStateOf(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers);
