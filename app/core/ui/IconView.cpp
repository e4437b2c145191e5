#include "core/ui/IconView.h"

#include "core/ui/ThemeScope.h"

#include <QPainter>
#include <QPixmap>

namespace yorb::core {

QIcon glyphIcon(theme::AppIcon icon, qreal size, const QColor& color) {
  QPixmap pm(int(size * 2), int(size * 2));
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paintIcon(p, QRectF(0, 0, size, size), icon, size, color);
  return QIcon(pm);
}

void paintIcon(QPainter& painter, const QRectF& box, theme::AppIcon icon, qreal size,
               const QColor& color) {
  painter.save();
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
