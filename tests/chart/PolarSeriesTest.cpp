// The polar series: where its points land, round circles on any plot, and the ranges it gives the
// axes.
#include "platform/chart/PolarSeries.h"
#include "tests/support/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace {

struct TPolarChart {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  TPolarSeries* Series = new TPolarSeries(&Owner);
  explicit TPolarChart(bool Circled) {
    MakePlain(*Chart, 500, 250);
    Series->SetParentChart(Chart);
    Series->SetSeriesColor(clRed);
    Series->SetCircled(Circled);
    for (double a : {0.0, 90.0, 180.0, 270.0}) Series->AddXY(a, 2);
    Chart->ToImage();  // lays the plot out; the circled ranges follow its shape from now on
  }
};

}  // namespace

// On a plot twice as wide as high the circled series spans twice the radius across, so both axes
// show the same units per pixel: the circle is round and the axis labels measure it.
TEST(PolarSeries, CircledKeepsCirclesRoundAndTheAxesInProportion) {
  TPolarChart f(true);
  const QImage img = f.Chart->ToImage();
  const QRect plot = f.Chart->ChartRect();
  const double aspect = double(plot.width()) / plot.height();
  EXPECT_NEAR(f.Chart->BottomAxis().Max() / f.Chart->LeftAxis().Max(), aspect, 0.05 * aspect);
  EXPECT_DOUBLE_EQ(f.Chart->BottomAxis().Min(), -f.Chart->BottomAxis().Max());

  const QPointF centre = f.Series->PolarToPixel(0, 0);
  const QPointF east = f.Series->PolarToPixel(0, 2), north = f.Series->PolarToPixel(90, 2);
  EXPECT_NEAR(east.x() - centre.x(), centre.y() - north.y(), 1.0);
  EXPECT_NEAR(east.y(), centre.y(), 1e-9);
  // The axes place the points too: radius 2 at 0 degrees is at 2 on the bottom axis.
  EXPECT_NEAR(east.x(), f.Chart->BottomAxis().CalcPosValue(2), 2.0);
  for (const QPointF p : {east, north, f.Series->PolarToPixel(180, 2), f.Series->PolarToPixel(270, 2)})
    EXPECT_TRUE(NearColor(img, static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())), clRed, 2,
                          SmoothInk))
        << p.x() << "," << p.y();
}

// Not circled: each axis maps its own range, -2 .. 2 with the chart's margin on both.
TEST(PolarSeries, UncircledMapsEachAxisOnItsOwn) {
  TPolarChart f(false);
  f.Chart->ToImage();
  EXPECT_DOUBLE_EQ(f.Chart->BottomAxis().Max(), f.Chart->LeftAxis().Max());
  const QPointF east = f.Series->PolarToPixel(0, 2), north = f.Series->PolarToPixel(90, 2);
  EXPECT_NEAR(east.x(), f.Chart->BottomAxis().CalcPosValue(2), 1.0);
  EXPECT_NEAR(north.y(), f.Chart->LeftAxis().CalcPosValue(2), 1.0);
}

// Points at the origin only (a silent input): the unit circle, not an empty range.
TEST(PolarSeries, PointsAtTheOriginSpanTheUnitCircle) {
  TComponent owner(nullptr);
  TPolarSeries s(&owner);
  s.AddXY(45, 0);
  EXPECT_EQ(s.MaxYValue(), 1);
  EXPECT_EQ(s.MinXValue(), -1);
}

// The angle labels stay inside the outermost circle with a gap, on small plots and large ones, so
// that a trace on that circle (a tone at full scale) never crosses them; each sits on its spoke.
TEST(PolarSeries, AngleLabelsStayClearOfTheOuterCircle) {
  for (const QSize size : {QSize(160, 160), QSize(240, 200), QSize(600, 600)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    TPolarChart f(true);
    f.Chart->resize(size);
    f.Chart->ToImage();
    const QPointF centre = f.Series->PolarToPixel(0, 0);
    const double radius = f.Series->PolarToPixel(0, f.Chart->LeftAxis().Max()).x() - centre.x();
    ASSERT_GT(radius, 20);
    for (double a = 0; a < 360; a += f.Series->AngleIncrement()) {
      SCOPED_TRACE(a);
      const QRectF box = f.Series->AngleLabelBox(a);
      ASSERT_FALSE(box.isEmpty());
      for (const QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        EXPECT_LE(std::hypot(corner.x() - centre.x(), corner.y() - centre.y()),
                  radius - TPolarSeries::LabelGap + 0.5);
      const QPointF at = box.center() - centre;  // on the spoke: the angle of the box's centre
      ASSERT_GT(std::hypot(at.x(), at.y()), 0.3 * radius);
      EXPECT_NEAR(std::remainder(std::atan2(-at.y(), at.x()) - a * M_PI / 180, 2 * M_PI), 0, 0.02);
    }
  }
}

// Where the painter draws into pixels the dots are stamped from pictures drawn once: they ink what
// Qt's round caps of the same pen ink, dot for dot, at device-pixel ratio 1 and 2.
TEST(PolarSeries, StampedDotsInkWhatRoundCapsInk) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    TPolarChart f(true);
    f.Series->Clear();
    for (int i = 0; i < 300; ++i) f.Series->AddXY(i * 1.2, 1 + 0.2 * std::sin(i * 0.37));
    auto render = [&](bool Dots, bool QtDots) {
      QImage image(f.Chart->size() * scale, QImage::Format_RGB32);
      image.setDevicePixelRatio(scale);
      QPainter p(&image);
      f.Series->Pen().Visible = Dots;
      f.Chart->Draw(p, f.Chart->rect());
      f.Series->Pen().Visible = true;
      if (QtDots) {
        p.setClipRect(f.Chart->ChartRect().adjusted(0, 0, 1, 1));
        const TSmoothDrawing smooth(p);
        QPen pen(QColor(255, 0, 0), f.Series->Pen().Width);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        QPolygonF points;
        for (int i = 0; i < f.Series->Count(); ++i) points.append(f.Series->PolarToPixel(f.Series->XValue(i), f.Series->YValue(i)));
        p.drawPoints(points);
      }
      return image;
    };
    const QImage ours = render(true, false), qt = render(false, true), bare = render(false, false);
    SaveTestPicture(ours, "polar_dots_x" + std::to_string(scale) + ".png");
    // Red ink: how far green lies below red (the gray grid and labels have none).
    auto ink = [](const QImage& Image) {
      double sum = 0;
      for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) sum += std::max(0, qRed(Image.pixel(x, y)) - qGreen(Image.pixel(x, y))) / 255.0;
      return sum;
    };
    const double dots = ink(qt) - ink(bare);
    ASSERT_GT(dots, 300 * 4 * scale * scale);  // every dot inks its pixels
    EXPECT_NEAR(ink(ours) - ink(bare), dots, 0.03 * dots);
    int apart = 0;  // pixels whose colour differs by more than a quarter
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x) {
        const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
        apart += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 64;
      }
    EXPECT_LE(apart, dots / 50);

    // Inside a window, away from its corner, the dots land where they do in the chart's own picture.
    QWidget window;
    window.resize(f.Chart->width() + 60, f.Chart->height() + 40);
    f.Chart->setParent(&window);
    f.Chart->move(37, 21);
    f.Chart->show();
    QImage framed(window.size() * scale, QImage::Format_RGB32);
    framed.setDevicePixelRatio(scale);
    window.render(&framed);
    f.Chart->setParent(nullptr);  // the chart's owner frees it
    const QImage inWindow = framed.copy(QRect(QPoint(37, 21) * scale, f.Chart->size() * scale));
    EXPECT_NEAR(ink(inWindow), ink(ours), 0.01 * dots);
  }
}
