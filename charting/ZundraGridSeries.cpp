#include "charting/ZundraGridSeries.h"

#include "core/ScalarMath.h"
#include "platform/chart/Gallery.h"

#include <QPainter>

#include <immintrin.h>

// GCC's function multi-versioning on x86-64, but not in a ThreadSanitizer build: the loader runs the
// choosing code before that sanitizer's run-time is up (the primitive layer makes the same exception).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define ZUNDRA_GRID_VERSIONS 1
#define ZUNDRA_GRID_CLONES __attribute__((target_clones("default", "avx2", "avx512f")))
#else
#define ZUNDRA_GRID_VERSIONS 0
#define ZUNDRA_GRID_CLONES
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// X held within 0 .. 255 (NaN gives 0) and rounded to the nearest integer, ties to even. Adding and
// subtracting 1.5 * 2^52 rounds under the default rounding mode without a library call or branch,
// so the loop over a row's cells vectorizes.
inline double RoundedPart(double X) {
  constexpr double Magic = 6755399441055744.0;
  double c = X > 0 ? X : 0;  // compare-and-select, as the vector max and min instructions work
  c = c < 255 ? c : 255;
  return (c + Magic) - Magic;
}

inline uint32_t BytePart(double X) { return static_cast<uint32_t>(static_cast<int>(RoundedPart(X))); }

// What palRange needs to colour a value: the range's minimum and reciprocal, the bottom colour's
// parts and the differences top - bottom (red, green, blue).
struct TRangeColors {
  double Min, InvRange;
  double Bottom[3], Diff[3];
};

// The colours of V[0 .. N-1] under palRange into Out. This loop is the grid's hot spot: it is built
// for three instruction sets and the widest the processor has is picked when the program loads.
ZUNDRA_GRID_CLONES
void RangeRowColors(const double* V, int N, QRgb* Out, const TRangeColors& P) {
  const double lo = P.Min, inv = P.InvRange;
  const double b0 = P.Bottom[0], b1 = P.Bottom[1], b2 = P.Bottom[2];
  const double d0 = P.Diff[0], d1 = P.Diff[1], d2 = P.Diff[2];
  for (int k = 0; k < N; ++k) {
    const double f = (V[k] - lo) * inv;
    const auto r = static_cast<uint32_t>(static_cast<int>(RoundedPart(b0 + f * d0)));
    const auto g = static_cast<uint32_t>(static_cast<int>(RoundedPart(b1 + f * d1)));
    const auto b = static_cast<uint32_t>(static_cast<int>(RoundedPart(b2 + f * d2)));
    Out[k] = 0xFF000000u | r << 16 | g << 8 | b;
  }
}

}  // namespace

// The row expansion comes in two versions of one function; GCC and clang dispatch such versions as
// one only with external linkage.
namespace ZundraGridDetail {

// Line[x] := Colors[Slot[x]] for x < N: one image row from the colours of its cells. Slot starts at
// 0 and grows by 0 or 1 from pixel to pixel, so eight pixels in a row take their colours from eight
// consecutive entries (Colors holds 7 readable entries past its last): with AVX2 one permutation
// places eight pixels. The processor picks the form when the program loads.
#if ZUNDRA_GRID_VERSIONS
__attribute__((target("default")))
#endif
void ExpandRow(const QRgb* Colors, const int* Slot, int N, QRgb* Line) {
  for (int x = 0; x < N; ++x) Line[x] = Colors[Slot[x]];
}

#if ZUNDRA_GRID_VERSIONS
__attribute__((target("avx2")))
void ExpandRow(const QRgb* Colors, const int* Slot, int N, QRgb* Line) {
  int x = 0;
  for (; x + 8 <= N; x += 8) {
    const int base = Slot[x];
    const __m256i index = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Slot + x)),
                                           _mm256_set1_epi32(base));
    const __m256i colors = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Colors + base));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Line + x), _mm256_permutevar8x32_epi32(colors, index));
  }
  for (; x < N; ++x) Line[x] = Colors[Slot[x]];
}
#endif

}  // namespace ZundraGridDetail

namespace {

// The red, green or blue part (Index 0, 1, 2) of a $BBGGRR colour.
inline double PartOf(TColor C, int Index) { return static_cast<double>((C >> (8 * Index)) & 0xFF); }

inline TColor MakeColor(uint32_t R, uint32_t G, uint32_t B) { return R | (G << 8) | (B << 16); }

inline QRgb ToRgb(TColor C) {
  return qRgb(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF), static_cast<int>((C >> 16) & 0xFF));
}

// The value an axis shows at pixel coordinate P (NaN or infinite where the axis has no extent).
inline double ValueAt(const TAxisScale& S, double P) {
  const double v = (P - S.A) / S.B;
  return S.Log ? std::pow(10.0, v) : v;
}

// The index of the cell (spanning Index - 0.5 .. Index + 0.5 on the axis) that holds value V, or
// -1 outside 0 .. Count - 1.
inline int CellIndex(double V, int Count) {
  const double k = std::floor(V + 0.5);
  return k >= 0 && k < Count ? static_cast<int>(k) : -1;
}

// The cell of each pixel in [First, Last] along an axis, the pixel's centre deciding; Cells is
// trimmed to the contiguous pixels that lie on the grid, and First moved to the first of them.
void MapPixels(const TAxisScale& S, int First, int Last, int Count, std::vector<int>& Cells, int& Start) {
  Cells.clear();
  Start = First;
  for (int p = First; p <= Last; ++p) {
    const int c = CellIndex(ValueAt(S, p + 0.5), Count);
    if (c >= 0) {
      Cells.push_back(c);
    } else if (Cells.empty()) {
      Start = p + 1;
    } else {
      break;
    }
  }
}

}  // namespace

ZUNDRA_PUBLISH(TZundraGridSeries) {
  P.Prop("TopColor", &TZundraGridSeries::TopColor, &TZundraGridSeries::SetTopColor).Default(clWhite);
  P.Prop("BottomColor", &TZundraGridSeries::BottomColor, &TZundraGridSeries::SetBottomColor).Default(clNavy);
  P.Prop("PaletteSteps", &TZundraGridSeries::PaletteSteps, &TZundraGridSeries::SetPaletteSteps).Default(10);
  P.Prop("PaletteStyle", &TZundraGridSeries::PaletteStyle, &TZundraGridSeries::SetPaletteStyle).Default(palRange);
}

TZundraGridSeries::TZundraGridSeries(TComponent* AOwner) : TChartSeries(AOwner) { SplitColors(); }

// ---- Matrix and settings ----

void TZundraGridSeries::SetMatrix(TZundra* A) {
  FMatrix = A;
  std::vector<double>& xs = XValues().Data();
  std::vector<double>& ys = YValues().Data();
  xs.clear();
  ys.clear();
  if (A) {
    const int lo = std::min(A->Rows(), A->Cols()), hi = std::max(A->Rows(), A->Cols());
    for (int j = 0; j <= lo; ++j) xs.push_back(j), ys.push_back(j);
    for (int i = lo; i <= hi; ++i) {
      xs.push_back(A->Cols() > A->Rows() ? i : lo);
      ys.push_back(A->Cols() > A->Rows() ? lo : i);
    }
  }
  RefreshSeries();
}

void TZundraGridSeries::SplitColors() {
  for (int k = 0; k < 3; ++k) {
    FBottom[k] = PartOf(FBottomColor, k);
    FDiff[k] = PartOf(FTopColor, k) - FBottom[k];
  }
}

void TZundraGridSeries::ColorsChanged() {
  SplitColors();
  if (FPaletteStyle == palRange) UpdatePalette();
  Repaint();
}

void TZundraGridSeries::SetTopColor(TColor Value) {
  if (Value == FTopColor) return;
  FTopColor = Value;
  ColorsChanged();
}

void TZundraGridSeries::SetBottomColor(TColor Value) {
  if (Value == FBottomColor) return;
  FBottomColor = Value;
  ColorsChanged();
}

void TZundraGridSeries::SetPaletteSteps(int Value) {
  if (Value < 2) ERaise("PaletteSteps < 2");
  if (Value == FPaletteSteps) return;
  FPaletteSteps = Value;
  if (FPaletteStyle == palRange) UpdatePalette();
  Repaint();
}

void TZundraGridSeries::SetPaletteStyle(TGridPaletteStyle Value) {
  if (Value == FPaletteStyle) return;
  FPaletteStyle = Value;
  FPalette.clear();
  Repaint();
}

void TZundraGridSeries::SetValueFormat(const std::string& Value) {
  FValueFormat = Value;
  Repaint();
}

void TZundraGridSeries::Assign(const TPersistent* Source) {
  inherited::Assign(Source);
  if (const auto* s = dynamic_cast<const TZundraGridSeries*>(Source)) {
    FTopColor = s->FTopColor;
    FBottomColor = s->FBottomColor;
    FPaletteSteps = s->FPaletteSteps;
    FPaletteStyle = s->FPaletteStyle;
    FValueFormat = s->FValueFormat;
    FPalette = s->FPalette;
    FMin = s->FMin;
    FMax = s->FMax;
    FRange = s->FRange;
    FInvRange = s->FInvRange;
    SplitColors();
    Repaint();
  }
}

// ---- Palette and colours ----

void TZundraGridSeries::UpdatePalette() {
  if (!FMatrix) return;
  const double lo = FMatrix->Min(), hi = FMatrix->Max();
  FMin = lo;
  FMax = hi;
  FRange = hi - lo;
  FInvRange = FRange > 0 ? 1 / FRange : 0;
  SplitColors();
  if (!(FRange > 0)) return;
  FPalette.resize(static_cast<size_t>(FPaletteSteps));
  const double last = FPaletteSteps - 1;
  for (int i = 0; i < FPaletteSteps; ++i) {
    const double f = i / last;
    FPalette[static_cast<size_t>(i)] = {lo + FRange * f, MakeColor(BytePart(FBottom[0] + FDiff[0] * f),
                                                                  BytePart(FBottom[1] + FDiff[1] * f),
                                                                  BytePart(FBottom[2] + FDiff[2] * f))};
  }
}

TColor TZundraGridSeries::CellColor(double V) const {
  switch (FPaletteStyle) {
    case palRange: {
      if (!(FRange > 0)) return FTopColor;
      const double f = (V - FMin) * FInvRange;
      return MakeColor(BytePart(FBottom[0] + f * FDiff[0]), BytePart(FBottom[1] + f * FDiff[1]),
                       BytePart(FBottom[2] + f * FDiff[2]));
    }
    case palRangeCustom: {
      if (FPalette.empty()) return FBottomColor;
      const int count = static_cast<int>(FPalette.size());
      const double span = FPalette.back().Value - FPalette.front().Value;
      const double h = span != 0 ? count / span : count;
      return FPalette[static_cast<size_t>(std::clamp(TruncToInt(h * (V - FMin)), 0, count - 1))].Color;
    }
    case palCustom:
      for (const TPaletteEntry& e : FPalette)
        if (e.Value >= V) return e.Color;
      return FPalette.empty() ? FBottomColor : FPalette.back().Color;
  }
  return FBottomColor;
}

void TZundraGridSeries::DoBeforeDrawChart() {
  if (HasValues() && FPalette.empty()) UpdatePalette();
}

// ---- Legend ----

int TZundraGridSeries::LegendItemCount() const {
  if (FPaletteStyle == palRange && !(FRange > 0)) return HasValues() && FRange == 0 ? 1 : 0;
  return static_cast<int>(FPalette.size());
}

TPaletteEntry TZundraGridSeries::LegendEntry(int Item) const {
  if (FPaletteStyle == palRange && !(FRange > 0)) return {FMin, FTopColor};
  const int count = static_cast<int>(FPalette.size());
  if (Item < 0 || Item >= count) ERaise("List index out of bounds (" + std::to_string(Item) + ")");
  return FPalette[static_cast<size_t>(count - 1 - Item)];
}

std::string TZundraGridSeries::LegendItemText(int Item) const {
  return FormatSample(FValueFormat, LegendEntry(Item).Value);
}

void TZundraGridSeries::DrawLegendSymbol(QPainter& Painter, int Item, const QRect& Rect) const {
  const int mid = Rect.top() + Rect.height() / 2;
  Painter.setPen(QColor(128, 128, 128));
  Painter.setBrush(ToQColor(LegendEntry(Item).Color));
  Painter.drawRect(QRect(Rect.left(), mid - 5, Rect.width() - 1, 10));
}

// ---- Ranges and clicks ----

double TZundraGridSeries::MaxXValue() const { return FMatrix ? FMatrix->Cols() - 0.5 : 0; }
double TZundraGridSeries::MinXValue() const { return FMatrix ? -0.5 : 0; }
double TZundraGridSeries::MaxYValue() const { return FMatrix ? FMatrix->Rows() - 0.5 : 0; }
double TZundraGridSeries::MinYValue() const { return FMatrix ? -0.5 : 0; }

int TZundraGridSeries::Clicked(int X, int Y) const {
  if (!HasValues() || !ParentChart()) return -1;
  const int rows = FMatrix->Rows(), cols = FMatrix->Cols();
  const int c = CellIndex(ValueAt(GetHorizAxis()->Scale(), X + 0.5), cols);
  const int r = CellIndex(ValueAt(GetVertAxis()->Scale(), Y + 0.5), rows);
  if (c < 0 || r < 0) return -1;
  return c + cols * (rows - 1 - r);
}

// ---- Drawing ----

void TZundraGridSeries::RowColors(const double* Row, QRgb* Out) {
  const int n = static_cast<int>(FUsedColumns.size());
  const double* v = Row + FUsedColumns.front();
  if (FUsedColumns.back() - FUsedColumns.front() + 1 != n) {  // not a plain stretch of the row
    for (int k = 0; k < n; ++k) FRowValues[static_cast<size_t>(k)] = Row[FUsedColumns[static_cast<size_t>(k)]];
    v = FRowValues.data();
  }
  if (FPaletteStyle != palRange || !(FRange > 0)) {
    for (int k = 0; k < n; ++k) Out[k] = ToRgb(CellColor(v[k]));
    return;
  }
  RangeRowColors(v, n, Out, {FMin, FInvRange, {FBottom[0], FBottom[1], FBottom[2]}, {FDiff[0], FDiff[1], FDiff[2]}});
}

void TZundraGridSeries::Draw(QPainter& Painter) {
  if (!HasValues()) return;
  const int rows = FMatrix->Rows(), cols = FMatrix->Cols();
  const TAxisScale sx = NeedHorizAxis()->Scale(), sy = NeedVertAxis()->Scale();
  if (sx.B == 0 || sy.B == 0) return;
  const QRect area = ParentChart()->ChartRect().adjusted(0, 0, 1, 1);
  int x0 = 0, y0 = 0;
  MapPixels(sx, area.left(), area.right(), cols, FColumnOf, x0);
  MapPixels(sy, area.top(), area.bottom(), rows, FRowOf, y0);
  const int w = static_cast<int>(FColumnOf.size()), h = static_cast<int>(FRowOf.size());
  if (w == 0 || h == 0) return;
  // The matrix columns the pixel columns show, each once, and where each pixel finds its colour.
  FUsedColumns.clear();
  for (int& c : FColumnOf) {
    if (FUsedColumns.empty() || FUsedColumns.back() != c) FUsedColumns.push_back(c);
    c = static_cast<int>(FUsedColumns.size()) - 1;
  }
  FRowValues.resize(FUsedColumns.size());
  FRowColors.resize(FUsedColumns.size() + 7);  // ExpandRow reads up to 7 entries past the last
  if (FBitmap.width() != w || FBitmap.height() != h) FBitmap = QImage(w, h, QImage::Format_RGB32);
  if (FBitmap.isNull()) return;
  const double* values = FMatrix->Values();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(FBitmap.scanLine(y));
    if (y > 0 && FRowOf[static_cast<size_t>(y)] == FRowOf[static_cast<size_t>(y - 1)]) {
      std::memcpy(line, FBitmap.constScanLine(y - 1), static_cast<size_t>(w) * sizeof(QRgb));
      continue;
    }
    const int row = rows - 1 - FRowOf[static_cast<size_t>(y)];  // the vertical axis counts from the bottom
    RowColors(values + static_cast<int64_t>(row) * cols, FRowColors.data());
    ZundraGridDetail::ExpandRow(FRowColors.data(), FColumnOf.data(), w, line);
  }
  Painter.drawImage(QPoint(x0, y0), FBitmap);
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Puts the grid series in the gallery page "Halcyra" at start-up and takes it out at exit.
void RegisterZundraGridSeriesUnit() {
  RegisterTeeSeries(&TZundraGridSeries::StaticClass(), "Zundra Grid", "Halcyra", 1);
}

void UnRegisterZundraGridSeriesUnit() { UnRegisterTeeSeries(&TZundraGridSeries::StaticClass()); }
