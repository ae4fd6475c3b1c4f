/*
 * Sets the label up with a fixed height, an ignored width and its space kept while hidden, and
 * paints the text itself, elided on the right to the contents width.
 */
#include "platform/gui/MessageLine.h"

#include <QPainter>

TMessageLine::TMessageLine(QWidget* Parent) : QLabel(Parent) {
  setObjectName("MessageLine");
  setContentsMargins(6, 0, 6, 3);
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  policy.setRetainSizeWhenHidden(true);
  setSizePolicy(policy);
  // The font's line height plus the 3-pixel bottom margin, so one line just fits; a 16-pixel line
  // gives 19.
  setFixedHeight(fontMetrics().height() + 3);
  hide();
}

void TMessageLine::Say(const std::string& Text) {
  setText(QString::fromStdString(Text));
  setToolTip(text());
  setVisible(!Text.empty());
}

void TMessageLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect room = contentsRect();
  painter.setPen(palette().color(QPalette::WindowText));
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
  painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, shown);
}
