/*
 * Builds painter paths for dashed polylines and for rounded rectangles. Both functions depend on
 * their arguments alone and hold no state.
 */
#include "diagrams/paint/DiagramPaintPrimitives.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

// Walks the segments while dashStart and distance stay measured from the first point. With points
// (0,0), (10,0), (10,10), on 5 and period 8, the dashes cover 0-5, 8-13 (through the corner at 10)
// and 16-20, where the line ends.
QPainterPath dashPath(const QPolygonF& polyline, double on, double period) {
  QPainterPath path;
  // Written as negations so that a NaN length or period also gives an empty path.
  if (polyline.size() < 2 || !(on > 0) || !(period > 0)) return path;
  on = std::min(on, period);
  double distance = 0;  // along the polyline at the start of the current segment
  double dashStart = 0; // start of the current or next dash
  bool inDash = false;
  for (qsizetype i = 1; i < polyline.size(); ++i) {
    const QPointF a = polyline[i - 1];
    const QPointF b = polyline[i];
    const double length = QLineF(a, b).length();
    // A repeated point would make `at` divide by zero.
    if (!(length > 0)) continue;
    const auto at = [&](double d) { return a + (b - a) * ((d - distance) / length); };
    const double end = distance + length;
    if (inDash) {
      // The dash runs on across the corner at `a`.
      const double dashEnd = dashStart + on;
      if (dashEnd <= end) {
        path.lineTo(at(dashEnd));
        inDash = false;
        dashStart += period;
      } else {
        path.lineTo(b);
        distance = end;
        continue;
      }
    }
    while (dashStart < end) {
      path.moveTo(at(dashStart));
      const double dashEnd = dashStart + on;
      if (dashEnd <= end) {
        path.lineTo(at(dashEnd));
        dashStart += period;
      } else {
        path.lineTo(b);
        inDash = true;
        break;
      }
    }
    distance = end;
  }
  return path;
}

QPainterPath pillPath(const QRectF& rect, double radius) {
  QPainterPath path;
  const QRectF r = rect.normalized();
  // Normalizing first keeps the upper bound from being negative, which std::clamp needs.
  const double clamped = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  path.addRoundedRect(r, clamped, clamped);
  return path;
}

} // namespace yorb::diagrams
