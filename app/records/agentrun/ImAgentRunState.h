#pragma once

#include "core/state/Observable.h"
#include "records/agentrun/AgentOutputRecord.h"
#include "records/agentrun/AgentQueueEvent.h"
#include "records/agentrun/AgentToolbarSnapshot.h"

#include <QHash>
#include <QString>

namespace yorb::agentrun {

// The agent-run fields of the chat service that other parts and screens read: each session's run
// state, queue, chosen target agent and toolbar. Which sessions run a local inference only the
// relay knows (LocalInferenceRelay).
struct ImAgentRunState {
  // Session id -> what the service last said about the agent's run there. Observers are told of
  // every store and removal.
  core::Observable<AgentOutputStates> agentOutputStates;
  // Session id -> the agent's queue there, in queue order; no entry for an empty queue. Every
  // change stores a new list.
  core::Observable<AgentQueues> agentQueues;
  // Session id -> the agent a group chat addresses (trimmed ids).
  core::Observable<QHash<QString, QString>> groupTargetAgents;
  // Session id -> the newest toolbar snapshot received that applies to the session.
  core::Observable<QHash<QString, AgentToolbarSnapshot>> toolbarSnapshots;
  // Session id -> the item id and the client_action_id of the toolbar action awaiting its outcome.
  core::Observable<QHash<QString, QString>> pendingToolbarItems;
  core::Observable<QHash<QString, QString>> pendingToolbarActionIds;
};

} // namespace yorb::agentrun
