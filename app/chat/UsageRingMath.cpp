/*
 * Stateless arithmetic for drawing the rings and wording their figures. Percentages pass through
 * clampPercent before they become an arc or a text, so out-of-range input cannot overrun a ring or
 * print an impossible share.
 */
#include "chat/UsageRingMath.h"

#include <QtGlobal>

#include <cmath>

namespace yorb::chat {

qreal clampPercent(qreal value) {
  // Infinity becomes 100 and minus infinity 0; NaN fails the comparison and becomes 0 as well.
  if (!std::isfinite(value)) return value > 0 ? 100 : 0;
  return qBound<qreal>(0, value, 100);
}

bool containsCjkIdeograph(char16_t codeUnit) {
  return (codeUnit >= 0x3400 && codeUnit <= 0x4DBF) || (codeUnit >= 0x4E00 && codeUnit <= 0x9FFF);
}

qreal ringLabelFontSize(QStringView label, qreal diameter) {
  bool cjk = false;
  for (const QChar c : label)
    if (containsCjkIdeograph(c.unicode())) {
      cjk = true;
      break;
    }
  return cjk ? qBound<qreal>(9, diameter * 0.28, 13) : qBound<qreal>(9, diameter * 0.32, 14);
}

qreal outerRingRadius(qreal width, qreal height) {
  return qMin(width, height) / 2 - kRingStroke;
}

std::optional<qreal> innerRingRadius(qreal outer) {
  // Half the outer stroke, a gap of 1.5 and one pixel more.
  const qreal r = outer - kRingStroke / 2 - 1.5 - 1;
  if (!(r > 0)) return std::nullopt;
  return r;
}

RingArc ringArcFor(qreal percent) {
  RingArc arc;
  // A full circle is 360 * 16 = 5760 units, so 25 percent spans -1440 and 100 percent spans -5760.
  arc.spanAngle16 = -int(std::lround(clampPercent(percent) / 100 * 360 * 16));
  return arc;
}

qreal windowElapsedPercent(const QDateTime& resetAt, std::chrono::milliseconds window,
                           const QDateTime& now) {
  const qint64 w = window.count();
  if (w <= 0) return 0;
  if (!resetAt.isValid() || !now.isValid()) return 0;
  const qint64 left = now.msecsTo(resetAt);
  if (left < 1) return 100;
  // With 75 minutes left of a 300-minute window, 1 - 0.25 gives 75 percent elapsed.
  if (left < w) return (1 - qreal(left) / qreal(w)) * 100;
  return 0;
}

QString formatUsagePercent(qreal value) {
  const qreal v = clampPercent(value);
  if (v == std::floor(v)) return QString::number(qint64(v));
  return QString::number(v, 'f', 1);
}

} // namespace yorb::chat
