#pragma once

// The chat service's guards around store operations it awaits on the receive path: the caller
// waits at most the guard limit (6 s), then goes on with a fallback while the operation keeps its
// place in the queue, runs to its end and its writes still land. Failures become a log line.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/async/TaskCombinators.h"

#include <QString>

#include <optional>
#include <utility>

namespace yorb::store {

inline constexpr int kDbGuardLimitMs = 6000;

// The limit in force; tests shorten it so as not to wait 6 s.
int dbGuardLimitMs();
void setDbGuardLimitMs(int ms);

// "6s" for 6000 ms; a limit that is no whole second keeps its fraction ("0.05s").
QString dbGuardLimitText(int ms);

void logDbTimeout(const QString& opName, bool write, int limitMs);
void logDbError(const QString& opName, bool write, const QString& error);

// The operation's value; `fallback` on the time limit ("⚠️ DB timeout op=<name> after 6s") or
// on its failure ("⚠️ DB error op=<name> err=<error>").
template <class T>
core::Task<T> runDbOp(core::Task<core::Outcome<T>> op, QString opName, T fallback = T{}) {
  const int limit = dbGuardLimitMs();
  // Named locals before co_await: GCC 12 miscompiles some co_await operands (see LocalDb.h).
  auto timedOut = core::Outcome<T>::timeout(QStringLiteral("timeout"), limit);
  auto limited = core::withTimeout(std::move(op), limit, std::move(timedOut));
  core::Outcome<T> out = co_await std::move(limited);
  if (out.ok()) co_return std::move(out).value();
  if (out.timedOut())
    logDbTimeout(opName, false, limit);
  else
    logDbError(opName, false, out.error().message);
  co_return std::move(fallback);
}

// A step without a value, logged as runDbOp: true when it ended in time and without error.
inline core::Task<bool> runDbOp(core::Task<core::Outcome<void>> op, QString opName) {
  const int limit = dbGuardLimitMs();
  auto timedOut = core::Outcome<void>::timeout(QStringLiteral("timeout"), limit);
  auto limited = core::withTimeout(std::move(op), limit, std::move(timedOut));
  core::Outcome<void> out = co_await std::move(limited);
  if (out.ok()) co_return true;
  if (out.timedOut())
    logDbTimeout(opName, false, limit);
  else
    logDbError(opName, false, out.error().message);
  co_return false;
}

// True when the write ended in time and without error; false, with a log line, otherwise.
template <class T> core::Task<bool> runDbWrite(core::Task<core::Outcome<T>> op, QString opName) {
  const int limit = dbGuardLimitMs();
  // Named locals before co_await: GCC 12 miscompiles some co_await operands (see LocalDb.h).
  auto timedOut = core::Outcome<T>::timeout(QStringLiteral("timeout"), limit);
  auto limited = core::withTimeout(std::move(op), limit, std::move(timedOut));
  core::Outcome<T> out = co_await std::move(limited);
  if (out.ok()) co_return true;
  if (out.timedOut())
    logDbTimeout(opName, true, limit);
  else
    logDbError(opName, true, out.error().message);
  co_return false;
}

} // namespace yorb::store
