/*
 * Turns a text into a grid of dark and light modules through libqrencode, copying the colours into
 * its own bytes so that the library's result can be freed on return.
 */
#include "core/qr/QrCodeMatrix.h"

#include <qrencode.h>

#include <memory>

namespace yorb::core {

std::optional<QrCodeMatrix> QrCodeMatrix::encode(const QString& text, QrErrorLevel level) {
  const QByteArray utf8 = text.toUtf8();
  if (utf8.isEmpty()) return std::nullopt;
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData()),
                        0, level == QrErrorLevel::low ? QR_ECLEVEL_L : QR_ECLEVEL_M),
      &QRcode_free);
  if (!code || code->width <= 0) return std::nullopt;
  const int width = code->width;
  // Row by row: at width 21 this is 441 bytes, and the module at x 2, y 1 has index 23.
  QByteArray modules(qsizetype(width) * width, '\0');
  // The lowest bit of each byte is the module's colour; the others describe its role.
  for (qsizetype i = 0; i < modules.size(); ++i)
    modules[i] = char(code->data[i] & 1);
  return QrCodeMatrix(width, std::move(modules));
}

bool QrCodeMatrix::isDark(int x, int y) const {
  // Coordinates outside the grid count as light, so a caller may probe past the edges.
  if (x < 0 || y < 0 || x >= size_ || y >= size_) return false;
  return modules_.at(qsizetype(y) * size_ + x) != 0;
}

} // namespace yorb::core
