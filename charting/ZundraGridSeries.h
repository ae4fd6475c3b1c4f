#pragma once
// TZundraGridSeries: a chart series that paints a real matrix as a grid of coloured cells, one cell
// per value, for bispectra, bicoherence and other two-dimensional results. Cell (row, column) is
// centred on X = column, Y = Rows - 1 - row, so matrix row 0 is at the top. The colours come from
// the bottom colour (smallest value) to the top colour (largest value) over the value range of the
// last palette build; the legend lists the palette from the largest value down.
//
// Choices:
// - PaletteSteps below 2 is refused ("PaletteSteps < 2"): a palette needs both ends.
// - The series paints the visible cells into an image of the plot's size, one image row at a time
//   (each cell's colour computed once per row, rows repeated on screen copied), and draws that image
//   unscaled: a drawing costs the visible pixels, not one call per cell, and a zoomed-in large matrix
//   costs no more than a small one. A pixel takes the colour of the cell its centre lies in.
// - A value range of zero (a constant matrix) colours every cell in TopColor under palRange, and the
//   legend shows that one value in TopColor.
// - palRangeCustom with an empty palette colours every cell in BottomColor, as palCustom does.
// - The click test reads the axis values at the pixel's centre, as drawing does, and rounds them
//   down (floor), so the half cell beyond the grid's left and bottom edges answers -1 like every
//   other point off the grid.
// - NaN cells get the colour NaN arithmetic leads to, without undefined behaviour: black under
//   palRange, the first palette entry under palRangeCustom, the last one under palCustom.
// - SetMatrix(nullptr) detaches the matrix; the series then draws nothing.
// - The legend writes values with ValueFormat ("#,##0.###" by default).

#include "core/Quorbel.h"
#include "platform/chart/Series.h"
#include "platform/vcl/UnitRegistration.h"

#include <QImage>

#include <string>
#include <vector>

ZUNDRA_ENUM(TGridPaletteStyle, palRange, palRangeCustom, palCustom)

// One palette entry: a value and its colour.
struct TPaletteEntry {
  double Value;
  TColor Color;
};
using TPaletteList = std::vector<TPaletteEntry>;

// Published: TopColor ($FFFFFF), BottomColor ($800000), PaletteSteps (10), PaletteStyle (palRange)
class TZundraGridSeries : public TChartSeries {
  ZUNDRA_CLASS(TZundraGridSeries, TChartSeries)
public:

  explicit TZundraGridSeries(TComponent* AOwner);

  // The matrix shown (not owned; it must stay alive while the series draws it). Clears the points
  // and adds placeholder points so that the series counts as not empty; the palette is kept.
  void SetMatrix(TZundra* A);
  TZundra* Matrix() const { return FMatrix; }

  // Setting a different value rebuilds the palette (under palRange) and repaints.
  TColor TopColor() const { return FTopColor; }
  void SetTopColor(TColor Value);
  TColor BottomColor() const { return FBottomColor; }
  void SetBottomColor(TColor Value);
  // Raises "PaletteSteps < 2" (the setting stays as it was).
  int PaletteSteps() const { return FPaletteSteps; }
  void SetPaletteSteps(int Value);
  // Setting a different style empties the palette and repaints.
  TGridPaletteStyle PaletteStyle() const { return FPaletteStyle; }
  void SetPaletteStyle(TGridPaletteStyle Value);
  // Format of the values in the legend (FormatSample).
  const std::string& ValueFormat() const { return FValueFormat; }
  void SetValueFormat(const std::string& Value);

  // The palette: UpdatePalette fills it under palRange; the custom styles use what the caller puts
  // here, in ascending value order (Repaint afterwards).
  TPaletteList& Palette() { return FPalette; }
  const TPaletteList& Palette() const { return FPalette; }
  // Takes the matrix's value range and, when it is above 0, fills the palette with PaletteSteps
  // entries from BottomColor at the minimum to TopColor at the maximum. Raises "Complex = True" for
  // a complex matrix.
  void UpdatePalette();
  // The value range of the last palette build.
  double PaletteMin() const { return FMin; }
  double PaletteMax() const { return FMax; }
  double PaletteRange() const { return FRange; }

  // The colour of value V under the current style and range.
  TColor CellColor(double V) const;

  // The whole cells: X from -0.5 to Cols - 0.5, Y from -0.5 to Rows - 0.5 (0 for all without
  // matrix), so that automatic axes show the edge cells as wide as the others; no margin beyond.
  double MaxXValue() const override;
  double MinXValue() const override;
  double MaxYValue() const override;
  double MinYValue() const override;
  bool StickyEdges() const override { return true; }
  // The index of the value at pixel (X, Y) in the matrix's row-major storage, or -1.
  int Clicked(int X, int Y) const override;
  std::string EditorClass() const override { return "TZundraGridSeriesEditor"; }
  // The chart series' settings and, from a grid series, its colours, steps, style, value format,
  // palette and value range (not its matrix).
  void Assign(const TPersistent* Source) override;

  // Builds the palette when a non-empty matrix is set and the palette is empty.
  void DoBeforeDrawChart() override;
  // The palette from the largest value to the smallest: entry k is palette entry count - 1 - k.
  int LegendItemCount() const override;
  std::string LegendItemText(int Item) const override;
  void DrawLegendSymbol(QPainter& Painter, int Item, const QRect& Rect) const override;
  void Draw(QPainter& Painter) override;

private:
  // The bottom colour's parts and the differences top - bottom.
  void SplitColors();
  // Rebuilds the palette under palRange, then repaints.
  void ColorsChanged();
  // Legend entry Item as a palette entry (the constant-matrix entry when the palette is empty).
  TPaletteEntry LegendEntry(int Item) const;
  // A real matrix with at least one value is set.
  bool HasValues() const { return FMatrix && !FMatrix->Complex() && FMatrix->Rows() > 0 && FMatrix->Cols() > 0; }
  // The colours of Row (a matrix row) at FUsedColumns into Out.
  void RowColors(const double* Row, QRgb* Out);

  TZundra* FMatrix = nullptr;
  TColor FTopColor = clWhite;
  TColor FBottomColor = clNavy;
  int FPaletteSteps = 10;
  TGridPaletteStyle FPaletteStyle = palRange;
  std::string FValueFormat = "#,##0.###";
  TPaletteList FPalette;
  double FMin = 0, FMax = 0, FRange = 0, FInvRange = 0;
  double FBottom[3] = {0, 0, 0};  // red, green, blue
  double FDiff[3] = {0, 0, 0};
  // Drawing buffers, kept between drawings.
  QImage FBitmap;                        // the visible cells at screen size
  std::vector<int> FColumnOf;            // per bitmap column: its entry in FUsedColumns
  std::vector<int> FRowOf;               // per bitmap row: the cell's value on the vertical axis
  std::vector<int> FUsedColumns;         // the matrix columns shown, left to right
  std::vector<double> FRowValues;        // one row's values at FUsedColumns
  std::vector<QRgb> FRowColors;          // and their colours
};

// Registers TZundraGridSeries in the series gallery at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(ZundraGridSeries)
