#pragma once

#include <QSizeF>

#include <optional>

namespace yorb::core {

// The in-memory decode size of one side of a network image: round(side x ratio), at least 1;
// none when the side is absent, not finite or not above 0. A ratio that is not a positive number
// counts as 1.
std::optional<int> imageDecodeExtent(std::optional<qreal> side, qreal devicePixelRatio);

// The aspect ratio of a decoded frame: width / height, 1 when the height is not positive.
qreal frameAspectRatio(int width, int height);

// What an aspect-ratio image shows: the error view once its load failed (even when a ratio was
// known), the loading view until the ratio is known, then the picture at that ratio.
enum class AspectRatioImageShows { error, loading, image };
AspectRatioImageShows aspectRatioImageShows(bool failed, std::optional<qreal> ratio);

// Remembers the last size a box reported: report() is true for the first size and whenever the
// width or the height differs from the last one reported.
class SizeReportLatch {
public:
  bool report(QSizeF size);
  std::optional<QSizeF> last() const { return last_; }

private:
  std::optional<QSizeF> last_;
};

} // namespace yorb::core
