/*
 * Sizes the picture by the fit, centres it on the box and draws it whole; the clip does the
 * cropping and rounding.
 */
#include "core/views/ImagePainting.h"

#include <QPainter>
#include <QPainterPath>

namespace yorb::core {

void paintFittedImage(QPainter& painter, const QImage& image, const QRectF& box, ImageFit fit,
                      ImageFilterQuality quality, qreal radius) {
  if (image.isNull() || box.isEmpty()) return;
  const bool cover = fit == ImageFit::cover;
  // A 200 x 100 picture in a 100 x 100 box becomes 200 x 100 for cover, 100 x 50 for contain.
  const QSizeF size =
      QSizeF(image.size())
          .scaled(box.size(), cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  QRectF target(QPointF(0, 0), size);
  target.moveCenter(box.center());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, quality != ImageFilterQuality::none);
  if (radius > 0) {
    QPainterPath clip;
    // Contain rounds the target, as the box's corners may lie in the empty bands beside it.
    clip.addRoundedRect(cover ? box : target, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
  } else {
    painter.setClipRect(box, Qt::IntersectClip);
  }
  painter.drawImage(target, image);
  painter.restore();
}

} // namespace yorb::core
