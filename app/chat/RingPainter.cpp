/*
 * Draws one or two percentage rings into a box whose size is given at paint time. The constructor
 * clamps the percentages, paint takes the radii from the box, and a shared helper draws each ring
 * as a track with an arc on top. Nothing is cached between paints, and the painter's state is put
 * back afterwards.
 */
#include "chat/RingPainter.h"

#include "chat/UsageRingMath.h"

#include <QPainter>

namespace yorb::chat {

namespace {

void drawRing(QPainter& p, QPointF centre, qreal radius, qreal stroke, qreal value,
              const QColor& color, const QColor& track) {
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPen pen(track, stroke, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(box);
  // At zero only the track is left. The arc reuses the track's box, so both share a centre line:
  // 25 percent starts at 1440 sixteenths and spans -1440, a quarter turn clockwise.
  if (value > 0) {
    pen.setColor(color);
    p.setPen(pen);
    const RingArc arc = ringArcFor(value);
    p.drawArc(box, arc.startAngle16, arc.spanAngle16);
  }
}

} // namespace

RingPainter::RingPainter(qreal value, QColor color, QColor trackColor, qreal strokeWidth,
                         std::optional<qreal> secondaryValue, std::optional<QColor> secondaryColor,
                         std::optional<QColor> secondaryTrackColor)
    : value_(clampPercent(value)), color_(color), track_(trackColor), stroke_(strokeWidth),
      secondaryValue_(secondaryValue ? std::optional<qreal>(clampPercent(*secondaryValue))
                                     : std::nullopt),
      secondaryColor_(secondaryColor), secondaryTrack_(secondaryTrackColor) {}

std::optional<RingPainter::Secondary> RingPainter::secondary() const {
  if (!secondaryValue_ || !secondaryColor_ || !secondaryTrack_) return std::nullopt;
  return Secondary{*secondaryValue_, *secondaryColor_, *secondaryTrack_};
}

void RingPainter::paint(QPainter& painter, QSizeF size) const {
  const qreal r = outerRingRadius(size.width(), size.height());
  // Written as a negation so that a NaN radius is refused too. A box with a shortest side of 5
  // gives 5 / 2 - 2.5 = 0 and draws nothing.
  if (!(r > 0)) return;
  const QPointF c(size.width() / 2, size.height() / 2);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  drawRing(painter, c, r, kRingStroke, value_, color_, track_);
  // The inner ring also needs room: a box of 12 has an outer radius of 3.5, less than the 3.75
  // taken off, so only the outer ring appears.
  if (const std::optional<Secondary> inner = secondary())
    if (const std::optional<qreal> r2 = innerRingRadius(r))
      drawRing(painter, c, *r2, kInnerRingStroke, inner->value, inner->color, inner->trackColor);
  painter.restore();
}

bool RingPainter::shouldRepaint(const RingPainter& previous) const {
  return value_ != previous.value_ || color_ != previous.color_ || track_ != previous.track_ ||
         secondaryValue_ != previous.secondaryValue_ ||
         secondaryColor_ != previous.secondaryColor_ || secondaryTrack_ != previous.secondaryTrack_;
}

} // namespace yorb::chat
