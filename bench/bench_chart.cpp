// Drawing a long line into a 1600x900 image: our chart (per-pixel-column reduction) against QPainter
// drawing the same points as one polyline, at 2^20 points, and against a Qt Charts line series at
// 2^16 points. Every case draws the whole picture (background and line; the charts also axes and
// labels) into the same kind of image. OurChartNewData feeds new values through FeedSeries before
// each drawing, as a chart bound to a running analyzer does.

#include "charting/QuorbelTee.h"
#include "core/Quorbel.h"
#include "platform/chart/Series.h"

#include "bench/QtBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// A noisy sine of N samples.
std::vector<double> Signal(int N) {
  std::mt19937 rng(1);
  std::normal_distribution<double> noise(0, 0.2);
  std::vector<double> y(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) y[static_cast<size_t>(i)] = std::sin(i * 40.0 / N) + noise(rng);
  return y;
}

// Our chart of the benchmark's size with one line series, owned by Owner.
struct TLineChart {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  TFastLineSeries* Series = new TFastLineSeries(&Owner);
  QImage Image{kWidth, kHeight, QImage::Format_RGB32};
  TLineChart() {
    Chart->resize(kWidth, kHeight);
    Series->SetParentChart(Chart);
  }
  void Draw() {
    QPainter painter(&Image);
    Chart->Draw(painter, Image.rect());
  }
};

void OurChart(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  TLineChart c;
  TFastLineSeries* series = c.Series;
  const std::vector<double> y = Signal(n);
  series->YValues().Data() = y;
  series->XValues().Data().resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) series->XValues().Data()[static_cast<size_t>(i)] = i;
  series->RefreshSeries();
  if (const char* dump = std::getenv("BENCH_CHART_PICTURES")) {
    c.Draw();
    c.Image.save(QString(dump) + "/ours_" + QString::number(n) + ".png");
  }
  for (auto _ : st) c.Draw();
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(OurChart)->Arg(16)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void OurChartNewData(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  TLineChart c;
  // Two signals taken in turn, so that every drawing sees values it has not seen.
  TVec frames[2];
  for (TVec& f : frames) f.Size(n, false);
  const std::vector<double> y = Signal(n);
  for (int i = 0; i < n; ++i) {
    frames[0].Values()[i] = y[static_cast<size_t>(i)];
    frames[1].Values()[i] = -y[static_cast<size_t>(i)];
  }
  int k = 0;
  for (auto _ : st) {
    FeedSeries(&frames[k ^= 1], c.Series, false, 0, 1);
    c.Draw();
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(OurChartNewData)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void QPainterPolyline(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const std::vector<double> y = Signal(n);
  QPolygonF line(n);
  for (int i = 0; i < n; ++i)
    line[i] = QPointF(40 + (kWidth - 80) * double(i) / n, kHeight / 2.0 - y[static_cast<size_t>(i)] * 300);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : st) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.setPen(QPen(Qt::blue, 1));
    painter.drawPolyline(line);
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(QPainterPolyline)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void QtChartsLine(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const std::vector<double> y = Signal(n);
  QList<QPointF> points(n);
  for (int i = 0; i < n; ++i) points[i] = QPointF(i, y[static_cast<size_t>(i)]);
  auto* series = new QLineSeries;
  series->replace(points);
  auto* chart = new QChart;
  chart->addSeries(series);
  chart->createDefaultAxes();
  chart->legend()->hide();
  QChartView view(chart);
  view.resize(kWidth, kHeight);
  view.show();  // lays the chart out; an unshown view has no plot area and draws no line
  QApplication::processEvents();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  if (const char* dump = std::getenv("BENCH_CHART_PICTURES")) {
    QPainter painter(&image);
    view.render(&painter);
    image.save(QString(dump) + "/qtcharts.png");
  }
  for (auto _ : st) {
    QPainter painter(&image);
    view.render(&painter);
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(QtChartsLine)->Arg(1 << 16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
