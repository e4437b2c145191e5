#pragma once

// The agent toolbar's progress items as rings: which of them are rate limits with a window, when
// their window resets, the text in the ring, and the explanation their usage card shows.

#include "records/agentrun/AgentToolbarSnapshot.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace yorb::chat {

// Only for the local action "get_rate_limits": 5 hours or 7 days, read from the item id, else
// the centre text, else the primary and secondary ids; none otherwise.
std::optional<std::chrono::milliseconds> rateLimitWindowOf(const agentrun::AgentToolbarItem& item);

// An integer above 1000000000 is Unix time in seconds; otherwise an ISO 8601 date-time; none for
// anything else.
std::optional<QDateTime> parseResetTime(const QString& text);

// The ring's text: for the thread's "压缩" the percent rounded down within 0..99, else the centre
// text as sent.
QString progressCenterText(const QString& centerText, qreal percent);

// "2小时5分钟"-style durations in the unit words of the translation tables: hours and minutes up
// to 24 whole hours, days and hours beyond, minutes or seconds below an hour.
QString formatResetDuration(std::chrono::milliseconds duration);

// The compaction ring's confirmation: the item's own title and text, else the translated title
// and a text of the thread's usage.
QString threadCompactConfirmTitle(const agentrun::AgentToolbarItem& item);
QString threadCompactConfirmBody(const agentrun::AgentToolbarItem& item);

// The usage card's explanation: the used and remaining shares and, when the detail is a reset
// time, when the limit resets (or that it already has).
QString rateLimitDetailsText(const QString& progressDetail, qreal percent, const QDateTime& now);

} // namespace yorb::chat
