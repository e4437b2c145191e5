#include "core/views/AvatarColor.h"

#include <cmath>

namespace yorb::core {

const std::array<QColor, 8>& avatarPalette() {
  static const std::array<QColor, 8> palette = {QColor(0xE6, 0x39, 0x46), QColor(0xD6, 0x28, 0x28),
                                                QColor(0xF7, 0x7F, 0x00), QColor(0xFC, 0xBF, 0x49),
                                                QColor(0x8B, 0x00, 0x00), QColor(0xFF, 0x4D, 0x00),
                                                QColor(0xE0, 0x1E, 0x37), QColor(0xC7, 0x1F, 0x37)};
  return palette;
}

qint32 avatarKeyHash(QStringView key) {
  quint32 h = 2166136261u;
  for (QChar c : key) {
    h ^= c.unicode();
    h *= 16777619u;
  }
  return qint32(h);
}

int avatarPaletteIndex(qint64 hash) {
  // Taken on the unsigned magnitude so that the smallest 64-bit value has one as well.
  const quint64 magnitude = hash < 0 ? quint64(0) - quint64(hash) : quint64(hash);
  return int(magnitude % 8);
}

namespace {

qreal relativeLuminance(const QColor& c) {
  const auto channel = [](qreal v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

QColor avatarInitialColorOn(const QColor& fill) {
  // Judged where the tile is palest: its gradient ends at 80 % of the colour over a light page.
  const QColor palest = QColor::fromRgbF(0.8 * fill.redF() + 0.2, 0.8 * fill.greenF() + 0.2,
                                         0.8 * fill.blueF() + 0.2);
  const qreal whiteContrast = 1.05 / (relativeLuminance(palest) + 0.05);
  return whiteContrast >= 3.0 ? QColor(Qt::white) : QColor(0x2B, 0x1D, 0x0E);
}

QColor avatarColorFor(QStringView key) {
  return avatarPalette()[size_t(avatarPaletteIndex(avatarKeyHash(key)))];
}

} // namespace yorb::core
