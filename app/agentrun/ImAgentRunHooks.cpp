// The facade operations of the agent-run area: they forward to the area's parts.
#include "agentrun/ImAgentDelivery.h"
#include "agentrun/ImAgentQueue.h"
#include "agentrun/ImAgentRun.h"
#include "agentrun/ImAgentToolbar.h"
#include "agentrun/ImStreamPreviews.h"
#include "im/ImService.h"

namespace yorb::im {

using agentrun::ImAgentDelivery;
using agentrun::ImAgentQueue;
using agentrun::ImAgentRun;
using agentrun::ImAgentToolbar;
using agentrun::ImStreamPreviews;

// ---- Run state ---------------------------------------------------------------------------------
std::optional<agentrun::AgentOutputRecord>
ImService::agentOutputState(const QString& sessionId) const {
  const agentrun::AgentOutputRecord* record = part<ImAgentRun>()->recordOf(sessionId);
  if (!record) return std::nullopt;
  return *record;
}
bool ImService::hasAgentOutputState(const QString& sessionId) {
  return part<ImAgentRun>()->recordOf(sessionId) != nullptr;
}
void ImService::applyAgentOutputStatus(const json::Json& payload) {
  part<ImAgentRun>()->applyAgentOutputStatus(payload);
}
void ImService::handleAgentOutputGetResp(const json::Json& payload) {
  part<ImAgentRun>()->handleAgentOutputGetResp(payload);
}
void ImService::handleAgentOutputStopAck(const json::Json& payload) {
  part<ImAgentRun>()->handleAgentOutputStopAck(payload);
}
void ImService::clearAgentOutputForStream(const QString& msgId, const QString& sessionId) {
  part<ImAgentRun>()->clearAgentOutputForStream(sessionId, msgId);
}
void ImService::scheduleAgentOutputPrune() {
  part<ImAgentRun>()->scheduleAgentOutputPrune();
}
void ImService::pruneStaleAgentOutputStates() {
  part<ImAgentRun>()->pruneStaleAgentOutputStates();
}
void ImService::forgetSessionStreams(const QString& sessionId) {
  part<ImAgentRun>()->forgetSessionStreams(sessionId);
}
void ImService::removeComposingActivity(const QString& sessionId, const QString& agentId) {
  part<ImAgentRun>()->removeComposingActivity(sessionId, agentId);
}

// ---- Session entry queries ---------------------------------------------------------------------
void ImService::requestAgentOutput(const QString& sessionId) {
  part<ImAgentRun>()->requestAgentOutput(sessionId);
}
void ImService::requestAgentToolbar(const QString& sessionId) {
  part<ImAgentRun>()->requestAgentToolbar(sessionId);
}
void ImService::requestQueueSnapshot(const QString& sessionId) {
  part<ImAgentRun>()->requestQueueSnapshot(sessionId);
}
bool ImService::canRequestAgentToolbar(const QString& sessionId,
                                       const QString& targetAgentId) const {
  return part<ImAgentRun>()->canRequestAgentToolbar(sessionId, targetAgentId);
}
QString ImService::toolbarTargetAgentId(const QString& sessionId) const {
  return part<ImAgentRun>()->toolbarTargetAgentId(sessionId);
}

// ---- Delivery statuses ------------------------------------------------------------------------
core::Task<void> ImService::handleAgentDeliveryStatus(json::Json payload) {
  return part<ImAgentDelivery>()->handleAgentDeliveryStatus(std::move(payload));
}
core::Task<void> ImService::handleAgentDeliveryStatusBatch(json::Json payload) {
  return part<ImAgentDelivery>()->handleAgentDeliveryStatusBatch(std::move(payload));
}
void ImService::handleAgentDeliveryError(const json::Json& payload) {
  part<ImAgentDelivery>()->handleAgentDeliveryError(payload);
}
void ImService::resortVisibleMessages() {
  part<ImAgentDelivery>()->resortVisibleMessages();
}

// ---- Toolbar ------------------------------------------------------------------------------------
void ImService::applyAgentToolbarSnapshot(const json::Json& payload) {
  part<ImAgentToolbar>()->applyAgentToolbarSnapshot(payload);
}
void ImService::handleAgentToolbarActionAck(const json::Json& payload) {
  part<ImAgentToolbar>()->handleAgentToolbarActionAck(payload);
}
void ImService::clearPendingToolbarAction(const QString& sessionId) {
  part<ImAgentToolbar>()->clearPendingToolbarAction(sessionId);
}
void ImService::sendAgentToolbarAction(const QString& event, const agentrun::AgentToolbarItem& item,
                                       const QString& sessionId,
                                       const agentrun::AgentToolbarSnapshot& snapshot,
                                       const QString& optionId) {
  part<ImAgentToolbar>()->sendAgentToolbarAction(event, item, sessionId, snapshot, optionId);
}
void ImService::setGroupTargetAgent(const QString& sessionId, const QString& agentId) {
  part<ImAgentToolbar>()->setGroupTargetAgent(sessionId, agentId);
}
std::optional<agentrun::AgentToolbarSnapshot>
ImService::toolbarSnapshotFor(const QString& sessionId) const {
  return part<ImAgentToolbar>()->toolbarSnapshotFor(sessionId);
}

// ---- Queue --------------------------------------------------------------------------------------
void ImService::handleQueueSnapshot(const json::Json& payload) {
  part<ImAgentQueue>()->handleQueueSnapshot(payload);
}
void ImService::handleEventState(const json::Json& payload) {
  part<ImAgentQueue>()->handleEventState(payload);
}
void ImService::handleEventHoldResult(const json::Json& payload) {
  part<ImAgentQueue>()->handleEventHoldResult(payload);
}
void ImService::handleQueueEditResult(const json::Json& payload) {
  part<ImAgentQueue>()->handleQueueEditResult(payload);
}
void ImService::handleQueueReorderResult(const json::Json& payload) {
  part<ImAgentQueue>()->handleQueueReorderResult(payload);
}
void ImService::handleQueueClearResult(const json::Json& payload) {
  part<ImAgentQueue>()->handleQueueClearResult(payload);
}
void ImService::handleEventCancelResult(const json::Json& payload) {
  part<ImAgentQueue>()->handleEventCancelResult(payload);
}
QList<agentrun::AgentQueueEvent> ImService::queueEventsForSession(const QString& sessionId) const {
  return part<ImAgentQueue>()->queueEventsForSession(sessionId);
}
core::Task<agentrun::QueueOpResult> ImService::setEventHold(const QString& sessionId,
                                                            const QString& eventId, bool hold,
                                                            const QString& reason) {
  return part<ImAgentQueue>()->setEventHold(sessionId, eventId, hold, reason);
}
core::Task<agentrun::QueueOpResult> ImService::editQueuedEvent(const QString& sessionId,
                                                               const QString& eventId,
                                                               const QString& content) {
  return part<ImAgentQueue>()->editQueuedEvent(sessionId, eventId, content);
}
void ImService::cancelQueuedEvent(const QString& sessionId,
                                  const agentrun::AgentQueueEvent& event) {
  part<ImAgentQueue>()->cancelQueuedEvent(sessionId, event);
}
void ImService::clearQueue(const QString& sessionId) {
  part<ImAgentQueue>()->clearQueue(sessionId);
}
void ImService::reorderQueue(const QString& sessionId, const QStringList& orderedEventIds) {
  part<ImAgentQueue>()->reorderQueue(sessionId, orderedEventIds);
}
void ImService::setQueueEventHeldLocally(const QString& sessionId, const QString& eventId,
                                         bool held, const std::optional<QString>& reason) {
  part<ImAgentQueue>()->setQueueEventHeldLocally(sessionId, eventId, held, reason);
}
void ImService::applyQueueOrder(const QString& sessionId, const QStringList& orderedEventIds) {
  part<ImAgentQueue>()->applyQueueOrder(sessionId, orderedEventIds);
}

// ---- Streams and their previews ----------------------------------------------------------------
bool ImService::hasLiveStreamState(const QString& msgId) const {
  return part<ImStreamPreviews>()->hasLiveStreamState(msgId);
}
bool ImService::isLiveStreamingPlaceholder(const QString& msgId) const {
  return part<ImStreamPreviews>()->isLiveStreamingPlaceholder(msgId);
}
bool ImService::hasStreamingAgentReply(const QString& sessionId) const {
  return part<ImStreamPreviews>()->hasStreamingAgentReply(sessionId);
}
void ImService::forgetStreamingMessage(const QString& msgId) {
  part<ImStreamPreviews>()->forgetStreamingMessage(msgId);
}
QString ImService::describeStreamUi(const QString& sessionId, const QString& focusMsgId) const {
  return part<ImStreamPreviews>()->describeStreamUi(sessionId, focusMsgId);
}
void ImService::updateStreamPreview(qint64 timeMs, bool isThinking, const QString& msgId,
                                    const QString& sessionId) {
  part<ImStreamPreviews>()->updateStreamPreview(timeMs, isThinking, msgId, sessionId);
}
void ImService::flushStreamPreview(const QString& msgId) {
  part<ImStreamPreviews>()->flushStreamPreview(msgId);
}
void ImService::dropStreamState(const QString& msgId) {
  part<ImStreamPreviews>()->dropStreamState(msgId);
}
void ImService::cancelStreamStateTimers() {
  part<ImStreamPreviews>()->cancelStreamStateTimers();
}

} // namespace yorb::im
