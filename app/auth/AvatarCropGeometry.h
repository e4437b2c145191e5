#pragma once

// The arithmetic of the avatar crop dialog: a 320 x 320 viewport that the image covers at its base
// scale, zoomed up to four times that, panned within its edges; the crop rectangle in image
// pixels; and the 512 x 512 PNG drawn from it.

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

namespace yorb::auth {

inline constexpr double kAvatarViewport = 320;
inline constexpr int kAvatarOutputSide = 512;
inline constexpr double kAvatarMaxZoom = 4;

class AvatarCropGeometry {
public:
  AvatarCropGeometry() = default;
  // At the base scale, centred.
  explicit AvatarCropGeometry(QSize image);

  static double baseScaleFor(QSize image);

  QSize imageSize() const { return image_; }
  double baseScale() const { return baseScale_; }
  double scale() const { return scale_; }
  QPointF offset() const { return offset_; }
  double minScale() const { return baseScale_; }
  double maxScale() const { return baseScale_ * kAvatarMaxZoom; }

  // The pan range of each axis: [-x, x] and [-y, y].
  QPointF maxOffset() const;
  void panBy(QPointF delta);
  // The slider's value (kept within its range); the offset is clamped again.
  void setScale(double scale);

  // In image pixels, as (left, top, right, bottom); the whole image when it would be empty.
  QRectF cropRect() const;
  // The zoom against the base scale: "100%" to "400%".
  QString zoomText() const;

private:
  QPointF clamped(QPointF offset) const;

  QSize image_;
  double baseScale_ = 1;
  double scale_ = 1;
  QPointF offset_;
};

// The crop rectangle of `image` drawn into a 512 x 512 picture, as PNG bytes; empty when the
// encoding fails.
QByteArray renderAvatarPng(const QImage& image, const QRectF& crop);

} // namespace yorb::auth
