// The matrix grid series: cell colours under each palette style, the palette and its legend, the
// click test, the value range, and FeedGridSeries.
#include "charting/QuorbelTee.h"
#include "platform/chart/Gallery.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A real Rows x Cols matrix from its values row by row.
void SetMatrix(TZundra& M, int Rows, int Cols, const std::vector<double>& Values) {
  M.SetIt(Rows, Cols, false, std::span<const double>(Values));
}

// A plain chart with one grid series on it, its axes on the grid's outer edges (so that no cell
// centre lies under the plot's frame).
struct GridChart {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  TZundraGridSeries* Series = new TZundraGridSeries(&Owner);
  TZundra M;

  GridChart(int Rows, int Cols, const std::vector<double>& Values, int Width = 300, int Height = 200) {
    MakePlain(*Chart, Width, Height);
    Series->SetParentChart(Chart);
    SetMatrix(M, Rows, Cols, Values);
    FeedGridSeries(&M, Series);
    Chart->BottomAxis().SetMinMax(-0.5, Cols - 0.5);
    Chart->LeftAxis().SetMinMax(-0.5, Rows - 0.5);
  }
  // The chart drawn; the pixel at the centre of cell (Row, Col) in the last picture.
  QImage Draw() { return Picture = Chart->ToImage(); }
  TColor Cell(int Row, int Col) const {
    const int x = Series->CalcXPosValue(Col), y = Series->CalcYPosValue(M.Rows() - 1 - Row);
    return FromQColor(Picture.pixelColor(x, y));
  }
  QImage Picture;
};

}  // namespace

// Colours of the default palette (navy $800000 at the minimum, white at the maximum): each part is
// bottom + f * (top - bottom), rounded with ties to even (Python's round(127.5) = 128,
// round(128 + 0.5 * 127) = round(191.5) = 192).
// A NaN cell comes out black.
TEST(GridSeries, CellsTakeTheirColoursFromTheValueRange) {
  GridChart g(1, 4, {-1, 1, 3, NaN});
  g.Draw();
  struct TCase {
    int Col;
    TColor Expected;
  };
  for (const TCase& c : {TCase{0, clNavy}, TCase{1, 0xC08080}, TCase{2, clWhite}, TCase{3, clBlack}}) {
    SCOPED_TRACE(c.Col);
    EXPECT_EQ(g.Cell(0, c.Col), c.Expected);
    EXPECT_EQ(g.Series->CellColor(g.M.Values()[c.Col]), c.Expected);
  }
  EXPECT_EQ(g.Series->PaletteMin(), -1);
  EXPECT_EQ(g.Series->PaletteRange(), 4);
}

// [[1, 2, 3], [4, 5, 6]]: value 1 is drawn at the top left (X 0, Y 1), 6 at the bottom right.
TEST(GridSeries, MatrixRowZeroIsAtTheTopAndClicksFindTheValueIndex) {
  GridChart g(2, 3, {1, 2, 3, 4, 5, 6});
  g.Draw();
  EXPECT_EQ(g.Cell(0, 0), clNavy);
  EXPECT_EQ(g.Cell(1, 2), clWhite);
  EXPECT_EQ(FromQColor(g.Picture.pixelColor(g.Series->CalcXPosValue(0), g.Series->CalcYPosValue(1))), clNavy);
  TZundraGridSeries* s = g.Series;
  struct TCase {
    double X, Y;
    int Index;
  };
  for (const TCase& c : {TCase{2, 0, 5}, TCase{0, 1, 0}, TCase{1, 1, 1}, TCase{0, 0, 3}, TCase{1.4, 0.4, 4}}) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    EXPECT_EQ(s->Clicked(s->CalcXPosValue(c.X), s->CalcYPosValue(c.Y)), c.Index);
  }
  // Beyond the grid: the half cell left of column 0, right of column 2, below row 1, above row 0.
  g.Chart->BottomAxis().SetMinMax(-1, 3);
  g.Chart->LeftAxis().SetMinMax(-1, 2);
  g.Draw();
  for (const TCase& c :
       {TCase{-0.7, 0, -1}, TCase{2.7, 0, -1}, TCase{1, -0.7, -1}, TCase{1, 1.7, -1}, TCase{-0.3, 0, 3}}) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    EXPECT_EQ(s->Clicked(s->CalcXPosValue(c.X), s->CalcYPosValue(c.Y)), c.Index);
  }
  TZundraGridSeries loose(nullptr);
  EXPECT_EQ(loose.Clicked(10, 10), -1);
}

// With the axes on the grid's outer edges every cell is a third of the plot wide and the grid
// covers the plot exactly.
TEST(GridSeries, CellsTileThePlot) {
  GridChart g(2, 3, {1, 2, 3, 4, 5, 6}, 301, 200);
  g.Draw();
  const QRect plot = g.Chart->ChartRect();
  const int y = g.Series->CalcYPosValue(1);  // matrix row 0
  int widths[3] = {0, 0, 0};
  for (int x = plot.left() + 1; x < plot.right(); ++x) {
    const TColor c = FromQColor(g.Picture.pixelColor(x, y));
    for (int col = 0; col < 3; ++col) widths[col] += c == g.Series->CellColor(g.M.Values()[col]);
  }
  const double cell = plot.width() / 3.0;
  for (int col = 0; col < 3; ++col) EXPECT_NEAR(widths[col], cell, 2) << col;
  EXPECT_EQ(widths[0] + widths[1] + widths[2], plot.right() - plot.left() - 1);
}

// Zoomed into a large matrix only the visible cells are drawn, each in its own colour.
TEST(GridSeries, ZoomedIntoALargeMatrixTheVisibleCellsKeepTheirColours) {
  std::vector<double> values(200 * 300);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 7);
  GridChart g(200, 300, values);
  g.Chart->BottomAxis().SetMinMax(99.5, 105.5);
  g.Chart->LeftAxis().SetMinMax(49.5, 53.5);
  g.Draw();
  for (int row = 200 - 1 - 53; row <= 200 - 1 - 50; ++row)
    for (int col = 100; col <= 105; ++col)
      EXPECT_EQ(g.Cell(row, col), g.Series->CellColor(values[static_cast<size_t>(row * 300 + col)]))
          << row << "," << col;
}

// A constant matrix has no range: every cell is TopColor, the palette stays empty and the legend
// shows the one value.
TEST(GridSeries, AConstantMatrixIsDrawnInTheTopColour) {
  GridChart g(2, 2, {4, 4, 4, 4});
  g.Series->SetTopColor(clRed);
  g.Draw();
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(g.Cell(r, c), clRed);
  EXPECT_EQ(g.Series->PaletteRange(), 0);
  EXPECT_TRUE(g.Series->Palette().empty());
  ASSERT_EQ(g.Series->LegendItemCount(), 1);
  EXPECT_EQ(g.Series->LegendItemText(0), "4");
  // A matrix with a range again gets its palette at the next drawing.
  SetMatrix(g.M, 1, 2, {0, 1});
  FeedGridSeries(&g.M, g.Series);
  g.Draw();
  EXPECT_EQ(g.Series->Palette().size(), 10u);
}

// 10 steps over 0 .. 9: entry i holds value i and the parts round(255 i / 9), round(255 i / 9),
// round(128 + 127 i / 9) (computed with Python's round, ties to even).
TEST(GridSeries, PaletteAndLegendRunFromTheLargestValueDown) {
  std::vector<double> values(10);
  for (int i = 0; i < 10; ++i) values[static_cast<size_t>(i)] = 9 - i;
  GridChart g(2, 5, values);
  g.Chart->Legend().Visible = true;
  g.Draw();
  const TPaletteList& p = g.Series->Palette();
  ASSERT_EQ(p.size(), 10u);
  const int red[10] = {0, 28, 57, 85, 113, 142, 170, 198, 227, 255};
  const int blue[10] = {128, 142, 156, 170, 184, 199, 213, 227, 241, 255};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(p[static_cast<size_t>(i)].Value, i);
    EXPECT_EQ(p[static_cast<size_t>(i)].Color, static_cast<TColor>(red[i] | red[i] << 8 | blue[i] << 16));
  }
  ASSERT_EQ(g.Series->LegendItemCount(), 10);
  EXPECT_EQ(g.Series->LegendItemText(0), "9");
  EXPECT_EQ(g.Series->LegendItemText(9), "0");
  g.Series->SetValueFormat("0.00");
  EXPECT_EQ(g.Series->LegendItemText(1), "8.00");
  SaveTestPicture(g.Draw(), "grid_series_legend.png");
  // Right of the plot the legend's symbols carry the palette's colours, the largest value on top.
  const QRect plot = g.Chart->ChartRect();
  const TColor middle = p[5].Color;
  int navy = 0, mid = 0;
  double navyY = 0, midY = 0;
  for (int y = 0; y < g.Picture.height(); ++y)
    for (int x = plot.right() + 2; x < g.Picture.width(); ++x) {
      if (IsColor(g.Picture, x, y, clNavy)) ++navy, navyY += y;
      if (IsColor(g.Picture, x, y, middle)) ++mid, midY += y;
    }
  ASSERT_GT(navy, 50);
  ASSERT_GT(mid, 50);
  EXPECT_GT(navyY / navy, midY / mid);
}

// A palette of more entries than the chart has room for lists as many as fit, evenly spaced from
// the largest value to the smallest.
TEST(GridSeries, ALongLegendStaysInsideTheChart) {
  GridChart g(1, 2, {0, 99}, 300, 160);
  g.Chart->Legend().Visible = true;
  g.Series->SetPaletteSteps(100);
  const QImage picture = g.Draw();
  const int x = g.Chart->ChartRect().right() + 12;  // inside the legend, left of its symbols
  int lowestFrame = -1;
  for (int y = 0; y < picture.height(); ++y)
    for (int dx = 0; dx < 60; ++dx)
      if (IsColor(picture, x + dx, y, 0x808080)) lowestFrame = y;
  EXPECT_GT(lowestFrame, 100);
  EXPECT_LT(lowestFrame, picture.height() - 4);
  EXPECT_EQ(g.Series->LegendItemCount(), 100);
  // Both ends of the scale are listed: the navy of the smallest value shows in the legend.
  int navy = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int dx = 0; dx < 60; ++dx) navy += IsColor(picture, x + dx, y, clNavy);
  EXPECT_GT(navy, 50);
  SaveTestPicture(picture, "grid_series_long_legend.png");
}

TEST(GridSeries, PaletteStepsBelowTwoAreRefused) {
  TZundraGridSeries s(nullptr);
  for (int steps : {1, 0, -3}) {
    SCOPED_TRACE(steps);
    EXPECT_EQ(MessageOf([&] { s.SetPaletteSteps(steps); }), "PaletteSteps < 2");
    EXPECT_EQ(s.PaletteSteps(), 10);
  }
  s.SetPaletteSteps(2);
  EXPECT_EQ(s.PaletteSteps(), 2);
}

// Colour, steps and style changes rebuild or empty the palette as each promises.
TEST(GridSeries, SettingsRebuildThePalette) {
  GridChart g(1, 2, {0, 10});
  TZundraGridSeries* s = g.Series;
  s->UpdatePalette();
  s->SetPaletteSteps(3);
  ASSERT_EQ(s->Palette().size(), 3u);
  EXPECT_DOUBLE_EQ(s->Palette()[1].Value, 5);
  s->SetBottomColor(clBlack);
  EXPECT_EQ(s->Palette()[0].Color, clBlack);
  EXPECT_EQ(s->Palette()[1].Color, 0x808080u);  // round(127.5) = 128
  s->SetPaletteStyle(palCustom);
  EXPECT_TRUE(s->Palette().empty());
  s->SetTopColor(clRed);  // not palRange: no rebuild
  EXPECT_TRUE(s->Palette().empty());
  // A new matrix is coloured over the last build's range until the palette is rebuilt.
  s->SetPaletteStyle(palRange);
  s->UpdatePalette();
  TZundra wider;
  SetMatrix(wider, 1, 2, {0, 20});
  s->SetMatrix(&wider);
  EXPECT_EQ(s->CellColor(20), clRed);
  EXPECT_EQ(s->PaletteMax(), 10);
}

// The custom styles read the palette the caller fills; an empty palette gives BottomColor.
TEST(GridSeries, CustomPalettesPickTheirEntries) {
  GridChart g(1, 2, {0, 10});
  TZundraGridSeries* s = g.Series;
  s->UpdatePalette();  // minimum 0
  s->SetPaletteStyle(palCustom);
  EXPECT_EQ(s->CellColor(3), clNavy);
  struct TCase {
    double V;
    TColor Custom;
    TColor RangeCustom;  // entry trunc(3 / 6 * v), held within 0 .. 2
  };
  for (const TCase& c : {TCase{1, clRed, clRed}, TCase{2, clRed, clLime}, TCase{3, clLime, clLime},
                         TCase{4.5, clLime, clBlue}, TCase{5, clLime, clBlue}, TCase{9, clBlue, clBlue},
                         TCase{-4, clRed, clRed}, TCase{NaN, clBlue, clRed}}) {
    SCOPED_TRACE(c.V);
    s->SetPaletteStyle(palCustom);
    s->Palette() = {{2, clRed}, {5, clLime}, {8, clBlue}};
    EXPECT_EQ(s->CellColor(c.V), c.Custom);
    s->SetPaletteStyle(palRangeCustom);
    s->Palette() = {{2, clRed}, {5, clLime}, {8, clBlue}};
    EXPECT_EQ(s->CellColor(c.V), c.RangeCustom);
  }
  s->Palette().clear();
  EXPECT_EQ(s->CellColor(5), clNavy);
  s->Palette() = {{3, clRed}, {3, clLime}};  // no span: h is the entry count
  EXPECT_EQ(s->CellColor(0.4), clRed);
  EXPECT_EQ(s->CellColor(0.6), clLime);
}

// The ranges span the rows and columns; SetMatrix leaves placeholder points so the series is not
// empty; a detached series draws nothing.
TEST(GridSeries, RangesFollowTheMatrixShape) {
  GridChart g(2, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  TZundraGridSeries* s = g.Series;
  g.Chart->BottomAxis().SetAutomatic(true);
  g.Chart->LeftAxis().SetAutomatic(true);
  EXPECT_EQ(s->MaxXValue(), 4.5);
  EXPECT_EQ(s->MaxYValue(), 1.5);
  EXPECT_EQ(s->MinXValue(), -0.5);
  EXPECT_GT(s->Count(), 0);
  // Navy pixels: the cell of the smallest value.
  auto navyPixels = [&] {
    const QImage picture = g.Draw();
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) n += IsColor(picture, x, y, clNavy);
    return n;
  };
  EXPECT_GT(navyPixels(), 100);
  EXPECT_EQ(g.Chart->BottomAxis().Max(), 4.5);  // the whole cells, no margin beyond
  EXPECT_EQ(g.Chart->LeftAxis().Max(), 1.5);
  s->SetMatrix(nullptr);
  EXPECT_EQ(s->MaxXValue(), 0);
  EXPECT_EQ(s->Count(), 0);
  EXPECT_EQ(s->LegendItemCount(), 10);  // the palette outlives the matrix
  EXPECT_EQ(navyPixels(), 0);
  // A complex matrix set directly (FeedGridSeries refuses it) is not drawn either.
  TZundra c;
  c.SetIt(1, 1, true, {1, 2});
  s->SetMatrix(&c);
  EXPECT_EQ(navyPixels(), 0);
  s->SetMatrix(nullptr);
}

TEST(FeedGridSeries, RaisesForComplexAndNilAndLeavesTheSeriesAsItWas) {
  TZundraGridSeries s(nullptr);
  TZundra a, c;
  SetMatrix(a, 1, 2, {1, 2});
  FeedGridSeries(&a, &s);
  c.SetIt(1, 1, true, {1, 2});
  EXPECT_EQ(MessageOf([&] { FeedGridSeries(&c, &s); }), "A.Complex");
  EXPECT_EQ(MessageOf([&] { FeedGridSeries(nullptr, &s); }), "A = nil");
  EXPECT_EQ(MessageOf([&] { FeedGridSeries(&a, nullptr); }), "Series = nil");
  EXPECT_EQ(s.Matrix(), &a);
}

TEST(GridSeries, SitsInTheGalleryAndPublishesItsSettings) {
  const TTeeSeriesGalleryEntry* e = FindTeeSeries("TZundraGridSeries");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Description, "Zundra Grid");
  EXPECT_EQ(e->Page, "Halcyra");
  EXPECT_EQ(e->NumGallerySeries, 1);
  TComponent owner(nullptr);
  TChartSeries* s = CreateNewSeries("tzundragridseries", &owner, nullptr);
  EXPECT_NE(dynamic_cast<TZundraGridSeries*>(s), nullptr);
  EXPECT_EQ(GetOrdProp(*s, "TopColor"), clWhite);
  EXPECT_EQ(GetOrdProp(*s, "BottomColor"), clNavy);
  EXPECT_EQ(GetOrdProp(*s, "PaletteSteps"), 10);
  EXPECT_EQ(s->EditorClass(), "TZundraGridSeriesEditor");
}

// With automatic axes the edge cells are as wide and as high as the inner ones.
TEST(GridSeries, EdgeCellsAreAsLargeAsTheInnerOnes) {
  GridChart g(2, 3, {1, 2, 3, 4, 5, 6});
  g.Chart->BottomAxis().SetAutomatic(true);
  g.Chart->LeftAxis().SetAutomatic(true);
  const QImage picture = g.Draw();
  const QRect plot = g.Chart->ChartRect();
  // Runs of one colour along a line through each row, and along a column through both rows.
  auto runs = [&](QPoint From, QPoint Step, int Count) {
    std::vector<int> lengths;
    QColor last;
    for (int k = 0; k < Count; ++k) {
      const QColor c = picture.pixelColor(From + k * Step);
      if (lengths.empty() || c != last) lengths.push_back(0);
      ++lengths.back();
      last = c;
    }
    return lengths;
  };
  for (int y : {plot.top() + plot.height() / 4, plot.bottom() - plot.height() / 4}) {
    const std::vector<int> widths = runs(QPoint(plot.left() + 1, y), QPoint(1, 0), plot.width() - 2);
    ASSERT_EQ(widths.size(), 3u) << y;
    EXPECT_LE(*std::max_element(widths.begin(), widths.end()) - *std::min_element(widths.begin(), widths.end()), 2);
  }
  const std::vector<int> heights = runs(QPoint(plot.left() + plot.width() / 6, plot.top() + 1), QPoint(0, 1), plot.height() - 2);
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_LE(std::abs(heights[0] - heights[1]), 2);
}
