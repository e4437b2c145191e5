/*
 * Runs the steps that follow an accepted `auth`, each through an action that wraps a service
 * operation and turns its failure into an outcome. Awaited and started steps share one path for
 * running and logging, so a failure in either kind never reaches the sequence.
 */
#include "im/connection/ImPostAuthSteps.h"

#include "core/async/TaskFailure.h"
#include "core/log/Log.h"
#include "im/ImService.h"
#include "im/ImState.h"

namespace yorb::im {

namespace {

// An exception without a text of its own still says that it was one.
template <class T> QString stepErrorOf(const core::Task<T>& task) {
  const QString text = core::failureTextOf(task);
  return text.isEmpty() ? QStringLiteral("unhandled exception") : text;
}

} // namespace

core::Task<core::Outcome<void>> asPostAuthResult(core::Task<void> operation) {
  co_await operation;
  // Awaiting a failed operation still returns here, so the failure has to be read from the task
  // itself.
  if (operation.hasFailed()) co_return core::Outcome<void>::failure(stepErrorOf(operation));
  co_return core::Outcome<void>::success();
}

ImPostAuthSteps::ImPostAuthSteps(ImService& im, ImState& state) : ImPart(im, state) {
  // In the order of kPostAuthSteps.
  ImService* s = &im;
  // Actions and specs are matched by index alone: an entry inserted at another place than in
  // kPostAuthSteps would run under the wrong name and the wrong awaited flag.
  actions_ = {
      [s] { return asPostAuthResult(s->loadDeletedSessions()); },
      [s] { return asPostAuthResult(s->syncDeletedSessionHistoryResets()); },
      [s] { return asPostAuthResult(s->loadPendingReadStates()); },
      [s] { return asPostAuthResult(s->queueDeletedSessionReadClears()); },
      [s] { return asPostAuthResult(s->flushPendingSessionReads()); },
      [s] { return asPostAuthResult(s->runScheduledPullSync()); },
      [s] { return asPostAuthResult(s->syncSessionsFromServerImpl(false)); },
      [s] { return asPostAuthResult(s->requestFriendSync()); },
      [s] { return asPostAuthResult(s->requestDelegateList()); },
      [s] { return asPostAuthResult(s->resendSendingMessagesInMemory()); },
      [s] { return asPostAuthResult(s->resendPendingFromDb()); },
      [s] { return asPostAuthResult(s->restoreCurrentSessionRealtimeState()); },
      [s] { return asPostAuthResult(s->refreshActiveSessionHistoryOnReconnect()); },
  };
}

bool ImPostAuthSteps::setAction(QStringView name, ImPostAuthAction action) {
  for (size_t i = 0; i < kPostAuthSteps.size(); ++i) {
    if (name != QLatin1String(kPostAuthSteps[i].name)) continue;
    actions_[i] = std::move(action);
    return true;
  }
  return false;
}

core::Task<void> ImPostAuthSteps::run() {
  co_await core::bindTo(this);
  im_.sendAppState();
  const ImTicket ticket = state_.ticket();
  for (size_t i = 0; i < kPostAuthSteps.size(); ++i) {
    // Checked before each step, so a closed socket or another user keeps later steps from
    // starting; a step already started is not stopped by it.
    if (!state_.isCurrent(ticket)) co_return;
    const QString name = QString::fromLatin1(kPostAuthSteps[i].name);
    if (kPostAuthSteps[i].awaited) {
      auto step = runStep(name, actions_[i]);
      co_await step;
    } else {
      startStep(name, actions_[i]);
    }
  }
}

core::Task<void> ImPostAuthSteps::runStep(QString name, ImPostAuthAction action) {
  co_await core::bindTo(this);
  // An empty action counts as done, with nothing logged.
  if (!action) co_return;
  core::Task<core::Outcome<void>> run = action();
  const core::Outcome<void> outcome = co_await run;
  QString error;
  // Two failures are told apart: the action's task broke off, or it finished with an outcome that
  // is not ok.
  if (run.hasFailed())
    error = stepErrorOf(run);
  else if (!outcome.ok())
    error = outcome.error().message;
  else
    co_return;
  core::writeLog(QStringLiteral("⚠️ auth_ack post step failed: ") + name +
                 QStringLiteral(" err=") + error);
}

void ImPostAuthSteps::startStep(QString name, ImPostAuthAction action) {
  // The task is not awaited. runStep takes name and action by value, so both live on in its own
  // frame after this call returns.
  runStep(std::move(name), std::move(action));
}

} // namespace yorb::im
