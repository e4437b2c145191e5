/*
 * Converts an agent run's status between JSON and a record, and derives an end-of-run test and a
 * debug line from it. Reading rejects nothing: missing fields become empty texts, zeros or false,
 * so a caller that relies on an id or a state has to check it. Nothing here keeps state between
 * calls.
 */
#include "records/agentrun/AgentOutputRecord.h"

#include "core/text/TextTrim.h"

namespace yorb::agentrun {

namespace {

using json::field;
using json::Json;

QString text(const Json& payload, const char* key) {
  return json::trimmedOrEmpty(field(payload, key));
}

QString orDash(const QString& value) {
  return value.isEmpty() ? QStringLiteral("-") : value;
}

} // namespace

AgentOutputRecord AgentOutputRecord::fromPayload(const Json& payload) {
  AgentOutputRecord r;
  r.runId = text(payload, "run_id");
  r.sessionId = text(payload, "session_id");
  r.dispatchGeneration = json::toIntOrZero(field(payload, "dispatch_generation"));
  r.revision = json::toIntOrZero(field(payload, "revision"));
  r.scope = text(payload, "scope");
  r.ownerId = text(payload, "owner_id");
  r.agentId = text(payload, "agent_id");
  r.triggerMsgId = text(payload, "trigger_msg_id");
  r.streamMsgId = text(payload, "stream_msg_id");
  r.state = text(payload, "state");
  // The type check has to come first, because get<bool>() throws on a value that is not a boolean.
  // The text "true" and the number 1 therefore read as false.
  r.canStop = field(payload, "can_stop").is_boolean() && field(payload, "can_stop").get<bool>();
  r.stopReason = text(payload, "stop_reason");
  r.updatedAt = json::toIntOrZero(field(payload, "updated_at"));
  return r;
}

Json AgentOutputRecord::toJson() const {
  // Empty fields are written too, as "", 0 or false, so the set of keys never depends on the
  // record.
  return Json{{"run_id", runId.toStdString()},
              {"session_id", sessionId.toStdString()},
              {"dispatch_generation", dispatchGeneration},
              {"revision", revision},
              {"scope", scope.toStdString()},
              {"owner_id", ownerId.toStdString()},
              {"agent_id", agentId.toStdString()},
              {"trigger_msg_id", triggerMsgId.toStdString()},
              {"stream_msg_id", streamMsgId.toStdString()},
              {"state", state.toStdString()},
              {"can_stop", canStop},
              {"stop_reason", stopReason.toStdString()},
              {"updated_at", updatedAt}};
}

bool isTerminalRunState(const QString& state) {
  const QString s = text::trimmed(state);
  // Any other state, an unknown or empty one included, counts as not finished.
  return s == u"stopped" || s == u"completed" || s == u"failed";
}

QString describeAgentOutputState(const AgentOutputRecord* record) {
  // The same text as for a default-constructed record, so the line does not tell the two apart.
  if (!record)
    return QStringLiteral("state=- run_id=- stream_msg_id=- can_stop=false updated_at=0");
  return QStringLiteral("state=") + orDash(record->state) + QStringLiteral(" run_id=") +
         orDash(record->runId) + QStringLiteral(" stream_msg_id=") + orDash(record->streamMsgId) +
         QStringLiteral(" can_stop=") +
         (record->canStop ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral(" updated_at=") + QString::number(record->updatedAt);
}

} // namespace yorb::agentrun
