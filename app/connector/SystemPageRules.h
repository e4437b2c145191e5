#pragma once

// What the system page's connector panel decides from the controller's values: the uptime text,
// whether an upgrade is offered and whether one is already queued (an upgrade queued for the
// latest version is waited for 15 minutes before it is offered again).

#include <QDateTime>
#include <QString>

#include <optional>

namespace yorb::connector {

inline constexpr qint64 kUpgradeQueuedSeconds = 900;

// "59s", "1m", "59m", "1h 0m", "1h 2m"; a negative count is 0.
QString formatUptime(qint64 seconds);

// The latest version is newer than the installed one; a running connector whose version does not
// parse is offered the upgrade once a latest version is known.
bool isUpgradeAvailable(const QString& latestVersion, const QString& version, bool running);

// An upgrade to the latest version was queued less than 15 minutes ago (or at an unknown time).
bool isUpgradeQueued(const QString& upgradeTargetVersion, const QString& latestVersion,
                     const std::optional<QDateTime>& upgradeRequestedAt, const QDateTime& now);

} // namespace yorb::connector
