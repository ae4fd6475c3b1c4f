/*
 * Draws the palette images of the signal components on a 24 by 24 grid of ink indices and turns
 * them into colours only at the end. A TCanvas16 holds one ink per pixel, starting Clear, and
 * offers clipped dots, Bresenham lines, frames, fills, sampled circles and curves. Small glyph
 * functions combine these into shapes. Entries pairs each class name with a glyph and a card kind.
 * WavorasPaletteImage paints a fresh canvas in a fixed order, card first and glyph over it, then
 * maps every ink through Argb.
 */
#include "design/WavorasImages.h"

#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TypInfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

constexpr int Size = 24;

// The 16 standard colours, and the ground.
enum TInk : uint8_t { Black, Maroon, Green, Olive, Navy, Purple, Teal, Silver, Gray, Red, Lime, Yellow, Blue, Fuchsia, Aqua, White, Clear };
// Indexed by TInk, so the 17 entries must stay in the enum's order, Clear last.
constexpr std::array<uint32_t, 17> Argb = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                           0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                           0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF, 0x00000000};

class TCanvas16 {
public:
  TCanvas16() { FInk.fill(Clear); }

  void Dot(int X, int Y, TInk Ink) {
    // Points off the grid are dropped, so shapes may run past the edges. The index is row-major:
    // (3, 2) lands at 2 * 24 + 3 = 51.
    if (X >= 0 && X < Size && Y >= 0 && Y < Size) FInk[static_cast<size_t>(Y * Size + X)] = Ink;
  }
  void Fill(int X0, int Y0, int X1, int Y1, TInk Ink) {
    for (int y = Y0; y <= Y1; ++y)
      for (int x = X0; x <= X1; ++x) Dot(x, y, Ink);
  }
  void Frame(int X0, int Y0, int X1, int Y1, TInk Ink) {
    Line(X0, Y0, X1, Y0, Ink);
    Line(X1, Y0, X1, Y1, Ink);
    Line(X1, Y1, X0, Y1, Ink);
    Line(X0, Y1, X0, Y0, Ink);
  }
  void Line(int X0, int Y0, int X1, int Y1, TInk Ink) {
    // Bresenham with one integer error term, both end points included. For (0,0) to (3,1): dx = 3,
    // dy = -1, err = 2, which plots (0,0), (1,0), (2,1), (3,1).
    const int dx = std::abs(X1 - X0), dy = -std::abs(Y1 - Y0), sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      Dot(X0, Y0, Ink);
      if (X0 == X1 && Y0 == Y1) return;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, X0 += sx;
      if (e2 <= dx) err += dx, Y0 += sy;
    }
  }
  // The curve Y = F(X) from X0 to X1, joined from column to column.
  void Curve(int X0, int X1, const std::function<double(int)>& F, TInk Ink) {
    // The first column joins its own point, giving a single dot. Each later column draws a line
    // from the previous column's y to its own, so steep slopes leave no gaps. F is called twice at
    // X0.
    int lastY = static_cast<int>(std::lround(F(X0)));
    for (int x = X0; x <= X1; ++x) {
      const int y = static_cast<int>(std::lround(F(x)));
      Line(x == X0 ? x : x - 1, lastY, x, y, Ink);
      lastY = y;
    }
  }
  void Circle(int Cx, int Cy, int R, TInk Ink) {
    // Places 64 dots at evenly spaced angles, with no lines between them.
    for (int a = 0; a < 64; ++a) {
      const double t = a * 2 * M_PI / 64;
      Dot(Cx + static_cast<int>(std::lround(R * std::cos(t))), Cy + static_cast<int>(std::lround(R * std::sin(t))), Ink);
    }
  }
  // An arrow head pointing right with its tip at (X, Y).
  void ArrowRight(int X, int Y, TInk Ink) {
    // Vertical strokes at X, X-1 and X-2 with half-heights 0, 1 and 2 make a triangle five pixels
    // tall at its base.
    for (int i = 0; i < 3; ++i) Line(X - i, Y - i, X - i, Y + i, Ink);
  }

  TPaletteImage Image() const {
    TPaletteImage im{Size, Size, {}};
    im.Pixels.reserve(FInk.size());
    // Pixels come out row-major, in FInk's order.
    for (TInk i : FInk) im.Pixels.push_back(Argb[i]);
    return im;
  }

private:
  std::array<TInk, Size * Size> FInk;
};

// --- Shapes (within the card's inside, x and y from 3 to 20) ---------------------------------------

void Wave(TCanvas16& C, int Top, int Bottom, TInk Ink, double Cycles = 1.5, double Phase = 0, int X0 = 4, int X1 = 19) {
  // Screen y grows downward, so the sine is subtracted from mid. With Top 6 and Bottom 17 the wave
  // centres on 11.5 with amplitude 5.5, running Cycles periods from X0 to X1.
  const double mid = (Top + Bottom) / 2.0, amp = (Bottom - Top) / 2.0;
  C.Curve(X0, X1, [=](int x) { return mid - amp * std::sin(Phase + (x - X0) * Cycles * 2 * M_PI / (X1 - X0)); }, Ink);
}

void Bars(TCanvas16& C, int Top, int Bottom, TInk Ink) {
  // Heights are fractions of Bottom - Top. Each bar is two columns wide, at x = 4, 7, …, 19. Bars
  // stop at Bottom - 1, so the gray axis stays visible. For Spectrum (5, 19), 1.0 reaches row 5
  // and 0.35 reaches 19 - lround(4.9) = 14.
  constexpr std::array<double, 6> heights = {0.35, 1.0, 0.55, 0.8, 0.3, 0.5};
  C.Line(3, Bottom, 20, Bottom, Gray);
  for (size_t i = 0; i < heights.size(); ++i) {
    const int x = 4 + 3 * static_cast<int>(i);
    C.Fill(x, Bottom - static_cast<int>(std::lround(heights[i] * (Bottom - Top))), x + 1, Bottom - 1, Ink);
  }
}

void Page(TCanvas16& C, int X0, int Y0, int X1, int Y1) {
  C.Fill(X0, Y0, X1, Y1, White);
  C.Frame(X0, Y0, X1, Y1, Gray);
  // The fold runs from (X1-3, Y0) to (X1, Y0+3). The next two steps make the frame's top-edge
  // pixels right of the fold, and the first right-edge pixel, transparent.
  C.Line(X1 - 3, Y0, X1, Y0 + 3, Gray);
  C.Fill(X1 - 2, Y0, X1, Y0, Clear);
  C.Dot(X1, Y0 + 1, Clear);
}

// Blocks of a buffer: Count blocks of Width columns side by side from X, rows Y0 to Y1.
void Blocks(TCanvas16& C, int X, int Count, int Width, int Y0, int Y1, TInk Ink) {
  for (int i = 0; i < Count; ++i) {
    // The stride of Width + 1 leaves one empty column between blocks. DecBuffer's two 3-wide
    // blocks from x = 14 cover 14 to 16 and 18 to 20.
    C.Fill(X + i * (Width + 1), Y0, X + i * (Width + 1) + Width - 1, Y1, Ink);
    C.Frame(X + i * (Width + 1), Y0, X + i * (Width + 1) + Width - 1, Y1, Navy);
  }
}

// Stems at every Step columns from 4 to 19, under a slow sine.
void Stems(TCanvas16& C, int Step, TInk Ink) {
  C.Line(3, 14, 20, 14, Gray);
  // Step 2 gives eight stems (4, 6, …, 18); step 5 gives four (4, 9, 14, 19). Interpolator and
  // Decimator differ only in this density.
  for (int x = 4; x <= 19; x += Step) {
    // Each stem rises from the axis at row 14 to a slow sine of height 8 and ends in a black dot.
    const int y = static_cast<int>(std::lround(14 - 8 * std::sin((x - 2) * M_PI / 17)));
    C.Line(x, 14, x, y, Ink);
    C.Dot(x, y, Black);
  }
}

void Signal(TCanvas16& C) { Wave(C, 6, 17, Blue); }
void Spectrum(TCanvas16& C) { Bars(C, 5, 19, Green); }
void Mux(TCanvas16& C) {
  // Three inputs from rows 5, 11 and 17 meet at (12, 11), which a single line then carries to the
  // arrow.
  for (int y : {5, 11, 17}) C.Line(4, y, 12, 11, Blue);
  C.Line(12, 11, 19, 11, Blue);
  C.ArrowRight(20, 11, Blue);
}
void Demux(TCanvas16& C) {
  C.Line(3, 11, 10, 11, Blue);
  for (int y : {5, 11, 17}) {
    C.Line(10, 11, 18, y, Blue);
    C.ArrowRight(20, y, Blue);
  }
}
void Generator(TCanvas16& C) {
  C.Circle(7, 11, 4, Red);
  // A small sine inside the circle, then a larger one leaving it to the right.
  C.Curve(5, 9, [](int x) { return 11 - 2 * std::sin((x - 5) * M_PI / 2); }, Red);
  C.Curve(12, 20, [](int x) { return 11 - 5 * std::sin((x - 12) * 2 * M_PI / 8); }, Maroon);
}
void Filter(TCanvas16& C) {
  C.Line(3, 19, 20, 19, Gray);
  C.Line(3, 4, 3, 19, Gray);
  // Flat at row 6 left of x = 10, then a logistic step centred on x = 13. At x = 10 it is about
  // 6.75, at x = 20 about 17.98, so the curve drops low on the grid as x grows.
  C.Curve(4, 20, [](int x) { return x < 10 ? 6.0 : 6.0 + 12.0 / (1 + std::exp(-(x - 13) * 0.9)); }, Teal);
}
void FileArrow(TCanvas16& C, bool Out) {
  // Out is true for TSignalRead: the page is on the left and the arrow leaves it. False, for
  // TSignalWrite, puts the arrow on the left pointing into a page on the right. Both arrows point
  // right, with a two-row shaft and a head on each row.
  Page(C, Out ? 3 : 11, 4, Out ? 12 : 20, 19);
  Wave(C, 9, 14, Blue, 1.0, 0, Out ? 5 : 13, Out ? 10 : 18);
  C.Fill(Out ? 13 : 3, 11, Out ? 18 : 8, 12, Olive);
  C.ArrowRight(Out ? 20 : 10, 11, Olive);
  C.ArrowRight(Out ? 20 : 10, 12, Olive);
}
void DecBuffer(TCanvas16& C) {
  Blocks(C, 3, 1, 7, 6, 17, Aqua);
  C.ArrowRight(13, 11, Black);
  Blocks(C, 14, 2, 3, 8, 15, Aqua);
}
void IncBuffer(TCanvas16& C) {
  Blocks(C, 3, 2, 3, 8, 15, Aqua);
  C.ArrowRight(13, 11, Black);
  Blocks(C, 14, 1, 7, 6, 17, Aqua);
}
void Interpolator(TCanvas16& C) { Stems(C, 2, Purple); }
void Decimator(TCanvas16& C) { Stems(C, 5, Purple); }
void SpectrumAnalyzer(TCanvas16& C) {
  Wave(C, 4, 9, Blue, 2.0);
  Bars(C, 12, 20, Green);
}
void SignalAnalyzer(TCanvas16& C) {
  // An olive sin² hump and a blue oscillation shaped by a smaller sin² envelope.
  C.Curve(4, 19, [](int x) { return 19 - 14 * std::pow(std::sin((x - 4) * M_PI / 15), 2); }, Olive);
  C.Curve(4, 19, [](int x) { return 13 - 6 * std::pow(std::sin((x - 4) * M_PI / 15), 2) * std::sin((x - 4) * 1.3); }, Blue);
}
void CrossSpectrumAnalyzer(TCanvas16& C) {
  Wave(C, 3, 7, Blue, 1.5);
  Wave(C, 7, 11, Red, 1.5, 1.2);
  Bars(C, 13, 20, Green);
}
void BiSpectrumAnalyzer(TCanvas16& C) {
  constexpr std::array<TInk, 4> inks = {Navy, Blue, Lime, Yellow};
  // Row i holds 5 - i cells of 2 by 2, for 5 + 4 + 3 + 2 + 1 = 15 cells in a triangle. Colours
  // cycle by (i + j) % 4 along the diagonals.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j <= 4 - i; ++j) C.Fill(4 + 3 * j, 17 - 3 * i, 5 + 3 * j, 18 - 3 * i, inks[static_cast<size_t>((i + j) % 4)]);
  C.Line(3, 20, 20, 20, Gray);
  C.Line(3, 3, 3, 20, Gray);
}
void Browse(TCanvas16& C) {
  Wave(C, 4, 14, Blue, 3.0);
  C.Fill(3, 17, 20, 20, Silver);
  C.Frame(3, 17, 20, 20, Gray);
  C.Fill(8, 18, 12, 19, Navy);
}
void Out(TCanvas16& C) {
  C.Fill(4, 9, 7, 14, Black);
  for (int i = 0; i < 5; ++i) C.Line(8 + i, 9 - i, 8 + i, 14 + i, Black);
  // Arcs of radius 4 and 7 around (12, 11) span a = -24 to 24, that is ±24π/64 = ±67.5°.
  for (int r : {4, 7})  // sound waves: arcs right of the cone
    for (int a = -24; a <= 24; ++a)
      C.Dot(12 + static_cast<int>(std::lround(r * std::cos(a * M_PI / 64))),
            11 + static_cast<int>(std::lround(r * std::sin(a * M_PI / 64))), Gray);
}
void In(TCanvas16& C) {
  C.Fill(9, 3, 14, 12, Gray);
  C.Frame(9, 3, 14, 12, Black);
  for (int y = 5; y <= 10; y += 2) C.Line(10, y, 13, y, Silver);
  C.Line(7, 10, 7, 13, Black);
  C.Line(16, 10, 16, 13, Black);
  C.Line(8, 14, 15, 14, Black);
  C.Line(11, 15, 11, 18, Black);
  C.Line(12, 15, 12, 18, Black);
  C.Line(8, 19, 15, 19, Black);
}
void Timer(TCanvas16& C) {
  // Filling rings of radius 0 to 7 makes a white face. A black rim at radius 8, two hands and a
  // crown above are drawn over it.
  for (int r = 0; r <= 7; ++r) C.Circle(11, 12, r, White);
  C.Circle(11, 12, 8, Black);
  C.Line(11, 12, 11, 6, Black);
  C.Line(11, 12, 15, 14, Red);
  C.Fill(10, 2, 12, 3, Black);
}

enum TFrameKind { fkPlain, fkDialog, fkList };

// The card under every glyph; a dialog's card has a title bar, a list's lies on two more.
void Card(TCanvas16& C, TFrameKind Kind) {
  // A list draws three cards from i = 2 down to 0, so the white front card is painted last, on
  // top. They span 3 to 22, 2 to 21 and 1 to 20. A plain or dialog card spans 1 to 22.
  const int back = Kind == fkList ? 2 : 0;
  for (int i = back; i >= 0; --i) {
    C.Fill(1 + i, 1 + i, 22 - back + i, 22 - back + i, i == 0 ? White : Silver);
    C.Frame(1 + i, 1 + i, 22 - back + i, 22 - back + i, Gray);
  }
  if (Kind == fkDialog) {
    // A dialog's title bar covers rows 1 and 2, with a small white mark near its right end.
    C.Fill(1, 1, 22, 2, Navy);
    C.Fill(19, 2, 20, 2, White);
  }
}

struct TImageEntry {
  const char* ClassName;
  void (*Glyph)(TCanvas16&);
  TFrameKind Frame;
};

// The order is palette order, as WavorasImageClasses returns it. Dialogs and lists reuse a
// component's glyph with another card kind. The count in the array type must match the entries.
constexpr std::array<TImageEntry, 32> Entries = {{
    {"TSignal", Signal, fkPlain},
    {"TSpectrum", Spectrum, fkPlain},
    {"TSignalMux", Mux, fkPlain},
    {"TSignalDemux", Demux, fkPlain},
    {"TSignalGenerator", Generator, fkPlain},
    {"TSignalFilter", Filter, fkPlain},
    {"TSignalRead", [](TCanvas16& C) { FileArrow(C, true); }, fkPlain},
    {"TSignalWrite", [](TCanvas16& C) { FileArrow(C, false); }, fkPlain},
    {"TSignalDecBuffer", DecBuffer, fkPlain},
    {"TSignalIncBuffer", IncBuffer, fkPlain},
    {"TSignalInterpolator", Interpolator, fkPlain},
    {"TSignalDecimator", Decimator, fkPlain},
    {"TSpectrumAnalyzer", SpectrumAnalyzer, fkPlain},
    {"TSignalAnalyzer", SignalAnalyzer, fkPlain},
    {"TCrossSpectrumAnalyzer", CrossSpectrumAnalyzer, fkPlain},
    {"TBiSpectrumAnalyzer", BiSpectrumAnalyzer, fkPlain},
    {"TSpectrumAnalyzerDialog", SpectrumAnalyzer, fkDialog},
    {"TSignalGeneratorDialog", Generator, fkDialog},
    {"TBiSpectrumAnalyzerDialog", BiSpectrumAnalyzer, fkDialog},
    {"TCrossSpectrumAnalyzerDialog", CrossSpectrumAnalyzer, fkDialog},
    {"TSignalFilterDialog", Filter, fkDialog},
    {"TSignalBrowse", Browse, fkPlain},
    {"TSignalOut", Out, fkPlain},
    {"TSignalIn", In, fkPlain},
    {"TSignalTimer", Timer, fkPlain},
    {"TSignalList", Signal, fkList},
    {"TSignalGeneratorList", Generator, fkList},
    {"TSignalFilterList", Filter, fkList},
    {"TSignalReadList", [](TCanvas16& C) { FileArrow(C, true); }, fkList},
    {"TSignalWriteList", [](TCanvas16& C) { FileArrow(C, false); }, fkList},
    {"TSpectrumAnalyzerList", SpectrumAnalyzer, fkList},
    {"TSignalAnalyzerList", SignalAnalyzer, fkList},
}};

}  // namespace

const std::vector<std::string>& WavorasImageClasses() {
  // Built once on the first call and kept for the program's life.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& e : Entries) n.emplace_back(e.ClassName);
    return n;
  }();
  return names;
}

TPaletteImage WavorasPaletteImage(const std::string& ClassName) {
  // A linear search with SameText, so case is ignored.
  const auto it = std::find_if(Entries.begin(), Entries.end(),
                               [&](const TImageEntry& E) { return SameText(E.ClassName, ClassName); });
  if (it == Entries.end()) ERaise("No palette image for " + ClassName);
  TCanvas16 c;
  // The card comes before the glyph, so the glyph's pixels overwrite it.
  Card(c, it->Frame);
  it->Glyph(c);
  return c.Image();
}
