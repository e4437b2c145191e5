/*
 * Builds a shadow as a blurred white shape on black, then uses its grey values as the alpha of a
 * tinted image. Finished images go into a static cache, so repeated paints of one shape only draw
 * a bitmap. The image is larger than the box by a margin on each side, which is taken off again
 * when it is placed.
 */
#include "core/ui/SoftShadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace yorb::core {

namespace {

// Three box-blur passes of one radius approximate a gaussian; the alpha channel is all that
// matters, so it works on an 8-bit image.
void boxBlur(QImage& img, int radius) {
  if (radius <= 0) return;
  const int w = img.width();
  const int h = img.height();
  // Holds a copy of the current row or column, because the pixels are overwritten while the
  // running sum still needs their old values.
  std::vector<int> line(size_t(qMax(w, h)));
  const int window = 2 * radius + 1;
  auto pass = [&](bool horizontal) {
    const int outer = horizontal ? h : w;
    const int inner = horizontal ? w : h;
    for (int o = 0; o < outer; ++o) {
      auto at = [&](int i) -> uchar& {
        return horizontal ? img.scanLine(o)[i] : img.scanLine(i)[o];
      };
      for (int i = 0; i < inner; ++i)
        line[size_t(i)] = at(i);
      int sum = 0;
      // Positions outside the image repeat the edge pixel, so the divisor is the full window
      // everywhere.
      for (int i = -radius; i <= radius; ++i)
        sum += line[size_t(qBound(0, i, inner - 1))];
      for (int i = 0; i < inner; ++i) {
        at(i) = uchar(sum / window);
        // Slides the window by one instead of summing it again: with radius 2 at i = 3 it covers 1
        // to 5, so adding 6 and dropping 1 gives 2 to 6.
        sum += line[size_t(qMin(i + radius + 1, inner - 1))] - line[size_t(qMax(i - radius, 0))];
      }
    }
  };
  for (int k = 0; k < 3; ++k) {
    pass(true);
    pass(false);
  }
}

QImage shadowMask(QSize box, qreal radius, qreal blur) {
  // The margin leaves room for the fade. A blur of 8 gives a margin of 16 and a radius of 4, and
  // three passes spread the shape by at most 12.
  const int pad = int(std::ceil(blur * 2));
  QImage img(box.width() + 2 * pad, box.height() + 2 * pad, QImage::Format_Grayscale8);
  img.fill(0);
  {
    // The inner scope ends the painter before the blur touches the pixels.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(pad, pad, box.width(), box.height()), radius, radius);
  }
  boxBlur(img, qMax(1, int(std::round(blur / 2))));
  return img;
}

} // namespace

void paintSoftShadow(QPainter& painter, const QRectF& box, qreal radius, const QColor& color,
                     qreal offsetY, qreal blur) {
  if (box.isEmpty() || color.alpha() == 0) return;
  static QCache<QString, QImage> cache(64);
  const QSize size = box.size().toSize();
  // Position and offsetY are not in the key, so a box that only moves reuses its image. Anything
  // else that changes the pixels must be added here.
  const QString key = QStringLiteral("%1x%2:%3:%4:%5")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(radius)
                          .arg(blur)
                          .arg(color.rgba());
  QImage* tinted = cache.object(key);
  if (!tinted) {
    const QImage mask = shadowMask(size, radius, blur);
    auto* image = new QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    for (int y = 0; y < mask.height(); ++y) {
      const uchar* m = mask.constScanLine(y);
      auto* out = reinterpret_cast<QRgb*>(image->scanLine(y));
      for (int x = 0; x < mask.width(); ++x) {
        // The mask scales the colour's own alpha: 128 with an alpha of 100 gives 50. The image
        // format needs the colour premultiplied by the result.
        const int a = m[x] * color.alpha() / 255;
        out[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
      }
    }
    // The cache owns the image from here on and may delete it at a later insert, so the pointer
    // must not be kept beyond this call.
    cache.insert(key, image);
    tinted = image;
  }
  const int pad = (tinted->width() - size.width()) / 2;
  painter.drawImage(QPointF(box.left() - pad, box.top() - pad + offsetY), *tinted);
}

} // namespace yorb::core
