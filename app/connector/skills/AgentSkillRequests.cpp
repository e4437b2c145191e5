/*
 * Changes agent skills by pairing a frame sent over the chat socket with a wait for the reply of
 * the same sequence number. The request… methods build the payload and send; the member coroutines
 * call them and then wait in the pending-request slot of that kind. The free functions look the
 * part up in the ImService and forward to it, or fail at once with the kind's send-failure text.
 * Failures reach the caller as an Outcome, including a refreshed snapshot that can't be parsed.
 */
#include "connector/skills/AgentSkillRequests.h"

#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImRequestCall.h"
#include "records/ImFrameError.h"

namespace yorb::connector {

namespace {

using agentrun::AgentToolbarSnapshot;
using json::Json;

// The two ids that go into all four requests; the callers add their own fields to the returned
// object.
Json basePayload(const QString& agentId, const QString& sessionId) {
  return Json{{"agent_id", agentId.toStdString()}, {"session_id", sessionId.toStdString()}};
}

// A template because the operations differ in their result type, while the failure is the same
// text a refused send gives. The text is UTF-8, so it must be decoded as such.
template <class T> core::Outcome<T> missingService(const im::ImRequestKind& kind) {
  return core::Outcome<T>::failure(QString::fromUtf8(kind.sendFailedText));
}

} // namespace

qint64 AgentSkillRequests::requestSkillEnable(const QString& agentId, const QString& name,
                                              const QString& scope, const QString& force,
                                              const QString& sessionId) {
  Json payload = basePayload(agentId, sessionId);
  payload["name"] = name.toStdString();
  payload["scope"] = scope.toStdString();
  // The key is left out rather than sent empty, so a plain enable carries no `force` at all. The
  // value that asks for a replacement is kSkillForceReplaceWithLink.
  if (!force.isEmpty()) payload["force"] = force.toStdString();
  return im::sendRequest(im_, kSkillEnableRequest, std::move(payload));
}

qint64 AgentSkillRequests::requestSkillDisable(const QString& agentId, const QString& name,
                                               const QString& scope, const QString& sessionId) {
  Json payload = basePayload(agentId, sessionId);
  payload["name"] = name.toStdString();
  payload["scope"] = scope.toStdString();
  return im::sendRequest(im_, kSkillDisableRequest, std::move(payload));
}

// Needs no more than the two ids, as it names no skill.
qint64 AgentSkillRequests::requestSkillRefresh(const QString& agentId, const QString& sessionId) {
  return im::sendRequest(im_, kSkillRefreshRequest, basePayload(agentId, sessionId));
}

// Sends the skill's name but neither a scope nor the skill's content.
qint64 AgentSkillRequests::requestSkillUpload(const QString& agentId, const QString& name,
                                              const QString& sessionId) {
  Json payload = basePayload(agentId, sessionId);
  payload["name"] = name.toStdString();
  return im::sendRequest(im_, kSkillUploadRequest, std::move(payload));
}

core::Task<core::Outcome<Json>> AgentSkillRequests::enableAgentSkill(QString agentId, QString name,
                                                                     QString scope, QString force,
                                                                     QString sessionId) {
  co_await core::bindTo(this);
  // A refused send gives 0, which isn't tested here but handed on to the wait, where it ends as
  // the send-failure text.
  const qint64 seq = requestSkillEnable(agentId, name, scope, force, sessionId);
  // Slot and kind belong together: the slot is where the reply for `seq` is matched, the kind
  // supplies the time-out and the error texts. When copying this for a new request, change both
  // along with the send. Nothing suspends between the send and this wait; a suspension there could
  // let the reply arrive before anything waits for it.
  core::Task<core::Outcome<Json>> waiting = im::awaitRequestReply(
      this, *state_.scheduler, state_.requests.skillEnable, kSkillEnableRequest, seq);
  co_return co_await waiting;
}

core::Task<core::Outcome<Json>> AgentSkillRequests::disableAgentSkill(QString agentId, QString name,
                                                                      QString scope,
                                                                      QString sessionId) {
  co_await core::bindTo(this);
  const qint64 seq = requestSkillDisable(agentId, name, scope, sessionId);
  // Waits in the disable slot, so an enable and a disable under way together don't share their
  // pending entries.
  core::Task<core::Outcome<Json>> waiting = im::awaitRequestReply(
      this, *state_.scheduler, state_.requests.skillDisable, kSkillDisableRequest, seq);
  co_return co_await waiting;
}

core::Task<core::Outcome<AgentToolbarSnapshot>>
AgentSkillRequests::refreshAgentSkills(QString agentId, QString sessionId) {
  using Result = core::Outcome<AgentToolbarSnapshot>;
  co_await core::bindTo(this);
  const qint64 seq = requestSkillRefresh(agentId, sessionId);
  core::Task<core::Outcome<Json>> waiting = im::awaitRequestReply(
      this, *state_.scheduler, state_.requests.skillRefresh, kSkillRefreshRequest, seq);
  // A raw JSON reply is awaited first because the typed result needs a parse that can fail on its
  // own.
  const core::Outcome<Json> snapshot = co_await waiting;
  // Passes on the error of the send, the time-out or the host before value() is touched, as there
  // is no snapshot to read then.
  if (!snapshot.ok()) co_return Result::fromError(snapshot.error());
  // fromJson reports a malformed snapshot by throwing ImFrameError. It is turned into a failed
  // Outcome here so that callers have one way to handle errors; exceptions of other types aren't
  // caught.
  try {
    co_return Result::success(AgentToolbarSnapshot::fromJson(snapshot.value()));
  } catch (const im::ImFrameError& error) {
    co_return Result::failure(QString::fromUtf8(error.what()));
  }
}

core::Task<core::Outcome<void>> AgentSkillRequests::uploadAgentSkill(QString agentId, QString name,
                                                                     QString sessionId) {
  co_await core::bindTo(this);
  const qint64 seq = requestSkillUpload(agentId, name, sessionId);
  // Completes without a value: success tells the caller that the host answered without an error,
  // and there is no reply body to read.
  core::Task<core::Outcome<void>> waiting = im::awaitRequestReply(
      this, *state_.scheduler, state_.requests.skillUpload, kSkillUploadRequest, seq);
  co_return co_await waiting;
}

// The strings are taken by value, so the coroutine owns them across its suspensions and a caller
// may pass temporaries. `im` is a borrowed pointer, used just for the lookup at the start.
core::Task<core::Outcome<Json>> enableAgentSkill(im::ImService* im, QString agentId, QString name,
                                                 QString scope, QString force, QString sessionId) {
  // Covers a null service and a service without this part alike; both end in the send-failure
  // text, with nothing sent.
  AgentSkillRequests* part = im ? im->part<AgentSkillRequests>() : nullptr;
  if (!part) co_return missingService<Json>(kSkillEnableRequest);
  core::Task<core::Outcome<Json>> request =
      part->enableAgentSkill(std::move(agentId), std::move(name), std::move(scope),
                             std::move(force), std::move(sessionId));
  co_return co_await request;
}

core::Task<core::Outcome<Json>> disableAgentSkill(im::ImService* im, QString agentId, QString name,
                                                  QString scope, QString sessionId) {
  AgentSkillRequests* part = im ? im->part<AgentSkillRequests>() : nullptr;
  if (!part) co_return missingService<Json>(kSkillDisableRequest);
  core::Task<core::Outcome<Json>> request = part->disableAgentSkill(
      std::move(agentId), std::move(name), std::move(scope), std::move(sessionId));
  co_return co_await request;
}

core::Task<core::Outcome<AgentToolbarSnapshot>>
refreshAgentSkills(im::ImService* im, QString agentId, QString sessionId) {
  AgentSkillRequests* part = im ? im->part<AgentSkillRequests>() : nullptr;
  // The type argument must match this function's Outcome, here the parsed snapshot rather than raw
  // JSON.
  if (!part) co_return missingService<AgentToolbarSnapshot>(kSkillRefreshRequest);
  core::Task<core::Outcome<AgentToolbarSnapshot>> request =
      part->refreshAgentSkills(std::move(agentId), std::move(sessionId));
  co_return co_await request;
}

core::Task<core::Outcome<void>> uploadAgentSkill(im::ImService* im, QString agentId, QString name,
                                                 QString sessionId) {
  AgentSkillRequests* part = im ? im->part<AgentSkillRequests>() : nullptr;
  // With `void` the success carries nothing, but the failure text is still the upload kind's own.
  if (!part) co_return missingService<void>(kSkillUploadRequest);
  core::Task<core::Outcome<void>> request =
      part->uploadAgentSkill(std::move(agentId), std::move(name), std::move(sessionId));
  co_return co_await request;
}

} // namespace yorb::connector
