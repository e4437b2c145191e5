// The facade operations of the messages area: they forward to the area's parts.
#include "im/ImService.h"
#include "im/connection/ImCommandTable.h"
#include "im/messages/ImHistoryPaging.h"
#include "im/messages/ImMessageChangeFeed.h"
#include "im/messages/ImMessageRemoval.h"
#include "im/messages/ImOpenMessageList.h"
#include "im/messages/ImOutbox.h"
#include "im/messages/ImPushedMessages.h"
#include "im/messages/ImSessionWindow.h"
#include "im/messages/ImStreamChunkTracker.h"
#include "im/messages/ImStreamReplies.h"

namespace yorb::im {

// A coroutine of its own, unlike the forwarders below that hand back the part's task. It ends as
// soon as the outbox call has returned, so awaiting it does not wait for a reply.
core::Task<void> ImService::requestDelegateList() {
  part<ImOutbox>()->requestDelegateList();
  co_return;
}
// Returns the outbox's own task, so awaiting it waits for the outbox's work, and no second
// coroutine stands in between.
core::Task<void> ImService::resendSendingMessagesInMemory() {
  return part<ImOutbox>()->resendSendingMessagesInMemory();
}
core::Task<void> ImService::resendPendingFromDb() {
  return part<ImOutbox>()->resendPendingFromDb();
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
// Ends the delivery of new changes only. A reload already under way goes on, and leaves the list
// alone once it sees that its session is no longer open or the user has changed.
void ImService::cancelMessageChangeSubscription() {
  part<ImMessageChangeFeed>()->cancelMessageChangeSubscription();
}
void ImService::cancelStreamStallTimers() {
  part<ImStreamChunkTracker>()->cancelStreamStallTimers();
}
void ImService::cancelAllSendAckTimers() {
  part<ImOutbox>()->cancelAllSendAckTimers();
}

// ---- The outbox
core::Task<bool> ImService::sendMessage(QString content, QString sessionId,
                                        SendMessageOptions options) {
  // Sending starts with the local stub, so the result is the one insertLocalStub gives and a
  // change there affects each send made through this method.
  return insertLocalStub(std::move(content), std::move(sessionId), std::move(options));
}
// Taken by value and moved on, so the task owns its text and options and the caller's variables
// may go before it ends.
core::Task<bool> ImService::insertLocalStub(QString content, QString sessionId,
                                            SendMessageOptions options) {
  return part<ImOutbox>()->insertLocalStub(std::move(content), std::move(sessionId),
                                           std::move(options));
}
// Absent optionals are passed on as absent, not as empty values, so the outbox can tell a missing
// visibleTo from an empty list.
void ImService::sendMsgFrame(const QString& clientMsgId, const QString& content,
                             const std::optional<json::Json>& extra,
                             const std::optional<QString>& quotedMessageId,
                             const QString& sessionId,
                             const std::optional<QStringList>& visibleTo) {
  part<ImOutbox>()->sendMsgFrame(clientMsgId, content, extra, quotedMessageId, sessionId,
                                 visibleTo);
}
// The same frame under a second name. It goes straight to sendMsgFrame and not through
// sendMessage, so this path does not call insertLocalStub.
void ImService::sendChatMessage(const QString& clientMsgId, const QString& content,
                                const std::optional<json::Json>& extra,
                                const std::optional<QString>& quotedMessageId,
                                const QString& sessionId,
                                const std::optional<QStringList>& visibleTo) {
  sendMsgFrame(clientMsgId, content, extra, quotedMessageId, sessionId, visibleTo);
}
// Send timers go by the client id, which exists before the acknowledgement brings the server's id;
// starting, cancelling and asking must therefore use the same client id. The time-out is in
// milliseconds.
void ImService::startSendAckTimer(const QString& clientMsgId, bool delegate, qint64 timeoutMs) {
  part<ImOutbox>()->startSendAckTimer(clientMsgId, delegate, timeoutMs);
}
void ImService::cancelSendAckTimer(const QString& clientMsgId) {
  part<ImOutbox>()->cancelSendAckTimer(clientMsgId);
}
bool ImService::hasSendAckTimer(const QString& clientMsgId) const {
  return part<ImOutbox>()->hasSendAckTimer(clientMsgId);
}
// Works on the shared state directly, where the other operations here go through a part or another
// facade method. It clears the count and leaves running timers alone.
void ImService::resetAckTimeoutStreak() {
  state_->consecutiveSendAckTimeouts = 0;
}
core::Task<void> ImService::onSendAckTimeout(QString clientMsgId, bool delegate) {
  return part<ImOutbox>()->onSendAckTimeout(std::move(clientMsgId), delegate);
}
core::Task<void> ImService::onSendNack(QString clientMsgId, qint64 code, QString text) {
  return part<ImOutbox>()->onSendNack(std::move(clientMsgId), code, std::move(text));
}
void ImService::retryMessage(const QString& msgId, const QString& sessionId) {
  part<ImOutbox>()->retryMessage(msgId, sessionId);
}
core::Task<bool> ImService::resendMessage(std::optional<QString> clientMsgId,
                                          std::optional<QString> msgId) {
  return part<ImOutbox>()->resendMessage(std::move(clientMsgId), std::move(msgId));
}
void ImService::markMessageQueued(const QString& msgId) {
  part<ImOutbox>()->markMessageQueued(msgId);
}

// ---- The open list
void ImService::upsertCurrentMessage(MessageModel message) {
  // The list takes its own copy: ImMessageChangeFeed still needs its message afterwards, to pass
  // it to capWindowAfterInsert.
  part<ImOpenMessageList>()->upsertCurrentMessage(std::move(message));
}
qsizetype ImService::insertionIndexOf(const MessageModel& message) const {
  return part<ImOpenMessageList>()->insertionIndexOf(message);
}
// Touches the view, not the store. ImMessageRemoval calls it after noting the id in
// MessageRemovalLog and before the store delete, so a reload that has already read the row finds
// the note and does not put the message back.
void ImService::removeMessageFromView(const QString& msgId) {
  part<ImOpenMessageList>()->removeMessageFromView(msgId);
}
// The bounds are the keyset positions that paging reads from, and placeholders do not count. For a
// list of m1, m2 and a streaming placeholder p3, the oldest bound is m1 and the newest is m2, not
// p3.
void ImService::recomputeWindowAnchors() {
  part<ImOpenMessageList>()->recomputeWindowAnchors();
}
// Both id indexes have to match the open list exactly: a stale id would let an update through for
// a message that is gone, and a missing one would drop an update for a message on view.
void ImService::rebuildMessageIdIndex() {
  part<ImOpenMessageList>()->rebuildMessageIdIndex();
}
bool ImService::isMessageInView(const QString& msgId) const {
  return part<ImOpenMessageList>()->isMessageInView(msgId);
}
// Gives a copy or nothing. It stays valid when the list changes, but edits to it reach the list
// only through an upsert.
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
// The caller must take previousFirst before it inserts, and pass none if the list was empty. With
// the cap of 200, a list of 198 that gains 5 new messages stands at 203, so 3 have to leave.
void ImService::capWindowAfterInsert(const QList<MessageModel>& inserted,
                                     const std::optional<MessageModel>& previousFirst) {
  part<ImOpenMessageList>()->capWindowAfterInsert(inserted, previousFirst);
}
// Joins the two ids of a sent message: the entry is found by the client id and learns the
// server's. The change feed passes 0 as createdAt when its event has no time, so 0 must not be
// taken for a real one.
void ImService::applySendAckToList(const QString& clientMsgId, const QString& serverMsgId,
                                   qint64 createdAt) {
  part<ImOpenMessageList>()->applySendAckToList(clientMsgId, serverMsgId, createdAt);
}
void ImService::subscribeMessageChangeBus() {
  part<ImMessageChangeFeed>()->subscribeMessageChangeBus();
}
// The ids are moved into the task, which needs them across its store reads. It may end before the
// last id, as soon as the session or the user has changed.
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
// Names no session: the part receives nullopt, not the current id, and decides itself what to
// leave.
void ImService::leaveCurrentSession() {
  _leaveSessionImpl(std::nullopt);
}
core::Task<void> ImService::loadInitialMessages(QString sessionId) {
  return part<ImSessionWindow>()->loadInitialMessages(std::move(sessionId));
}
// Callers have three cases to tell apart: no value, a result with failed set, and a result whose
// hasMore can be used. After {false, true} the false hasMore does not mean that the history has
// reached its start.
core::Task<std::optional<HistoryLoadResult>>
ImService::fetchRemoteHistory(int limit, QString sessionId, std::optional<QString> beforeId,
                              bool announce) {
  return part<ImSessionWindow>()->fetchRemoteHistory(limit, std::move(sessionId),
                                                     std::move(beforeId), announce);
}
bool ImService::scheduleInitialLoadRetry(const QString& sessionId) {
  return part<ImSessionWindow>()->scheduleInitialLoadRetry(sessionId);
}
void ImService::emitLocalMessagesInserted(const QString& sessionId,
                                          const std::vector<json::Json>& rows) {
  part<ImSessionWindow>()->emitLocalMessagesInserted(sessionId, rows);
}
bool ImService::isSessionSyncBusy() {
  return part<ImSessionWindow>()->isSessionSyncBusy();
}
// The request forms take no session id, while loadNewerMessages and loadOlderMessages work for the
// one they are given.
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
core::Task<void> ImService::runningOlderBackfill() {
  return part<ImHistoryPaging>()->runningOlderBackfill();
}
// Running backfills are known by session and before-id together: "s1" and "m40" give the key
// "s1:m40", so the same session with another before-id counts as a different backfill.
core::Task<void> ImService::backfillOlderFromServer(QString beforeId, QString sessionId) {
  return part<ImHistoryPaging>()->backfillOlderFromServer(std::move(beforeId),
                                                          std::move(sessionId));
}

// ---- Stream bookkeeping
void ImService::trackStreamChunkSeq(qint64 chunkSeq, const QString& msgId) {
  part<ImStreamChunkTracker>()->trackStreamChunkSeq(chunkSeq, msgId);
}
void ImService::scheduleChunkGapCheck(const QString& msgId) {
  part<ImStreamChunkTracker>()->scheduleChunkGapCheck(msgId);
}
// Part of removing a message as well: ImMessageRemoval calls it before the store delete, so the
// tracking is dropped even if that delete then fails.
void ImService::clearStreamTracking(const QString& msgId) {
  part<ImStreamChunkTracker>()->clearStreamTracking(msgId);
}
void ImService::cancelAgentDeliveryTimeouts(const QString& sessionId) {
  part<ImStreamChunkTracker>()->cancelAgentDeliveryTimeouts(sessionId);
}

// ---- Local removal
core::Task<void> ImService::deleteMessage(QString label, QString msgId, bool refreshPreview,
                                          QString sessionId, std::optional<qint64> unreadCount) {
  // Drops the bool that tells whether the store delete succeeded, which is why this is a coroutine
  // and not a plain forwarder. A caller that needs the answer uses deleteStoredMessage.
  auto removal = deleteStoredMessage(std::move(label), std::move(msgId), refreshPreview,
                                     std::move(sessionId), unreadCount);
  co_await std::move(removal);
}
// A revoke always asks for a new preview, since the session list may be showing the very message
// that goes. An unreadCount of 0 sets the count to 0, while an absent one leaves it untouched.
core::Task<void> ImService::applyRevokedMessage(QString label, QString msgId, QString sessionId,
                                                std::optional<qint64> unreadCount) {
  return deleteMessage(std::move(label), std::move(msgId), true, std::move(sessionId), unreadCount);
}

// Received message commands.
core::Task<void> ImService::handleSendAck(json::Json payload) {
  return part<ImOutbox>()->handleSendAck(std::move(payload));
}
core::Task<void> ImService::handleSendNack(json::Json payload) {
  return part<ImOutbox>()->handleSendNack(std::move(payload));
}
core::Task<void> ImService::handleRetryMsgAck(json::Json payload) {
  return part<ImOutbox>()->handleRetryMsgAck(std::move(payload));
}

// ---- Pushed messages, edits and revokes; streamed replies
namespace {
// These handlers read the payload by key: anything but an object fails the frame.
void requireObject(const json::Json& payload) {
  // Null, arrays and plain values are refused; an empty object passes, so the parts still have to
  // cope with missing keys.
  if (!payload.is_object())
    throw ImFrameError("payload is " + json::typeName(payload).toStdString() + ", not a map");
}
} // namespace

// Not a coroutine, so a bad payload throws from the call itself and not when the task is awaited;
// a caller that handles ImFrameError must have the call inside its try. The check also has to come
// before the payload is moved away.
core::Task<void> ImService::handlePushMsg(json::Json payload) {
  requireObject(payload);
  return part<ImPushedMessages>()->handlePushMsg(std::move(payload));
}
core::Task<void> ImService::handlePushEdit(json::Json payload) {
  return part<ImPushedMessages>()->handlePushEdit(std::move(payload));
}
core::Task<void> ImService::handlePushRevoke(json::Json payload) {
  return part<ImPushedMessages>()->handlePushRevoke(std::move(payload));
}
// Runs without a task, so chunks reach the part in the order of the calls and the payload is only
// borrowed for the call.
void ImService::handleStreamChunk(const json::Json& payload) {
  requireObject(payload);
  part<ImStreamReplies>()->handleStreamChunk(payload);
}
core::Task<void> ImService::handleStreamFinish(json::Json payload) {
  requireObject(payload);
  return part<ImStreamReplies>()->handleStreamFinish(std::move(payload));
}
core::Task<void> ImService::handleStreamError(json::Json payload) {
  requireObject(payload);
  return part<ImStreamReplies>()->handleStreamError(std::move(payload));
}
bool ImService::acceptMessageForSession(const QString& sessionId, qint64 createdAtMs) {
  return part<ImPushedMessages>()->acceptMessageForSession(sessionId, createdAtMs);
}
core::Task<bool> ImService::handleRevokedPushMessage(json::Json message, QString label,
                                                     bool refreshPreview) {
  auto revoke = part<ImPushedMessages>()->handleRevokedPushMessage(
      RevokedMark::read(message), std::move(label), refreshPreview);
  // Narrows the part's result to its handled flag, the one thing that callers of the facade learn.
  const ImPushedMessages::RevokeResult result = co_await std::move(revoke);
  co_return result.handled;
}
// True means that the delete ended without error, not that a row was there; a blank message or
// session id also gives true, with nothing done. If the user changes during the delete, the result
// is false and the revoke event, unread count and preview are skipped.
core::Task<bool> ImService::deleteStoredMessage(QString label, QString msgId, bool refreshPreview,
                                                QString sessionId,
                                                std::optional<qint64> unreadCount) {
  return part<ImMessageRemoval>()->deleteMessage(std::move(label), std::move(msgId), refreshPreview,
                                                 std::move(sessionId), unreadCount);
}
QString ImService::fallbackStreamText(const QString& text, const QString& msgId) const {
  return part<ImPushedMessages>()->fallbackStreamText(text, msgId);
}
void ImService::clearChannelUnavailable(const QString& sessionId) {
  part<ImPushedMessages>()->clearChannelUnavailable(sessionId);
}
void ImService::clearSenderComposing(const QString& sessionId, const QString& msgId,
                                     const QString& senderId, qint64 senderType) {
  part<ImPushedMessages>()->clearSenderComposing(sessionId, msgId, senderId, senderType);
}
void ImService::notifyApprovalIfDue(const MessageModel& record, const QString& sessionType) {
  part<ImPushedMessages>()->notifyApprovalIfDue(record, sessionType);
}
QString ImService::resolveStreamSessionId(const QString& frameSessionId,
                                          const QString& msgId) const {
  return part<ImStreamReplies>()->resolveStreamSessionId(frameSessionId, msgId);
}
// Takes the same arguments as resolveStreamCreatedAt but asks ImStreamReplies, where that one asks
// ImOpenMessageList; do not swap one for the other without comparing both parts.
qint64 ImService::resolveMessageCreatedAt(const json::Json& rawCreatedAt,
                                          const QString& msgId) const {
  return part<ImStreamReplies>()->resolveMessageCreatedAt(rawCreatedAt, msgId);
}

} // namespace yorb::im
