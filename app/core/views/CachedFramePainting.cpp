#include "core/views/CachedFramePainting.h"

#include <QPaintDevice>
#include <QPainter>

namespace yorb::core {

void CachedFramePainting::draw(QPainter& painter, QSize size, size_t key,
                               const std::function<void(QPainter&)>& paint) {
  if (size.isEmpty()) return;
  // Only a picture laid pixel for pixel on the device looks the same as painting directly; a
  // rotated or scaled painter paints directly.
  const QTransform& world = painter.worldTransform();
  if (world.type() > QTransform::TxTranslate || !painter.device()) {
    paint(painter);
    return;
  }
  const qreal dpr = painter.device()->devicePixelRatio();
  const QSize pixels = (QSizeF(size) * dpr).toSize();
  if (image_.isNull() || image_.size() != pixels || image_.devicePixelRatio() != dpr ||
      key_ != key) {
    image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(dpr);
    image_.fill(Qt::transparent);
    QPainter into(&image_);
    into.setRenderHints(painter.renderHints());
    paint(into);
    key_ = key;
  }
  painter.drawImage(QPointF(0, 0), image_);
}

} // namespace yorb::core
