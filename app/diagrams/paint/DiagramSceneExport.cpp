#include "diagrams/paint/DiagramSceneExport.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

QImage renderDiagramScene(const DiagramScene& scene, const DiagramPaintContext& context,
                          double pixelRatio) {
  const QSizeF size = scene.size();
  if (!(size.width() > 0) || !(size.height() > 0) || !(pixelRatio > 0)) return {};
  if (std::max(size.width(), size.height()) > diagramExportMaxSide) return {};
  const double w = std::ceil(size.width() * pixelRatio);
  const double h = std::ceil(size.height() * pixelRatio);
  // The pixel ratio keeps the longer side near the limit; this bounds a ratio passed in by hand.
  if (w > 4 * diagramExportMaxSide || h > 4 * diagramExportMaxSide) return {};
  QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.setDevicePixelRatio(pixelRatio);
  // The block's background, so that the image reads in any viewer.
  image.fill(QColor::fromRgba(context.backgroundColor));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  DiagramPaintContext whole = context;
  whole.exposed = QRectF(QPointF(0, 0), size);
  scene.paint(&painter, whole);
  painter.end();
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
  return renderDiagramScene(*scene_, context_ ? context_() : DiagramPaintContext{}, pixelRatio);
}

} // namespace yorb::diagrams
