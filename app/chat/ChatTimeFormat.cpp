/*
 * Turns a raw time stamp into a short local-time label. The stamp is first brought to milliseconds
 * by its size, then the tests run from the nearest day to the farthest, and the first that fits
 * decides the form.
 */
#include "chat/ChatTimeFormat.h"

#include "core/i18n/Translations.h"

#include <algorithm>
#include <array>

namespace yorb::chat {

namespace {

constexpr qint64 kSecondsBelow = 10000000000LL;
constexpr qint64 kMicrosAbove = 999999999999999LL;
constexpr qint64 kDayMs = 86400000LL;

QString weekdayKey(int dayOfWeek) {
  static const std::array<QString, 7> keys{
      YORB_TR_KEY("time_monday"),   YORB_TR_KEY("time_tuesday"), YORB_TR_KEY("time_wednesday"),
      YORB_TR_KEY("time_thursday"), YORB_TR_KEY("time_friday"),  YORB_TR_KEY("time_saturday"),
      YORB_TR_KEY("time_sunday")};
  // Qt gives 0 as the weekday of an invalid date; the clamp keeps the index within the array.
  return keys.at(std::size_t(std::clamp(dayOfWeek, 1, 7) - 1));
}

} // namespace

// 1700000000 is multiplied and 1700000000000000 divided, both giving 1700000000000, which itself
// passes unchanged.
qint64 chatTimeStampMs(qint64 timeStamp) {
  if (timeStamp < kSecondsBelow) return timeStamp * 1000;
  if (timeStamp > kMicrosAbove) return timeStamp / 1000;
  return timeStamp;
}

QString formatChatTime(qint64 timeStamp) {
  return formatChatTime(timeStamp, QDateTime::currentDateTime());
}

QString formatChatTime(qint64 timeStamp, const QDateTime& now) {
  if (timeStamp <= 0) return {};
  const QDateTime d = QDateTime::fromMSecsSinceEpoch(chatTimeStampMs(timeStamp), Qt::LocalTime);
  const QString clock = d.toString(QStringLiteral("HH:mm"));
  const QDate day = d.date();
  const QDate today = now.date();
  if (day == today) return clock;
  if (day == now.addMSecs(-kDayMs).date()) return i18n::tr(u"common_yesterday") + u' ' + clock;
  // Whole days toward zero, so a future time also counts as "within the week".
  const qint64 days = (now.toMSecsSinceEpoch() - d.toMSecsSinceEpoch()) / kDayMs;
  // The weekday must differ from today's: on a Wednesday at 10:00, last Wednesday 11:00 is only 6
  // whole days back, yet its bare weekday name would read like today, so it gets a date.
  if (days < 7 && day.dayOfWeek() != today.dayOfWeek())
    return i18n::tr(weekdayKey(day.dayOfWeek())) + u' ' + clock;
  if (day.year() == today.year()) return d.toString(QStringLiteral("MM-dd HH:mm"));
  return d.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace yorb::chat
