// The facade operations of the messages area: they forward to the area's parts. Those of parts
// not built yet (pushed messages, the outbox, the stream handlers) do
// nothing, so that the post-auth steps, the resets, the socket close and the command table can
// name them already.
#include "im/ImService.h"
#include "im/messages/ImHistoryPaging.h"
#include "im/messages/ImMessageChangeFeed.h"
#include "im/messages/ImMessageRemoval.h"
#include "im/messages/ImOpenMessageList.h"
#include "im/messages/ImSessionWindow.h"
#include "im/messages/ImStreamChunkTracker.h"

namespace yorb::im {

core::Task<void> ImService::requestDelegateList() {
  co_return;
}
core::Task<void> ImService::resendSendingMessagesInMemory() {
  co_return;
}
core::Task<void> ImService::resendPendingFromDb() {
  co_return;
}
core::Task<void> ImService::refreshActiveSessionHistoryOnReconnect() {
  return part<ImSessionWindow>()->refreshActiveSessionHistoryOnReconnect();
}
void ImService::clearCurrentMessageIdIndex() {
  part<ImOpenMessageList>()->clearCurrentMessageIdIndex();
}
void ImService::resetMessageWindow() {
  part<ImOpenMessageList>()->resetMessageWindow();
}
void ImService::cancelMessageChangeSubscription() {
  part<ImMessageChangeFeed>()->cancelMessageChangeSubscription();
}
void ImService::cancelStreamStateTimers() {}
void ImService::cancelStreamStallTimers() {
  part<ImStreamChunkTracker>()->cancelStreamStallTimers();
}
void ImService::cancelAllSendAckTimers() {}

// ---- The open list
void ImService::upsertCurrentMessage(MessageModel message) {
  part<ImOpenMessageList>()->upsertCurrentMessage(std::move(message));
}
qsizetype ImService::insertionIndexOf(const MessageModel& message) const {
  return part<ImOpenMessageList>()->insertionIndexOf(message);
}
void ImService::removeMessageFromView(const QString& msgId) {
  part<ImOpenMessageList>()->removeMessageFromView(msgId);
}
void ImService::recomputeWindowAnchors() {
  part<ImOpenMessageList>()->recomputeWindowAnchors();
}
void ImService::rebuildMessageIdIndex() {
  part<ImOpenMessageList>()->rebuildMessageIdIndex();
}
bool ImService::isMessageInView(const QString& msgId) const {
  return part<ImOpenMessageList>()->isMessageInView(msgId);
}
std::optional<MessageModel> ImService::findLiveMessage(const QString& msgId) const {
  return part<ImOpenMessageList>()->findLiveMessage(msgId);
}
void ImService::trackStreamingMessage(const MessageModel& message) {
  part<ImOpenMessageList>()->trackStreamingMessage(message);
}
qint64 ImService::resolveStreamCreatedAt(const json::Json& rawCreatedAt,
                                         const QString& msgId) const {
  return part<ImOpenMessageList>()->resolveStreamCreatedAt(rawCreatedAt, msgId);
}
void ImService::forgetMessage(const QString& msgId, const QString& sessionId) {
  part<ImOpenMessageList>()->forgetMessage(msgId, sessionId);
}
void ImService::trimOldest() {
  part<ImOpenMessageList>()->trimOldest();
}
void ImService::trimNewest() {
  part<ImOpenMessageList>()->trimNewest();
}
void ImService::capWindowAfterInsert(const QList<MessageModel>& inserted,
                                     const std::optional<MessageModel>& previousFirst) {
  part<ImOpenMessageList>()->capWindowAfterInsert(inserted, previousFirst);
}
void ImService::applySendAckToList(const QString& clientMsgId, const QString& serverMsgId,
                                   qint64 createdAt) {
  part<ImOpenMessageList>()->applySendAckToList(clientMsgId, serverMsgId, createdAt);
}
void ImService::subscribeMessageChangeBus() {
  part<ImMessageChangeFeed>()->subscribeMessageChangeBus();
}
core::Task<void> ImService::reloadInsertedMessages(QString sessionId, QStringList msgIds) {
  return part<ImMessageChangeFeed>()->reloadInsertedMessages(std::move(sessionId),
                                                             std::move(msgIds));
}
core::Task<void> ImService::reloadUpdatedMessage(QString sessionId, QString msgId) {
  return part<ImMessageChangeFeed>()->reloadUpdatedMessage(std::move(sessionId), std::move(msgId));
}

// ---- Entering and leaving a session, the first window, paging
void ImService::_enterSessionImpl(const QString& sessionId, qint64 loadDelayMs) {
  part<ImSessionWindow>()->enterSession(sessionId, loadDelayMs);
}
void ImService::_leaveSessionImpl(const std::optional<QString>& sessionId) {
  part<ImSessionWindow>()->leaveSession(sessionId);
}
void ImService::leaveCurrentSession() {
  _leaveSessionImpl(std::nullopt);
}
core::Task<void> ImService::loadInitialMessages(QString sessionId) {
  return part<ImSessionWindow>()->loadInitialMessages(std::move(sessionId));
}
core::Task<std::optional<HistoryLoadResult>>
ImService::fetchRemoteHistory(int limit, QString sessionId, std::optional<QString> beforeId,
                              bool announce) {
  return part<ImSessionWindow>()->fetchRemoteHistory(limit, std::move(sessionId),
                                                     std::move(beforeId), announce);
}
void ImService::scheduleInitialLoadRetry(const QString& sessionId) {
  part<ImSessionWindow>()->scheduleInitialLoadRetry(sessionId);
}
void ImService::emitLocalMessagesInserted(const QString& sessionId,
                                          const std::vector<json::Json>& rows) {
  part<ImSessionWindow>()->emitLocalMessagesInserted(sessionId, rows);
}
bool ImService::isSessionSyncBusy() {
  return part<ImSessionWindow>()->isSessionSyncBusy();
}
core::Task<void> ImService::requestNewerMessages() {
  return part<ImHistoryPaging>()->requestNewerMessages();
}
core::Task<void> ImService::requestOlderMessages() {
  return part<ImHistoryPaging>()->requestOlderMessages();
}
core::Task<void> ImService::loadNewerMessages(QString sessionId) {
  return part<ImHistoryPaging>()->loadNewerMessages(std::move(sessionId));
}
core::Task<void> ImService::loadOlderMessages(QString sessionId) {
  return part<ImHistoryPaging>()->loadOlderMessages(std::move(sessionId));
}
core::Task<void> ImService::backfillOlderFromServer(QString beforeId, QString sessionId) {
  return part<ImHistoryPaging>()->backfillOlderFromServer(std::move(beforeId),
                                                          std::move(sessionId));
}

// ---- Stream bookkeeping
void ImService::dropStreamState(const QString&) {}
void ImService::trackStreamChunkSeq(qint64 chunkSeq, const QString& msgId) {
  part<ImStreamChunkTracker>()->trackStreamChunkSeq(chunkSeq, msgId);
}
void ImService::scheduleChunkGapCheck(const QString& msgId) {
  part<ImStreamChunkTracker>()->scheduleChunkGapCheck(msgId);
}
void ImService::clearStreamTracking(const QString& msgId) {
  part<ImStreamChunkTracker>()->clearStreamTracking(msgId);
}
void ImService::cancelAgentDeliveryTimeouts(const QString& sessionId) {
  part<ImStreamChunkTracker>()->cancelAgentDeliveryTimeouts(sessionId);
}

// ---- Local removal
core::Task<void> ImService::deleteMessage(QString label, QString msgId, bool refreshPreview,
                                          QString sessionId, std::optional<qint64> unreadCount) {
  return part<ImMessageRemoval>()->deleteMessage(std::move(label), std::move(msgId), refreshPreview,
                                                 std::move(sessionId), unreadCount);
}
core::Task<void> ImService::applyRevokedMessage(QString label, QString msgId, QString sessionId,
                                                std::optional<qint64> unreadCount) {
  return deleteMessage(std::move(label), std::move(msgId), true, std::move(sessionId), unreadCount);
}

// Received message commands.
core::Task<void> ImService::handlePushMsg(json::Json) {
  co_return;
}
core::Task<void> ImService::handlePushEdit(json::Json) {
  co_return;
}
core::Task<void> ImService::handlePushRevoke(json::Json) {
  co_return;
}
core::Task<void> ImService::handleSendAck(json::Json) {
  co_return;
}
core::Task<void> ImService::handleSendNack(json::Json) {
  co_return;
}
core::Task<void> ImService::handleRetryMsgAck(json::Json) {
  co_return;
}
void ImService::handleStreamChunk(const json::Json&) {}
core::Task<void> ImService::handleStreamFinish(json::Json) {
  co_return;
}
core::Task<void> ImService::handleStreamError(json::Json) {
  co_return;
}

} // namespace yorb::im
