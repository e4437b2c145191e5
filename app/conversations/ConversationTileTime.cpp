/*
 * Turns a timestamp into a short local label and a count into badge text. The one-argument
 * formatTileTime supplies the current time; the other takes it as a parameter, so its result does
 * not depend on the clock.
 */
#include "conversations/ConversationTileTime.h"

#include "core/i18n/Translations.h"

#include <array>

namespace yorb::conversations {

namespace {

// Far outside this range QDateTime cannot hold the time; such labels stay empty.
constexpr qint64 kMaxRepresentableMs = 8'640'000'000'000'000;

// Takes Qt's day numbers, 1 for Monday to 7 for Sunday. An invalid date gives 0, for which at()
// would throw.
QString weekdayKey(int dayOfWeek) {
  static const std::array<QString, 7> keys = {
      YORB_TR_KEY("time_monday"),   YORB_TR_KEY("time_tuesday"), YORB_TR_KEY("time_wednesday"),
      YORB_TR_KEY("time_thursday"), YORB_TR_KEY("time_friday"),  YORB_TR_KEY("time_saturday"),
      YORB_TR_KEY("time_sunday")};
  return keys.at(std::size_t(dayOfWeek - 1));
}

} // namespace

QString formatTileTime(qint64 ms, const QDateTime& now) {
  if (ms <= 0 || ms > kMaxRepresentableMs) return QString();
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
  const QDateTime local = now.toLocalTime();
  // Whole days, truncated toward zero either way.
  const qint64 days = (local.toMSecsSinceEpoch() - ms) / 86'400'000;
  // Both tests are needed: at 00:30 a message from 23:30 is 0 whole days old, yet it gets its
  // weekday.
  if (days == 0 && at.date().day() == local.date().day())
    return at.toString(QStringLiteral("HH:mm"));
  // From seven days on, a weekday name could be mistaken for today's.
  if (days >= 7) return at.toString(QStringLiteral("MM/dd"));
  return i18n::tr(weekdayKey(at.date().dayOfWeek()));
}

QString formatTileTime(qint64 ms) {
  return formatTileTime(ms, QDateTime::currentDateTime());
}

QString countBadgeText(qint64 count) {
  if (count < 1) return QString();
  if (count >= 100) return QStringLiteral("99+");
  return QString::number(count);
}

} // namespace yorb::conversations
