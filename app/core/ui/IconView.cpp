/*
 * Draws icons as characters of an icon font, so size and colour are just font and pen. glyphIcon
 * and IconView both end in paintIcon, which flips directional glyphs by the painter's layout
 * direction. The widget looks up its fallback colour while painting, so a theme change needs no
 * more than a repaint.
 */
#include "core/ui/IconView.h"

#include "core/ui/ThemeScope.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace yorb::core {

namespace {

// Icons that point along the reading direction; a right-to-left interface shows them mirrored.
bool pointsAlongText(theme::AppIcon icon) {
  using theme::AppIcon;
  switch (icon) {
  case AppIcon::chevronRight:
  case AppIcon::arrowBack:
  case AppIcon::send:
  case AppIcon::forward:
  case AppIcon::reply:
  case AppIcon::undo:
  case AppIcon::logout:
  case AppIcon::subdirectoryArrowRight:
    return true;
  default:
    return false;
  }
}

} // namespace

QIcon glyphIcon(theme::AppIcon icon, qreal size, const QColor& color) {
  QPixmap pm(int(size * 2), int(size * 2));
  // Lets the painter work in logical units: for size 18 the pixmap has 36 x 36 pixels but is drawn
  // on as 18 x 18.
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // A painter on a pixmap has no widget to take the direction from, so it is handed over for the
  // mirroring test in paintIcon.
  p.setLayoutDirection(QGuiApplication::layoutDirection());
  paintIcon(p, QRectF(0, 0, size, size), icon, size, color);
  return QIcon(pm);
}

void paintIcon(QPainter& painter, const QRectF& box, theme::AppIcon icon, qreal size,
               const QColor& color) {
  painter.save();
  if (painter.layoutDirection() == Qt::RightToLeft && pointsAlongText(icon)) {
    // Takes x to 2 * centre - x: in a box from 0 to 22, a point at 4 lands at 18, so the flipped
    // glyph stays in its box.
    const qreal centre = box.center().x();
    painter.translate(centre, 0);
    painter.scale(-1, 1);
    painter.translate(-centre, 0);
  }
  painter.setFont(theme::iconFont(size));
  painter.setPen(color);
  painter.drawText(box, Qt::AlignCenter, theme::iconGlyph(icon));
  painter.restore();
}

IconView::IconView(theme::AppIcon icon, int size, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

void IconView::setIcon(theme::AppIcon icon) {
  icon_ = icon;
  update();
}

void IconView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void IconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QColor color = color_.isValid() ? color_ : themeOf(this).palette.secondaryText;
  paintIcon(p, rect(), icon_, size_, color);
}

} // namespace yorb::core
