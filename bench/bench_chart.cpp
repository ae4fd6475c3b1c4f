// Drawing a long line into a 1600x900 image: our chart (per-pixel-column reduction) against QPainter
// drawing the same points as one polyline, at 2^20 points, and against a Qt Charts line series at
// 2^16 points. Every case draws the whole picture (background and line; the charts also axes and
// labels) into the same kind of image. OurChartNewData feeds new values through FeedSeries before
// each drawing, as a chart bound to a running analyzer does.
//
// The live demos' charts at device-pixel ratio 1 and 2 (the argument) on the same device pixels, as
// a screen at scale 1 and at scale 2 shows them: the time line of 4,096 samples, a phase scope's
// polar plot and a Lissajous figure, each fed new values before every drawing. The frames a second
// (counter "fps") of ratio 2 over those of ratio 1 measure what scale 2 costs.

#include "charting/QuorbelTee.h"
#include "core/Quorbel.h"
#include "platform/chart/PolarSeries.h"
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
#include <numbers>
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

// ---- The live demos at device-pixel ratio 1 and 2 ----

// A live chart drawn into an image of DeviceWidth x DeviceHeight device pixels at ratio Ratio (the
// chart's own size in pixels divided by it), with the demos' frame: title, bevel, legend.
struct TLiveChart {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  QImage Image;
  TLiveChart(int DeviceWidth, int DeviceHeight, int Ratio, const char* Title)
      : Image(DeviceWidth, DeviceHeight, QImage::Format_RGB32) {
    Image.setDevicePixelRatio(Ratio);
    Chart->resize(DeviceWidth / Ratio, DeviceHeight / Ratio);
    Chart->Title().Text = Title;
  }
  void Draw() {
    QPainter painter(&Image);
    Chart->Draw(painter, Chart->rect());
  }
  // Saves the picture as BENCH_CHART_PICTURES/Name_x<ratio>.png when that folder is set.
  void Save(const char* Name) {
    const char* dump = std::getenv("BENCH_CHART_PICTURES");
    if (!dump) return;
    Draw();
    Image.save(QString(dump) + "/" + Name + "_x" + QString::number(Image.devicePixelRatio()) + ".png");
  }
};

// Frames of recorded sound, one after the other: a voice-like mix of tones with noise, 16-bit
// scale, left and right channel apart by a phase that drifts.
class TLiveSound {
public:
  explicit TLiveSound(int N) : FN(N) {}
  void Next(TVec& Left, TVec& Right) {
    Left.Size(FN, false);
    Right.Size(FN, false);
    for (int i = 0; i < FN; ++i, ++FAt) {
      const double t = static_cast<double>(FAt) / 44100;
      const double tone = 6000 * std::sin(2 * std::numbers::pi * 220 * t) + 3000 * std::sin(2 * std::numbers::pi * 1330 * t);
      Left.Values()[i] = tone + FNoise(FRng);
      Right.Values()[i] = 0.8 * tone * std::cos(t) + FNoise(FRng);
    }
  }

private:
  int FN;
  int64_t FAt = 0;
  std::mt19937 FRng{7};
  std::normal_distribution<double> FNoise{0, 800};
};

// Monitor recording's time chart: 4,096 samples a frame, as FeedSeries hands them on.
void LiveTimeLine(benchmark::State& st) {
  const int ratio = static_cast<int>(st.range(0));
  TLiveChart c(1800, 420, ratio, "Time signal");
  auto* series = new TFastLineSeries(&c.Owner);
  series->SetParentChart(c.Chart);
  TLiveSound sound(4096);
  TVec left, right;
  sound.Next(left, right);
  FeedSeries(&left, series, false, 0, 1 / 44100.0);
  c.Save("live_time_line");
  for (auto _ : st) {
    sound.Next(left, right);
    FeedSeries(&left, series, false, 0, 1 / 44100.0);
    c.Draw();
  }
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LiveTimeLine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A polar scope as the demos feed it: angle in degrees and radius over the block's largest.
struct TPolarScope : TLiveChart {
  TPolarSeries* Series = new TPolarSeries(&Owner);
  TPolarScope(int DeviceWidth, int DeviceHeight, int Ratio, const char* Title)
      : TLiveChart(DeviceWidth, DeviceHeight, Ratio, Title) {
    Chart->Legend().Visible = false;
    for (int i = 0; i < 4; ++i) Chart->Axis(i).SetGridVisible(false);
    Series->SetCircled(true);
    Series->SetAngleIncrement(45);
    Series->SetParentChart(Chart);
  }
  // Feeds the points Z = X + iY, rotated by Rotation degrees.
  void Feed(const TVec& X, const TVec& Y, double Rotation) {
    const int n = X.Length();
    FAngle.Size(n, false);
    FRadius.Size(n, false);
    double peak = 0;
    for (int i = 0; i < n; ++i) {
      FAngle.Values()[i] = std::atan2(Y.Values()[i], X.Values()[i]) * 180 / std::numbers::pi + Rotation;
      FRadius.Values()[i] = std::hypot(X.Values()[i], Y.Values()[i]);
      peak = std::max(peak, FRadius.Values()[i]);
    }
    for (int i = 0; i < n && peak > 0; ++i) FRadius.Values()[i] /= peak;
    FeedSeriesXY(&FAngle, &FRadius, Series, false);
  }

private:
  TVec FAngle, FRadius;
};

// Phase scope: one of its two polar charts, the analytic signal of 80% of a 1,024-sample block of a
// noisy tone: a ring.
void LivePolar(benchmark::State& st) {
  const int ratio = static_cast<int>(st.range(0));
  TPolarScope c(900, 420, ratio, "Left channel");
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0, 0.05);
  TVec re, im;
  int64_t at = 0;
  auto frame = [&] {
    re.Size(820, false);
    im.Size(820, false);
    for (int i = 0; i < 820; ++i, ++at) {
      const double phase = 2 * std::numbers::pi * 440 * static_cast<double>(at) / 11025;
      re.Values()[i] = std::cos(phase) + noise(rng);
      im.Values()[i] = std::sin(phase) + noise(rng);
    }
    c.Feed(re, im, 0);
  };
  frame();
  c.Save("live_polar");
  for (auto _ : st) {
    frame();
    c.Draw();
  }
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LivePolar)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lissajous: right against left, rotated by 45 degrees, 1,000 samples (its default) a frame, the
// outer circle hidden.
void LiveLissajous(benchmark::State& st) {
  const int ratio = static_cast<int>(st.range(0));
  TPolarScope c(1800, 860, ratio, "Lissajous");
  c.Series->CirclePen().Visible = false;
  TLiveSound sound(1000);
  TVec left, right;
  sound.Next(left, right);
  c.Feed(right, left, 45);
  c.Save("live_lissajous");
  for (auto _ : st) {
    sound.Next(left, right);
    c.Feed(right, left, 45);
    c.Draw();
  }
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LiveLissajous)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
