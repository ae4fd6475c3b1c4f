// TTimerSpeedButton and TUDButton of unit ZundraComCtrls.
#include "componentbase/ZundraComCtrls.h"

#include "platform/gui/Gui.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// The library's spin glyph: a small black arrow pointing up or down.
QPixmap ArrowGlyph(bool Up) {
  // Draws onto a 7 by 4 transparent pixmap; with no pen only the brush fills, so the triangle gets
  // no outline pixels beyond its polygon.
  QPixmap pm(7, 4);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // The up triangle's base runs from x -1 to 7, past the pixmap's left edge, and the painter clips
  // it to the 7 pixel width; the down triangle's base stays inside, from 0 to 7.
  const QPolygon tri = Up ? QPolygon({QPoint(3, 0), QPoint(7, 4), QPoint(-1, 4)})
                          : QPolygon({QPoint(0, 0), QPoint(7, 0), QPoint(3, 4)});
  p.drawPolygon(tri);
  return pm;
}

}  // namespace

// ---- TTimerSpeedButton ----

ZUNDRA_PUBLISH(TTimerSpeedButton) {}

TTimerSpeedButton::TTimerSpeedButton(TComponent* AOwner, QWidget* Parent) : QAbstractButton(Parent), TComponent(AOwner) {
  setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus; its owner shows it
  // Both mouse clicks and programmatic clicks reach OnClick through Click.
  QObject::connect(this, &QAbstractButton::clicked, Guarded([this] { Click(); }));
}

TTimerSpeedButton::~TTimerSpeedButton() = default;  // the timer is a child widget object

void TTimerSpeedButton::SetButtonFlags(TTimerButtonFlags Value) {
  FButtonFlags = Value;
  update();
}

void TTimerSpeedButton::SetGlyph(const QPixmap& Value) {
  FGlyph = Value;
  update();
}

void TTimerSpeedButton::SetNumGlyphs(int Value) {
  // Keeps the count in 1 .. 4 (0 becomes 1, 9 becomes 4), so paintEvent never divides the glyph
  // width by zero.
  FNumGlyphs = std::clamp(Value, 1, 4);
  update();
}

void TTimerSpeedButton::Click() {
  Fire(OnClick, this);
}

// handled starts true, so the event counts as handled whenever the base call's result is not
// stored.
bool TTimerSpeedButton::event(QEvent* Event) {
  bool handled = true;
  RunGuarded([&] { handled = QAbstractButton::event(Event); });
  return handled;
}

// The base press runs first, so the button is already down when OnMouseDown fires. The repeat
// timer is a child of the button and is made on the first press only. Each press restarts it with
// the longer first delay.
void TTimerSpeedButton::mousePressEvent(QMouseEvent* Event) {
  QAbstractButton::mousePressEvent(Event);
  Fire(OnMouseDown, this, Event->button());
  if (!FButtonFlags.Contains(tbAllowTimer)) return;
  if (!FRepeatTimer) {
    FRepeatTimer = new QTimer(this);
    QObject::connect(FRepeatTimer, &QTimer::timeout, Guarded([this] { TimerExpired(); }));
  }
  FRepeatTimer->start(FirstRepeatMs);
}

void TTimerSpeedButton::mouseReleaseEvent(QMouseEvent* Event) {
  // The base release emits clicked when the pointer is over the button, so a press and release
  // always give one click before any repeats.
  QAbstractButton::mouseReleaseEvent(Event);  // clicks when released over the button
  if (FRepeatTimer) FRepeatTimer->stop();
}

// The interval switches to RepeatMs before the isDown check, so later ticks come at the short rate
// even while the pointer is off the button. While the pointer is off, ticks do not click.
void TTimerSpeedButton::TimerExpired() {
  FRepeatTimer->setInterval(RepeatMs);
  if (!isDown()) return;
  try {
    Click();
  } catch (...) {
    // A click that throws stops the repeat, so a failing handler is not run again on each tick;
    // the exception then goes on.
    FRepeatTimer->stop();
    throw;
  }
}

QSize TTimerSpeedButton::sizeHint() const { return QSize(23, 22); }

// The glyph is a strip of FNumGlyphs equal images. For example, with a 28 pixel strip and 4
// images, w is 7, and a disabled button draws the second image from x 7. A disabled button with
// one image draws it at 40% opacity instead. When pressed, the glyph moves by one pixel.
void TTimerSpeedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool down = isDown();
  qDrawWinButton(&p, rect(), palette(), down, &palette().brush(QPalette::Button));
  if (!FGlyph.isNull()) {
    const int w = FGlyph.width() / FNumGlyphs;
    const int image = (!isEnabled() && FNumGlyphs > 1) ? 1 : 0;
    const QRect source(image * w, 0, w, FGlyph.height());
    QPoint at((width() - w) / 2, (height() - FGlyph.height()) / 2);
    if (down) at += QPoint(1, 1);
    if (!isEnabled() && FNumGlyphs == 1) p.setOpacity(0.4);
    p.drawPixmap(at, FGlyph, source);
    p.setOpacity(1.0);
  }
  if (FButtonFlags.Contains(tbFocusRect)) {
    // The dotted rectangle is inset 3 pixels at the top left and 4 at the bottom right, and it
    // moves with the pressed face.
    QRect r = rect().adjusted(3, 3, -4, -4);
    if (down) r.translate(1, 1);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
  }
}

// ---- TUDButton ----

ZUNDRA_PUBLISH(TUDButton) {
  P.Prop("DownNumGlyphs", &TUDButton::DownNumGlyphs, &TUDButton::SetDownNumGlyphs).Default(1);
  P.Prop("Enabled", &TUDButton::Enabled, &TUDButton::SetEnabled).Default(true);
  P.Prop("TabStop", &TUDButton::TabStop, &TUDButton::SetTabStop).Default(false);
  P.Prop("UpNumGlyphs", &TUDButton::UpNumGlyphs, &TUDButton::SetUpNumGlyphs).Default(1);
  P.Prop("Visible", &TUDButton::Visible, &TUDButton::SetVisible).Default(true);
  P.Prop("OnDownClick", &TUDButton::OnDownClick);
  P.Prop("OnUpClick", &TUDButton::OnUpClick);
}

// Both halves are children of this widget and also its components. With tbAllowTimer, holding
// either half repeats its click, and each click is forwarded to ButtonClick with the pressed half.
TUDButton::TUDButton(TComponent* AOwner, QWidget* Parent) : QWidget(Parent), TComponent(AOwner) {
  auto makeButton = [this] {
    auto* b = new TTimerSpeedButton(this, this);
    b->SetButtonFlags({tbAllowTimer});
    b->OnClick = [this](TObject* Sender) { ButtonClick(static_cast<TTimerSpeedButton*>(Sender)); };
    b->OnMouseDown = [this](TTimerSpeedButton* Sender, Qt::MouseButton Button) { ButtonMouseDown(Sender, Button); };
    b->show();
    return b;
  };
  FUpButton = makeButton();
  FDownButton = makeButton();
  FFocusedButton = FUpButton;
  // A null bitmap installs the arrow glyph with one image.
  SetUpGlyph(nullptr);
  SetDownGlyph(nullptr);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  resize(20, 25);
}

QSize TUDButton::sizeHint() const { return {20, 25}; }

QSize TUDButton::minimumSizeHint() const { return {15, 10}; }

// A given bitmap keeps the button's current image count; only the default arrow resets it to 1.
void TUDButton::SetUpGlyph(const QPixmap* Bitmap) {
  FUpButton->SetGlyph(Bitmap ? *Bitmap : ArrowGlyph(true));
  if (!Bitmap) FUpButton->SetNumGlyphs(1);
}

void TUDButton::SetDownGlyph(const QPixmap* Bitmap) {
  FDownButton->SetGlyph(Bitmap ? *Bitmap : ArrowGlyph(false));
  if (!Bitmap) FDownButton->SetNumGlyphs(1);
}

int TUDButton::UpNumGlyphs() const { return FUpButton->NumGlyphs(); }
void TUDButton::SetUpNumGlyphs(int Value) { FUpButton->SetNumGlyphs(Value); }
int TUDButton::DownNumGlyphs() const { return FDownButton->NumGlyphs(); }
void TUDButton::SetDownNumGlyphs(int Value) { FDownButton->SetNumGlyphs(Value); }

bool TUDButton::TabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }

void TUDButton::SetTabStop(bool Value) { setFocusPolicy(Value ? Qt::StrongFocus : Qt::NoFocus); }

bool TUDButton::event(QEvent* Event) {
  bool handled = true;
  RunGuarded([&] { handled = QWidget::event(Event); });
  return handled;
}

// Nothing happens while loading. The width is raised to at least 15. For example, with H 25, the
// up half is 12 high at y 0, and the down half starts at y 11 and is 14 high.
void TUDButton::AdjustButtons(int& W, int& H) {
  if (ComponentState().Contains(csLoading)) return;
  W = std::max(W, 15);
  const int upHeight = H / 2;
  FUpButton->setGeometry(0, 0, W, upHeight);
  FDownButton->setGeometry(0, upHeight - 1, W, H - upHeight + 1);  // the two overlap by one pixel
}

void TUDButton::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  int w = width(), h = height();
  AdjustButtons(w, h);
  // A width raised by AdjustButtons, such as 10 to 15, triggers one more resize. That second
  // resizeEvent finds 15 and stops.
  if (w != width() || h != height()) resize(w, h);
}

void TUDButton::ButtonClick(TTimerSpeedButton* Sender) {
  // Any sender other than the up half fires OnDownClick, always with this widget as Sender.
  Fire(Sender == FUpButton ? OnUpClick : OnDownClick, this);
}

namespace {
bool CanTakeFocus(const QWidget* W) { return W->isEnabled() && W->isVisible(); }
bool IsTabStop(const QWidget* W) { return (W->focusPolicy() & Qt::TabFocus) != 0; }
}  // namespace

// Only the left button moves the focus. Keyboard focus goes to FFocusControl when it is a tab
// stop, enabled and visible; otherwise it goes to this widget, if it is a tab stop.
void TUDButton::ButtonMouseDown(TTimerSpeedButton* Sender, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton) return;
  MoveFocusTo(Sender);
  QWidget* target = FFocusControl;
  if (target && IsTabStop(target) && CanTakeFocus(target)) {
    if (!target->hasFocus()) target->setFocus(Qt::MouseFocusReason);
  } else if (TabStop() && !hasFocus() && CanTakeFocus(this)) {
    setFocus(Qt::MouseFocusReason);
  }
}

void TUDButton::MoveFocusTo(TTimerSpeedButton* Button) {
  // The focus mark moves only while this widget is a tab stop, enabled and visible. The new half
  // shows the dotted rectangle only while this widget has the keyboard focus.
  if (!TabStop() || !CanTakeFocus(this) || Button == FFocusedButton) return;
  FFocusedButton->SetButtonFlags(FFocusedButton->ButtonFlags().Exclude(tbFocusRect));
  FFocusedButton = Button;
  if (hasFocus()) FFocusedButton->SetButtonFlags(FFocusedButton->ButtonFlags().Include(tbFocusRect));
  update();
}

void TUDButton::SetFocusRect(bool Value) {
  // Only the half that holds the focus mark changes.
  TTimerButtonFlags flags = FFocusedButton->ButtonFlags();
  FFocusedButton->SetButtonFlags(Value ? flags.Include(tbFocusRect) : flags.Exclude(tbFocusRect));
}

void TUDButton::keyPressEvent(QKeyEvent* Event) {
  // Space clicks the marked half. Up and Down move the mark first, then click, once per key event.
  // Other keys go to the base handler.
  switch (Event->key()) {
    case Qt::Key_Space:
      FFocusedButton->Click();
      break;
    case Qt::Key_Up:
      MoveFocusTo(FUpButton);
      FUpButton->Click();
      break;
    case Qt::Key_Down:
      MoveFocusTo(FDownButton);
      FDownButton->Click();
      break;
    default:
      QWidget::keyPressEvent(Event);
  }
}

// Gaining and losing focus shows and hides the rectangle on the marked half.
void TUDButton::focusInEvent(QFocusEvent* Event) {
  QWidget::focusInEvent(Event);
  SetFocusRect(true);
}

void TUDButton::focusOutEvent(QFocusEvent* Event) {
  QWidget::focusOutEvent(Event);
  SetFocusRect(false);
}
