#include "richtext/ChatMarkdownMediaSizes.h"

#include <algorithm>
#include <cmath>

namespace yorb::richtext {

QSizeF chatMarkdownVideoSize(std::optional<double> width) {
  // A width that is not a number (NaN, infinite) counts as absent.
  const double given = width && std::isfinite(*width) ? *width : kVideoDefaultWidth;
  const double w = std::clamp(given, kVideoMinWidth, kVideoMaxWidth);
  return {w, w * 9 / 16};
}

} // namespace yorb::richtext
