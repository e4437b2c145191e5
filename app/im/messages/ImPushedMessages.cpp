/*
 * Takes pushed messages, edits and revokes through the same stages: read the frame, look for a gap
 * against the inbox cursor, change the store, then tell the list and the sessions. The cursor in
 * state_.inbox ties the handlers together: it is advanced only when the store took the change or
 * there was nothing to store, so a later pull can bring back what failed. Each handler takes a
 * ticket at its start and stops after a wait if the user has changed. Revokes that arrive during a
 * push are found through the removal log, whose mark must be taken before the first wait.
 */
#include "im/messages/ImPushedMessages.h"

#include "cards/ExecApprovalNotice.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/connection/ImCommandTable.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/MessageRemovalLog.h"
#include "im/messages/PushedMessageRules.h"
#include "im/messages/StreamingTextStore.h"
#include "im/sessions/SessionFields.h"
#include "records/cards/ChatMessageCard.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

namespace yorb::im {

using json::Json;

ImPushedMessages::ImPushedMessages(ImService& im, ImState& state) : ImPart(im, state) {}

// With prev 10, seq 12 differs by 2, so 11 is missing and a pull from 10 is scheduled. Seq 11, a
// replay at 10 or below, and a cursor still at 0 pass without a word.
void ImPushedMessages::logGap(const char* what, qint64 prev, qint64 seq) {
  // Written as a difference: neither side is trusted to leave room for a sum.
  if (prev <= 0 || seq <= prev || seq - prev <= 1) return;
  core::writeLog(QStringLiteral("⚠️ ") + QLatin1String(what) +
                 QStringLiteral("inbox_seq gap detected: prev=") + QString::number(prev) +
                 QStringLiteral(" incoming=") + QString::number(seq));
  im_.schedulePullSync(prev);
}

// Goes from the cheapest way out to the full path: refused session, revoked message, suppressed
// notice, unreadable record, then store, announce, count and acknowledge. The waits between them
// are where a user change or a revoke can come in.
core::Task<void> ImPushedMessages::handlePushMsg(Json raw) {
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  // The message may be revoked on this device while its push is handled: then it is neither
  // stored again nor shown again.
  const MessageRemovalLog& removals = MessageRemovalLog::instance();
  const MessageRemovalLog::Mark receivedAt = removals.mark();
  PushedMessage pushed = PushedMessage::read(std::move(raw));
  const Json seq(pushed.inboxSeq);
  // The cursor is loaded before prev is read, since the gap check compares the pushed number with
  // it.
  auto cursor = im_.loadInboxSeqCursor();
  co_await std::move(cursor);
  if (!state_.isSameUser(ticket)) co_return;
  const qint64 prev = state_.inbox.inboxSeqCursor;
  // These references point into `pushed`, which lives in the coroutine frame, so they hold across
  // the waits below.
  const QString& sessionId = pushed.sessionId;
  const QString& msgId = pushed.msgId;
  const auto acknowledge = [this, &msgId] {
    if (!msgId.isEmpty()) im_.sendPushAck(msgId);
  };

  // A message refused for its session still moves the cursor and is acknowledged: nothing of it is
  // to be stored, so bringing it again would serve no purpose.
  if (!acceptMessageForSession(sessionId, pushed.createdAtMs)) {
    im_.advanceInboxSeq(seq);
    acknowledge();
    co_return;
  }
  if (!msgId.isEmpty() && pushed.msgType != 4)
    pushed.completeContent(fallbackStreamText(pushed.content, msgId));
  logGap("", prev, pushed.inboxSeq);

  auto revoke = handleRevokedPushMessage(pushed.revokedMark(),
                                         QStringLiteral("deleteMessage(push_msg_revoke)"), true);
  // Runs before the record is checked, so a revoked message is deleted even when the rest of its
  // frame cannot be read as a record.
  const RevokeResult revoked = co_await std::move(revoke);
  if (!state_.isSameUser(ticket)) co_return;
  if (revoked.handled) {
    // A failed delete leaves the cursor, so that a later pull brings the revoke again.
    if (revoked.stored) im_.advanceInboxSeq(seq);
    // Acknowledged even when the delete failed; it is the cursor alone that asks for the revoke
    // again.
    acknowledge();
    co_return;
  }
  if (isSuppressedAgentNotice(pushed.content, pushed.senderType)) {
    im_.forgetMessage(msgId, sessionId);
    im_.advanceInboxSeq(seq);
    acknowledge();
    co_return;
  }

  // Thrown before the cursor moves and before an acknowledgement is sent.
  if (!pushed.record.ok()) throw ImFrameError(pushed.record.error.toStdString());
  const MessageModel& record = *pushed.record;
  Json& payload = pushed.map;
  // Carries the text completed from the stream into the row to be stored and announced, so that
  // both match the record. Blank text leaves the payload as it came.
  if (!text::isBlank(record.content)) payload["content"] = record.content.toStdString();
  if (isDelegateOrigin(record.extra)) clearChannelUnavailable(record.sessionId);
  if (record.msgType != 4) {
    im_.recordActorMessageTime(record.sessionId, record.senderId, senderKindName(record.senderType),
                               record.createdAt);
    clearSenderComposing(record.sessionId, record.msgId, record.senderId, record.senderType);
  }
  ImMessageState& m = state_.messages;
  // remove() is true only if the id was still streaming, so the stream's traces are cleared just
  // once, when its final message arrives.
  if (record.msgType != 4 && !record.msgId.isEmpty() &&
      m.streamingMessageIds.remove(record.msgId)) {
    im_.dropStreamState(record.msgId);
    im_.clearStreamTracking(record.msgId);
    m.placeholderIndex.remove(record.msgId);
    StreamingTextStore::complete(record.msgId, record.content);
  }
  const QString recordSession = text::trimmed(record.sessionId);
  // The frame's own type comes first, then the type last known for the session, then "private".
  // The result is remembered for later messages that carry none.
  const QString type = pushed.sessionType.value_or(normalizeSessionType(
      state_.sessions.knownSessionTypes.value(recordSession, QStringLiteral("private"))));
  if (!recordSession.isEmpty()) state_.sessions.knownSessionTypes.insert(recordSession, type);

  // Covers a revoke applied during the waits so far: writing now would bring the deleted row back.
  // The check after the write covers the remaining stretch.
  if (removals.removedSince(record.msgId, receivedAt)) {
    im_.advanceInboxSeq(seq);
    acknowledge();
    co_return;
  }
  const QString label = QStringLiteral("batchInsertMessages(push_msg)");
  auto write = store::runDbWrite(store::LocalDb::batchInsertMessages({payload}, label), label);
  // The result decides only about the cursor: after a failed write the message is still announced,
  // counted and acknowledged.
  const bool stored = co_await std::move(write);
  if (!state_.isSameUser(ticket)) co_return;
  // A failed or timed-out write leaves the cursor, so that a later pull brings the message again.
  if (stored) im_.advanceInboxSeq(seq);
  // Revoked during the write: its delete came after the write, so only the list is spared.
  if (removals.removedSince(record.msgId, receivedAt)) {
    acknowledge();
    co_return;
  }

  if (!record.msgId.isEmpty() && !sessionId.isEmpty())
    LocalMessageChangeBus::instance().emitChange(
        LocalMessagesInserted{sessionId, {record.msgId}, record.createdAt, {payload}});

  if (!sessionId.isEmpty()) {
    // A message that was accepted makes its session a living one again.
    im_.forgetDeletedSession(sessionId);
    // Unread grows only for a message from someone else in a session that is not on screen.
    const bool countUnread = !im_.isOpenSession(sessionId) && !im_.isOwnUser(record.senderId);
    auto touch = store::runDbOp(im_.touchSession(record, countUnread),
                                QStringLiteral("touchSession(push_msg)"));
    co_await std::move(touch);
    if (!state_.isSameUser(ticket)) co_return;
    im_.autoMarkReadIfOpen(sessionId, record.senderId, record.msgId);
  }
  notifyApprovalIfDue(record, type);
  // Last, so a user change during the waits above ends the handler without an acknowledgement.
  if (!record.msgId.isEmpty()) im_.sendPushAck(record.msgId);
}

// Reads the cursor as it stands, without the load that handlePushMsg waits for. An edit without a
// positive number takes no part in gap check or cursor.
core::Task<void> ImPushedMessages::handlePushEdit(Json raw) {
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  const PushedEdit edit = PushedEdit::read(std::move(raw));
  const qint64 seq = edit.inboxSeq;
  const qint64 prev = state_.inbox.inboxSeqCursor;
  if (seq > 0) logGap("edit ", prev, seq);

  // Starts as true so that an edit with a missing id, or one for a session that stays deleted,
  // lets the cursor pass.
  bool stored = true;
  if (!edit.sessionId.isEmpty() && !edit.msgId.isEmpty() &&
      acceptMessageForSession(edit.sessionId, edit.createdAtMs)) {
    const QString label = QStringLiteral("upsertMessage(push_edit)");
    auto write = store::runDbWrite(store::LocalDb::upsertMessage(edit.map, label), label);
    stored = co_await std::move(write);
    if (!state_.isSameUser(ticket)) co_return;
    // Sent whether or not the write succeeded; `stored` matters only for the cursor below.
    LocalMessageChangeBus::instance().emitChange(
        LocalMessageUpdated{edit.sessionId, edit.msgId, edit.map});
    auto preview = im_.refreshSessionPreview(edit.sessionId, state_.nowMs());
    const core::Outcome<void> refreshed = co_await std::move(preview);
    if (!state_.isSameUser(ticket)) co_return;
    // A failed preview is only logged: the edit itself is handled, and the cursor does not wait
    // for the preview.
    if (!refreshed.ok())
      core::writeLog(QStringLiteral("⚠️ push_edit preview refresh failed: ") +
                     refreshed.error().message);
  }
  // An edit the store did not take leaves the cursor, so that a later pull brings it again.
  if (seq > 0 && stored) im_.advanceInboxSeq(seq);
}

core::Task<void> ImPushedMessages::handlePushRevoke(Json payload) {
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  const PushedRevoke revoke = PushedRevoke::read(payload);
  const qint64 seq = revoke.inboxSeq;
  const qint64 prev = state_.inbox.inboxSeqCursor;
  std::optional<qint64> unread;
  // With the cursor at 20, a revoke numbered 21 passes its unread count on; one numbered 18 or 20
  // still deletes the message but passes no count.
  if (seq >= 1) {
    // A replayed revoke leaves the count the user has since.
    if (prev < seq) unread = revoke.sessionUnreadCount;
    logGap("revoke ", prev, seq);
  }
  bool stored = true;
  // Does not ask acceptMessageForSession: a revoke is applied to a deleted session's message as
  // well. Without both ids there is nothing to delete, and the cursor may move.
  if (!revoke.sessionId.isEmpty() && !revoke.msgId.isEmpty()) {
    auto removal = im_.deleteStoredMessage(QStringLiteral("deleteMessage(push_revoke)"),
                                           revoke.msgId, true, revoke.sessionId, unread);
    stored = co_await std::move(removal);
    if (!state_.isSameUser(ticket)) co_return;
  }
  // A revoke the store did not take leaves the cursor, so that a later pull brings it again.
  if (seq >= 1 && stored) im_.advanceInboxSeq(seq);
}

// Decides and also changes state. For a session deleted at 1000, a message from 1001 is accepted
// and the deletion forgotten; one from 1000 or without a time (0) is refused. An empty id is
// refused, a session that was not deleted accepted.
bool ImPushedMessages::acceptMessageForSession(const QString& sessionId, qint64 createdAtMs) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return false;
  const auto deleted = state_.sessions.deletedSessions.constFind(id);
  if (deleted == state_.sessions.deletedSessions.constEnd()) return true;
  if (createdAtMs > 0 && createdAtMs > deleted.value()) {
    im_.forgetDeletedSession(id);
    return true;
  }
  return false;
}

core::Task<ImPushedMessages::RevokeResult>
ImPushedMessages::handleRevokedPushMessage(RevokedMark mark, QString label, bool refreshPreview) {
  co_await core::bindTo(this);
  if (!mark.revoked) co_return RevokeResult{false, true};
  // Counts as handled and stored: without both ids nothing can be deleted, and holding the cursor
  // would only bring the same frame again.
  if (mark.sessionId.isEmpty() || mark.msgId.isEmpty()) co_return RevokeResult{true, true};
  auto removal =
      im_.deleteStoredMessage(std::move(label), mark.msgId, refreshPreview, mark.sessionId);
  const bool stored = co_await std::move(removal);
  co_return RevokeResult{true, stored};
}

// Looks for a text in order: the message's own, the streamed one, then the open list's row. If
// none has any, the empty text comes back unchanged.
QString ImPushedMessages::fallbackStreamText(const QString& text, const QString& msgId) const {
  if (!text.isEmpty() || msgId.isEmpty()) return text;
  const QString streamed = StreamingTextStore::textOf(msgId);
  if (!streamed.isEmpty()) return streamed;
  const MessageListModel& list = state_.messages.openList;
  const qsizetype row = list.indexOfMsgId(msgId);
  if (row >= 0 && !list.at(row).content.isEmpty()) return list.at(row).content;
  return text;
}

// Edits a copy and assigns it back as a whole, so the shared state is written only when the flag
// was really set.
void ImPushedMessages::clearChannelUnavailable(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  ImDelegateStates states = state_.delegateStates.value();
  const auto entry = states.find(id);
  if (entry == states.end() || !entry->channelUnavailable) return;
  entry->channelUnavailable = false;
  entry->lastErrorCode.clear();
  state_.delegateStates = std::move(states);
}

// Ends the "composing" entries that the arrived message answers: those that refer to it by id, or
// those whose actor or executor is its sender, with kind and id both matching.
void ImPushedMessages::clearSenderComposing(const QString& sessionId, const QString& msgId,
                                            const QString& senderId, qint64 senderType) {
  const QString kind = senderKindName(senderType);
  const QString session = text::trimmed(sessionId);
  const QString message = text::trimmed(msgId);
  const QString sender = text::trimmed(senderId);
  if (session.isEmpty()) return;
  SessionActivities all = state_.sessions.sessionActivities.value();
  const auto entries = all.find(session);
  if (entries == all.end() || entries->isEmpty()) return;
  const auto announcedIt = [&](const SessionActivity& a) {
    if (a.kind != u"composing") return false;
    const QString ref = text::trimmed(a.refMsgId);
    // An empty reference is no match, not even for a message without an id.
    if (!ref.isEmpty() && ref == message) return true;
    if (sender.isEmpty()) return false;
    return (a.actorType.toLower() == kind && a.actorId == sender) ||
           (a.executorType.toLower() == kind && a.executorId == sender);
  };
  const qsizetype removed = entries->removeIf(announcedIt);
  if (removed == 0) return;
  // A session whose last entry went leaves the map too, rather than staying with an empty list.
  if (entries->isEmpty()) all.erase(entries);
  state_.sessions.sessionActivities = std::move(all);
  // The next expiry may have belonged to an entry just removed, so it is worked out again.
  im_.scheduleActivityExpiry();
}

void ImPushedMessages::notifyApprovalIfDue(const MessageModel& record, const QString& sessionType) {
  const QString sessionId = text::trimmed(record.sessionId);
  if (sessionId.isEmpty() || im_.isOpenSession(sessionId) || im_.isOwnUser(record.senderId)) return;
  // Content that cannot raise a banner is turned away before the card is parsed.
  if (!mayRaiseApprovalBanner(record.content)) return;
  const auto card = cards::parseMessageCard(record.content);
  if (!card) return;
  // as<>() gives null for other kinds of card, which raise no banner.
  if (const auto* approval = card->as<cards::ChatExecApprovalCard>())
    cards::notifyExecApprovalRequest(im_.registry(), *approval, sessionId, sessionType);
}

} // namespace yorb::im
