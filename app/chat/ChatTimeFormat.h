#pragma once

#include <QDateTime>
#include <QString>

namespace yorb::chat {

// The chat's time label of a time stamp in seconds (below 10^10), microseconds (above
// 999999999999999) or milliseconds: "HH:mm" today, the yesterday text and "HH:mm", a weekday
// within the last six days, "MM-dd HH:mm" within the year, else "yyyy-MM-dd HH:mm". Empty for 0
// and negative stamps.
QString formatChatTime(qint64 timeStamp);
// The same against a given local "now" (tests fix it).
QString formatChatTime(qint64 timeStamp, const QDateTime& now);

// Milliseconds of a time stamp in seconds, milliseconds or microseconds (positive stamps only).
qint64 chatTimeStampMs(qint64 timeStamp);

} // namespace yorb::chat
