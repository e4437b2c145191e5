/*
 * Turns values handed in by the caller into the uptime text and two yes/no answers; no clock is
 * read and no state is kept, since `now` is an argument.
 */
#include "connector/SystemPageRules.h"

#include "connector/local/SemVer.h"

namespace yorb::connector {

QString formatUptime(qint64 seconds) {
  const qint64 s = qMax<qint64>(0, seconds);
  if (s < 60) return QString::number(s) + u's';
  if (s < 3600) return QString::number(s / 60) + u'm';
  // 3720 s is 1 h with 120 s left over, so "1h 2m"; leftover seconds are dropped.
  return QString::number(s / 3600) + QStringLiteral("h ") + QString::number((s % 3600) / 60) + u'm';
}

bool isUpgradeAvailable(const QString& latestVersion, const QString& version, bool running) {
  const std::optional<SemVer> latest = parseSemanticVersion(latestVersion);
  if (!latest) return false;
  const std::optional<SemVer> installed = parseSemanticVersion(version);
  if (!installed) return running;
  return *latest > *installed;
}

bool isUpgradeQueued(const QString& upgradeTargetVersion, const QString& latestVersion,
                     const std::optional<QDateTime>& upgradeRequestedAt, const QDateTime& now) {
  if (upgradeTargetVersion.isEmpty()) return false;
  if (upgradeTargetVersion != latestVersion) return false;
  if (!upgradeRequestedAt) return true;
  // 899 s after the request still counts as queued, 900 s does not; a request time ahead of `now`
  // gives a negative difference and counts as queued.
  return upgradeRequestedAt->secsTo(now) < kUpgradeQueuedSeconds;
}

} // namespace yorb::connector
