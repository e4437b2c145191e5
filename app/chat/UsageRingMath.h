#pragma once

// The numbers behind the usage rings and the usage detail card: the label size, the radii of the
// two rings, the arc of a percentage, the elapsed part of a rate-limit window and the card's
// percentage text.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

namespace yorb::chat {

inline constexpr qreal kRingStroke = 2.5;
inline constexpr qreal kInnerRingStroke = 2.0;

// A percentage held within 0..100; anything that is not a number counts as 0.
qreal clampPercent(qreal value);

// U+3400..U+4DBF and U+4E00..U+9FFF.
bool containsCjkIdeograph(char16_t codeUnit);

// clamp(d x 0.28, 9, 13) when any code unit of the label is a CJK ideograph, else
// clamp(d x 0.32, 9, 14).
qreal ringLabelFontSize(QStringView label, qreal diameter);

// The outer ring's radius for a paint box of `width` x `height`: shortest side / 2 - 2.5.
qreal outerRingRadius(qreal width, qreal height);
// The inner ring's radius inside an outer one of `outer`: outer - 3.75; none when not above 0.
std::optional<qreal> innerRingRadius(qreal outer);

// The arc of a percentage for QPainter::drawArc: it starts at the top (90 degrees) and runs
// clockwise, so its span is negative; sixteenths of a degree.
struct RingArc {
  int startAngle16 = 90 * 16;
  int spanAngle16 = 0;
};
RingArc ringArcFor(qreal percent);

// How much of a rate-limit window has passed when it resets at `resetAt`: 0 for a window that is
// not positive, 100 once the reset is less than 1 ms away, else the elapsed share in percent (a
// reset further away than one window counts as a window not started).
qreal windowElapsedPercent(const QDateTime& resetAt, std::chrono::milliseconds window,
                           const QDateTime& now);

// The card's figure: the percentage held within 0..100, without decimals when whole, else with
// one (42.56 gives "42.6").
QString formatUsagePercent(qreal value);

} // namespace yorb::chat
