/*
 * Draws a round button by hand from a few flags: busy, hovered, and the pressed, focus and enabled
 * state kept by Qt. Setters and hover events change a flag and ask for a repaint, and paintEvent
 * derives the look from them. While busy, a looping animation serves as a clock: its value is the
 * ring's angle, and its valueChanged signal drives the repaints.
 */
#include "core/ui/IconButton.h"

#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <QPainter>
#include <QVariantAnimation>

namespace yorb::core {

namespace {

constexpr int kIconSize = 22;
constexpr int kRingSize = 20;
constexpr int kSpinMs = 1000;

} // namespace

IconButton::IconButton(theme::AppIcon icon, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(sizeHint());
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

void IconButton::setIcon(theme::AppIcon icon, const QString& tooltip) {
  icon_ = icon;
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  update();
}

void IconButton::setBusy(bool busy) {
  // Also keeps a second setBusy(true) from starting another animation and losing the pointer to
  // the first.
  if (busy == busy_) return;
  busy_ = busy;
  setEnabled(!busy);
  if (busy) {
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(kSpinMs);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    spin_->start();
  } else {
    delete spin_;
    spin_ = nullptr;
  }
  update();
}

void IconButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent*) {
  const theme::Theme& t = themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  if (isEnabled() && (isDown() || hovered_ || hasFocus())) {
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.palette.text, isDown() ? 0.12 : 0.06));
    p.drawEllipse(box);
  }
  if (busy_) {
    const qreal angle = spin_ ? spin_->currentValue().toReal() : 0;
    // Two less than kRingSize because the stroke, 2 wide, reaches 1 past the path on either side:
    // 18 + 2 = 20.
    QRectF ring(0, 0, kRingSize - 2, kRingSize - 2);
    ring.moveCenter(QRectF(rect()).center());
    p.setPen(QPen(t.colors.primary, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, counterclockwise, so the minus sign makes the ring
    // turn clockwise: at 90 degrees the start is -1440. The span of 270 degrees leaves a quarter
    // open.
    p.drawArc(ring, int(-angle * 16), 270 * 16);
    return;
  }
  QColor color = iconColor_.isValid() ? iconColor_ : t.palette.text;
  if (!isEnabled()) color = theme::withOpacity(color, 0.38);
  paintIcon(p, rect(), icon_, kIconSize, color);
}

void IconButton::setIconColor(const QColor& color) {
  if (iconColor_ == color) return;
  iconColor_ = color;
  update();
}

} // namespace yorb::core
