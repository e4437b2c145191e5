/*
 * Keeps at most one agent run record per session, fed by the service's statuses, query answers and
 * stop acknowledgements. A status passes the staleness gate and then the stopping guard; a running
 * one replaces the record and rearms the prune timer, while a terminal one for the stored run
 * closes its reply and removes the record. Writes go through storeRecord and removeRecord, which
 * keep staleMarks_ in step with the shared state; a reset clears both directly. Records that no
 * terminal status ends are dropped by the prune pass once their deadline passes and no reply is
 * streaming.
 */
#include "agentrun/ImAgentRun.h"

#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "im/connection/ImFrameSender.h"
#include "im/messages/StreamingTextStore.h"

#include <algorithm>
#include <optional>

namespace yorb::agentrun {

namespace {

using json::field;
using json::Json;

// Arrives as a service state and is also set locally once a stop is accepted; both kinds arm the
// same guard.
const QString kStopping = QStringLiteral("stopping");
const QString kAgentKind = QStringLiteral("agent");

QString orDash(const QString& value) {
  return value.isEmpty() ? QStringLiteral("-") : value;
}

QString flagText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A JSON boolean is required: 1 or "true" counts as false, and the type check keeps get<bool>()
// away from other types.
bool isTrue(const Json& value) {
  return value.is_boolean() && value.get<bool>();
}

// The newest-wins gate: true when the incoming status is stale or a duplicate of the current one.
bool isStaleStatus(const AgentOutputRecord& in, const AgentOutputRecord& cur) {
  const qint64 inGen = in.dispatchGeneration;
  const qint64 curGen = cur.dispatchGeneration;
  // Once the stored record has a generation, a status without one or with a lower one loses: with
  // 4 stored, 3 and 0 are stale, 5 goes on.
  if (curGen > 0 && (inGen <= 0 || inGen < curGen)) return true;
  // Within one generation the run stored first keeps its place, so a different or empty run id is
  // refused.
  if (inGen > 0 && inGen == curGen && !cur.runId.isEmpty() && in.runId != cur.runId) return true;
  // Revisions are compared within one run and generation: with 7 stored, 7 is a duplicate and 6 is
  // late, while 8 passes. A revision of 0 on either side skips this test.
  if (inGen == curGen && in.runId == cur.runId && in.revision > 0 && cur.revision > 0 &&
      in.revision <= cur.revision)
    return true;
  // Times decide only when neither side has a generation. Equal times pass, so a status from the
  // same millisecond still applies.
  return curGen <= 0 && inGen <= 0 && in.updatedAt > 0 && cur.updatedAt > 0 &&
         in.updatedAt < cur.updatedAt;
}

// A "stopping" record holds against an active status unless it is a newer revision of the same run
// or a status of another run.
bool passesStoppingGuard(const AgentOutputRecord& in, const AgentOutputRecord& cur) {
  // Both revisions must be set; a status without one can't prove that it came after the stop.
  const bool newerRevision =
      in.runId == cur.runId && in.revision > 0 && cur.revision > 0 && in.revision > cur.revision;
  // An empty run id on either side is not taken as another run, so the stop keeps holding.
  const bool otherRun = !in.runId.isEmpty() && !cur.runId.isEmpty() && in.runId != cur.runId;
  return newerRevision || otherRun;
}

} // namespace

// The scheduler is dereferenced here, so it must be set in the state before this part is built.
ImAgentRun::ImAgentRun(im::ImService& im, im::ImState& state)
    : ImPart(im, state), pruneTimer_(*state.scheduler) {}

// The pointer leads into the stored container, which storeRecord and removeRecord replace. Copy
// what is needed before calling either, and look the record up again afterwards.
const AgentOutputRecord* ImAgentRun::recordOf(const QString& sessionId) const {
  const AgentOutputStates& all = state_.agentRuns.agentOutputStates.value();
  const auto it = all.constFind(sessionId);
  return it == all.constEnd() ? nullptr : &*it;
}

// The container is copied, changed and assigned back as a whole, so the state value changes in one
// step. The mark is set first, from the same updatedAt that is stored.
void ImAgentRun::storeRecord(const QString& sessionId, const AgentOutputRecord& record) {
  markStaleTime(sessionId, record.updatedAt);
  AgentOutputStates all = state_.agentRuns.agentOutputStates.value();
  all.insert(sessionId, record);
  state_.agentRuns.agentOutputStates = std::move(all);
}

// The mark goes even when no record exists. Left behind, it would lend its old deadline to a later
// record with the same updatedAt. Without a record the state is not reassigned.
void ImAgentRun::removeRecord(const QString& sessionId) {
  staleMarks_.remove(sessionId);
  AgentOutputStates all = state_.agentRuns.agentOutputStates.value();
  if (all.remove(sessionId) == 0) return;
  state_.agentRuns.agentOutputStates = std::move(all);
}

// ---- agent_output_status -----------------------------------------------------------------------

void ImAgentRun::applyAgentOutputStatus(const Json& payload) {
  // Without a stored record the gates compare against a default one, and `stored` tells the two
  // cases apart later. `cur` is a copy because the calls below may replace the container.
  const AgentOutputRecord in = AgentOutputRecord::fromPayload(payload);
  const QString& sessionId = in.sessionId;
  if (sessionId.isEmpty() || in.state.isEmpty()) return;
  const AgentOutputRecord* stored = recordOf(sessionId);
  const AgentOutputRecord cur = stored ? *stored : AgentOutputRecord();

  if (in.state == kStopping || cur.state == kStopping || !in.streamMsgId.isEmpty())
    core::writeLog(QStringLiteral("📥 agent_output_status session=") + sessionId +
                   QStringLiteral(" run_id=") + orDash(in.runId) + QStringLiteral(" state=") +
                   in.state + QStringLiteral(" can_stop=") + flagText(in.canStop) +
                   QStringLiteral(" stream_msg_id=") + orDash(in.streamMsgId) +
                   QStringLiteral(" updated_at=") + QString::number(in.updatedAt) +
                   QStringLiteral(" existing_state=") + orDash(cur.state) +
                   QStringLiteral(" existing_run_id=") + orDash(cur.runId) +
                   QStringLiteral(" ui=") + im_.describeStreamUi(sessionId, in.streamMsgId));

  if (isStaleStatus(in, cur)) return;
  const bool terminal = isTerminalRunState(in.state);
  // Terminal states skip the guard, since they are what ends a stop. A late active status of the
  // same run would otherwise turn the record back from "stopping".
  if (cur.state == kStopping && in.state != kStopping && !terminal &&
      !passesStoppingGuard(in, cur)) {
    core::writeLog(QStringLiteral("⚠️ agent_output_status ignored by stopping guard session=") +
                   sessionId + QStringLiteral(" run_id=") + orDash(in.runId) +
                   QStringLiteral(" incoming_state=") + in.state +
                   QStringLiteral(" existing_state=") + cur.state);
    return;
  }

  if (!terminal) {
    if (in.state == kStopping && !in.streamMsgId.isEmpty()) {
      const QString& streamId = in.streamMsgId;
      // A stop for a reply that isn't streaming here changes nothing: it returns before the record
      // is stored, so no "stopping" record appears for a reply already finished.
      if (!state_.messages.streamingMessageIds.contains(streamId)) return;
      // The stopped reply leaves the screen with all its stream state.
      state_.messages.streamingMessageIds.remove(streamId);
      im_.dropStreamState(streamId);
      im_.clearStreamTracking(streamId);
      im::StreamingTextStore::release(streamId);
      im_.removeMessageFromView(streamId);
    }
    // Storing precedes scheduling because the schedule is computed from the marks that storeRecord
    // sets.
    storeRecord(sessionId, in);
    // An active agent makes a pending "timeout" moot.
    im_.cancelAgentDeliveryTimeouts(sessionId);
    scheduleAgentOutputPrune();
    return;
  }

  // The end of another run leaves the stored one alone: with run B stored, a terminal status for
  // run A that got through the gates stops here.
  if (!stored || cur.runId != in.runId) return;
  // A terminal status may lack the stream or agent id; the stored record then supplies it, which
  // is why removal comes last.
  im_.forgetStreamingMessage(in.streamMsgId.isEmpty() ? cur.streamMsgId : in.streamMsgId);
  const QString agentId = in.agentId.isEmpty() ? cur.agentId : in.agentId;
  if (!agentId.isEmpty()) {
    im_.recordActorMessageTime(sessionId, agentId, kAgentKind, in.updatedAt);
    removeComposingActivity(sessionId, agentId);
  }
  removeRecord(sessionId);
}

// ---- Prune of stale records --------------------------------------------------------------------

void ImAgentRun::markStaleTime(const QString& sessionId, qint64 updatedAt) {
  // A record without a time gets no mark, so isFresh reports it stale and the next prune pass may
  // take it.
  if (updatedAt < 1) {
    staleMarks_.remove(sessionId);
    return;
  }
  const auto known = staleMarks_.constFind(sessionId);
  // Storing the same time again keeps the first deadline, so repeated writes can't extend a
  // record's life.
  if (known != staleMarks_.constEnd() && known->updatedAt == updatedAt) return;
  // Bounded: the time is the service's, and a far one must not overflow the sum.
  const qint64 ageMs =
      std::clamp<qint64>(state_.nowMs() - updatedAt, -kStaleAfterMs * 1000, kStaleAfterMs);
  // The deadline is on the monotonic clock, so later changes of the wall clock don't move it. A
  // record 2000 ms old gets kStaleAfterMs - 2000 from now; one older than kStaleAfterMs is due at
  // once, and one dated far ahead lasts at most 1001 times kStaleAfterMs.
  staleMarks_.insert(sessionId, StaleMark{updatedAt, state_.monotonicMs() + kStaleAfterMs - ageMs});
}

// The mark must carry the record's own updatedAt; a mark left from an earlier time doesn't vouch
// for a record that was replaced since.
bool ImAgentRun::isFresh(const QString& sessionId, const AgentOutputRecord& record,
                         qint64 now) const {
  const auto mark = staleMarks_.constFind(sessionId);
  return record.updatedAt >= 1 && mark != staleMarks_.constEnd() &&
         mark->updatedAt == record.updatedAt && now < mark->staleAtMs;
}

// One timer serves all sessions: the old one is cancelled and the earliest deadline among marks
// with a timed record sets the new one.
void ImAgentRun::scheduleAgentOutputPrune() {
  pruneTimer_.cancel();
  std::optional<qint64> earliest;
  for (auto it = staleMarks_.cbegin(); it != staleMarks_.cend(); ++it) {
    const AgentOutputRecord* record = recordOf(it.key());
    if (record && record->updatedAt > 0 && (!earliest || it->staleAtMs < *earliest))
      earliest = it->staleAtMs;
  }
  if (!earliest) return;
  // A stale record kept for its streaming reply has a deadline in the past; the lower bound turns
  // that negative delay into a spaced retry instead of an immediate loop.
  const qint64 delay =
      std::clamp(*earliest - state_.monotonicMs(), kPruneMinDelayMs, kPruneMaxDelayMs);
  pruneTimer_.startOnce(delay, [this] { pruneStaleAgentOutputStates(); });
}

void ImAgentRun::pruneStaleAgentOutputStates() {
  pruneTimer_.cancel();
  const qint64 now = state_.monotonicMs();
  // The keys are copied out because removeRecord replaces the container during the loop.
  const QList<QString> sessions = state_.agentRuns.agentOutputStates.value().keys();
  for (const QString& sessionId : sessions) {
    const AgentOutputRecord* record = recordOf(sessionId);
    if (!record) continue;
    if (isFresh(sessionId, *record, now)) continue;
    // A reply still streaming shows the run is alive although its status is old, so the record
    // waits for a later pass.
    if (!sessionId.isEmpty() && im_.hasStreamingAgentReply(sessionId)) continue;
    // Read before the removal, which invalidates `record`.
    const qint64 updatedAt = record->updatedAt;
    removeRecord(sessionId);
    core::writeLog(QStringLiteral("🧹 pruned stale agent output state session=") + sessionId +
                   QStringLiteral(" updated_at=") + QString::number(updatedAt) +
                   QStringLiteral(" now=") + QString::number(state_.nowMs()));
  }
  // Records other parts removed leave their marks behind.
  for (auto it = staleMarks_.begin(); it != staleMarks_.end();)
    it = recordOf(it.key()) ? std::next(it) : staleMarks_.erase(it);
  if (!state_.agentRuns.agentOutputStates.value().isEmpty()) scheduleAgentOutputPrune();
}

// ---- agent_output_get_resp ---------------------------------------------------------------------

void ImAgentRun::handleAgentOutputGetResp(const Json& payload) {
  const QString sessionId = json::trimmedOrEmpty(field(payload, "session_id"));
  if (sessionId.isEmpty()) return;
  const qint64 resolvedAt = json::toIntOrZero(field(payload, "resolved_at"));
  const Json& status = field(payload, "status");
  // A live answer goes through the same gates as a pushed status. An answer marked active but
  // without a status object is handled as inactive below.
  if (isTrue(field(payload, "active")) && status.is_object()) {
    applyAgentOutputStatus(status);
    return;
  }
  const AgentOutputRecord* record = recordOf(sessionId);
  if (!record) return;
  // A record newer than the service's answer stays.
  if (resolvedAt > 0 && record->updatedAt > 0 && resolvedAt < record->updatedAt) return;
  if (!record->agentId.isEmpty())
    im_.recordActorMessageTime(sessionId, record->agentId, kAgentKind, resolvedAt);
  // With a local inference run the session's streams are still in use, so just the record goes.
  if (!hasLocalInferenceRun(sessionId)) forgetSessionStreams(sessionId);
  removeRecord(sessionId);
}

bool ImAgentRun::hasLocalInferenceRun(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  // The relay alone holds the live runs.
  return !id.isEmpty() && im_.hasLocalInferenceRun(id);
}

// Ends the stream state of the session's messages but, unlike the "stopping" path, leaves the
// messages in view. Returns early when nothing streams at all.
void ImAgentRun::forgetSessionStreams(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  im::ImMessageState& m = state_.messages;
  if (id.isEmpty() || m.streamingMessageIds.isEmpty()) return;
  QStringList ids;
  const auto collect = [&](const im::MessageModel& message) {
    const QString msgId = text::trimmed(message.msgId);
    if (text::trimmed(message.sessionId) == id && !msgId.isEmpty() && !ids.contains(msgId))
      ids << msgId;
  };
  for (const im::MessageModel& message : m.openList.items())
    collect(message);
  for (const im::MessageModel& message : std::as_const(m.placeholderIndex))
    collect(message);
  // The ids were gathered first, without duplicates, so a message found in both sources is handled
  // once and no list is being iterated during these calls.
  for (const QString& msgId : std::as_const(ids)) {
    m.streamingMessageIds.remove(msgId);
    im_.dropStreamState(msgId);
    im_.clearStreamTracking(msgId);
  }
}

// ---- agent_output_stop_ack ---------------------------------------------------------------------

void ImAgentRun::handleAgentOutputStopAck(const Json& payload) {
  const QString sessionId = json::trimmedOrEmpty(field(payload, "session_id"));
  const bool accepted = isTrue(field(payload, "accepted"));
  const QString msg = json::trimmedOrEmpty(field(payload, "msg"));
  const QString runId = json::trimmedOrEmpty(field(payload, "run_id"));
  const qint64 updatedAt = json::toIntOrZero(field(payload, "updated_at"));
  core::writeLog(QStringLiteral("📥 agent_output_stop_ack session=") + orDash(sessionId) +
                 QStringLiteral(" run_id=") + orDash(runId) + QStringLiteral(" accepted=") +
                 flagText(accepted) + QStringLiteral(" msg=") + orDash(msg) +
                 QStringLiteral(" updated_at=") + QString::number(updatedAt));

  if (!accepted) {
    core::requestToast(msg.isEmpty() ? i18n::tr(u"chat_agent_output_stop_failed") : msg, true);
    const AgentOutputRecord* record = sessionId.isEmpty() ? nullptr : recordOf(sessionId);
    if (!record || record->streamMsgId.isEmpty()) return;
    const QString streamId = record->streamMsgId;
    // The service refused: while the run's reply still streams, the run goes on and keeps its
    // record (and with it the stop control).
    const bool streaming = state_.messages.streamingMessageIds.contains(streamId);
    // Described before removeRecord, after which `record` would dangle.
    const QString previous = describeAgentOutputState(streaming ? record : nullptr);
    if (!streaming) removeRecord(sessionId);
    core::writeLog(QStringLiteral("↩️ agent_output_stop_ack restore session=") + sessionId +
                   QStringLiteral(" stream_msg_id=") + streamId + QStringLiteral(" restored=") +
                   flagText(streaming) + QStringLiteral(" previous=") + previous);
    return;
  }
  if (sessionId.isEmpty()) return;
  // The acknowledgement's time is stored before the state changes, so the "stopping" record
  // carries it and its stale deadline counts from it.
  if (updatedAt > 0) {
    if (const AgentOutputRecord* record = recordOf(sessionId)) {
      AgentOutputRecord timed = *record;
      timed.updatedAt = updatedAt;
      storeRecord(sessionId, timed);
    }
  }
  // Looked up again, since the store above replaced the container.
  const AgentOutputRecord* record = recordOf(sessionId);
  if (!record) {
    core::writeLog(QStringLiteral("⚠️ agent_output_stop local mark skipped session=") +
                   sessionId + QStringLiteral(" reason=no_active_state"));
    return;
  }
  AgentOutputRecord stopping = *record;
  // From here the stopping guard holds back active statuses of this run, and the stop control is
  // withdrawn.
  stopping.state = kStopping;
  stopping.canStop = false;
  storeRecord(sessionId, stopping);
  core::writeLog(QStringLiteral("✅ agent_output_stop_ack applied session=") + sessionId +
                 QStringLiteral(" state=") + describeAgentOutputState(&stopping));
}

void ImAgentRun::clearAgentOutputForStream(const QString& sessionId, const QString& msgId) {
  const QString session = text::trimmed(sessionId);
  const QString message = text::trimmed(msgId);
  if (session.isEmpty() || message.isEmpty()) return;
  const AgentOutputRecord* record = recordOf(session);
  if (!record) return;
  // A record naming a stream goes when that very message ends. One without a stream id can't be
  // matched, so it goes only if it was already stopping.
  const bool remove =
      record->streamMsgId.isEmpty() ? record->state == kStopping : record->streamMsgId == message;
  if (remove) removeRecord(session);
}

// ---- Session entry queries ---------------------------------------------------------------------

void ImAgentRun::sendSessionQuery(const QString& command, const QString& sessionId,
                                  const QString& targetAgentId) {
  Json payload{{"session_id", sessionId.toStdString()}};
  // The key is left out, not sent empty, when there is no target.
  if (!targetAgentId.isEmpty()) payload["target_agent_id"] = targetAgentId.toStdString();
  im_.send(im::makeFrame(command, state_.nowMs(), std::move(payload)), true);
}

void ImAgentRun::requestAgentOutput(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (!id.isEmpty()) sendSessionQuery(QStringLiteral("agent_output_get"), id);
}

void ImAgentRun::requestQueueSnapshot(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (!id.isEmpty()) sendSessionQuery(QStringLiteral("queue_snapshot_query"), id);
}

void ImAgentRun::requestAgentToolbar(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  const QString target = toolbarTargetAgentId(id);
  if (!canRequestAgentToolbar(id, target)) return;
  sendSessionQuery(QStringLiteral("agent_toolbar_get"), id, target);
}

QString ImAgentRun::toolbarTargetAgentId(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return {};
  return text::trimmed(state_.agentRuns.groupTargetAgents.value().value(id));
}

bool ImAgentRun::canRequestAgentToolbar(const QString& sessionId,
                                        const QString& targetAgentId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return false;
  const std::optional<im::SessionModel> session = im_.findSession(id);
  // A session not known locally gets the benefit of the doubt, and the request is sent.
  if (!session) return true;
  const QString type = text::trimmed(session->type).toLower();
  if (type == u"private")
    return session->peerType == 2 || session->isVisitor ||
           state_.sessions.visitorSessionIds.contains(id);
  // A group needs a chosen target agent; without one there is no request.
  if (type == u"group") return !text::trimmed(targetAgentId).isEmpty();
  return false;
}

// ---- Activities that end with a run ------------------------------------------------------------

void ImAgentRun::removeComposingActivity(const QString& sessionId, const QString& agentId) {
  const QString session = text::trimmed(sessionId);
  const QString agent = text::trimmed(agentId);
  if (session.isEmpty() || agent.isEmpty()) return;
  // Edits a copy and assigns it back only if an entry was removed, so an unrelated run end doesn't
  // touch the activities.
  im::SessionActivities all = state_.sessions.sessionActivities.value();
  const auto entries = all.find(session);
  if (entries == all.end() || entries->isEmpty()) return;
  const qsizetype removed = entries->removeIf([&](const im::SessionActivity& a) {
    return text::trimmed(a.kind) == u"composing" && a.matchesActor(agent, kAgentKind);
  });
  if (removed == 0) return;
  // A session with no activities left loses its key instead of keeping an empty list.
  if (entries->isEmpty()) all.erase(entries);
  state_.sessions.sessionActivities = std::move(all);
  im_.scheduleActivityExpiry();
}

void ImAgentRun::onRuntimeStateReset() {
  // The prune timer stays: a later pass finds nothing to do.
  state_.agentRuns.agentOutputStates = AgentOutputStates();
  // Marks must go with the records: a record arriving after the reset with a known updatedAt would
  // otherwise inherit the old deadline.
  staleMarks_.clear();
  state_.agentRuns.groupTargetAgents = QHash<QString, QString>();
}

} // namespace yorb::agentrun
