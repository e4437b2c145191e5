/*
 * Turns the loosely formed fields of a toolbar item into a rate-limit window, a reset time and
 * display text. The usage card and the compaction confirmation share usageLines, so both word the
 * percentage alike. The card then parses the detail with parseResetTime and words the time left
 * with formatResetDuration. The functions keep no state, and the current time is passed in by the
 * caller.
 */
#include "chat/ToolbarProgressItems.h"

#include "chat/UsageRingMath.h"
#include "core/i18n/Translations.h"

#include <cmath>

namespace yorb::chat {

using namespace std::chrono_literals;

// The first match wins, so the order matters. An id containing "5h" beats a centre text of "7d",
// while the id "rate_limit_primary" with the centre text "7D" gives seven days, because the fixed
// ids are tried last.
std::optional<std::chrono::milliseconds> rateLimitWindowOf(const agentrun::AgentToolbarItem& item) {
  if (item.localAction != u"get_rate_limits") return std::nullopt;
  const QString id = item.itemId.toLower();
  const QString c = item.centerText.trimmed().toLower();
  constexpr std::chrono::milliseconds fiveHours = 5h;
  constexpr std::chrono::milliseconds sevenDays = 7 * 24h;
  if (id.contains(u"5h")) return fiveHours;
  if (c == u"5h") return fiveHours;
  if (id.contains(u"7d")) return sevenDays;
  if (c == u"7d") return sevenDays;
  if (id == u"rate_limit_primary") return fiveHours;
  if (id == u"rate_limit_secondary") return sevenDays;
  return std::nullopt;
}

std::optional<QDateTime> parseResetTime(const QString& text) {
  const QString t = text.trimmed();
  bool isNumber = false;
  const qint64 seconds = t.toLongLong(&isNumber);
  // A smaller integer such as 42 is not taken as a time; it goes on to the date parse, which
  // rejects it.
  if (isNumber && seconds > 1000000000LL) return QDateTime::fromSecsSinceEpoch(seconds);
  if (t.isEmpty()) return std::nullopt;
  // A text without a zone offset is read as local time, so its instant depends on the machine's
  // time zone.
  QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(t, Qt::ISODate);
  if (!at.isValid()) return std::nullopt;
  return at;
}

QString progressCenterText(const QString& centerText, qreal percent) {
  if (centerText.trimmed() != QStringLiteral("压缩")) return centerText;
  // Rounding down and the cap keep the figure to two digits: 99.7 and 100 both show 99. A percent
  // that is not finite shows 0.
  const qreal p = std::isfinite(percent) ? std::floor(percent) : 0;
  return QString::number(qint64(qBound<qreal>(0, p, 99)));
}

QString formatResetDuration(std::chrono::milliseconds duration) {
  // A negative duration counts as zero and leftover milliseconds are dropped, so 59999 ms is 59
  // seconds.
  const qint64 totalSeconds = qMax<qint64>(0, duration.count() / 1000);
  const qint64 hours = totalSeconds / 3600;
  const qint64 minutes = (totalSeconds % 3600) / 60;
  const qint64 days = hours / 24;
  const qint64 dayHours = hours % 24;
  auto unit = [](qint64 n, const char16_t* key) {
    return QString::number(n) + i18n::tr(QStringView(key));
  };
  // Exactly 24 hours still reads as 24 hours; 25 hours becomes 1 day 1 hour. In days the minutes
  // are left out, so 49 hours 30 minutes reads 2 days 1 hour.
  if (hours > 24) {
    QString out = unit(days, u"time_unit_day");
    if (dayHours >= 1) out += unit(dayHours, u"time_unit_hour");
    return out;
  }
  if (hours >= 1) {
    QString out = unit(hours, u"time_unit_hour");
    if (minutes >= 1) out += unit(minutes, u"time_unit_minute");
    return out;
  }
  if (minutes >= 1) return unit(minutes, u"time_unit_minute");
  return unit(totalSeconds, u"time_unit_second");
}

namespace {

QStringList usageLines(qreal percent) {
  const qreal used = clampPercent(percent);
  // Taken from the clamped share, so the two lines agree: 130 gives 100 used and 0 remaining.
  const qreal remaining = clampPercent(100 - used);
  return {i18n::tr(u"rate_limit_used") + QStringLiteral(": ") + formatUsagePercent(used) + u'%',
          i18n::tr(u"rate_limit_remaining") + QStringLiteral(": ") + formatUsagePercent(remaining) +
              u'%'};
}

} // namespace

QString threadCompactConfirmTitle(const agentrun::AgentToolbarItem& item) {
  const QString title = item.confirmTitle.trimmed();
  return title.isEmpty() ? i18n::tr(u"chat_toolbar_thread_compact_confirm_title") : title;
}

QString threadCompactConfirmBody(const agentrun::AgentToolbarItem& item) {
  const QString text = item.confirmText.trimmed();
  if (!text.isEmpty()) return text;
  // The empty strings become blank lines around the usage paragraph once joined.
  const QStringList lines{i18n::tr(u"chat_toolbar_thread_compact_confirm_intro"),
                          QString(),
                          i18n::tr(u"chat_toolbar_thread_compact_confirm_usage"),
                          usageLines(item.percent).join(u'\n'),
                          QString(),
                          i18n::tr(u"chat_toolbar_thread_compact_confirm_continue")};
  return lines.join(u'\n');
}

QString rateLimitDetailsText(const QString& progressDetail, qreal percent, const QDateTime& now) {
  QStringList lines = usageLines(percent);
  if (!progressDetail.isEmpty())
    if (const std::optional<QDateTime> at = parseResetTime(progressDetail)) {
      // A reset exactly at `now` is not yet past and reads as zero seconds left. A detail that
      // cannot be parsed adds no line at all.
      if (*at < now)
        lines << i18n::tr(u"rate_limit_already_reset");
      else
        lines << i18n::tr(u"rate_limit_resets_in")
                     .replace(QStringLiteral("$time$"),
                              formatResetDuration(std::chrono::milliseconds(now.msecsTo(*at))));
    }
  return lines.join(u'\n');
}

} // namespace yorb::chat
