/*
 * Turns a laid-out scene into an image or PNG bytes. The requested ratio is first lowered to fit
 * the size limits, then the scene is painted band by band into one reused buffer whose rows are
 * copied into the full image. Failure travels as a value: ratio 0 becomes a null image, which
 * becomes an empty optional.
 */
#include "diagrams/paint/DiagramSceneExport.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yorb::diagrams {

namespace {

// Device rows painted at a time: far inside the painter's fixed-point range.
constexpr int kBandRows = 4096;

} // namespace

double diagramExportRatio(QSizeF size, double requested) {
  if (!(size.width() > 0) || !(size.height() > 0) || !(requested > 0)) return 0;
  const double longest = std::max(size.width(), size.height());
  // The square root is there because the ratio scales both sides. A 1000 by 100000 scene asked for
  // at 2 gets min(2, 0.819, 0.655) = 0.655; at 300000 tall the side limit gives 0.218, so the
  // result is 0.
  const double ratio =
      std::min({requested, std::sqrt(diagramExportMaxPixels / (size.width() * size.height())),
                diagramExportMaxSide / longest});
  return ratio >= diagramExportMinRatio ? ratio : 0;
}

QImage renderDiagramScene(const DiagramScene& scene, const DiagramPaintContext& context,
                          double pixelRatio) {
  const QSizeF size = scene.size();
  const double ratio = diagramExportRatio(size, pixelRatio);
  if (!(ratio > 0)) return {};
  const int w = int(std::ceil(size.width() * ratio));
  const int h = int(std::ceil(size.height() * ratio));
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  QImage band(w, std::min(h, kBandRows), QImage::Format_ARGB32_Premultiplied);
  if (band.isNull()) return {};
  for (int top = 0; top < h; top += kBandRows) {
    const int rows = std::min(kBandRows, h - top);
    // The block's background, so that the image reads in any viewer.
    band.fill(QColor::fromRgba(context.backgroundColor));
    QPainter painter(&band);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Translating before scaling keeps `top` in device rows, not canvas units.
    painter.translate(0, -top);
    painter.scale(ratio, ratio);
    DiagramPaintContext part = context;
    // Converted back to canvas units, with one extra device row so content on the band's lower
    // edge still counts as exposed.
    part.exposed = QRectF(0, top / ratio, size.width(), (rows + 1) / ratio);
    scene.paint(&painter, part);
    painter.end();
    // Four bytes per pixel; both images share width and format, so rows copy unchanged.
    const qsizetype line = qsizetype(w) * 4;
    for (int y = 0; y < rows; ++y)
      std::memcpy(image.scanLine(top + y), band.constScanLine(y), std::size_t(line));
  }
  // Set only after the copy, so the painting above works in plain device pixels.
  image.setDevicePixelRatio(ratio);
  return image;
}

std::optional<QByteArray> renderDiagramScenePng(const DiagramScene& scene,
                                                const DiagramPaintContext& context,
                                                double pixelRatio) {
  const QImage image = renderDiagramScene(scene, context, pixelRatio);
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
  return bytes;
}

QImage DiagramSceneBoundary::renderBoundary(double pixelRatio) const {
  if (!scene_) return {};
  // Without a context function, the default context applies: white background, no text colour.
  return renderDiagramScene(*scene_, context_ ? context_() : DiagramPaintContext{}, pixelRatio);
}

} // namespace yorb::diagrams
