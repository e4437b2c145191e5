/*
 * Sends the two session requests over the chat socket, waits for their replies and wraps both
 * steps into callables for a dialog. Control runs from a callable to a coroutine in the unnamed
 * namespace, on to the fetch or bind coroutine, and from there to the plain send function, whose
 * seq picks out the reply. The callables hold the service weakly, so they can outlive it; a call
 * made after that fails with the connection-closed error.
 */
#include "agentrun/AgentSessionBinding.h"

#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/connection/ImRequestCall.h"

#include <QPointer>

namespace yorb::agentrun {

namespace {

using json::Json;

} // namespace

qint64 requestAgentSessionBindings(im::ImService& im, const QString& agentId,
                                   const QString& sessionId) {
  Json payload{{"agent_id", agentId.toStdString()}, {"session_id", sessionId.toStdString()}};
  return im::sendRequest(im, kSessionBindingsListRequest, std::move(payload));
}

qint64 sendAgentSessionBind(im::ImService& im, const QString& agentId,
                            const QString& agentSessionId, const QString& cwd,
                            const QString& sessionId, const QString& title) {
  Json payload{{"agent_id", agentId.toStdString()},
               {"session_id", sessionId.toStdString()},
               {"cwd", cwd.toStdString()}};
  const QString agentSession = text::trimmed(agentSessionId);
  // An id or title that is blank after trimming is left out of the payload, not sent as an empty
  // string; the other keys are sent as they are.
  if (!agentSession.isEmpty()) payload["agent_session_id"] = agentSession.toStdString();
  const QString trimmedTitle = text::trimmed(title);
  if (!trimmedTitle.isEmpty()) payload["title"] = trimmedTitle.toStdString();
  return im::sendRequest(im, kSessionBindRequest, std::move(payload));
}

core::Task<core::Outcome<Json>> fetchAgentSessionBindings(im::ImService& im, QString agentId,
                                                          QString sessionId) {
  const qint64 seq = requestAgentSessionBindings(im, agentId, sessionId);
  im::ImState& state = im.state();
  // The wait is given the seq of this very send, together with the pending table and request kind
  // that belong to it. Table and kind have to change together with the send function above, here
  // and in bindAgentSession.
  auto waiting = im::awaitRequestReply(&im, *state.scheduler, state.requests.bindingsList,
                                       kSessionBindingsListRequest, seq);
  co_return co_await waiting;
}

core::Task<core::Outcome<Json>> bindAgentSession(im::ImService& im, QString agentId,
                                                 QString agentSessionId, QString cwd,
                                                 QString sessionId, QString title) {
  const qint64 seq = sendAgentSessionBind(im, agentId, agentSessionId, cwd, sessionId, title);
  im::ImState& state = im.state();
  auto waiting = im::awaitRequestReply(&im, *state.scheduler, state.requests.sessionBind,
                                       kSessionBindRequest, seq);
  co_return co_await waiting;
}

namespace {

// Coroutines of their own, so that nothing they use lives in the lambdas that start them.
core::Task<core::Outcome<QList<AgentSessionBinding>>>
loadAgentSessions(QPointer<im::ImService> service, QString sessionId, QString agentId) {
  using Result = core::Outcome<QList<AgentSessionBinding>>;
  // The null test has to come before bindTo and the dereference below, since the loader may run
  // long after it was made.
  if (!service) co_return Result::failure(QString::fromUtf8(im::kConnectionClosedError));
  co_await core::bindTo(service.data());
  auto fetch = fetchAgentSessionBindings(*service, agentId, sessionId);
  const core::Outcome<Json> maps = co_await std::move(fetch);
  if (!maps.ok()) co_return Result::fromError(maps.error());
  QList<AgentSessionBinding> kept;
  for (const Json& map : maps.value()) {
    AgentSessionBinding b = AgentSessionBinding::fromJson(map);
    // An unbound session is kept with the title it came with. A bound one is dropped when its chat
    // is unknown; otherwise the chat's trimmed title replaces the one from the reply, and
    // titleOfSession steps in when that is blank.
    if (!b.yorbSessionId.isEmpty()) {
      const std::optional<im::SessionModel> chat = service->findSession(b.yorbSessionId);
      if (!chat) continue;
      const QString own = text::trimmed(chat->title);
      b.title = own.isEmpty() ? service->titleOfSession(*chat) : own;
    }
    kept << std::move(b);
  }
  co_return Result::success(std::move(kept));
}

core::Task<core::Outcome<AgentSessionBindResult>>
bindFromDialog(QPointer<im::ImService> service, QString agentId, QString sessionId, QString cwd,
               QString agentSessionId, QString title) {
  using Result = core::Outcome<AgentSessionBindResult>;
  if (!service) co_return Result::failure(QString::fromUtf8(im::kConnectionClosedError));
  co_await core::bindTo(service.data());
  auto bind = bindAgentSession(*service, agentId, agentSessionId, cwd, sessionId, title);
  const core::Outcome<Json> reply = co_await std::move(bind);
  if (!reply.ok()) co_return Result::fromError(reply.error());
  co_return Result::success(AgentSessionBindResult::fromJson(reply.value()));
}

} // namespace

AgentSessionListLoader agentSessionListLoader(im::ImService& im, QString sessionId) {
  // Captures a QPointer and a copy of the id, not `im` itself, as the returned function holds no
  // claim on the service's lifetime.
  return [service = QPointer<im::ImService>(&im), sessionId](QString agentId) {
    return loadAgentSessions(service, sessionId, std::move(agentId));
  };
}

AgentSessionBinder agentSessionBinder(im::ImService& im, QString agentId, QString sessionId) {
  return [service = QPointer<im::ImService>(&im), agentId,
          sessionId](QString cwd, QString agentSessionId, QString title) {
    // The parameters are all QString, so a swapped pair still compiles. The order changes on the
    // way: cwd comes before agentSessionId here and after it in bindAgentSession.
    return bindFromDialog(service, agentId, sessionId, std::move(cwd), std::move(agentSessionId),
                          std::move(title));
  };
}

} // namespace yorb::agentrun
