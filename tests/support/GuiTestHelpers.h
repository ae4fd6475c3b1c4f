#pragma once
// Helpers of the GUI test suites: charts set up for pixel checks, colour tests on rendered images,
// and pictures saved under the build folder for a look.

#include "platform/chart/Chart.h"
#include "platform/chart/Series.h"

#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// A chart of the given size drawn plainly: white, no bevel, no title, no legend.
inline void MakePlain(TChart& Chart, int Width = 400, int Height = 300) {
  Chart.resize(Width, Height);
  Chart.SetColor(clWhite);
  Chart.SetBevelOuter(bvNone);
  Chart.Legend().Visible = false;
  Chart.Title().Text.clear();
}

// A tolerance for anti-aliased lines and markers: a pixel within it of a dark colour drawn on
// white carries at least half of that colour's ink.
constexpr int SmoothInk = 110;

// Whether the pixel at (X, Y) has colour C, exactly or within Tolerance in each channel.
inline bool IsColor(const QImage& Image, int X, int Y, TColor C, int Tolerance = 0) {
  if (!Image.rect().contains(X, Y)) return false;
  const QColor p = Image.pixelColor(X, Y), c = ToQColor(C);
  return std::abs(p.red() - c.red()) <= Tolerance && std::abs(p.green() - c.green()) <= Tolerance &&
         std::abs(p.blue() - c.blue()) <= Tolerance;
}

// Whether a pixel of colour C (within Tolerance) lies within Radius pixels of (X, Y).
inline bool NearColor(const QImage& Image, int X, int Y, TColor C, int Radius = 1, int Tolerance = 0) {
  for (int dy = -Radius; dy <= Radius; ++dy)
    for (int dx = -Radius; dx <= Radius; ++dx)
      if (IsColor(Image, X + dx, Y + dy, C, Tolerance)) return true;
  return false;
}

// The number of pixels of colour C in column X between rows Top and Bottom, and their extent.
struct TColumnSpan {
  int Count = 0;
  int First = -1;
  int Last = -1;
};
inline TColumnSpan ColumnSpan(const QImage& Image, int X, int Top, int Bottom, TColor C, int Tolerance = 0) {
  TColumnSpan s;
  for (int y = Top; y <= Bottom; ++y)
    if (IsColor(Image, X, y, C, Tolerance)) {
      if (s.Count++ == 0) s.First = y;
      s.Last = y;
    }
  return s;
}

// Saves Image as Name (a PNG) in the build folder; answers the path.
inline std::string SaveTestPicture(const QImage& Image, const std::string& Name) {
  const std::string path = std::string(ZUNDRA_TEST_OUTPUT) + "/" + Name;
  Image.save(QString::fromStdString(path));
  return path;
}

// The (X, Y) points of a series in their order.
using TPoints = std::vector<std::pair<double, double>>;
inline TPoints Points(const TChartSeries& S) {
  TPoints p;
  for (int i = 0; i < S.Count(); ++i) p.emplace_back(S.XValue(i), S.YValue(i));
  return p;
}
