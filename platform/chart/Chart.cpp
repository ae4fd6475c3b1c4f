#include "platform/chart/Chart.h"

#include "platform/chart/Series.h"
#include "platform/chart/Tools.h"
#include "platform/gui/Gui.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace {

constexpr int Margin = 8;
constexpr int TickLength = 4;
// The legend's inner margin, check box, line symbol and the gap before the text, in pixels.
constexpr int LegendPadding = 8;
constexpr int LegendBox = 14;
constexpr int LegendSymbol = 20;
constexpr int LegendGap = 6;
constexpr int LegendArrow = 12;  // the column of a scrolling legend's arrows

QString Q(const std::string& S) { return QString::fromStdString(S); }

QStringList Lines(const std::string& Text) {
  return Q(Text).split(QChar(TeeLineSeparator));
}

[[noreturn]] void IndexError(int Index) {
  throw EComponentError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Height in pixels of a block of text lines in a font.
int TextHeight(const TChartFont& Font, const std::string& Text) {
  if (Text.empty()) return 0;
  return static_cast<int>(Lines(Text).size()) * QFontMetrics(MakeFont(Font)).height();
}

int TextWidth(const TChartFont& Font, const std::string& Text) {
  const QFontMetrics fm(MakeFont(Font));
  int w = 0;
  for (const QString& line : Lines(Text)) w = std::max(w, static_cast<int>(fm.horizontalAdvance(line)));
  return w;
}

}  // namespace

namespace {

// matplotlib's ten default colours, then four more that stand apart from them.
constexpr TColor Palette[] = {0xB4771F, 0x0E7FFF, 0x2CA02C, 0x2827D6, 0xBD6794, 0x4B568C, 0xC277E3,
                              0x7F7F7F, 0x22BDBC, 0xCFBE17, 0x000000, 0x800000, 0x808000, 0x0B86B8};
constexpr int PaletteSize = static_cast<int>(std::size(Palette));

}  // namespace

std::string WithTrueMinus(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    const bool starts = i == 0 || !(std::isalnum(static_cast<unsigned char>(Text[i - 1])) || Text[i - 1] == '_');
    const bool number =
        i + 1 < Text.size() && (std::isdigit(static_cast<unsigned char>(Text[i + 1])) || Text[i + 1] == '.');
    out += c == '-' && starts && number ? std::string("\u2212") : std::string(1, c);
  }
  return out;
}

TColor SeriesPaletteColor(int Index) { return Palette[((Index % PaletteSize) + PaletteSize) % PaletteSize]; }

TPenStyle SeriesPaletteStyle(int Index) {
  static const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot};
  const int round = std::max(0, Index) / PaletteSize;
  return styles[round % static_cast<int>(std::size(styles))];
}

TShiftState ShiftStateOf(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers) {
  TShiftState s;
  if (Modifiers & Qt::ShiftModifier) s.Include(ssShift);
  if (Modifiers & Qt::AltModifier) s.Include(ssAlt);
  if (Modifiers & Qt::ControlModifier) s.Include(ssCtrl);
  if (Buttons & Qt::LeftButton) s.Include(ssLeft);
  if (Buttons & Qt::RightButton) s.Include(ssRight);
  if (Buttons & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

// ---- Tool list ----

TTeeCustomTool* TChartToolList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TChartToolList::Add(TTeeCustomTool* Tool) {
  if (Tool) Tool->SetParentChart(FChart);
}

int TChartToolList::IndexOf(const TTeeCustomTool* Tool) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Tool);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// ---- Chart ----

ZUNDRA_PUBLISH(TChart) {}

TChart::TChart(TComponent* AOwner, QWidget* Parent)
    : QWidget(Parent),
      TComponent(AOwner),
      FAxes{TChartAxis(this, false, false), TChartAxis(this, true, false), TChartAxis(this, false, true),
            TChartAxis(this, true, true)} {
  // Tick labels as large as the application's text.
  const int points = QApplication::font().pointSize();
  for (TChartAxis& a : FAxes) a.LabelsFont().Size = points > 0 ? points : 9;
  setMouseTracking(true);  // tools preview on plain moves
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(400, 250);
}

TChart::~TChart() {
  while (!FTools.FItems.empty()) delete FTools.FItems.back();
  while (!FSeries.empty()) delete FSeries.back();
}

TChartSeries* TChart::Series(int Index) const {
  if (Index < 0 || Index >= SeriesCount()) IndexError(Index);
  return FSeries[static_cast<size_t>(Index)];
}

void TChart::AddSeries(TChartSeries* Series) {
  if (Series) Series->SetParentChart(this);
}

void TChart::RemoveSeries(TChartSeries* Series) {
  if (Series && Series->ParentChart() == this) Series->SetParentChart(nullptr);
}

int TChart::SeriesIndex(const TChartSeries* Series) const {
  const auto it = std::find(FSeries.begin(), FSeries.end(), Series);
  return it == FSeries.end() ? -1 : static_cast<int>(it - FSeries.begin());
}

void TChart::ExchangeSeries(int A, int B) {
  if (A < 0 || A >= SeriesCount()) IndexError(A);
  if (B < 0 || B >= SeriesCount()) IndexError(B);
  std::swap(FSeries[static_cast<size_t>(A)], FSeries[static_cast<size_t>(B)]);
  Invalidate();
}

void TChart::FreeAllSeries() {
  while (!FSeries.empty()) delete FSeries.back();
}

bool TChart::SquarePlot() const {
  return std::any_of(FSeries.begin(), FSeries.end(), [](const TChartSeries* S) { return S->Active() && S->SquarePlot(); });
}

int TChart::MaxZOrder() const { return FView3D ? std::max(0, SeriesCount() - 1) : 0; }

// A series without a colour of its own takes the first palette colour and line style that no
// series of the chart has, so that every series can be told apart.
void TChart::InsertSeries(TChartSeries* Series) {
  if (Series->FColor == clTeeColor) {
    const bool solid = Series->FPen.Style == psSolid;
    auto taken = [&](int K) {
      for (const TChartSeries* s : FSeries)
        if (s->FColor == SeriesPaletteColor(K) && (!solid || s->FPen.Style == SeriesPaletteStyle(K))) return true;
      return false;
    };
    int k = 0;
    while (k < 4 * PaletteSize && taken(k)) ++k;
    if (k == 4 * PaletteSize) k = SeriesCount();
    Series->FColor = SeriesPaletteColor(k);
    if (solid) Series->FPen.Style = SeriesPaletteStyle(k);
  }
  FSeries.push_back(Series);
  Invalidate();
}

void TChart::ExtractSeries(TChartSeries* Series) {
  FSeries.erase(std::remove(FSeries.begin(), FSeries.end(), Series), FSeries.end());
  Invalidate();
}

void TChart::InsertTool(TTeeCustomTool* Tool) {
  FTools.FItems.push_back(Tool);
  Invalidate();
}

void TChart::ExtractTool(TTeeCustomTool* Tool) {
  auto& items = FTools.FItems;
  items.erase(std::remove(items.begin(), items.end(), Tool), items.end());
  Invalidate();
}

void TChart::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  Invalidate();
}

void TChart::SetColor(TColor Value) {
  FColor = Value;
  Invalidate();
}

void TChart::Invalidate() {
  if (!FDrawing) update();
}

bool TChart::AdjustAxes() {
  double lo[4], hi[4];
  for (int i = 0; i < 4; ++i) {
    lo[i] = FAxes[i].Min();
    hi[i] = FAxes[i].Max();
    FAxes[i].AdjustMaxMin();
  }
  EqualSpans();
  bool changed = false;
  for (int i = 0; i < 4; ++i) changed = changed || FAxes[i].Min() != lo[i] || FAxes[i].Max() != hi[i];
  return changed;
}

// The axes of a series that needs a square plot show the same span, the longer of the two: the
// shorter range widens about its centre, so that nothing it showed goes.
void TChart::EqualSpans() {
  for (const TChartSeries* s : FSeries) {
    if (!s->Active() || !s->SquarePlot()) continue;
    TChartAxis *h = s->GetHorizAxis(), *v = s->GetVertAxis();
    if (!h || !v || h->Logarithmic() || v->Logarithmic()) continue;
    const double span = std::max(h->FMax - h->FMin, v->FMax - v->FMin);
    for (TChartAxis* a : {h, v}) {
      const double centre = (a->FMin + a->FMax) / 2;
      if (a->FMax - a->FMin < span && std::isfinite(span)) {
        a->FMin = centre - span / 2;
        a->FMax = centre + span / 2;
      }
    }
  }
}

// ---- Zoom ----

void TChart::SaveAxesForZoom() {
  if (FZoomed) return;
  for (int i = 0; i < 4; ++i)
    FSavedAxes[i] = {FAxes[i].FAutomaticMinimum, FAxes[i].FAutomaticMaximum, FAxes[i].FMinimum, FAxes[i].FMaximum};
  FZoomed = true;
}

void TChart::ZoomRect(const QRect& Rect) {
  SaveAxesForZoom();
  for (TChartAxis& a : FAxes) {
    const double v1 = a.CalcPosPoint(a.Horizontal() ? Rect.left() : Rect.top());
    const double v2 = a.CalcPosPoint(a.Horizontal() ? Rect.right() : Rect.bottom());
    a.SetMinMax(std::min(v1, v2), std::max(v1, v2));
  }
  AdjustAxes();
  Invalidate();
}

void TChart::UndoZoom() {
  if (!FZoomed) return;
  for (int i = 0; i < 4; ++i) {
    TChartAxis& a = FAxes[i];
    a.FAutomaticMinimum = FSavedAxes[i].AutoMin;
    a.FAutomaticMaximum = FSavedAxes[i].AutoMax;
    a.FMinimum = FSavedAxes[i].Min;
    a.FMaximum = FSavedAxes[i].Max;
  }
  FZoomed = false;
  AdjustAxes();
  Invalidate();
}

// ---- Mouse ----

bool TChart::event(QEvent* Event) {
  bool handled = true;
  RunGuarded([&] { handled = QWidget::event(Event); });
  return handled;
}

void TChart::ToolsMouse(TChartMouseEvent Kind, TMouseButton Button, TShiftState Shift, int X, int Y) {
  const std::vector<TTeeCustomTool*> tools = FTools.FItems;  // a tool may leave the list meanwhile
  for (TTeeCustomTool* t : tools)
    if (FTools.IndexOf(t) >= 0 && t->Active()) t->ChartMouseEvent(Kind, Button, Shift, X, Y);
}

namespace {

TMouseButton ButtonOf(Qt::MouseButton B) {
  if (B == Qt::RightButton) return mbRight;
  if (B == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

}  // namespace

void TChart::mousePressEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  ToolsMouse(cmeDown, ButtonOf(Event->button()), ShiftStateOf(Event->buttons(), Event->modifiers()), p.x(), p.y());
  if (FLegendScrolls && (FLegendUp.contains(p) || FLegendDown.contains(p))) {
    ScrollLegend(FLegendUp.contains(p) ? -1 : 1);
    return;
  }
  if (FLegend.CheckBoxes && FLegendRect.contains(p)) {
    LegendClick(p);
    return;
  }
  if (!FChartRect.contains(p)) return;
  FDragStart = FDragNow = p;
  if (Event->button() == Qt::LeftButton && FZoom.Allow) FDragging = true;
  if (Event->button() == Qt::RightButton && FZoom.AllowPanning) FPanning = true;
}

void TChart::mouseDoubleClickEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  ToolsMouse(cmeDown, ButtonOf(Event->button()),
             ShiftStateOf(Event->buttons(), Event->modifiers()).Include(ssDouble), p.x(), p.y());
}

void TChart::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  ToolsMouse(cmeMove, mbLeft, ShiftStateOf(Event->buttons(), Event->modifiers()), p.x(), p.y());
  if (FPanning) {
    SaveAxesForZoom();
    for (TChartAxis& a : FAxes) {
      const int from = a.Horizontal() ? FDragNow.x() : FDragNow.y();
      const int to = a.Horizontal() ? p.x() : p.y();
      const double v1 = a.CalcPosPoint(from), v2 = a.CalcPosPoint(to);
      if (a.Logarithmic())
        a.SetMinMax(a.Min() * v1 / v2, a.Max() * v1 / v2);
      else
        a.SetMinMax(a.Min() + v1 - v2, a.Max() + v1 - v2);
      a.AdjustMaxMin();
    }
    FDragNow = p;
    Invalidate();
  } else if (FDragging) {
    FDragNow = p;
    Invalidate();
  }
}

void TChart::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  ToolsMouse(cmeUp, ButtonOf(Event->button()), ShiftStateOf(Event->buttons(), Event->modifiers()), p.x(), p.y());
  if (FDragging && Event->button() == Qt::LeftButton) {
    FDragging = false;
    const QPoint d = p - FDragStart;
    if (d.x() >= FZoom.MinimumPixels && d.y() >= FZoom.MinimumPixels)
      ZoomRect(QRect(FDragStart, p));
    else if (d.x() <= -FZoom.MinimumPixels && d.y() <= -FZoom.MinimumPixels)
      UndoZoom();
    Invalidate();
  }
  if (Event->button() == Qt::RightButton) FPanning = false;
}

void TChart::wheelEvent(QWheelEvent* Event) {
  if (!FLegendScrolls || !FLegendRect.contains(Event->position().toPoint())) return QWidget::wheelEvent(Event);
  const int steps = Event->angleDelta().y() / 120;
  ScrollLegend(steps != 0 ? -steps : (Event->angleDelta().y() > 0 ? -1 : 1));
  Event->accept();
}

void TChart::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  const std::vector<TTeeCustomTool*> tools = FTools.FItems;
  for (TTeeCustomTool* t : tools)
    if (FTools.IndexOf(t) >= 0 && t->Active()) t->ChartMouseLeave();
}

void TChart::LegendClick(const QPoint& P) {
  for (const auto& [box, index] : FLegendBoxes)
    if (box.contains(P) && index < SeriesCount()) Series(index)->SetActive(!Series(index)->Active());
}

// ---- Drawing ----

void TChart::ToolsEvent(TChartToolEvent Event) {
  const std::vector<TTeeCustomTool*> tools = FTools.FItems;
  for (TTeeCustomTool* t : tools)
    if (FTools.IndexOf(t) >= 0 && t->Active()) t->ChartEvent(Event);
}

void TChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Draw(painter, rect());
}

QImage TChart::ToImage() {
  QImage image(size(), QImage::Format_RGB32);
  QPainter painter(&image);
  Draw(painter, image.rect());
  return image;
}

void TChart::Draw(QPainter& Painter, const QRect& Rect) {
  const bool nested = FDrawing;
  FDrawing = true;
  const TScopeExit done([&] { FDrawing = nested; });
  ToolsEvent(cteBeforeDraw);
  Fire(OnBeforeDrawChart, this);
  const std::vector<TChartSeries*> series = FSeries;
  for (TChartSeries* s : series)
    if (SeriesIndex(s) >= 0) s->DoBeforeDrawChart();
  ReleaseStaleUserRanges();  // after the handlers above, which may name another quantity
  AdjustAxes();
  Layout(Rect);
  // Again with the axes' lengths in pixels, which the markers' room needs: a range that changes
  // gets its ticks and labels laid out anew.
  if (AdjustAxes()) Layout(Rect);
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, false);
  DrawBackground(Painter, Rect);
  DrawTitle(Painter);
  DrawLegend(Painter);
  DrawGrid(Painter);
  ToolsEvent(cteBeforeDrawSeries);
  Painter.save();
  Painter.setClipRect(FChartRect.adjusted(0, 0, 1, 1));
  for (TChartSeries* s : FSeries)
    if (s->Active()) {
      s->CalcFirstLastVisible();
      s->Draw(Painter);
    }
  for (TChartSeries* s : FSeries)
    if (s->Active() && s->Marks().Visible) s->DrawMarks(Painter);
  DrawEmptyText(Painter);
  Painter.restore();
  DrawAxes(Painter, Rect);
  DrawZoomRubber(Painter);
  Painter.restore();
  ToolsEvent(cteAfterDraw);
  Fire(OnAfterDraw, this);
  // What the chart draws changes its least size (a mark tool keeps a row for its labels under the
  // axis, a title grows): the layout it sits in hears of it.
  if (!nested && minimumSizeHint() != FLeastAnnounced) {
    FLeastAnnounced = minimumSizeHint();
    updateGeometry();
  }
}

namespace {

// Pixels an axis takes beside the plot: ticks, labels and (unless Compact) title.
int AxisDepth(const TChartAxis& A, int LabelExtent, bool Compact) {
  if (!A.Visible()) return 0;
  const TAxisTitle& t = A.Title();
  int depth = TickLength + 3;
  // A horizontal axis's point labels may take rows beyond the two it has room for.
  if (A.LabelsVisible()) depth += LabelExtent * (1 + (A.Horizontal() ? A.ExtraLabelRows() : 0)) + 2;
  if (Compact)
    return depth;
  if (t.Size > 0)
    depth += t.Size;
  else if (!t.Caption.empty())
    depth += TextHeight(t.Font, t.Caption) + 4;
  return depth;
}

int MaxLabelWidth(const TChartAxis& A) {
  int w = 0;
  for (int i = 0; i < static_cast<int>(A.TickValues().size()); ++i)
    w = std::max(w, TextWidth(A.LabelsFont(), A.TickText(i)));
  return w;
}

}  // namespace

std::string TChart::LegendText(const TLegendRow& Row) const {
  const std::string text = Series(Row.Series)->LegendItemText(Row.Item);
  return !text.empty() ? text : "Series" + std::to_string(Row.Series);
}

int TChart::LegendLineHeight() const { return QFontMetrics(MakeFont(FLegend.Font)).height() + 2; }

void TChart::CollectLegendRows(int Height, int Width) {
  FLegendRows.clear();
  FLegendColumnRows = 0;
  FLegendScrolls = false;
  if (!FLegend.Visible || FCompact) return;
  std::vector<TLegendRow> all;
  for (int i = 0; i < SeriesCount(); ++i)
    for (int k = 0; k < Series(i)->LegendItemCount(); ++k) all.push_back({i, k});
  const int64_t fit = std::max(0, (Height - 8) / LegendLineHeight());
  const int64_t n = static_cast<int64_t>(all.size());
  if (n <= fit || (fit > 0 && all.front().Series != all.back().Series)) {
    // Every entry: in columns of as many lines as fit where a list of series is longer than that.
    const int64_t columns = n <= fit ? 1 : (n + fit - 1) / fit;
    FLegendColumnRows = static_cast<int>((n + columns - 1) / columns);
    FLegendRows = std::move(all);
    if (columns == 1 || LegendWidth() <= Width) return;
    // Columns too wide beside a readable plot: one column of as many lines as fit, which scrolls.
    FLegendScrolls = true;
    FLegendFirst = static_cast<int>(std::clamp<int64_t>(FLegendFirst, 0, n - fit));
    FLegendRows.erase(FLegendRows.begin() + FLegendFirst + fit, FLegendRows.end());
    FLegendRows.erase(FLegendRows.begin(), FLegendRows.begin() + FLegendFirst);
    FLegendColumnRows = static_cast<int>(fit);
    FLegendMore = static_cast<int>(n - fit - FLegendFirst);
    return;
  }
  // One series' scale: evenly spaced entries from the first to the last, so that both ends show.
  for (int64_t k = 0; k < fit; ++k)
    FLegendRows.push_back(all[static_cast<size_t>(fit == 1 ? 0 : (k * (n - 1) + (fit - 1) / 2) / (fit - 1))]);
  FLegendColumnRows = static_cast<int>(fit);
}

void TChart::ScrollLegend(int Lines) {
  if (!FLegendScrolls) return;
  const int first = std::clamp(FLegendFirst + Lines, 0, FLegendFirst + FLegendMore);
  if (first == FLegendFirst) return;
  FLegendFirst = first;
  update();
}

std::vector<std::string> TChart::LegendTexts() const {
  std::vector<std::string> texts;
  for (const TLegendRow& row : FLegendRows) texts.push_back(LegendText(row));
  return texts;
}

int TChart::LegendColumnCount() const {
  if (FLegendColumnRows <= 0) return 0;
  const int n = static_cast<int>(FLegendRows.size());
  return (n + FLegendColumnRows - 1) / FLegendColumnRows;
}

int TChart::LegendColumnWidth() const {
  // As wide as the widest entry of all, shown or not, so that a legend keeps its width as it scrolls.
  int w = 0;
  for (int i = 0; i < SeriesCount(); ++i)
    for (int k = 0; k < Series(i)->LegendItemCount(); ++k) w = std::max(w, TextWidth(FLegend.Font, LegendText({i, k})));
  return (FLegend.CheckBoxes ? LegendBox : 0) + LegendSymbol + LegendGap + w;
}

int TChart::LegendWidth() const {
  if (FLegendRows.empty()) return 0;
  const int columns = LegendColumnCount();
  return LegendPadding + columns * LegendColumnWidth() + (columns - 1) * LegendPadding + LegendPadding +
         (FLegendScrolls ? LegendArrow : 0);
}

int TChart::LabelHeight() const { return QFontMetrics(MakeFont(FAxes[0].LabelsFont())).height(); }

void TChart::Layout(const QRect& Rect) {
  FCompact = false;
  LayoutWithLabelRows(Rect);
  const int labelH = LabelHeight();
  // A square plot is as wide as it is high: its height decides.
  const bool wide = FChartRect.width() >= MinPlotColumns * labelH || SquarePlot();
  if (FChartRect.height() >= MinPlotRows * labelH && wide) return;
  FCompact = true;
  LayoutWithLabelRows(Rect);
}

void TChart::LayoutWithLabelRows(const QRect& Rect) {
  // The room under an axis follows the rows its point labels took in the layout before; where the
  // labels need other rows now, the layout is made again with those (a few times at most).
  auto rows = [this] { return BottomAxis().ExtraLabelRows() + 8 * TopAxis().ExtraLabelRows(); };
  for (int pass = 0; pass < 3; ++pass) {
    const int before = rows();
    LayoutOnce(Rect);
    if (rows() == before) return;
  }
}

void TChart::ReleaseStaleUserRanges() {
  for (TChartAxis& a : FAxes) {
    if (!a.UserRange() || a.UserRangeTitle().empty() || a.Title().Caption == a.UserRangeTitle()) continue;
    const std::string was = a.UserRangeTitle();
    a.SetAutomatic(true);
    if (OnUserRangeReleased) OnUserRangeReleased(a, was);
  }
}

QSize TChart::minimumSizeHint() const {
  // The room of a full layout whose plot is the least that Layout keeps titles for.
  const int labelH = LabelHeight();
  // A square plot shows its circles and both scales from twice the rows on.
  const int rows = SquarePlot() ? 2 * MinPlotRows : MinPlotRows;
  int h = 2 * Margin + labelH / 2 + rows * labelH;
  if (FTitle.Visible && !FTitle.Text.empty()) h += TextHeight(FTitle.Font, FTitle.Text) + 6;
  if (FAxes[1].Visible()) h += AxisDepth(FAxes[1], labelH, false);
  int w = 2 * Margin + MinPlotColumns * labelH + 4 * labelH;  // room for the labels beside the plot
  if (FAxes[0].Visible()) w += AxisDepth(FAxes[0], 0, false);
  if (FTitle.Visible && !FTitle.Text.empty()) w = std::max(w, 2 * Margin + TextWidth(FTitle.Font, FTitle.Text));
  if (FLegend.Visible) {
    int text = -1;
    for (int i = 0; i < SeriesCount(); ++i)
      for (int k = 0; k < Series(i)->LegendItemCount(); ++k) text = std::max(text, TextWidth(FLegend.Font, LegendText({i, k})));
    // A list of several series may scroll: room for its arrows.
    const int arrows = SeriesCount() > 1 ? LegendArrow : 0;
    if (text >= 0)
      w += LegendPadding + (FLegend.CheckBoxes ? LegendBox : 0) + LegendSymbol + LegendGap + text + LegendPadding +
           arrows + Margin;
  }
  return {w, h};
}

void TChart::LayoutOnce(const QRect& Rect) {
  TChartAxis &left = LeftAxis(), &bottom = BottomAxis(), &right = RightAxis(), &top = TopAxis();
  const int labelH = LabelHeight();
  int t = Rect.top() + Margin, b = Rect.bottom() - Margin;
  int l = Rect.left() + Margin, r = Rect.right() - Margin;
  FTitleRect = QRect();
  if (!FCompact && FTitle.Visible && !FTitle.Text.empty()) {
    const int h = TextHeight(FTitle.Font, FTitle.Text);
    FTitleRect = QRect(Rect.left(), t, Rect.width(), h);
    t += h + 6;
  }
  // Beside the legend the plot keeps a readable width, with room for the labels and the left axis.
  const int plotRoom = (MinPlotColumns + 4) * labelH + AxisDepth(left, 0, false);
  CollectLegendRows(b - t + 1, r - l + 1 - Margin - plotRoom);
  const int lw = LegendWidth();
  FLegendRect = QRect();
  if (lw > 0) {
    FLegendRect = QRect(r - lw + 1, t, lw, FLegendColumnRows * LegendLineHeight() + 8);
    r -= lw + Margin;
  }
  // Which edge each axis sits on: the bottom axis on the other side is drawn at the top.
  auto onTop = [&](TChartAxis& a) { return a.Horizontal() && (&a == &top) != a.OtherSide(); };
  auto onRight = [&](TChartAxis& a) { return !a.Horizontal() && (&a == &right) != a.OtherSide(); };
  auto shown = [&](TChartAxis& a) { return a.Visible() && (&a == &left || &a == &bottom || a.IsUsed()); };
  // Horizontal axes take fixed heights; vertical ones' widths follow from their ticks.
  int topDepth = labelH / 2, bottomDepth = 0;
  for (TChartAxis* a : {&bottom, &top})
    if (shown(*a)) (onTop(*a) ? topDepth : bottomDepth) += AxisDepth(*a, labelH, FCompact);
  t += topDepth;
  b = std::max(t + 1, b - bottomDepth);  // however little room there is, the axes never turn round
  auto layoutVertical = [&] {
    for (TChartAxis* a : {&left, &right}) {
      a->SetPixels(t, b);
      a->CalcTicks(labelH * 2.5, labelH * 1.3);
    }
  };
  layoutVertical();
  int leftDepth = 0, rightDepth = 0;
  for (TChartAxis* a : {&left, &right})
    if (shown(*a)) (onRight(*a) ? rightDepth : leftDepth) += AxisDepth(*a, MaxLabelWidth(*a), FCompact);
  // Half a label beyond the plot's right end keeps the last bottom label inside the chart.
  l += leftDepth;
  r = std::max(l + 1, r - std::max(rightDepth, TextWidth(bottom.LabelsFont(), bottom.LabelText(bottom.Max())) / 2));
  auto layoutHorizontal = [&] {
    for (TChartAxis* a : {&bottom, &top}) {
      a->SetPixels(l, r);
      // Label widths depend on the step's decimals: measure with a provisional step, then check.
      a->FStep = (a->Max() - a->Min()) / 10;
      double space = std::max(TextWidth(a->LabelsFont(), a->LabelText(a->Min())),
                              TextWidth(a->LabelsFont(), a->LabelText(a->Max()))) + 16.0;
      a->CalcTicks(space, space - 10);
      const double needed = MaxLabelWidth(*a) + 16.0;
      if (needed > space) a->CalcTicks(needed, needed - 10);
      a->CollectPointLabels(QFontMetrics(MakeFont(a->LabelsFont())));
    }
  };
  layoutHorizontal();
  // A series that needs a square plot gets one, centred in the room the axes leave.
  if (SquarePlot() && r > l && b > t) {
    const int w = r - l, h = b - t;
    if (w > h) {
      l += (w - h) / 2;
      r = l + h;
    } else {
      t += (h - w) / 2;
      b = t + w;
    }
    layoutVertical();
    layoutHorizontal();
  }
  FChartRect = QRect(QPoint(l, t), QPoint(std::max(l + 1, r), std::max(t + 1, b)));
}

void TChart::DrawBackground(QPainter& Painter, const QRect& Rect) {
  Painter.fillRect(Rect, ToQColor(FColor));
  if (FBevelOuter == bvNone) return;
  const QColor dark(160, 160, 160), light(Qt::white);
  const QColor& tl = FBevelOuter == bvLowered ? dark : light;
  const QColor& br = FBevelOuter == bvLowered ? light : dark;
  const QRect r = Rect.adjusted(0, 0, -1, -1);
  Painter.setPen(tl);
  Painter.drawLine(r.topLeft(), r.topRight());
  Painter.drawLine(r.topLeft(), r.bottomLeft());
  Painter.setPen(br);
  Painter.drawLine(r.bottomLeft(), r.bottomRight());
  Painter.drawLine(r.topRight(), r.bottomRight());
}

void TChart::DrawTitle(QPainter& Painter) {
  if (FTitleRect.isNull()) return;
  Painter.setFont(MakeFont(FTitle.Font));
  Painter.setPen(ToQColor(FTitle.Font.Color));
  Painter.drawText(FTitleRect, Qt::AlignHCenter | Qt::AlignTop, Q(FTitle.Text));
}

void TChart::DrawLegend(QPainter& Painter) {
  FLegendBoxes.clear();
  FLegendUp = FLegendDown = QRect();
  if (FLegendRect.isNull()) return;
  Painter.setPen(QColor(128, 128, 128));
  Painter.setBrush(Qt::white);
  Painter.drawRect(FLegendRect);
  if (FLegendScrolls) DrawLegendArrows(Painter);
  Painter.setFont(MakeFont(FLegend.Font));
  const int lineH = LegendLineHeight();
  const int columnStep = LegendColumnWidth() + LegendPadding;
  int boxed = -1;  // the series whose check box is drawn last
  for (size_t i = 0; i < FLegendRows.size(); ++i) {
    const TLegendRow& row = FLegendRows[i];
    const TChartSeries* s = Series(row.Series);
    const int column = static_cast<int>(i) / FLegendColumnRows, line = static_cast<int>(i) % FLegendColumnRows;
    const int y = FLegendRect.top() + 4 + line * lineH;
    const int left = FLegendRect.left() + LegendPadding + column * columnStep;
    int x = left;
    const int mid = y + lineH / 2;
    if (FLegend.CheckBoxes) {
      if (row.Series != boxed) {  // one box per series, on its first line
        boxed = row.Series;
        const QRect box(x, mid - 5, 10, 10);
        FLegendBoxes.emplace_back(box, row.Series);
        Painter.setPen(Qt::black);
        Painter.setBrush(Qt::white);
        Painter.drawRect(box);
        if (s->Active()) {
          Painter.drawLine(box.left() + 2, mid, box.left() + 4, box.bottom() - 2);
          Painter.drawLine(box.left() + 4, box.bottom() - 2, box.right() - 2, box.top() + 2);
        }
      }
      x += LegendBox;
    }
    Painter.save();
    s->DrawLegendSymbol(Painter, row.Item, QRect(x, mid - lineH / 2, LegendSymbol, 2 * (lineH / 2) + 1));
    Painter.restore();
    Painter.setPen(ToQColor(FLegend.Font.Color));
    const int text = x + LegendSymbol + LegendGap;
    Painter.drawText(QRect(text, y, left + columnStep - LegendPadding - text, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                     Q(LegendText(row)));
  }
}

void TChart::DrawLegendArrows(QPainter& Painter) {
  // A triangle pointing up in the top right corner while entries lie above, one pointing down in
  // the bottom right corner while entries lie below; a click on either scrolls a line.
  const int x = FLegendRect.right() - LegendArrow;
  FLegendUp = QRect(x, FLegendRect.top() + 2, LegendArrow - 2, LegendArrow);
  FLegendDown = QRect(x, FLegendRect.bottom() - LegendArrow - 1, LegendArrow - 2, LegendArrow);
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, true);
  Painter.setPen(Qt::NoPen);
  for (const bool up : {true, false}) {
    const bool more = up ? FLegendFirst > 0 : FLegendMore > 0;
    Painter.setBrush(more ? QColor(64, 64, 64) : QColor(200, 200, 200));
    const QRectF r = QRectF(up ? FLegendUp : FLegendDown).adjusted(1, 2, -1, -2);
    const QPointF tip(r.center().x(), up ? r.top() : r.bottom());
    const double base = up ? r.bottom() : r.top();
    Painter.drawPolygon(QPolygonF({tip, QPointF(r.left(), base), QPointF(r.right(), base)}));
  }
  Painter.restore();
}

void TChart::DrawGrid(QPainter& Painter) {
  Painter.fillRect(FChartRect, Qt::white);
  for (TChartAxis& a : FAxes) {
    if (!a.Visible() || !a.GridVisible() || !(&a == &LeftAxis() || &a == &BottomAxis() || a.IsUsed())) continue;
    Painter.setPen(ToQColor(a.GridColor()));
    for (double v : a.TickValues()) {
      const int p = a.CalcPosValue(v);
      if (a.Horizontal())
        Painter.drawLine(p, FChartRect.top(), p, FChartRect.bottom());
      else
        Painter.drawLine(FChartRect.left(), p, FChartRect.right(), p);
    }
  }
}

void TChart::DrawAxes(QPainter& Painter, const QRect& Rect) {
  Painter.setPen(Qt::black);
  Painter.setBrush(Qt::NoBrush);
  Painter.drawRect(FChartRect);
  const QRect& c = FChartRect;
  for (TChartAxis& a : FAxes) {
    if (!a.Visible() || !(&a == &LeftAxis() || &a == &BottomAxis() || a.IsUsed())) continue;
    const bool far = (&a == &RightAxis() || &a == &TopAxis()) != a.OtherSide();  // right or top edge
    const int sign = far ? -1 : 1;  // outward from the plot: +1 below the bottom edge and left of the left one
    Painter.setFont(MakeFont(a.LabelsFont()));
    const QFontMetrics fm(Painter.font());
    int depth = TickLength + 3;
    int labelExtent = 0;
    const std::vector<double>& ticks = a.TickValues();
    for (int i = 0; i < static_cast<int>(ticks.size()); ++i) {
      const int p = a.CalcPosValue(ticks[static_cast<size_t>(i)]);
      const QString text = Q(a.TickText(i));
      Painter.setPen(Qt::black);
      if (a.Horizontal()) {
        const int y = far ? c.top() : c.bottom();
        Painter.drawLine(p, y, p, y + sign * TickLength);
        if (!a.LabelsVisible() || !a.TickLabelShown(i)) continue;
        Painter.setPen(ToQColor(a.LabelsFont().Color));
        Painter.drawText(p - fm.horizontalAdvance(text) / 2, far ? y - depth - fm.descent() : y + depth + fm.ascent(), text);
      } else {
        const int x = far ? c.right() : c.left();
        Painter.drawLine(x, p, x - sign * TickLength, p);
        if (!a.LabelsVisible()) continue;
        const int w = fm.horizontalAdvance(text);
        labelExtent = std::max(labelExtent, w);
        const int tx = far ? x + depth : x - depth - w;
        Painter.setPen(ToQColor(a.LabelsFont().Color));
        Painter.drawText(tx, p + (fm.ascent() - fm.descent()) / 2, text);
      }
    }
    if (a.Horizontal() && a.LabelsVisible()) DrawPointLabels(Painter, a, far);
    if (a.Horizontal()) labelExtent = a.LabelsVisible() ? fm.height() * (1 + a.ExtraLabelRows()) : 0;
    const TAxisTitle& t = a.Title();
    if (t.Caption.empty() || FCompact) continue;
    Painter.setFont(MakeFont(t.Font));
    Painter.setPen(ToQColor(t.Font.Color));
    const int th = TextHeight(t.Font, t.Caption);
    const int gap = depth + labelExtent + 4;
    if (a.Horizontal()) {
      // A title longer than the plot's side is left out rather than cut.
      if (TextWidth(t.Font, t.Caption) > c.width()) continue;
      const int y = far ? c.top() - gap - th : c.bottom() + gap;
      Painter.drawText(QRect(c.left(), y, c.width(), th), Qt::AlignHCenter | Qt::AlignTop, Q(t.Caption));
    } else {
      // Beside the plot, centred on it; a title longer than the plot's side reaches beyond it, as far
      // as the chart's margins allow (its column holds nothing else), and is left out rather than cut
      // where the chart is shorter still.
      const int w = TextWidth(t.Font, t.Caption) + 2;
      const int top = Rect.top() + Margin, bottom = Rect.bottom() - Margin;
      if (w > bottom - top + 1) continue;
      const int centre = std::clamp(c.center().y(), top + w / 2, bottom - (w - w / 2) + 1);
      Painter.save();
      const int x = far ? c.right() + gap + th : c.left() - gap;
      Painter.translate(x, centre);
      Painter.rotate(far ? 90 : -90);
      Painter.drawText(QRect(-w / 2, far ? 0 : -th, w, th), Qt::AlignHCenter | Qt::AlignTop, Q(t.Caption));
      Painter.restore();
    }
  }
}

void TChart::DrawPointLabels(QPainter& Painter, const TChartAxis& Axis, bool Far) {
  const QFontMetrics fm(Painter.font());
  const int y = Far ? FChartRect.top() : FChartRect.bottom();
  const int sign = Far ? -1 : 1;
  const int first = Far ? y - TickLength - 3 - fm.descent() : y + TickLength + 3 + fm.ascent();
  for (const TChartAxis::TPointLabel& label : Axis.PointLabels()) {
    const int p = Axis.CalcPosValue(label.Value);
    Painter.setPen(Qt::black);
    Painter.drawLine(p, y, p, y + sign * TickLength);
    Painter.setPen(ToQColor(Axis.LabelsFont().Color));
    const QStringList lines = Lines(label.Text);
    for (int k = 0; k < lines.size(); ++k)
      Painter.drawText(p - fm.horizontalAdvance(lines[k]) / 2, first + sign * (label.Row + k) * fm.height(), lines[k]);
  }
}

void TChart::SetEmptyText(const std::string& Value) {
  if (Value == FEmptyText) return;
  FEmptyText = Value;
  Invalidate();
}

void TChart::DrawEmptyText(QPainter& Painter) {
  if (FEmptyText.empty()) return;
  for (const TChartSeries* s : FSeries)
    if (s->Active() && s->Count() > 0) return;
  Painter.setFont(MakeFont(FAxes[0].LabelsFont()));
  Painter.setPen(ToQColor(FAxes[0].LabelsFont().Color));
  const int inset = LabelHeight() / 2;
  Painter.drawText(FChartRect.adjusted(inset, inset, -inset, -inset), Qt::AlignCenter | Qt::TextWordWrap,
                   Q(FEmptyText));
}

void TChart::DrawZoomRubber(QPainter& Painter) {
  if (!FDragging) return;
  const QRect r = QRect(FDragStart, FDragNow).normalized();
  if (r.width() < 2 || r.height() < 2) return;
  Painter.setPen(MakePen(FZoom.Pen, FZoom.Pen.Color));
  Painter.setBrush(MakeBrush(FZoom.Brush, FZoom.Brush.Color));
  Painter.drawRect(r);
}
