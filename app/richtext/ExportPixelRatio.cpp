/*
 * Picks the scale at which a layer is exported as an image.
 */
#include "richtext/ExportPixelRatio.h"

#include <algorithm>

namespace yorb::richtext {

double computeExportPixelRatio(double width, double height, double devicePixelRatio) {
  constexpr double kMaxSide = 8192.0;
  double ratio = std::max(devicePixelRatio, 3.0);
  const double longest = std::max(width, height);
  // A 4096 by 1000 layer at device ratio 2 starts at 3 and drops to 8192 / 4096 = 2.
  if (longest > 0 && ratio > kMaxSide / longest) ratio = kMaxSide / longest;
  return std::max(ratio, 1.0);
}

} // namespace yorb::richtext
