/*
 * Small calculations for showing images, plus a latch that holds the last reported size.
 */
#include "core/views/SharedViewMath.h"

#include <cmath>

namespace yorb::core {

std::optional<int> imageDecodeExtent(std::optional<qreal> side, qreal devicePixelRatio) {
  if (!side || !std::isfinite(*side) || !(*side > 0)) return std::nullopt;
  const qreal ratio =
      std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const qreal scaled = std::round(*side * ratio);
  // Tested before the cast, since converting a double beyond int's range is undefined.
  if (!(scaled < qreal(1 << 30))) return 1 << 30;
  return qMax(1, int(scaled));
}

qreal frameAspectRatio(int width, int height) {
  return height <= 0 ? 1.0 : qreal(width) / qreal(height);
}

AspectRatioImageShows aspectRatioImageShows(bool failed, std::optional<qreal> ratio) {
  if (failed) return AspectRatioImageShows::error;
  return ratio ? AspectRatioImageShows::image : AspectRatioImageShows::loading;
}

bool SizeReportLatch::report(QSizeF size) {
  // Compares the sides exactly; QSizeF's own == is fuzzy and would treat a tiny change as none.
  if (last_ && last_->width() == size.width() && last_->height() == size.height()) return false;
  last_ = size;
  return true;
}

} // namespace yorb::core
