#pragma once

#include "core/json/JsonReaders.h"

#include <QHash>
#include <QString>

namespace yorb::agentrun {

// What the service last said about the agent's current run in one session. Written whole on every
// accepted status, never merged with the record it replaces.
struct AgentOutputRecord {
  QString runId;
  QString sessionId;
  qint64 dispatchGeneration = 0;
  qint64 revision = 0;
  QString scope;
  QString ownerId;
  QString agentId;
  QString triggerMsgId;
  QString streamMsgId;
  QString state; // never empty
  bool canStop = false;
  QString stopReason;
  qint64 updatedAt = 0; // ms, as the service sent it

  // Texts trimmed (null gives ""), integers read leniently (anything else 0), `can_stop` true only
  // for the boolean true.
  static AgentOutputRecord fromPayload(const json::Json& payload);
  // The thirteen keys of the wire.
  json::Json toJson() const;

  bool operator==(const AgentOutputRecord&) const = default;
};

// By session id.
using AgentOutputStates = QHash<QString, AgentOutputRecord>;

// "stopped", "completed" and "failed", compared exactly after trimming.
bool isTerminalRunState(const QString& state);

// The one-line debug text of a record, or of none.
QString describeAgentOutputState(const AgentOutputRecord* record);

} // namespace yorb::agentrun
