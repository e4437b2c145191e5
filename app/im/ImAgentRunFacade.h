#pragma once

// The agent-run operations of the chat service's facade: each session's run state, its queue, its
// toolbar, the delivery statuses of the user's messages to agents, the streaming set and the local
// inference relay. ImService carries them; they forward to the agent-run parts (agentrun/), which
// the application adds beside the chat service's own (ImService::Environment::neighbours), and
// the state they read is the agent-run group of ImState.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "records/agentrun/AgentOutputRecord.h"
#include "records/agentrun/AgentQueueEvent.h"
#include "records/agentrun/AgentToolbarSnapshot.h"

#include <QBindable>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::im {

class ImService;

class ImAgentRunFacade {
public:
  // ---- Run state (agentrun/ImAgentRun) ---------------------------------------------------------
  // Session id -> the agent's run there, as the service last reported it.
  const agentrun::AgentOutputStates& agentOutputStates() const;
  QBindable<agentrun::AgentOutputStates> bindableAgentOutputStates();
  std::optional<agentrun::AgentOutputRecord> agentOutputState(const QString& sessionId) const;
  bool hasAgentOutputState(const QString& sessionId);
  // The session's agent run in its wire form; none for an empty id or when none is held.
  std::optional<json::Json> agentOutputStateOf(const QString& sessionId) const;
  // The session's agent output state ends when it streamed this message.
  void clearAgentOutputForStream(const QString& msgId, const QString& sessionId);
  void scheduleAgentOutputPrune();
  void pruneStaleAgentOutputStates();
  // Drops the agent's composing entries of the session.
  void removeComposingActivity(const QString& sessionId, const QString& agentId);
  // Every stream of the session leaves the streaming set with its preview and chunk bookkeeping.
  void forgetSessionStreams(const QString& sessionId);
  void handleAgentOutputGetResp(const json::Json& payload);
  void handleAgentOutputStopAck(const json::Json& payload);
  void applyAgentOutputStatus(const json::Json& payload);
  // The entry queries of a session (on entering it, and for the open one after an
  // authentication); each is dropped unless the socket is authenticated.
  void requestAgentOutput(const QString& sessionId);
  // Only for a session that may have a toolbar (canRequestAgentToolbar).
  void requestAgentToolbar(const QString& sessionId);
  void requestQueueSnapshot(const QString& sessionId);
  bool canRequestAgentToolbar(const QString& sessionId, const QString& targetAgentId) const;
  // The agent a group chat addresses; empty when none is chosen.
  QString toolbarTargetAgentId(const QString& sessionId) const;

  // ---- Streaming set (agentrun/ImStreamPreviews) -----------------------------------------------
  // The id is streaming, indexed as a placeholder or the open list's reply in progress.
  bool hasLiveStreamState(const QString& msgId) const;
  // The open list holds the id as a placeholder (type 4).
  bool isLiveStreamingPlaceholder(const QString& msgId) const;
  // An agent's placeholder of the session, in the open list or among the placeholders, streams.
  bool hasStreamingAgentReply(const QString& sessionId) const;
  // A final message ends the stream bookkeeping of its id.
  void forgetStreamingMessage(const QString& msgId);
  // Debug text of the session's stream views for log lines.
  QString describeStreamUi(const QString& sessionId, const QString& focusMsgId = {}) const;

  // ---- Toolbar (agentrun/ImAgentToolbar) -------------------------------------------------------
  // The toolbar of each session (an unreadable snapshot throws ImFrameError, changing nothing).
  const QHash<QString, agentrun::AgentToolbarSnapshot>& toolbarSnapshots() const;
  QBindable<QHash<QString, agentrun::AgentToolbarSnapshot>> bindableToolbarSnapshots();
  // Session id -> item id of the toolbar action awaiting its outcome.
  QBindable<QHash<QString, QString>> bindablePendingToolbarItems();
  void applyAgentToolbarSnapshot(const json::Json& payload);
  void handleAgentToolbarActionAck(const json::Json& payload);
  void clearPendingToolbarAction(const QString& sessionId);
  // A tap ("click") or a choice ("select", with the option) on a toolbar item goes to the service
  // with a fresh client_action_id; the item stays busy until a snapshot or a rejection.
  void sendAgentToolbarAction(const QString& event, const agentrun::AgentToolbarItem& item,
                              const QString& sessionId,
                              const agentrun::AgentToolbarSnapshot& snapshot,
                              const QString& optionId = {});
  // A group's chosen agent (stored and its toolbar asked for); an empty id drops the choice, the
  // session's toolbar and its pending action.
  void setGroupTargetAgent(const QString& sessionId, const QString& agentId);
  // The session's stored snapshot while it still applies (a group's chosen agent, an agent or
  // visitor chat, or a session not listed); none otherwise.
  std::optional<agentrun::AgentToolbarSnapshot> toolbarSnapshotFor(const QString& sessionId) const;
  // The agent the session is bound to, as its toolbar snapshot names it, under the same rules: a
  // group's only while that agent is the chosen one, a private chat's only for an agent peer or a
  // visitor; none for an empty id or none stored.
  std::optional<agentrun::AgentToolbarSnapshot> sessionBoundAgent(const QString& sessionId) const {
    return toolbarSnapshotFor(sessionId);
  }

  // ---- Delivery statuses (agentrun/ImAgentDelivery) --------------------------------------------
  // Delivery statuses of the user's messages to agents; each completes once stored.
  void handleAgentDeliveryError(const json::Json& payload);
  core::Task<void> handleAgentDeliveryStatus(json::Json payload);
  core::Task<void> handleAgentDeliveryStatusBatch(json::Json payload);
  // Puts the open list back in message order and rebuilds its id indexes.
  void resortVisibleMessages();

  // ---- Queue (agentrun/ImAgentQueue) -----------------------------------------------------------
  // The agent's queue of each session.
  const agentrun::AgentQueues& agentQueues() const;
  QBindable<agentrun::AgentQueues> bindableAgentQueues();
  // A copy of the session's queue in queue order; empty for an empty id or none held.
  QList<agentrun::AgentQueueEvent> queueEventsForSession(const QString& sessionId) const;
  // Hold and edit wait for their result (or 5 s); the others send and return. A hold and a
  // reorder change the queue at once.
  core::Task<agentrun::QueueOpResult> setEventHold(const QString& sessionId, const QString& eventId,
                                                   bool hold, const QString& reason);
  core::Task<agentrun::QueueOpResult>
  editQueuedEvent(const QString& sessionId, const QString& eventId, const QString& content);
  void cancelQueuedEvent(const QString& sessionId, const agentrun::AgentQueueEvent& event);
  void clearQueue(const QString& sessionId);
  void reorderQueue(const QString& sessionId, const QStringList& orderedEventIds);
  void setQueueEventHeldLocally(const QString& sessionId, const QString& eventId, bool held,
                                const std::optional<QString>& reason = std::nullopt);
  void applyQueueOrder(const QString& sessionId, const QStringList& orderedEventIds);
  void handleEventState(const json::Json& payload);
  void handleEventCancelResult(const json::Json& payload);
  void handleQueueClearResult(const json::Json& payload);
  void handleQueueReorderResult(const json::Json& payload);
  void handleEventHoldResult(const json::Json& payload);
  void handleQueueEditResult(const json::Json& payload);
  void handleQueueSnapshot(const json::Json& payload);

  // ---- Local inference (agentrun/LocalInferenceRelay) ------------------------------------------
  // A hint of an acknowledged message to a local agent, and whether the session has a relayed
  // reply in flight.
  void handleRelayLocalStreamStartAck(const json::Json& payload);
  void startLocalInference(const json::Json& hint, const QString& ackMsgId);
  bool hasLocalInferenceRun(const QString& sessionId) const;

protected:
  ImAgentRunFacade() = default;
  ~ImAgentRunFacade() = default;
  ImAgentRunFacade(const ImAgentRunFacade&) = delete;
  ImAgentRunFacade& operator=(const ImAgentRunFacade&) = delete;

  // The one chat service this facade is part of.
  ImService& service();
  const ImService& service() const;
};

} // namespace yorb::im
