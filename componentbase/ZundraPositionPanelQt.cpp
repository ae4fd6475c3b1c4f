// TZundraPositionPanel of unit ZundraComCtrls.
#include "componentbase/ZundraComCtrls.h"

#include "platform/gui/Gui.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

// Gives names to the three bevel cuts so the bevel properties can be published.
ZUNDRA_ENUM_INFO(TBevelCut, bvNone, bvLowered, bvRaised)

ZUNDRA_PUBLISH(TZundraPositionPanel) {
  P.Prop("CancelMouse", &TZundraPositionPanel::CancelMouse, &TZundraPositionPanel::SetCancelMouse);
  P.Prop("SliderSpan", &TZundraPositionPanel::SliderSpan, &TZundraPositionPanel::SetSliderSpan);
  P.Prop("SliderSpanMin", &TZundraPositionPanel::SliderSpanMin, &TZundraPositionPanel::SetSliderSpanMin);
  P.Prop("SliderPosition", &TZundraPositionPanel::SliderPosition, &TZundraPositionPanel::SetSliderPosition);
  P.Prop("SliderMax", &TZundraPositionPanel::SliderMax, &TZundraPositionPanel::SetSliderMax);
  P.Prop("SliderMin", &TZundraPositionPanel::SliderMin, &TZundraPositionPanel::SetSliderMin);
  P.Prop("SliderRange", &TZundraPositionPanel::SliderRange, &TZundraPositionPanel::SetSliderRange);
  P.Prop("SliderColor", &TZundraPositionPanel::SliderColor, &TZundraPositionPanel::SetSliderColor);
  P.Prop("SliderBevelInner", &TZundraPositionPanel::SliderBevelInner, &TZundraPositionPanel::SetSliderBevelInner);
  P.Prop("SliderBevelWidth", &TZundraPositionPanel::SliderBevelWidth, &TZundraPositionPanel::SetSliderBevelWidth);
  P.Prop("SliderBevelOuter", &TZundraPositionPanel::SliderBevelOuter, &TZundraPositionPanel::SetSliderBevelOuter);
  P.Prop("OnChangePosition", &TZundraPositionPanel::OnChangePosition);
  P.Prop("OnSetPosition", &TZundraPositionPanel::OnSetPosition);
  P.Prop("Caption", &TZundraPositionPanel::Caption, &TZundraPositionPanel::SetCaption);
}

TZundraPositionPanel::TZundraPositionPanel(TComponent* AOwner, QWidget* Parent) : QWidget(Parent), TComponent(AOwner) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the whole area is painted: double-buffered, no flicker
  // The panel stretches in width but keeps its height.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  resize(185, 15);
}

// The height is at least 15 pixels, or the font's line height plus 2.
QSize TZundraPositionPanel::sizeHint() const { return {185, std::max(15, fontMetrics().height() + 2)}; }

QSize TZundraPositionPanel::minimumSizeHint() const { return {20, sizeHint().height()}; }

// ---- Range values ----

namespace {

// X limited to Lo .. Hi; a NaN becomes Lo, so the slider always has a place.
double Clamp(double X, double Lo, double Hi) { return X >= Lo ? std::min(X, Hi) : Lo; }

}  // namespace

void TZundraPositionPanel::ClampAll() {
  // Range is always recomputed from Max and Min. Span shrinks so that Position plus Span stays
  // within Max: with Min 0, Max 100, Position 90 and Span 30, Span becomes 10.
  FSliderRange = FSliderMax - FSliderMin;
  FSliderPosition = Clamp(FSliderPosition, FSliderMin, FSliderMax);
  FSliderSpan = Clamp(FSliderSpan, 0.0, std::max(0.0, FSliderMax - FSliderPosition));
  update();
}

void TZundraPositionPanel::SetSliderMax(double Value) {
  // Max is never below 0, and Min is pulled down to it: SetSliderMax(-5) gives Max 0.
  FSliderMax = std::max(0.0, Value);
  FSliderMin = std::min(FSliderMin, FSliderMax);
  ClampAll();
}

void TZundraPositionPanel::SetSliderMin(double Value) {
  // Min may be negative; Max is raised to meet it.
  FSliderMin = Value;
  FSliderMax = std::max(FSliderMin, FSliderMax);
  ClampAll();
}

void TZundraPositionPanel::SetSliderRange(double Value) {
  FSliderRange = Value;
  // FSliderRange is assigned above but recomputed by ClampAll. A range that would put Max below 0
  // leaves Max at 0.
  SetSliderMax(FSliderMin + Value);
}

void TZundraPositionPanel::SetSliderPosition(double Value) {
  FSliderPosition = Clamp(Value, FSliderMin, FSliderMax);
  FSliderSpan = Clamp(FSliderSpan, 0.0, std::max(0.0, FSliderMax - FSliderPosition));
  // OnChangePosition fires on every call, even when clamping leaves the position unchanged.
  // SetSliderSpan and ClampAll never fire it.
  Fire(OnChangePosition, this);
  update();
}

void TZundraPositionPanel::SetSliderSpan(double Value) {
  FSliderSpan = Clamp(Value, 0.0, std::max(0.0, FSliderMax - FSliderPosition));
  update();
}

void TZundraPositionPanel::SetSliderColor(TColor Value) {
  FSliderColor = Value;
  update();
}

void TZundraPositionPanel::SetSliderBevelInner(TBevelCut Value) {
  FSliderBevelInner = Value;
  update();
}

void TZundraPositionPanel::SetSliderBevelOuter(TBevelCut Value) {
  FSliderBevelOuter = Value;
  update();
}

void TZundraPositionPanel::SetSliderBevelWidth(int Value) {
  // The bevel width is at least 1 pixel.
  FSliderBevelWidth = std::max(1, Value);
  update();
}

void TZundraPositionPanel::SetCaption(const std::string& Value) {
  FCaption = Value;
  update();
}

// ---- Pixels ----

double TZundraPositionPanel::ValueAtPixel(int X) const {
  const int w = width();
  // A zero width would divide by zero.
  if (w <= 0) return FSliderMin;
  // With width 200, Min 0 and Range 50, pixel 100 gives 25.
  return FSliderMin + static_cast<double>(X) / w * FSliderRange;
}

int TZundraPositionPanel::PixelOfValue(double V) const {
  if (FSliderRange == 0) return 0;
  // The inverse of ValueAtPixel: with the same numbers, 25 gives pixel 100.
  return TruncToInt((V - FSliderMin) * width() / FSliderRange);
}

std::pair<int, int> TZundraPositionPanel::SliderPixels() const {
  const int w = width();
  int left = PixelOfValue(FSliderPosition);
  int right = left + (FSliderRange == 0 ? 0 : TruncToInt(w * FSliderSpan / FSliderRange));
  // With width 200 and SpanMin 8, a slider from pixel 195 becomes 195 to 203. That is past the
  // edge, so it moves to 192 to 200.
  if (right - left < FSliderSpanMin) {
    right = left + FSliderSpanMin;
    if (right > w) {
      left = w - FSliderSpanMin;
      right = w;
    }
  }
  return {left, right};
}

// ---- Mouse ----

bool TZundraPositionPanel::event(QEvent* Event) {
  bool handled = true;
  RunGuarded([&] { handled = QWidget::event(Event); });
  return handled;
}

void TZundraPositionPanel::mousePressEvent(QMouseEvent* Event) {
  QWidget::mousePressEvent(Event);
  if (FCancelMouse) return;
  // Cleared so that a press outside the slider leaves no earlier anchor for mouseMoveEvent.
  FDragAnchor.reset();
  const double v = ValueAtPixel(Event->position().toPoint().x());
  // A press on the slider starts a drag; a press elsewhere jumps the position to the pointer.
  if (FSliderPosition <= v && v <= FSliderPosition + FSliderSpan) {
    FDragAnchor = v;
    FDragStart = FSliderPosition;
  } else {
    SetSliderPosition(v);
  }
}

void TZundraPositionPanel::mouseMoveEvent(QMouseEvent* Event) {
  QWidget::mouseMoveEvent(Event);
  if (FCancelMouse || !(Event->buttons() & Qt::LeftButton) || !FDragAnchor) return;
  // The slider moves by the pointer's movement: anchor 30, start 25 and pointer now at 40 give 35.
  SetSliderPosition(ValueAtPixel(Event->position().toPoint().x()) - *FDragAnchor + FDragStart);
}

void TZundraPositionPanel::mouseReleaseEvent(QMouseEvent* Event) {
  QWidget::mouseReleaseEvent(Event);
  if (FCancelMouse) return;
  // OnSetPosition fires on every release, whether after a jump, a drag or no move at all.
  Fire(OnSetPosition, this);
}

// ---- Paint ----

namespace {

// Draws a bevel of Width pixels inside R and shrinks R by it. A lowered bevel is dark on the top
// and left edges and light on the bottom and right; a raised one the reverse.
void DrawBevel(QPainter& P, QRect& R, TBevelCut Cut, int Width, const QPalette& Pal) {
  if (Cut == bvNone) return;
  const QColor topLeft = Cut == bvLowered ? Pal.color(QPalette::Dark) : Pal.color(QPalette::Light);
  const QColor bottomRight = Cut == bvLowered ? Pal.color(QPalette::Light) : Pal.color(QPalette::Dark);
  // Stops early once the rectangle has no area left.
  for (int i = 0; i < Width && R.width() > 0 && R.height() > 0; ++i) {
    P.fillRect(QRect(R.left(), R.top(), R.width(), 1), topLeft);
    P.fillRect(QRect(R.left(), R.top(), 1, R.height()), topLeft);
    P.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), bottomRight);
    P.fillRect(QRect(R.right(), R.top(), 1, R.height()), bottomRight);
    R.adjust(1, 1, -1, -1);
  }
}

}  // namespace

void TZundraPositionPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor face = pal.color(QPalette::Button);
  QRect r = rect();
  DrawBevel(p, r, bvLowered, 1, pal);  // the panel's own frame
  p.fillRect(r, face);

  const auto [left, right] = SliderPixels();
  // Points given to QRect are inclusive, hence right - 1. A slider of zero width is invalid and is
  // not drawn.
  const QRect slider = QRect(QPoint(left, 0), QPoint(right - 1, height() - 1)).intersected(rect());
  if (slider.isValid()) {
    QRect inside = slider;
    // The outer bevel is drawn, then the inner one further in, and the slider colour fills what
    // remains.
    DrawBevel(p, inside, FSliderBevelOuter, FSliderBevelWidth, pal);
    DrawBevel(p, inside, FSliderBevelInner, FSliderBevelWidth, pal);
    p.fillRect(inside, ToQColor(FSliderColor));
  }

  if (FCaption.empty()) return;
  // The caption over the whole panel, centred on the font's line height (ascent and descent), so
  // that descenders stay inside. Over the slider it takes a colour that reads on the slider's.
  const QFontMetrics fm(font());
  const int top = (height() - fm.height()) / 2;
  // With a font taller than the panel, top is negative and the area is still one line high.
  const QRect area(0, top, width(), std::max(fm.height(), height() - top));
  const QString caption = QString::fromStdString(FCaption);
  const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextExpandTabs;
  const QColor sliderColor = ToQColor(FSliderColor);
  // A dark slider, with lightness below 128, gets white text; a light one gets black.
  const QColor onSlider = sliderColor.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
  p.setFont(font());
  // The caption is drawn twice, once clipped outside the slider and once inside it. A caption
  // crossing the slider's edge therefore changes colour mid-glyph.
  p.setClipRegion(QRegion(rect()).subtracted(slider));
  p.setPen(pal.color(QPalette::WindowText));
  p.drawText(area, flags, caption);
  p.setClipRect(slider);
  p.setPen(onSlider);
  p.drawText(area, flags, caption);
}
