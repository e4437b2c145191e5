/*
 * Draws each piece by hand from fields that are set before painting. For the badge, setCount
 * stores the number and resizes the widget through sizeHint, and paintEvent then fills the
 * resulting rectangle, so both must read the same font size and ring width. The chip paints only
 * its background and leaves the text to QLabel.
 */
#include "contacts/ui/ContactWidgets.h"

#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace yorb::contacts {

InitialAvatar::InitialAvatar(const QString& name, const QColor& color, int size, bool diagonal,
                             qreal endAlpha, QWidget* parent)
    : QWidget(parent), color_(color), size_(size), diagonal_(diagonal), endAlpha_(endAlpha) {
  letter_ = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
  setFixedSize(size, size);
}

void InitialAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor start = color_.isValid() ? color_ : core::themeOf(this).colors.primary;
  QColor end = start;
  end.setAlphaF(endAlpha_);
  // The gradient fades only in alpha, from the full colour to the same colour at endAlpha_, so
  // whatever lies behind shows through towards the end.
  QLinearGradient gradient(QPointF(0, 0), diagonal_ ? QPointF(size_, size_) : QPointF(size_, 0));
  gradient.setColorAt(0, start);
  gradient.setColorAt(1, end);
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawEllipse(QRectF(0, 0, size_, size_));
  QFont font = p.font();
  font.setPixelSize(size_ >= 44 ? 16 : 15);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, size_, size_), Qt::AlignCenter, letter_);
}

CountBadge::CountBadge(int fontPx, QWidget* parent) : QWidget(parent), fontPx_(fontPx) {
  // Clicks pass through to the widget beneath, so a badge laid over a button does not block it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  hide();
}

void CountBadge::setCount(int count) {
  count_ = count;
  setVisible(count > 0);
  // The digits decide the width, so the size is taken anew with each count, also for a badge that
  // no layout manages.
  updateGeometry();
  adjustSize();
  update();
}

QSize CountBadge::sizeHint() const {
  QFont font = this->font();
  font.setPixelSize(fontPx_);
  const int textWidth = QFontMetrics(font).horizontalAdvance(QString::number(count_));
  // Font size 10 with a 1.5 ring gives 10 + 8 + 3 = 21 px. The width never falls below the height,
  // so a single digit sits in a circle.
  const int height = fontPx_ + 8 + int(2 * ring_);
  return {std::max(height, textWidth + 10 + int(2 * ring_)), height};
}

void CountBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so insetting by half the ring keeps the whole outline inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(ring_ / 2, ring_ / 2, -ring_ / 2, -ring_ / 2);
  if (ring_ > 0)
    p.setPen(QPen(core::themeOf(this).palette.surface, ring_));
  else
    p.setPen(Qt::NoPen);
  p.setBrush(kContactsBadgeRed);
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  QFont font = p.font();
  font.setPixelSize(fontPx_);
  font.setWeight(QFont::DemiBold);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, QString::number(count_));
}

StatusChip::StatusChip(const QString& text, const QColor& foreground, const QColor& background,
                       QWidget* parent)
    : QLabel(text, parent), background_(background) {
  QFont font = this->font();
  font.setPixelSize(12);
  font.setWeight(QFont::DemiBold);
  setFont(font);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, foreground);
  setPalette(palette);
  setStyleSheet(
      QStringLiteral("color: %1; background: transparent;").arg(foreground.name(QColor::HexArgb)));
  setContentsMargins(10, 4, 10, 4);
  setAlignment(Qt::AlignCenter);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusChip::paintEvent(QPaintEvent* event) {
  {
    // The inner scope ends this painter before QLabel::paintEvent opens its own, since a widget
    // takes only one active painter at a time.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
  QLabel::paintEvent(event);
}

SurfaceCard::SurfaceCard(QWidget* parent) : QWidget(parent) {
  // Leaves the corners outside the rounded shape unfilled, so the page behind shows there.
  setAttribute(Qt::WA_TranslucentBackground);
}

void SurfaceCard::paintEvent(QPaintEvent*) {
  const theme::Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), t.radii.card, t.radii.card);
  p.fillPath(shape, t.palette.surface);
}

} // namespace yorb::contacts
