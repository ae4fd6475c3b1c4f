#include "charting/ZundraGridSeries.h"

#include "core/ScalarMath.h"
#include "platform/chart/Gallery.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Puts the grid series in the gallery page "Halcyra" at start-up and takes it out at exit.
struct TZundraGridSeriesUnit {
  TZundraGridSeriesUnit() { RegisterTeeSeries(&TZundraGridSeries::StaticClass(), "Zundra Grid", "Halcyra", 1); }
  ~TZundraGridSeriesUnit() { UnRegisterTeeSeries(&TZundraGridSeries::StaticClass()); }
};
const TZundraGridSeriesUnit ZundraGridSeriesUnit;

// X rounded to the nearest integer (ties to even) and held within one byte; NaN gives 0. Adding and
// subtracting 1.5 * 2^52 rounds under the default rounding mode without a library call, so the cell
// loop stays branch-light.
inline uint32_t BytePart(double X) {
  if (!(X > 0)) return 0;
  if (X >= 255) return 255;
  constexpr double Magic = 6755399441055744.0;
  return static_cast<uint32_t>((X + Magic) - Magic);
}

// The red, green or blue part (Index 0, 1, 2) of a $BBGGRR colour.
inline double PartOf(TColor C, int Index) { return static_cast<double>((C >> (8 * Index)) & 0xFF); }

inline TColor MakeColor(uint32_t R, uint32_t G, uint32_t B) { return R | (G << 8) | (B << 16); }

inline QRgb ToRgb(TColor C) { return qRgb(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF), static_cast<int>((C >> 16) & 0xFF)); }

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
    if (c < 0) {
      if (Cells.empty()) Start = p + 1;
      else break;
      continue;
    }
    Cells.push_back(c);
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

double TZundraGridSeries::MaxXValue() const { return FMatrix ? FMatrix->Cols() - 1 : 0; }
double TZundraGridSeries::MaxYValue() const { return FMatrix ? FMatrix->Rows() - 1 : 0; }

int TZundraGridSeries::Clicked(int X, int Y) const {
  if (!HasValues() || !ParentChart()) return -1;
  const int rows = FMatrix->Rows(), cols = FMatrix->Cols();
  const int c = CellIndex(ValueAt(GetHorizAxis()->Scale(), X + 0.5), cols);
  const int r = CellIndex(ValueAt(GetVertAxis()->Scale(), Y + 0.5), rows);
  if (c < 0 || r < 0) return -1;
  return c + cols * (rows - 1 - r);
}

// ---- Drawing ----

void TZundraGridSeries::Draw(QPainter& Painter) {
  if (!HasValues() || FMatrix->Complex()) return;
  const int rows = FMatrix->Rows(), cols = FMatrix->Cols();
  const TAxisScale sx = NeedHorizAxis()->Scale(), sy = NeedVertAxis()->Scale();
  if (sx.B == 0 || sy.B == 0) return;
  const QRect area = ParentChart()->ChartRect().adjusted(0, 0, 1, 1);
  int x0 = 0, y0 = 0;
  MapPixels(sx, area.left(), area.right(), cols, FColumnOf, x0);
  MapPixels(sy, area.top(), area.bottom(), rows, FRowOf, y0);
  for (int& r : FRowOf) r = rows - 1 - r;  // the vertical axis counts rows from the bottom
  const std::vector<int>& rowOf = FRowOf;
  const int w = static_cast<int>(FColumnOf.size()), h = static_cast<int>(rowOf.size());
  if (w == 0 || h == 0) return;
  if (FBitmap.width() != w || FBitmap.height() != h) FBitmap = QImage(w, h, QImage::Format_RGB32);
  if (FBitmap.isNull()) return;
  const double* values = FMatrix->Values();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(FBitmap.scanLine(y));
    if (y > 0 && rowOf[static_cast<size_t>(y)] == rowOf[static_cast<size_t>(y - 1)]) {
      std::memcpy(line, FBitmap.constScanLine(y - 1), static_cast<size_t>(w) * sizeof(QRgb));
      continue;
    }
    const double* row = values + static_cast<int64_t>(rowOf[static_cast<size_t>(y)]) * cols;
    int last = -1;
    QRgb color = 0;
    for (int x = 0; x < w; ++x) {
      const int c = FColumnOf[static_cast<size_t>(x)];
      if (c != last) {
        color = ToRgb(CellColor(row[c]));
        last = c;
      }
      line[x] = color;
    }
  }
  Painter.drawImage(QPoint(x0, y0), FBitmap);
}
