#pragma once

#include "agentrun/AgentOutputRecord.h"
#include "core/state/Observable.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace yorb::agentrun {

// The agent-run fields of the chat service that other parts and screens read: each session's run
// state and chosen target agent, and which sessions run a local inference.
struct ImAgentRunState {
  // Session id -> what the service last said about the agent's run there. Observers are told of
  // every store and removal.
  core::Observable<AgentOutputStates> agentOutputStates;
  // Session id -> the agent a group chat addresses (trimmed ids).
  core::Observable<QHash<QString, QString>> groupTargetAgents;
  // A local inference relay in progress: its sessions, and session id -> the relayed message id.
  // Filled by the relay; a run of the session keeps its streams while one is listed.
  QSet<QString> localInferenceSessions;
  QHash<QString, QString> relayMessageIds;
};

} // namespace yorb::agentrun
