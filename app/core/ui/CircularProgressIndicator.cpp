/*
 * Draws a coloured arc turning over a faint full ring, driven by one endless animation. Each
 * animation step only asks for a repaint, and painting reads the current angle back from the
 * animation. Showing the widget starts the turning and hiding it stops it.
 */
#include "core/ui/CircularProgressIndicator.h"

#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"

#include <QPainter>

namespace yorb::core {

namespace {
constexpr int kTurnMs = 1100;
constexpr int kArcDegrees = 100;
} // namespace

CircularProgressIndicator::CircularProgressIndicator(int diameter, qreal strokeWidth,
                                                     QWidget* parent)
    : QWidget(parent), diameter_(diameter), strokeWidth_(strokeWidth) {
  setFixedSize(diameter_, diameter_);
  spin_.setStartValue(0.0);
  spin_.setEndValue(360.0);
  spin_.setDuration(kTurnMs);
  spin_.setLoopCount(-1);
  connect(&spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void CircularProgressIndicator::setColor(const QColor& color) {
  color_ = color;
  update();
}

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
  const QColor color = color_.isValid() ? color_ : themeOf(this).colors.primary;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half the stroke falls outside its path, so the ring moves in by that and half a pixel more: a
  // stroke of 2.5 gives 1.75, and a 24 px widget a ring 20.5 across.
  const qreal inset = strokeWidth_ / 2 + 0.5;
  const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  QPen pen(theme::withOpacity(color, 0.18), strokeWidth_);
  painter.setPen(pen);
  painter.drawEllipse(ring);
  pen.setColor(color);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Qt's angles are counter-clockwise in sixteenths of a degree; the arc turns clockwise.
  const qreal start = 90.0 - spin_.currentValue().toReal();
  // Value 0 starts the arc at twelve o'clock (90), value 90 at three (0).
  painter.drawArc(ring, int(start * 16), -kArcDegrees * 16);
}

void CircularProgressIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  spin_.start();
}

void CircularProgressIndicator::hideEvent(QHideEvent* event) {
  spin_.stop();
  QWidget::hideEvent(event);
}

} // namespace yorb::core
