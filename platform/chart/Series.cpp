#include "platform/chart/Series.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

[[noreturn]] void IndexError(int Index) {
  throw EComponentError("List index out of bounds (" + std::to_string(Index) + ")");
}

}  // namespace

namespace {

// FiniteMinMax, copying A to Copy on the way when Copy is set (the copy costs little more than the
// reading). Eight values a step in four pairs of lanes keep the loop free of one long dependency
// chain: SSE2's min/max select as "v < lo ? v : lo" does, and v * 0 is NaN exactly for a NaN or an
// infinity, which stays in the sum.
template <bool Copying>
bool MinMaxOf(const double* A, int N, double* Copy, double& Lo, double& Hi) {
  double lo = A[0], hi = A[0], bad = A[0] * 0;
  int k = 0;
#if defined(__SSE2__)
  if (N >= 16) {
    const __m128d zero = _mm_setzero_pd();
    __m128d l[4], h[4], b[4];
    for (int u = 0; u < 4; ++u) l[u] = h[u] = _mm_set1_pd(A[0]), b[u] = zero;
    for (; k + 8 <= N; k += 8)
      for (int u = 0; u < 4; ++u) {
        const __m128d v = _mm_loadu_pd(A + k + 2 * u);
        if constexpr (Copying) _mm_storeu_pd(Copy + k + 2 * u, v);
        l[u] = _mm_min_pd(v, l[u]);
        h[u] = _mm_max_pd(v, h[u]);
        b[u] = _mm_add_pd(b[u], _mm_mul_pd(v, zero));
      }
    const __m128d l2 = _mm_min_pd(_mm_min_pd(l[0], l[1]), _mm_min_pd(l[2], l[3]));
    const __m128d h2 = _mm_max_pd(_mm_max_pd(h[0], h[1]), _mm_max_pd(h[2], h[3]));
    const __m128d b2 = _mm_add_pd(_mm_add_pd(b[0], b[1]), _mm_add_pd(b[2], b[3]));
    double lanes[6];
    _mm_storeu_pd(lanes, l2);
    _mm_storeu_pd(lanes + 2, h2);
    _mm_storeu_pd(lanes + 4, b2);
    lo = std::min(lanes[0], lanes[1]);
    hi = std::max(lanes[2], lanes[3]);
    bad += lanes[4] + lanes[5];
  }
#endif
  for (; k < N; ++k) {
    const double v = A[k];
    if constexpr (Copying) Copy[k] = v;
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
    bad += v * 0;
  }
  Lo = lo;
  Hi = hi;
  return !std::isnan(bad);
}

}  // namespace

bool FiniteMinMax(const double* A, int N, double& Lo, double& Hi, double* Copy) {
  return Copy ? MinMaxOf<true>(A, N, Copy, Lo, Hi) : MinMaxOf<false>(A, N, nullptr, Lo, Hi);
}

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// The extremes of the finite values of A[0 .. N-1] (N >= 1), copied to Copy when set; Lo = +inf
// and Hi = -inf when none is finite. Answers whether all are.
bool FiniteRange(const double* A, int N, double& Lo, double& Hi, double* Copy = nullptr) {
  if (FiniteMinMax(A, N, Lo, Hi, Copy)) return true;
  Lo = Inf;
  Hi = -Inf;
  for (int k = 0; k < N; ++k)
    if (std::isfinite(A[k])) Lo = std::min(Lo, A[k]), Hi = std::max(Hi, A[k]);
  return false;
}

// The block ranges of A[0 .. N-1] into R, copying A to Copy when set; answers whether every value
// is finite.
bool FindBlockRanges(const double* A, int N, double* Copy, TChartValueList::TBlockRanges& R) {
  constexpr int B = TChartValueList::BlockSize;
  const auto blocks = static_cast<size_t>((N + B - 1) / B);
  R.Min.resize(blocks);
  R.Max.resize(blocks);
  bool finite = true;
  for (size_t b = 0; b < blocks; ++b) {
    const int at = static_cast<int>(b) * B;
    finite &= FiniteRange(A + at, std::min(B, N - at), R.Min[b], R.Max[b], Copy ? Copy + at : nullptr);
  }
  return finite;
}

// Blocks of R lying wholly inside [I, J): [B0, B1), empty without R.
struct TInnerBlocks {
  int B0 = 0, B1 = 0;
  TInnerBlocks(int I, int J, const TChartValueList::TBlockRanges* R) {
    constexpr int B = TChartValueList::BlockSize;
    if (R) B0 = (I + B - 1) / B, B1 = std::max(B0, J / B);
  }
};

// The finite extremes of Y[I .. J-1] (+inf and -inf for none), from R's blocks where they lie
// wholly inside the run: only the run's two ends are read.
void RunRange(const double* Y, int I, int J, const TChartValueList::TBlockRanges* R, double& Lo, double& Hi) {
  constexpr int B = TChartValueList::BlockSize;
  Lo = Inf;
  Hi = -Inf;
  auto read = [&](int From, int To) {
    double lo, hi;
    if (To <= From) return;
    FiniteRange(Y + From, To - From, lo, hi);
    Lo = std::min(Lo, lo);
    Hi = std::max(Hi, hi);
  };
  const TInnerBlocks inner(I, J, R);
  if (inner.B0 == inner.B1) return read(I, J);
  read(I, inner.B0 * B);
  for (int b = inner.B0; b < inner.B1; ++b) {
    Lo = std::min(Lo, R->Min[static_cast<size_t>(b)]);
    Hi = std::max(Hi, R->Max[static_cast<size_t>(b)]);
  }
  read(inner.B1 * B, J);
}

// The first K in [I, J) with Y[K] == V, J when there is none. V is the lowest (Lowest set) or the
// highest finite value of a run holding [I, J), so a block inside holds it exactly where its range
// reaches it: R's blocks are searched first and only that block is read.
int FirstAt(const double* Y, int I, int J, double V, bool Lowest, const TChartValueList::TBlockRanges* R) {
  constexpr int B = TChartValueList::BlockSize;
  auto read = [&](int From, int To) { return static_cast<int>(std::find(Y + From, Y + To, V) - Y); };
  const TInnerBlocks inner(I, J, R);
  if (inner.B0 == inner.B1) return read(I, J);
  if (const int k = read(I, inner.B0 * B); k < inner.B0 * B) return k;
  const std::vector<double>& reach = Lowest ? R->Min : R->Max;
  for (int b = inner.B0; b < inner.B1; ++b)
    if (reach[static_cast<size_t>(b)] == V) return read(b * B, (b + 1) * B);
  return read(inner.B1 * B, J);
}

// std::partition_point over [From, To) for an answer expected near Guess (in [From, To]): steps
// of growing length from Guess bracket it first. A column's run is about as long as the previous
// column's, so X is read at a few places near the run's end instead of across the whole array.
template <class Pred>
const double* PartitionPointNear(const double* From, const double* To, const double* Guess, Pred Before) {
  std::ptrdiff_t step = 1;
  if (Guess < To && Before(*Guess)) {  // the answer lies in (Guess, To]
    const double* left = Guess + 1;
    for (;; step *= 2) {
      const double* right = To - left > step ? left + step : To;
      if (right == To || !Before(*right)) return std::partition_point(left, right, Before);
      left = right + 1;
    }
  }
  const double* right = Guess;  // the answer lies in [From, Guess]
  for (;; step *= 2) {
    const double* left = right - From > step ? right - step : From;
    if (left == From || Before(*left)) return std::partition_point(left, right, Before);
    right = left;
  }
}

}  // namespace

TSmoothDrawing::TSmoothDrawing(QPainter& Painter) : FPainter(Painter) {
  FPainter.save();
  FPainter.setRenderHint(QPainter::Antialiasing, true);
  FPainter.translate(0.5, 0.5);
}

TSmoothDrawing::~TSmoothDrawing() { FPainter.restore(); }

namespace {

// The pixel column of coordinate X under the smooth drawing's half-pixel shift.
inline double ColumnOf(double X) { return std::floor(X + 0.5); }

// A column is filled as a bar from this height on (in pixels, between its highest and its lowest
// point); lower columns are stroked, which keeps shallow stretches of a line smooth.
constexpr double BarRows = 3;

// Whether the painter's pen strokes a line one pixel wide in one plain colour: only such a stroke
// covers a column's rows as its bar does.
bool HairlinePen(const QPen& Pen) {
  return Pen.style() == Qt::SolidLine && Pen.widthF() <= 1 && Pen.brush().style() == Qt::SolidPattern;
}

}  // namespace

bool OneDevicePixel(const QPainter& Painter, const QPen& Pen) {
  const double width = Pen.widthF() > 0 ? Pen.widthF() : 1;
  if (Pen.isCosmetic()) return width <= 1;
  const QTransform t = Painter.deviceTransform();
  return width * std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22())) <= 1;
}

void DrawLine(QPainter& Painter, const QPolygonF& Line, TLineScratch& Scratch) {
  const QPen pen = Painter.pen();
  if (!HairlinePen(pen) || Line.size() < 2) return Painter.drawPolyline(Line);
  // A pen wider than a device pixel strokes the line as its segments, each one a quadrilateral that
  // Qt fills directly; the joints between them lack only the bevel's corner, a fraction of a pixel.
  const bool segments = !OneDevicePixel(Painter, pen);
  if (!segments && Line.size() < 3) return Painter.drawPolyline(Line);
  QPainterPath& joints = Scratch.Joints;
  std::vector<QLineF>& pieces = Scratch.Segments;
  std::vector<QRectF>& bars = Scratch.Bars;
  joints.clear();
  pieces.clear();
  bars.clear();
  const qsizetype n = Line.size();
  bool open = false;  // whether the stretch stroked so far continues
  QPointF at;         // where it ends
  auto move = [&](const QPointF& P) {
    if (!segments) joints.moveTo(P);
    at = P;
    open = true;
  };
  auto to = [&](const QPointF& P) {
    if (!open) return move(P);
    if (segments)
      pieces.emplace_back(at, P);
    else
      joints.lineTo(P);
    at = P;
  };
  for (qsizetype i = 0; i < n;) {
    const double col = ColumnOf(Line[i].x());
    double top = Line[i].y(), bottom = top;
    qsizetype j = i + 1;
    for (; j < n && ColumnOf(Line[j].x()) == col; ++j) {
      top = std::min(top, Line[j].y());
      bottom = std::max(bottom, Line[j].y());
    }
    if (j - i >= 3 && bottom - top >= BarRows) {
      // The bar: the column from the highest to the lowest point. Filled without anti-aliasing it
      // takes the device pixels it covers more than half, as the strokes ink those rows more than
      // half: on a plain image exactly column col.
      bars.emplace_back(QPointF(col - 0.5, top), QPointF(col + 0.5, bottom));
      if (open) to(Line[i]);  // the joint from the previous column ends at the first point
      move(Line[j - 1]);      // and the next one starts at the last
    } else {
      for (qsizetype k = i; k < j; ++k) to(Line[k]);
    }
    i = j;
  }
  if (segments)
    Painter.drawLines(pieces.data(), static_cast<int>(pieces.size()));
  else if (bars.empty())
    return Painter.drawPolyline(Line);
  else
    Painter.strokePath(joints, pen);
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, false);  // the bars' edges are whole pixels
  const QColor color = pen.color();
  for (const QRectF& bar : bars) Painter.fillRect(bar, color);
  Painter.restore();
}

QPen MakePen(const TChartPen& Pen, TColor Color) {
  if (!Pen.Visible || Pen.Style == psClear || Color == clNone) return QPen(Qt::NoPen);
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::NoPen};
  QPen pen(ToQColor(Color), Pen.Width, styles[Pen.Style]);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

QBrush MakeBrush(const TChartBrush& Brush, TColor Color) {
  if (Brush.Style == bsClear || Color == clNone) return QBrush(Qt::NoBrush);
  static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,  Qt::FDiagPattern, Qt::BDiagPattern,
                                          Qt::CrossPattern, Qt::HorPattern, Qt::VerPattern};
  return QBrush(ToQColor(Color), styles[Brush.Style]);
}

QFont MakeFont(const TChartFont& Font) {
  QFont f;
  f.setPointSize(Font.Size);
  f.setBold(Font.Bold);
  return f;
}

// ---- Value lists ----

void TChartValueList::Extremes() const {
  if (FCached) return;
  const TBlockRanges& r = BlockRanges();
  double lo = Inf, hi = -Inf;
  for (size_t b = 0; b < r.Min.size(); ++b) {
    lo = std::min(lo, r.Min[b]);
    hi = std::max(hi, r.Max[b]);
  }
  FMin = lo <= hi ? lo : 0;
  FMax = lo <= hi ? hi : 0;
  FCached = true;
}

const TChartValueList::TBlockRanges& TChartValueList::BlockRanges() const {
  if (!FBlocked) FindBlockRanges(FData.data(), Count(), nullptr, FBlocks);
  FBlocked = true;
  return FBlocks;
}

bool TChartValueList::Assign(const double* V, int N) {
  Changed();
  FData.resize(static_cast<size_t>(std::max(0, N)));
  const bool finite = FindBlockRanges(V, N, FData.data(), FBlocks);
  FBlocked = true;
  Extremes();  // from the block ranges just found
  return finite;
}

void TChartValueList::SetUniform(int Count, double X0, double Dx) {
  const auto n = static_cast<size_t>(std::max(0, Count));
  if (!(FUniform && FData.size() == n && FX0 == X0 && FDx == Dx)) {
    Changed();
    FData.resize(n);
    for (size_t j = 0; j < n; ++j) FData[j] = X0 + static_cast<double>(j) * Dx;
    FUniform = true;
    FX0 = X0;
    FDx = Dx;
  }
  // j * Dx rounds monotonically in j, so the ends are the extremes.
  if (n == 0)
    SetExtremes(0, 0);
  else
    SetExtremes(std::min(FData.front(), FData.back()), std::max(FData.front(), FData.back()));
}

double TChartValueList::MaxValue() const {
  Extremes();
  return FMax;
}

double TChartValueList::MinValue() const {
  Extremes();
  return FMin;
}

// ---- Series ----

ZUNDRA_PUBLISH(TChartSeries) {}

TChartSeries::TChartSeries(TComponent* AOwner) : TComponent(AOwner) {}

TChartSeries::~TChartSeries() {
  if (FChart) FChart->ExtractSeries(this);
}

void TChartSeries::SetParentChart(TChart* Value) {
  if (FChart) FChart->ExtractSeries(this);
  FChart = Value;
  if (FChart) FChart->InsertSeries(this);
}

void TChartSeries::Repaint() {
  if (FChart) FChart->Invalidate();
}

std::string SeriesDisplayName(const TChartSeries& S, int Index) {
  return S.Title().empty() ? "Series " + std::to_string(Index + 1) : S.Title();
}

void TChartSeries::SetTitle(const std::string& Value) {
  FTitle = Value;
  Repaint();
}
void TChartSeries::SetActive(bool Value) {
  FActive = Value;
  Repaint();
}
void TChartSeries::SetSeriesColor(TColor Value) {
  FColor = Value;
  Repaint();
}
void TChartSeries::SetColorEachPoint(bool Value) {
  FColorEachPoint = Value;
  Repaint();
}
void TChartSeries::SetHorizAxis(THorizAxis Value) {
  FHorizAxis = Value;
  Repaint();
}
void TChartSeries::SetVertAxis(TVertAxis Value) {
  FVertAxis = Value;
  Repaint();
}

TChartAxis* TChartSeries::GetHorizAxis() const {
  if (!FChart) return nullptr;
  return FHorizAxis == aTopAxis ? &FChart->TopAxis() : &FChart->BottomAxis();
}

TChartAxis* TChartSeries::GetVertAxis() const {
  if (!FChart) return nullptr;
  return FVertAxis == aRightAxis ? &FChart->RightAxis() : &FChart->LeftAxis();
}

TChartAxis* TChartSeries::NeedHorizAxis() const {
  TChartAxis* a = GetHorizAxis();
  if (!a) ERaise("Series has no parent chart");
  return a;
}

TChartAxis* TChartSeries::NeedVertAxis() const {
  TChartAxis* a = GetVertAxis();
  if (!a) ERaise("Series has no parent chart");
  return a;
}

TChartValueList& TChartSeries::ValuesList(int Index) {
  if (Index == 0) return FX;
  if (Index == 1) return FY;
  IndexError(Index);
}

int TChartSeries::AddXY(double X, double Y, const std::string& Label, TColor Color) {
  const int n = Count();
  if (n > 0 && !(X >= FX.Data().back())) FXAscending = false;
  FX.Data().push_back(X);
  FY.Data().push_back(Y);
  if (Color != clTeeColor || !FColors.empty()) {
    FColors.resize(static_cast<size_t>(n), clTeeColor);
    FColors.push_back(Color);
  }
  if (!Label.empty() || !FLabels.empty()) {
    FLabels.resize(static_cast<size_t>(n));
    FLabels.push_back(Label);
  }
  Repaint();
  return n;
}

int TChartSeries::Add(double Y, const std::string& Label, TColor Color) { return AddXY(Count(), Y, Label, Color); }

void TChartSeries::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  for (int k = 0; k < ValuesListCount(); ++k) {
    auto& d = ValuesList(k).Data();
    if (Index < static_cast<int>(d.size())) d.erase(d.begin() + Index);
  }
  if (Index < static_cast<int>(FColors.size())) FColors.erase(FColors.begin() + Index);
  if (Index < static_cast<int>(FLabels.size())) FLabels.erase(FLabels.begin() + Index);
  Repaint();
}

void TChartSeries::Clear() {
  FX.Data().clear();
  FY.Data().clear();
  FColors.clear();
  FLabels.clear();
  FXAscending = true;
  Repaint();
}

void TChartSeries::CheckAscending() {
  // One pass: a NaN fails every comparison, so "x[i] >= x[i - 1]" also finds NaN after the first.
  const auto& x = std::as_const(FX).Data();
  const size_t n = x.size();
  bool ascending = n == 0 || !std::isnan(x[0]);
  for (size_t i = 1; i < n; ++i) ascending &= x[i] >= x[i - 1];
  FXAscending = ascending;
}

void TChartSeries::SizeExtras() {
  // (Y is touched only when its length differs: touching it forgets what its writer found.)
  if (FY.Count() != FX.Count()) FY.Data().resize(std::as_const(FX).Data().size(), 0.0);
  if (!FColors.empty()) FColors.resize(static_cast<size_t>(Count()), clTeeColor);
  if (!FLabels.empty()) FLabels.resize(static_cast<size_t>(Count()));
}

void TChartSeries::RefreshSeries() {
  SizeExtras();
  CheckAscending();
  Repaint();
}

void TChartSeries::RefreshSeries(const TValueSummary& Known) {
  SizeExtras();
  FXAscending = Known.XAscending;
  FX.SetExtremes(Known.XMin, Known.XMax);
  FY.SetExtremes(Known.YMin, Known.YMax);
  Repaint();
}

TColor TChartSeries::ValueColor(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  const TColor own = Index < static_cast<int>(FColors.size()) ? FColors[static_cast<size_t>(Index)] : clTeeColor;
  if (own != clTeeColor) return own;
  return FColorEachPoint ? SeriesPaletteColor(Index) : FColor;
}

void TChartSeries::SetValueColor(int Index, TColor Value) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  FColors.resize(static_cast<size_t>(Count()), clTeeColor);
  FColors[static_cast<size_t>(Index)] = Value;
  Repaint();
}

std::string TChartSeries::Label(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return Index < static_cast<int>(FLabels.size()) ? FLabels[static_cast<size_t>(Index)] : std::string();
}

void TChartSeries::SetLabel(int Index, const std::string& Value) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  FLabels.resize(static_cast<size_t>(Count()));
  FLabels[static_cast<size_t>(Index)] = Value;
  Repaint();
}

int TChartSeries::CalcXPos(int Index) const { return CalcXPosValue(XValue(Index)); }
int TChartSeries::CalcYPos(int Index) const { return CalcYPosValue(YValue(Index)); }
int TChartSeries::CalcXPosValue(double Value) const { return NeedHorizAxis()->CalcPosValue(Value); }
int TChartSeries::CalcYPosValue(double Value) const { return NeedVertAxis()->CalcPosValue(Value); }
double TChartSeries::XScreenToValue(int Pixel) const { return NeedHorizAxis()->CalcPosPoint(Pixel); }
double TChartSeries::YScreenToValue(int Pixel) const { return NeedVertAxis()->CalcPosPoint(Pixel); }

int TChartSeries::ZOrder() const { return FChart ? std::max(0, FChart->SeriesIndex(this)) : 0; }

int TChartSeries::Clicked(int X, int Y) const {
  if (!FChart) return -1;
  for (int i = std::max(0, FFirst); i <= std::min(FLast, Count() - 1); ++i)
    if (std::abs(CalcXPos(i) - X) <= 3 && std::abs(CalcYPos(i) - Y) <= 3) return i;
  return -1;
}

void TChartSeries::CalcFirstLastVisible() {
  FFirst = 0;
  FLast = Count() - 1;
  const TChartAxis* h = GetHorizAxis();
  if (!h || !FXAscending || Count() == 0) return;
  const auto& x = std::as_const(FX).Data();
  // One point beyond each end, so that lines run to the plot's edges.
  const auto lo = std::lower_bound(x.begin(), x.end(), h->Min());
  const auto hi = std::upper_bound(x.begin(), x.end(), h->Max());
  FFirst = std::max(0, static_cast<int>(lo - x.begin()) - 1);
  FLast = std::min(Count() - 1, static_cast<int>(hi - x.begin()));
}

void TChartSeries::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TChartSeries*>(Source);
  if (!s) return inherited::Assign(Source);
  FTitle = s->FTitle;
  FActive = s->FActive;
  FColor = s->FColor;
  FColorEachPoint = s->FColorEachPoint;
  FHorizAxis = s->FHorizAxis;
  FVertAxis = s->FVertAxis;
  FPen = s->FPen;
  FBrush = s->FBrush;
  FMarks = s->FMarks;
  Repaint();
}

void TChartSeries::Draw(QPainter&) {}

std::string TChartSeries::LegendItemText(int) const { return !FTitle.empty() ? FTitle : Name(); }

void TChartSeries::DrawLegendSymbol(QPainter& Painter, int, const QRect& Rect) const {
  const int mid = Rect.top() + Rect.height() / 2;
  QPen pen(ToQColor(FColor), 2);
  if (FPen.Style == psDash || FPen.Style == psDot || FPen.Style == psDashDot) {
    pen = MakePen(FPen, FColor);  // the line's pattern, at the legend's width
    pen.setWidth(2);
  }
  Painter.setPen(pen);
  Painter.drawLine(Rect.left(), mid, Rect.right(), mid);
}

namespace {

// The rows the lines of a chart's series pass through, per pixel column of an area: a mark's box
// placed on a free spot covers no line (the peak it marks included).
class TLineRows {
public:
  explicit TLineRows(const QRect& Area)
      : FLeft(Area.left()),
        FRows(static_cast<size_t>(std::max(Area.width(), 0)),
              {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {}
  // The segment from A to B: every column it crosses takes the rows between its ends.
  void AddSegment(QPoint A, QPoint B) {
    const int top = std::min(A.y(), B.y()), bottom = std::max(A.y(), B.y());
    for (int x = std::max(std::min(A.x(), B.x()), FLeft); x <= std::max(A.x(), B.x()); ++x) {
      const size_t c = static_cast<size_t>(x - FLeft);
      if (c >= FRows.size()) break;
      auto& [lo, hi] = FRows[c];
      lo = std::min(lo, top);
      hi = std::max(hi, bottom);
    }
  }
  bool Covers(const QRect& Box) const {
    for (int x = std::max(Box.left(), FLeft); x <= Box.right(); ++x) {
      const size_t c = static_cast<size_t>(x - FLeft);
      if (c >= FRows.size()) break;
      if (FRows[c].first <= Box.bottom() && FRows[c].second >= Box.top()) return true;
    }
    return false;
  }

private:
  int FLeft;
  std::vector<std::pair<int, int>> FRows;  // (top, bottom); no line while top > bottom
};

// Every line the series of Chart draw: each series that joins its points by a line.
TLineRows LinesOf(const TChart& Chart, const QRect& Area) {
  TLineRows rows(Area);
  for (int j = 0; j < Chart.SeriesCount(); ++j) {
    const TChartSeries* s = Chart.Series(j);
    const bool line = dynamic_cast<const TFastLineSeries*>(s) || dynamic_cast<const TLineSeries*>(s) ||
                      dynamic_cast<const TAreaSeries*>(s);
    if (!s->Active() || !line || !s->GetHorizAxis() || !s->GetVertAxis()) continue;
    bool joined = false;
    QPoint last;
    for (int i = 0; i < s->Count(); ++i) {
      if (!std::isfinite(s->YValue(i)) || !std::isfinite(s->XValue(i))) {
        joined = false;
        continue;
      }
      const QPoint at(s->CalcXPos(i), s->CalcYPos(i));
      rows.AddSegment(joined ? last : at, at);
      last = at;
      joined = true;
    }
  }
  return rows;
}

// Where a mark's box of Size goes for the point at P: above it, beside that place or higher up,
// then below it, the first place inside Area that overlaps no box in Taken, no point in Points
// (squares around the points) and no line of Lines; above the point when none is free. Boxes keep
// Gap pixels apart.
QRect PlaceMarkBox(const QSize& Size, const QPoint& P, const std::vector<QRect>& Taken,
                   const std::vector<QRect>& Points, const TLineRows& Lines, const QRect& Area) {
  constexpr int Gap = 2;
  auto inArea = [&](QRect Box) {
    Box.moveLeft(std::clamp(Box.left(), Area.left(), std::max(Area.left(), Area.right() - Box.width() + 1)));
    return Box;
  };
  auto isFree = [&](const QRect& Box) {
    if (!Area.contains(Box)) return false;
    const QRect spaced = Box.adjusted(-Gap, -Gap, Gap, Gap);
    for (const QRect& t : Taken)
      if (spaced.intersects(t)) return false;
    for (const QRect& p : Points)
      if (Box.intersects(p)) return false;
    return !Lines.Covers(Box);
  };
  const QRect above(P.x() - Size.width() / 2, P.y() - TChartSeries::MarkLift - Size.height(), Size.width(), Size.height());
  const QRect below = above.translated(0, 2 * TChartSeries::MarkLift + Size.height());
  const int up = Size.height() + Gap, side = Size.width() / 2 + Gap;
  // Each row: straight over (under) the point, then half a box, a box, ... to either side.
  for (const auto& [start, step] : {std::pair(above, -up), std::pair(below, up)})
    for (int k = 0; k < 4; ++k)
      for (int shift : {0, side, -side, 2 * side, -2 * side, 3 * side, -3 * side, 4 * side, -4 * side}) {
        if (const QRect box = start.translated(shift, k * step); isFree(box)) return box;
      }
  return inArea(above.top() >= Area.top() ? above : below);
}

}  // namespace

std::string TChartSeries::MarkText(int Index) const {
  std::string text = Label(Index);
  if (text.empty()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", YValue(Index));
    text = buf;
  }
  Fire(OnGetMarkText, const_cast<TChartSeries*>(this), Index, text);  // the hook's signature
  return WithTrueMinus(text);
}

int TChartSeries::MarkHeadroom() const {
  if (!FMarks.Visible || Count() == 0) return 0;
  int lines = 1;
  if (Count() <= 1000)
    for (int i = 0; i < Count(); ++i) {
      const std::string text = MarkText(i);
      lines = std::max(lines, 1 + static_cast<int>(std::count(text.begin(), text.end(), TeeLineSeparator)));
    }
  return lines * QFontMetrics(MakeFont(FMarks.Font)).height() + 2 + MarkLift + 2;
}

void TChartSeries::DrawMarks(QPainter& Painter) {
  FMarkBoxes.clear();
  const TChartAxis *h = GetHorizAxis(), *v = GetVertAxis();
  if (!h || !v) return;
  Painter.save();
  Painter.setClipping(false);
  Painter.setFont(MakeFont(FMarks.Font));
  const QFontMetrics fm(Painter.font());
  // The marks of the visible points with a text, and squares around their points, which no box covers.
  struct TMark {
    int Index;
    QPoint At;
    QString Text;
  };
  std::vector<TMark> marks;
  std::vector<QRect> points;
  for (int i = std::max(0, FFirst); i <= std::min(FLast, Count() - 1); ++i) {
    const double y = YValue(i);
    if (!std::isfinite(y) || !std::isfinite(XValue(i)) || ValueColor(i) == clNone) continue;
    const std::string text = MarkText(i);
    if (text.empty()) continue;
    const QPoint at(CalcXPos(i), CalcYPos(i));
    marks.push_back({i, at, QString::fromStdString(text)});
    points.emplace_back(at.x() - 5, at.y() - 5, 11, 11);
  }
  // Inside the plot where the boxes fit there, else inside the picture.
  QRect area = ParentChart() ? ParentChart()->ChartRect().adjusted(1, 1, -1, -1) : QRect();
  const QPaintDevice* device = Painter.device();
  const QRect whole = device ? QRect(0, 0, device->width(), device->height()) : area;
  const TLineRows lines = ParentChart() && !marks.empty() ? LinesOf(*ParentChart(), whole) : TLineRows(QRect());
  for (const TMark& m : marks) {
    const QSize size = fm.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignCenter, m.Text).adjusted(-3, -1, 3, 1).size();
    const QRect where = area.height() >= 3 * size.height() && area.width() >= size.width() ? area : whole;
    const QRect box = PlaceMarkBox(size, m.At, FMarkBoxes, points, lines, where);
    FMarkBoxes.push_back(box);
    const bool below = box.top() > m.At.y();
    const int edgeX = std::clamp(m.At.x(), box.left() + 2, box.right() - 2);
    Painter.setPen(QColor(128, 128, 128));
    Painter.drawLine(m.At.x(), below ? m.At.y() + 4 : m.At.y() - 4, edgeX, below ? box.top() : box.bottom());
    Painter.setBrush(MakeBrush(FMarks.Brush, FMarks.Brush.Color));
    Painter.drawRect(box);
    Painter.setPen(ToQColor(FMarks.Font.Color));
    Painter.drawText(box, Qt::AlignCenter, m.Text);
  }
  Painter.restore();
}

void TChartSeries::BuildPolyline(const double* X, const double* Y, int First, int Last, const TAxisScale& SX,
                                 const TAxisScale& SY, int Width, bool Ascending, QPolygonF& Out,
                                 const TChartValueList::TBlockRanges* YRanges) {
  Out.clear();
  const int n = Last - First + 1;
  if (n <= 0) return;
  if (!Ascending || n <= 4 * std::max(1, Width)) {
    Out.reserve(n);
    for (int i = First; i <= Last; ++i)
      if (std::isfinite(Y[i]) && std::isfinite(X[i])) Out.append(QPointF(SX(X[i]), SY(Y[i])));
    return;
  }
  // Per pixel column (under the smooth drawing's half-pixel shift, coordinates x in [c - 0.5, c + 0.5)
  // belong to column c): the first point, the lowest and the highest point, and the last point, in
  // their own order and at their own places. This subsequence of the full line covers the rows the
  // full line covers in the column, shaded alike, and the joints between columns are the full
  // line's own segments. X ascends, so each column is a contiguous run found by binary search; the
  // run's extremes come from the block ranges inside it and a vector min/max loop over its ends.
  Out.reserve(4 * Width + 8);
  std::vector<double> logX;
  const double* xs = X;
  double a = SX.A, b = SX.B;
  if (SX.Log) {  // map X to log10 once; the runs below then search the mapped values
    logX.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) logX[static_cast<size_t>(i)] = SX(X[First + i]);
    xs = logX.data() - First;
    a = 0;
    b = 1;
  }
  if (b == 0) return;
  auto finite = [&](int i) { return std::isfinite(Y[i]) && std::isfinite(a + b * xs[i]); };
  auto pixelX = [&](int i) { return std::clamp(a + b * xs[i], -1e5, 1e5); };
  const double* xEnd = xs + Last + 1;
  int run = 1;  // the previous column's run length
  for (int i = First; i <= Last;) {
    if (!finite(i)) {
      ++i;
      continue;
    }
    const double col = std::floor(pixelX(i) + 0.5);
    // The run of column col: up to the first X whose pixel leaves it.
    const double bound = ((b > 0 ? col + 0.5 : col - 0.5) - a) / b;
    // (lower_bound for X growing with the pixel, upper_bound for X falling.)
    const double* stop = PartitionPointNear(xs + i, xEnd, xs + std::min(i + run, Last + 1),
                                            [&](double x) { return b > 0 ? x < bound : x <= bound; });
    const int j = std::max(i + 1, static_cast<int>(stop - xs));
    run = j - i;
    double lo, hi;  // of the finite values (Y[i] is one)
    RunRange(Y, i, j, YRanges, lo, hi);
    int last = j - 1;
    while (last > i && !finite(last)) --last;
    Out.append(QPointF(pixelX(i), SY(Y[i])));
    if (last > i) {
      const int at[2] = {FirstAt(Y, i, last, lo, true, YRanges), FirstAt(Y, i, last, hi, false, YRanges)};
      // (FirstAt answers last where the extreme is only the last point, appended below.)
      const int k1 = std::min(at[0], at[1]), k2 = std::max(at[0], at[1]);
      if (k1 != i && k1 != last && finite(k1)) Out.append(QPointF(pixelX(k1), SY(Y[k1])));
      if (k2 != k1 && k2 != i && k2 != last && finite(k2)) Out.append(QPointF(pixelX(k2), SY(Y[k2])));
      Out.append(QPointF(pixelX(last), SY(Y[last])));
    }
    i = j;
  }
}

void TChartSeries::DrawVisibleLine(QPainter& Painter, const TChartValueList& Y) {
  VisiblePolyline(Y, FScratch.Line);
  DrawLine(Painter, FScratch.Line, FScratch);
}

void TChartSeries::VisiblePolyline(const TChartValueList& Y, QPolygonF& Out) const {
  const TChartAxis* h = NeedHorizAxis();
  const int last = std::min({FLast, Count() - 1, Y.Count() - 1});
  BuildPolyline(FX.Data().data(), Y.Data().data(), FFirst, last, h->Scale(), NeedVertAxis()->Scale(),
                h->IAxisSize() + 1, FXAscending, Out, &Y.BlockRanges());
}

// ---- Pointer ----

void TSeriesPointer::Draw(QPainter& Painter, double X, double Y, TColor Color) const {
  Painter.setPen(MakePen(Pen, Pen.Color));
  Painter.setBrush(ToQColor(Color));
  const double w = HorizSize, h = VertSize;
  const QRectF r(X - w, Y - h, 2 * w, 2 * h);
  switch (Style) {
    case psRectangle:
      Painter.drawRect(r);
      break;
    case psCircle:
      Painter.drawEllipse(r);
      break;
    case psTriangle:
      Painter.drawPolygon(QPolygonF({QPointF(X, Y - h), QPointF(X + w, Y + h), QPointF(X - w, Y + h)}));
      break;
    case psDownTriangle:
      Painter.drawPolygon(QPolygonF({QPointF(X, Y + h), QPointF(X + w, Y - h), QPointF(X - w, Y - h)}));
      break;
    case psDiamond:
      Painter.drawPolygon(QPolygonF({QPointF(X, Y - h), QPointF(X + w, Y), QPointF(X, Y + h), QPointF(X - w, Y)}));
      break;
    case psCross:
    case psStar:
      Painter.setPen(QPen(ToQColor(Color)));
      Painter.drawLine(QPointF(X - w, Y), QPointF(X + w, Y));
      Painter.drawLine(QPointF(X, Y - h), QPointF(X, Y + h));
      if (Style == psCross) break;
      [[fallthrough]];
    case psDiagCross:
      Painter.setPen(QPen(ToQColor(Color)));
      Painter.drawLine(QPointF(X - w, Y - h), QPointF(X + w, Y + h));
      Painter.drawLine(QPointF(X - w, Y + h), QPointF(X + w, Y - h));
      break;
  }
}

// ---- Line, point, area ----

ZUNDRA_PUBLISH(TCustomSeries) {}
ZUNDRA_PUBLISH(TLineSeries) {}
ZUNDRA_PUBLISH(TPointSeries) {}
ZUNDRA_PUBLISH(TAreaSeries) {}
ZUNDRA_PUBLISH(TFastLineSeries) {}
ZUNDRA_PUBLISH(TBarSeries) {}
ZUNDRA_PUBLISH(THighLowSeries) {}

TLineSeries::TLineSeries(TComponent* AOwner) : TCustomSeries(AOwner) {}

TPointSeries::TPointSeries(TComponent* AOwner) : TCustomSeries(AOwner) {
  FDrawLine = false;
  Pointer().Visible = true;
}

TAreaSeries::TAreaSeries(TComponent* AOwner) : TCustomSeries(AOwner) { FDrawArea = true; }

void TCustomSeries::DrawPointers(QPainter& Painter) {
  const TAxisScale sx = NeedHorizAxis()->Scale(), sy = NeedVertAxis()->Scale();
  for (int i = FirstValueIndex(); i <= LastValueIndex(); ++i) {
    const TColor c = ValueColor(i);
    if (c == clNone || !std::isfinite(YValue(i)) || !std::isfinite(XValue(i))) continue;
    FPointer.Draw(Painter, sx(XValue(i)), sy(YValue(i)), c);
  }
}

void TCustomSeries::Draw(QPainter& Painter) {
  const TSmoothDrawing smooth(Painter);
  QPolygonF& line = FScratch.Line;
  line.clear();
  if (FDrawLine || FDrawArea) VisiblePolyline(YValues(), line);
  if (FDrawArea && line.size() > 1) {
    const double base = NeedVertAxis()->Scale()(NeedVertAxis()->Min());
    QPolygonF area = line;
    area.append(QPointF(line.last().x(), base));
    area.append(QPointF(line.first().x(), base));
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(MakeBrush(Brush().Style == bsClear ? TChartBrush{} : Brush(), SeriesColor()));
    Painter.drawPolygon(area);
  }
  if (FDrawLine) {
    Painter.setPen(MakePen(Pen(), FDrawArea ? clBlack : SeriesColor()));
    DrawLine(Painter, line, FScratch);
  }
  if (FPointer.Visible) DrawPointers(Painter);
}

void TCustomSeries::DrawLegendSymbol(QPainter& Painter, int Item, const QRect& Rect) const {
  if (FDrawLine || FDrawArea) inherited::DrawLegendSymbol(Painter, Item, Rect);
  if (!FPointer.Visible) return;
  // The marker at its own size, within the symbol's height.
  TSeriesPointer marker = FPointer;
  const int half = std::max(1, (Rect.height() - 1) / 2);
  marker.HorizSize = std::min(marker.HorizSize, half);
  marker.VertSize = std::min(marker.VertSize, half);
  const TSmoothDrawing smooth(Painter);
  marker.Draw(Painter, Rect.left() + Rect.width() / 2, Rect.top() + Rect.height() / 2, SeriesColor());
}

void TCustomSeries::Assign(const TPersistent* Source) {
  inherited::Assign(Source);
  if (const auto* s = dynamic_cast<const TCustomSeries*>(Source)) FPointer = s->FPointer;
}

void TFastLineSeries::Draw(QPainter& Painter) {
  const TSmoothDrawing smooth(Painter);
  Painter.setPen(MakePen(Pen(), SeriesColor()));
  DrawVisibleLine(Painter, YValues());
}

// ---- Bars ----

void TBarSeries::SetBarWidthPercent(int Value) {
  FBarWidthPercent = std::clamp(Value, 1, 100);
  Repaint();
}

double TBarSeries::MaxYValue() const { return std::max(0.0, TChartSeries::MaxYValue()); }
double TBarSeries::MinYValue() const { return std::min(0.0, TChartSeries::MinYValue()); }

void TBarSeries::Draw(QPainter& Painter) {
  const TAxisScale sx = NeedHorizAxis()->Scale(), sy = NeedVertAxis()->Scale();
  const int first = FirstValueIndex(), last = LastValueIndex();
  double spacing = NeedHorizAxis()->IAxisSize();
  for (int i = first + 1; i <= last; ++i) spacing = std::min(spacing, std::abs(sx(XValue(i)) - sx(XValue(i - 1))));
  const double w = std::max(1.0, spacing * FBarWidthPercent / 100.0);
  const double zero = sy(0.0);
  Painter.setPen(MakePen(Pen(), Pen().Color));
  for (int i = first; i <= last; ++i) {
    const TColor c = ValueColor(i);
    if (c == clNone || !std::isfinite(YValue(i)) || !std::isfinite(XValue(i))) continue;
    Painter.setBrush(MakeBrush(Brush().Style == bsClear ? TChartBrush{} : Brush(), c));
    const double x = sx(XValue(i)), y = sy(YValue(i));
    Painter.drawRect(QRectF(QPointF(x - w / 2, std::min(y, zero)), QPointF(x + w / 2, std::max(y, zero))));
  }
}

// ---- High-low ----

THighLowSeries::THighLowSeries(TComponent* AOwner) : TChartSeries(AOwner) {}

TChartValueList& THighLowSeries::ValuesList(int Index) {
  return Index == 2 ? FLow : TChartSeries::ValuesList(Index);
}

int THighLowSeries::AddHighLow(double X, double High, double Low, const std::string& Label, TColor Color) {
  FLow.Data().resize(static_cast<size_t>(Count()), 0.0);
  FLow.Data().push_back(Low);
  return AddXY(X, High, Label, Color);
}

void THighLowSeries::Clear() {
  FLow.Data().clear();
  TChartSeries::Clear();
}

double THighLowSeries::MaxYValue() const {
  return FLow.Count() ? std::max(TChartSeries::MaxYValue(), FLow.MaxValue()) : TChartSeries::MaxYValue();
}

double THighLowSeries::MinYValue() const {
  return FLow.Count() ? std::min(TChartSeries::MinYValue(), FLow.MinValue()) : TChartSeries::MinYValue();
}

void THighLowSeries::Draw(QPainter& Painter) {
  const TSmoothDrawing smooth(Painter);
  QPolygonF high, low;
  VisiblePolyline(YValues(), high);
  VisiblePolyline(FLow, low);
  if (FHighBrush.Style != bsClear && !high.isEmpty() && !low.isEmpty()) {
    QPolygonF band = high;
    for (qsizetype i = low.size() - 1; i >= 0; --i) band.append(low[i]);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(MakeBrush(FHighBrush, Resolved(FHighBrush.Color)));
    Painter.drawPolygon(band);
  }
  Painter.setPen(MakePen(FHighPen, Resolved(FHighPen.Color)));
  DrawLine(Painter, high, FScratch);
  Painter.setPen(MakePen(FLowPen, Resolved(FLowPen.Color)));
  DrawLine(Painter, low, FScratch);
}

void THighLowSeries::Assign(const TPersistent* Source) {
  inherited::Assign(Source);
  if (const auto* s = dynamic_cast<const THighLowSeries*>(Source)) {
    FHighPen = s->FHighPen;
    FLowPen = s->FLowPen;
    FHighBrush = s->FHighBrush;
  }
}
