/*
 * Holds the time limit for guarded store operations and words the log lines for those that fail or
 * exceed it. The limit is one atomic value for the process; a guard reads it once at its start, so
 * a change does not touch guards already waiting.
 */
#include "store/DbGuards.h"

#include "core/log/Log.h"

#include <atomic>

namespace yorb::store {

namespace {
std::atomic<int> guardLimitMs{kDbGuardLimitMs};
} // namespace

int dbGuardLimitMs() {
  return guardLimitMs.load();
}

void setDbGuardLimitMs(int ms) {
  // A negative limit is stored as 0.
  guardLimitMs.store(ms < 0 ? 0 : ms);
}

QString dbGuardLimitText(int ms) {
  // 1500 leaves a remainder and gives "1.5s"; 0 leaves none and gives "0s".
  if (ms % 1000 == 0) return QString::number(ms / 1000) + QLatin1Char('s');
  return QString::number(ms / 1000.0) + QLatin1Char('s');
}

void logDbTimeout(const QString& opName, bool write, int limitMs) {
  core::writeLog((write ? QStringLiteral("⚠️ DB write timeout op=")
                        : QStringLiteral("⚠️ DB timeout op=")) +
                 opName + QStringLiteral(" after ") + dbGuardLimitText(limitMs));
}

void logDbError(const QString& opName, bool write, const QString& error) {
  core::writeLog((write ? QStringLiteral("⚠️ DB write error op=")
                        : QStringLiteral("⚠️ DB error op=")) +
                 opName + QStringLiteral(" err=") + error);
}

} // namespace yorb::store
