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
ImAgentRunFacade::agentOutputState(const QString& sessionId) const {
  // The part owns the record and lends a pointer to it, null when the session has none. Each call
  // looks the part up again, so the facade keeps no state of its own; the parts must have been
  // added by addAgentRunParts before the first call.
  const agentrun::AgentOutputRecord* record = service().part<ImAgentRun>()->recordOf(sessionId);
  if (!record) return std::nullopt;
  // Returns a copy, so the caller's value doesn't change or dangle when the part later replaces or
  // prunes the record.
  return *record;
}
// Tests the pointer alone and copies no record, which makes it the cheaper question when the
// contents don't matter.
bool ImAgentRunFacade::hasAgentOutputState(const QString& sessionId) {
  return service().part<ImAgentRun>()->recordOf(sessionId) != nullptr;
}
void ImAgentRunFacade::applyAgentOutputStatus(const json::Json& payload) {
  service().part<ImAgentRun>()->applyAgentOutputStatus(payload);
}
void ImAgentRunFacade::handleAgentOutputGetResp(const json::Json& payload) {
  service().part<ImAgentRun>()->handleAgentOutputGetResp(payload);
}
void ImAgentRunFacade::handleAgentOutputStopAck(const json::Json& payload) {
  service().part<ImAgentRun>()->handleAgentOutputStopAck(payload);
}
void ImAgentRunFacade::clearAgentOutputForStream(const QString& msgId, const QString& sessionId) {
  // The two ids change places here: the facade takes the message first, the part takes the session
  // first. Both are QString, so the compiler would accept them the wrong way round.
  service().part<ImAgentRun>()->clearAgentOutputForStream(sessionId, msgId);
}
void ImAgentRunFacade::scheduleAgentOutputPrune() {
  service().part<ImAgentRun>()->scheduleAgentOutputPrune();
}
void ImAgentRunFacade::pruneStaleAgentOutputStates() {
  service().part<ImAgentRun>()->pruneStaleAgentOutputStates();
}
void ImAgentRunFacade::forgetSessionStreams(const QString& sessionId) {
  service().part<ImAgentRun>()->forgetSessionStreams(sessionId);
}
void ImAgentRunFacade::removeComposingActivity(const QString& sessionId, const QString& agentId) {
  service().part<ImAgentRun>()->removeComposingActivity(sessionId, agentId);
}

// ---- Session entry queries ---------------------------------------------------------------------
void ImAgentRunFacade::requestAgentOutput(const QString& sessionId) {
  service().part<ImAgentRun>()->requestAgentOutput(sessionId);
}
void ImAgentRunFacade::requestAgentToolbar(const QString& sessionId) {
  // The toolbar part asks through the service as well: after a rejection that means its toolbar is
  // out of date, and after a group chat picks another agent.
  service().part<ImAgentRun>()->requestAgentToolbar(sessionId);
}
void ImAgentRunFacade::requestQueueSnapshot(const QString& sessionId) {
  service().part<ImAgentRun>()->requestQueueSnapshot(sessionId);
}
// Also the gate for incoming toolbars: applyAgentToolbarSnapshot drops a snapshot when this says
// no for the session and its target.
bool ImAgentRunFacade::canRequestAgentToolbar(const QString& sessionId,
                                              const QString& targetAgentId) const {
  return service().part<ImAgentRun>()->canRequestAgentToolbar(sessionId, targetAgentId);
}
// An empty result means no particular agent is addressed. For incoming snapshots that lets any
// agent's toolbar through, while toolbarSnapshotFor then shows a group none.
QString ImAgentRunFacade::toolbarTargetAgentId(const QString& sessionId) const {
  return service().part<ImAgentRun>()->toolbarTargetAgentId(sessionId);
}

// ---- Delivery statuses ------------------------------------------------------------------------
core::Task<void> ImAgentRunFacade::handleAgentDeliveryStatus(json::Json payload) {
  // A plain function that hands back the part's task instead of awaiting it. Its own payload
  // parameter ends with the call, so the payload is moved on and the part has to own it for as
  // long as the task runs.
  return service().part<ImAgentDelivery>()->handleAgentDeliveryStatus(std::move(payload));
}
core::Task<void> ImAgentRunFacade::handleAgentDeliveryStatusBatch(json::Json payload) {
  // Passes ownership of the batch on in the same way as the single status above.
  return service().part<ImAgentDelivery>()->handleAgentDeliveryStatusBatch(std::move(payload));
}
void ImAgentRunFacade::handleAgentDeliveryError(const json::Json& payload) {
  service().part<ImAgentDelivery>()->handleAgentDeliveryError(payload);
}
void ImAgentRunFacade::resortVisibleMessages() {
  service().part<ImAgentDelivery>()->resortVisibleMessages();
}

// ---- Toolbar ------------------------------------------------------------------------------------
void ImAgentRunFacade::applyAgentToolbarSnapshot(const json::Json& payload) {
  // An unreadable snapshot throws out of the part, and nothing here catches it, so the caller has
  // to be ready for the exception.
  service().part<ImAgentToolbar>()->applyAgentToolbarSnapshot(payload);
}
// Only a rejection has an effect: it frees the busy item, then either asks for the toolbar again
// or shows the service's message.
void ImAgentRunFacade::handleAgentToolbarActionAck(const json::Json& payload) {
  service().part<ImAgentToolbar>()->handleAgentToolbarActionAck(payload);
}
// Works on the trimmed id and is harmless to repeat: with nothing pending, neither hash is stored
// again.
void ImAgentRunFacade::clearPendingToolbarAction(const QString& sessionId) {
  service().part<ImAgentToolbar>()->clearPendingToolbarAction(sessionId);
}
void ImAgentRunFacade::sendAgentToolbarAction(const QString& event,
                                              const agentrun::AgentToolbarItem& item,
                                              const QString& sessionId,
                                              const agentrun::AgentToolbarSnapshot& snapshot,
                                              const QString& optionId) {
  // No result comes back. The item is marked busy even if the frame wasn't sent, so a caller can't
  // conclude from the return that the service got the action.
  service().part<ImAgentToolbar>()->sendAgentToolbarAction(event, item, sessionId, snapshot,
                                                           optionId);
}
// Has an effect only for a known session of type group, and only when the trimmed agent differs
// from the one already set.
void ImAgentRunFacade::setGroupTargetAgent(const QString& sessionId, const QString& agentId) {
  service().part<ImAgentToolbar>()->setGroupTargetAgent(sessionId, agentId);
}
// Empty both when no toolbar is stored and when the stored one doesn't apply to the session as it
// is now, so a stored snapshot alone doesn't mean there is one to show.
std::optional<agentrun::AgentToolbarSnapshot>
ImAgentRunFacade::toolbarSnapshotFor(const QString& sessionId) const {
  return service().part<ImAgentToolbar>()->toolbarSnapshotFor(sessionId);
}

// ---- Queue --------------------------------------------------------------------------------------
void ImAgentRunFacade::handleQueueSnapshot(const json::Json& payload) {
  // The handlers from here to handleEventCancelResult take the payload by reference and return
  // nothing, so each payload only has to live for the length of the call.
  service().part<ImAgentQueue>()->handleQueueSnapshot(payload);
}
void ImAgentRunFacade::handleEventState(const json::Json& payload) {
  service().part<ImAgentQueue>()->handleEventState(payload);
}
void ImAgentRunFacade::handleEventHoldResult(const json::Json& payload) {
  service().part<ImAgentQueue>()->handleEventHoldResult(payload);
}
void ImAgentRunFacade::handleQueueEditResult(const json::Json& payload) {
  service().part<ImAgentQueue>()->handleQueueEditResult(payload);
}
void ImAgentRunFacade::handleQueueReorderResult(const json::Json& payload) {
  service().part<ImAgentQueue>()->handleQueueReorderResult(payload);
}
void ImAgentRunFacade::handleQueueClearResult(const json::Json& payload) {
  service().part<ImAgentQueue>()->handleQueueClearResult(payload);
}
void ImAgentRunFacade::handleEventCancelResult(const json::Json& payload) {
  service().part<ImAgentQueue>()->handleEventCancelResult(payload);
}
QList<agentrun::AgentQueueEvent>
ImAgentRunFacade::queueEventsForSession(const QString& sessionId) const {
  // The list comes back by value, so a caller can walk it while the queue changes.
  return service().part<ImAgentQueue>()->queueEventsForSession(sessionId);
}
core::Task<agentrun::QueueOpResult> ImAgentRunFacade::setEventHold(const QString& sessionId,
                                                                   const QString& eventId,
                                                                   bool hold,
                                                                   const QString& reason) {
  // Returns the part's task, whose QueueOpResult tells the caller how the request ended. No copy
  // of the ids or the reason is made here; the caller's references go straight through.
  return service().part<ImAgentQueue>()->setEventHold(sessionId, eventId, hold, reason);
}
core::Task<agentrun::QueueOpResult> ImAgentRunFacade::editQueuedEvent(const QString& sessionId,
                                                                      const QString& eventId,
                                                                      const QString& content) {
  return service().part<ImAgentQueue>()->editQueuedEvent(sessionId, eventId, content);
}
void ImAgentRunFacade::cancelQueuedEvent(const QString& sessionId,
                                         const agentrun::AgentQueueEvent& event) {
  // Takes the whole event, unlike the hold and edit requests, which name it by id.
  service().part<ImAgentQueue>()->cancelQueuedEvent(sessionId, event);
}
void ImAgentRunFacade::clearQueue(const QString& sessionId) {
  service().part<ImAgentQueue>()->clearQueue(sessionId);
}
void ImAgentRunFacade::reorderQueue(const QString& sessionId, const QStringList& orderedEventIds) {
  service().part<ImAgentQueue>()->reorderQueue(sessionId, orderedEventIds);
}
void ImAgentRunFacade::setQueueEventHeldLocally(const QString& sessionId, const QString& eventId,
                                                bool held, const std::optional<QString>& reason) {
  // The reason is optional here, so "no reason given" stays distinct from an empty reason;
  // setEventHold takes a plain string and can't express that.
  service().part<ImAgentQueue>()->setQueueEventHeldLocally(sessionId, eventId, held, reason);
}
void ImAgentRunFacade::applyQueueOrder(const QString& sessionId,
                                       const QStringList& orderedEventIds) {
  // Has the same parameters as reorderQueue but reaches a different method of the part. A mix-up
  // of the two would compile.
  service().part<ImAgentQueue>()->applyQueueOrder(sessionId, orderedEventIds);
}

// ---- Streams and their previews ----------------------------------------------------------------
bool ImAgentRunFacade::hasLiveStreamState(const QString& msgId) const {
  // Wider than a test of the streaming set: a placeholder, or a row of message type 4 in the open
  // list, also counts as live.
  return service().part<ImStreamPreviews>()->hasLiveStreamState(msgId);
}
bool ImAgentRunFacade::isLiveStreamingPlaceholder(const QString& msgId) const {
  // The id is compared as given, without the trimming its neighbours do, so pass it already
  // trimmed.
  return service().part<ImStreamPreviews>()->isLiveStreamingPlaceholder(msgId);
}
bool ImAgentRunFacade::hasStreamingAgentReply(const QString& sessionId) const {
  return service().part<ImStreamPreviews>()->hasStreamingAgentReply(sessionId);
}
void ImAgentRunFacade::forgetStreamingMessage(const QString& msgId) {
  // Removes the id from the streaming set, then drops its preview through dropStreamState below,
  // then clears its tracking.
  service().part<ImStreamPreviews>()->forgetStreamingMessage(msgId);
}
QString ImAgentRunFacade::describeStreamUi(const QString& sessionId,
                                           const QString& focusMsgId) const {
  return service().part<ImStreamPreviews>()->describeStreamUi(sessionId, focusMsgId);
}
void ImService::updateStreamPreview(qint64 timeMs, bool isThinking, const QString& msgId,
                                    const QString& sessionId) {
  // From here on the definitions belong to ImService itself and not to the facade, so part() is
  // called directly. The order is time, thinking flag, message, session: the message id comes
  // before the session id.
  part<ImStreamPreviews>()->updateStreamPreview(timeMs, isThinking, msgId, sessionId);
}
void ImService::flushStreamPreview(const QString& msgId) {
  part<ImStreamPreviews>()->flushStreamPreview(msgId);
}
void ImService::dropStreamState(const QString& msgId) {
  // The part calls back in here from forgetStreamingMessage, so dropping a preview must not in
  // turn forget the message.
  part<ImStreamPreviews>()->dropStreamState(msgId);
}
void ImService::cancelStreamStateTimers() {
  // Forgets the previews as well as stopping their timers; the part runs the same method when the
  // runtime state is reset.
  part<ImStreamPreviews>()->cancelStreamStateTimers();
}

} // namespace yorb::im
