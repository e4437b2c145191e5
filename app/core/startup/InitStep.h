#pragma once

// Timed start-up steps: each is limited in time, logged by name, and keeps running after its
// limit (what it registers late stays registered).

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/async/TaskCombinators.h"
#include "core/log/Log.h"

#include <QElapsedTimer>

namespace yorb::core {

inline constexpr int kInitStepLimitMs = 12000;

QString initStepTimeoutMessage(const QString& name, int limitMs);

// Runs `step` (a callable giving a Task<Outcome<T>>) under the time limit and logs its end:
// "✅ Init step ready: <name> (<ms>ms)", "❌ Init step failed: <name>, error: <error>", or on a
// time-out "⏱️ Initialization timeout in <name> after 12s", given as a time-out failure. The
// limit runs on `timers` when given (a test's clock), else on a QTimer.
template <class F, class R = typename std::invoke_result_t<F&>::value_type>
Task<R> runInitStep(F step, QString name, int limitMs = kInitStepLimitMs,
                    TimerSource* timers = nullptr) {
  QElapsedTimer stopwatch;
  stopwatch.start();
  const QString timeoutMessage = initStepTimeoutMessage(name, limitMs);
  // The callable lives in the inner run, which may outlast this one.
  Task<R> inner = invokeHeld(std::move(step));
  R outcome = co_await withTimeout(inner, limitMs, R::timeout(timeoutMessage, limitMs), timers);
  if (outcome.ok()) {
    writeLog(QStringLiteral("✅ Init step ready: %1 (%2ms)").arg(name).arg(stopwatch.elapsed()));
    co_return outcome;
  }
  if (outcome.timedOut()) {
    // Also a time-out raised inside the step itself.
    writeLog(QStringLiteral("⏱️ ") + timeoutMessage);
    co_return R::timeout(timeoutMessage, limitMs);
  }
  writeLog(QStringLiteral("❌ Init step failed: %1, error: %2").arg(name, outcome.error().message));
  co_return outcome;
}

// Completes when every step has finished, successfully or not; never fails. The failures were
// logged by runInitStep.
template <class... T> Task<void> waitAllSteps(Task<T>... steps) {
  (co_await steps, ...);
}

template <class T> Task<void> waitAllSteps(std::vector<Task<T>> steps) {
  for (Task<T>& step : steps)
    co_await step;
}

} // namespace yorb::core
