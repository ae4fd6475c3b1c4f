// Painting a 512x512 matrix as a grid of coloured cells over a 1024x1024 plot, against the
// reference of one QImage fill of a 1024x1024 image. The grid series writes its cells as image
// rows (each cell colour computed once per row, repeated rows copied), so its drawing should cost
// no more than a few fills of the same image.

#include "charting/ZundraGridSeries.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kPlot = 1024;
constexpr int kCells = 512;

// A chart whose painted plot area (the plot with its frame) is kPlot x kPlot pixels, without
// legend, title or axes, showing the grid series of M.
struct GridChart {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  TZundraGridSeries* Series = new TZundraGridSeries(&Owner);
  QImage Image;

  explicit GridChart(TZundra* M) {
    Chart->Legend().Visible = false;
    Chart->Title().Text.clear();
    for (int k = 0; k < 4; ++k) Chart->Axis(k).SetVisible(false);
    Series->SetParentChart(Chart);
    Series->SetMatrix(M);
    Chart->BottomAxis().SetMinMax(-0.5, M->Cols() - 0.5);
    Chart->LeftAxis().SetMinMax(-0.5, M->Rows() - 0.5);
    Chart->resize(kPlot + 100, kPlot + 100);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass corrects for the margins of the first
      Image = Chart->ToImage();
      const QRect area = Chart->ChartRect().adjusted(0, 0, 1, 1);
      Chart->resize(Chart->width() + kPlot - area.width(), Chart->height() + kPlot - area.height());
    }
    Image = Chart->ToImage();
  }
};

void BM_GridSeriesDraw(benchmark::State& st) {
  TZundra m;
  m.Size(kCells, kCells, false);
  for (int i = 0; i < kCells * kCells; ++i) m.Values()[i] = std::sin(i * 0.001) * std::cos(i * 0.37);
  GridChart g(&m);
  if (g.Chart->ChartRect().adjusted(0, 0, 1, 1).size() != QSize(kPlot, kPlot)) {
    st.SkipWithError("plot area is not 1024 x 1024");
    return;
  }
  if (const char* dump = std::getenv("BENCH_GRID_PICTURE")) g.Image.save(dump);
  for (auto _ : st) {
    QPainter painter(&g.Image);
    g.Series->Draw(painter);
  }
  st.SetItemsProcessed(st.iterations() * kPlot * kPlot);
}
BENCHMARK(BM_GridSeriesDraw)->Unit(benchmark::kMicrosecond);

void BM_QImageFill(benchmark::State& st) {
  QImage image(kPlot, kPlot, QImage::Format_RGB32);
  unsigned colour = 0;
  for (auto _ : st) {
    image.fill(QColor::fromRgb(colour++ & 0xFFFFFF));
    benchmark::DoNotOptimize(image.constBits());
  }
  st.SetItemsProcessed(st.iterations() * kPlot * kPlot);
}
BENCHMARK(BM_QImageFill)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
