#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

namespace yorb::core {

// How a picture fills its box: `cover` scales it to cover the box and crops it, `contain` scales
// it to fit inside, never cropped.
enum class ImageFit { cover, contain };

// How smoothly a scaled picture is sampled: `none` takes the nearest pixel, the others filter.
enum class ImageFilterQuality { none, low, medium, high };

// Draws `image` into `box`, centred, with `fit`; a positive `radius` rounds the corners of the
// drawn picture (of the box for cover).
void paintFittedImage(QPainter& painter, const QImage& image, const QRectF& box, ImageFit fit,
                      ImageFilterQuality quality = ImageFilterQuality::low, qreal radius = 0);

} // namespace yorb::core
