/*
 * Keeps a scale and an offset from the centre, in viewport pixels, and turns them into a crop
 * rectangle in image pixels for renderAvatarPng. Changes to either pass through clamped, so the
 * image keeps covering the viewport.
 */
#include "auth/AvatarCropGeometry.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace yorb::auth {

AvatarCropGeometry::AvatarCropGeometry(QSize image)
    : image_(image), baseScale_(baseScaleFor(image)), scale_(baseScale_) {}

// The larger ratio makes the shorter side fill the viewport: 640 x 320 gives max(0.5, 1) = 1. An
// empty size gives 1 and avoids a division by zero.
double AvatarCropGeometry::baseScaleFor(QSize image) {
  if (image.width() <= 0 || image.height() <= 0) return 1;
  return std::max(kAvatarViewport / image.width(), kAvatarViewport / image.height());
}

QPointF AvatarCropGeometry::maxOffset() const {
  return {std::max((image_.width() * scale_ - kAvatarViewport) / 2, 0.0),
          std::max((image_.height() * scale_ - kAvatarViewport) / 2, 0.0)};
}

QPointF AvatarCropGeometry::clamped(QPointF offset) const {
  const QPointF range = maxOffset();
  return {std::clamp(offset.x(), -range.x(), range.x()),
          std::clamp(offset.y(), -range.y(), range.y())};
}

void AvatarCropGeometry::panBy(QPointF delta) {
  offset_ = clamped(offset_ + delta);
}

void AvatarCropGeometry::setScale(double scale) {
  // The scale must be set first, because the pan range depends on it: for 640 x 320, going from
  // scale 2 to 1 shrinks the x range from 480 to 160.
  scale_ = std::clamp(scale, minScale(), maxScale());
  offset_ = clamped(offset_);
}

QRectF AvatarCropGeometry::cropRect() const {
  const double w = image_.width();
  const double h = image_.height();
  // A positive offset moves the crop left: for 640 x 320 at scale 1, offset 0 gives left 160 and
  // offset 160 gives 0.
  const double left =
      std::clamp(-((kAvatarViewport - w * scale_) / 2 + offset_.x()) / scale_, 0.0, w);
  const double top =
      std::clamp(-((kAvatarViewport - h * scale_) / 2 + offset_.y()) / scale_, 0.0, h);
  const double side = kAvatarViewport / scale_;
  const double width = left + side > w ? w - left : side;
  const double height = top + side > h ? h - top : side;
  if (width > 0 && height > 0)
    return QRectF(QPointF(left, top), QPointF(left + width, top + height));
  return QRectF(0, 0, w, h);
}

QString AvatarCropGeometry::zoomText() const {
  return QString::number(std::lround(scale_ / baseScale_ * 100)) + QLatin1Char('%');
}

QByteArray renderAvatarPng(const QImage& image, const QRectF& crop) {
  QImage out(kAvatarOutputSide, kAvatarOutputSide, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is saved.
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, kAvatarOutputSide, kAvatarOutputSide), image, crop);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!out.save(&buffer, "PNG")) return {};
  return bytes;
}

} // namespace yorb::auth
