#pragma once

// The time label of the conversation lists: a clock time today, a weekday within the week (and for
// times on another date less than a day away, future ones included), else month and day.

#include <QDateTime>
#include <QString>

namespace yorb::conversations {

// `ms` since the epoch, read in local time against `now`; "" for 0 or below.
QString formatTileTime(qint64 ms, const QDateTime& now);
QString formatTileTime(qint64 ms);

// A count badge's text: none below 1, the number below 100, else "99+".
QString countBadgeText(qint64 count);

} // namespace yorb::conversations
