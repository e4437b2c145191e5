/*
 * Draws an export boundary and packs it into PNG bytes in memory, freeing the image before the
 * result is built.
 */
#include "richtext/ExportBoundary.h"

#include <QBuffer>

namespace yorb::richtext {

core::Outcome<QByteArray> encodeBoundaryPng(const ExportBoundary& boundary, double pixelRatio) {
  QByteArray bytes;
  {
    const QImage image = boundary.renderBoundary(pixelRatio);
    if (image.isNull())
      return core::Outcome<QByteArray>::failure(
          QStringLiteral("Exported image could not be drawn"));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may leave partial output; clearing it lets the empty test below report the
    // failure.
    if (!image.save(&buffer, "PNG")) bytes.clear();
  }
  if (bytes.isEmpty())
    return core::Outcome<QByteArray>::failure(QStringLiteral("Exported image bytes are empty"));
  return core::Outcome<QByteArray>::success(std::move(bytes));
}

} // namespace yorb::richtext
