/*
 * Turns the frames of a streamed reply into a live bubble and, at its end, into a stored message.
 * Chunks feed the streaming text store and keep a placeholder in the shared message state; nothing
 * is written to the database until a finish or error frame arrives. Both endings then resolve
 * session and time, complete the live text, upsert the row, announce it and settle the session. A
 * reply the user stopped is still stored, but its record is set aside instead of announced. Every
 * database write is followed by a check that the same user is still signed in.
 */
#include "im/messages/ImStreamReplies.h"

#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/connection/ImCommandTable.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/PushedMessageRules.h"
#include "im/messages/StreamingTextStore.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

namespace yorb::im {

namespace {

using json::field;
using json::Json;
using json::textForm;
using json::toIntOrZero;

// A reply's sender is an agent unless the frame names another type.
qint64 replySenderType(const Json& payload) {
  // Any type below 1, which includes an absent one read as 0, becomes 2; 1 or 3 would pass
  // unchanged.
  const qint64 type = toIntOrZero(field(payload, "sender_type"));
  return type < 1 ? 2 : type;
}

} // namespace

ImStreamReplies::ImStreamReplies(ImService& im, ImState& state) : ImPart(im, state) {}

void ImStreamReplies::handleStreamChunk(const Json& raw) {
  const Json payload = withoutMalformedOptionalFields(raw);
  const QString msgId = textForm(field(payload, "msg_id"));
  const QString delta = textForm(field(payload, "delta_content"));
  const qint64 chunkSeq = toIntOrZero(field(payload, "chunk_seq"));
  const QString sessionId = text::trimmed(textForm(field(payload, "session_id")));
  const bool open = im_.isOpenSession(sessionId);
  if (msgId.isEmpty() || delta.isEmpty()) return;
  // Only a live message of type 4 takes deltas. The endings below store type 1, so a late chunk
  // must not reopen a message that already has its final form.
  if (const auto live = im_.findLiveMessage(msgId); live && live->msgType != 4) return;
  ImMessageState& m = state_.messages;
  // Chunks still arriving after a stop are dropped here; the id stays in the set until the finish
  // or error frame removes it.
  if (m.stoppedStreamIds.contains(msgId)) return;
  m.streamingMessageIds.insert(msgId);
  im_.cancelAgentDeliveryTimeouts(sessionId);
  if (chunkSeq > 0) im_.trackStreamChunkSeq(chunkSeq, msgId);

  ImService* im = &im_;
  const MessageModel::KnownCreatedAt known = [im](const QString& id) -> std::optional<qint64> {
    return im->resolveStreamCreatedAt(Json(), id);
  };
  const MessageModel placeholder = MessageModel::fromStreamFrame(payload, msgId, sessionId, known);
  // The list takes the reply once; later chunks reach the bubble through the live text alone.
  if (open && !m.messageIdIndex.contains(msgId))
    im_.upsertCurrentMessage(placeholder);
  else
    im_.trackStreamingMessage(placeholder);
  // A chunk without a positive number is recorded as unnumbered, and the gap tracking above skips
  // it too.
  StreamingTextStore::recordDelta(msgId, delta,
                                  chunkSeq > 0 ? std::optional<qint64>(chunkSeq) : std::nullopt);
  im_.updateStreamPreview(placeholder.createdAt, placeholder.isThinking, msgId, sessionId);
  if (open) logVisibleChunk(sessionId, msgId, chunkSeq);
}

void ImStreamReplies::logVisibleChunk(const QString& sessionId, const QString& msgId,
                                      qint64 chunkSeq) const {
  const ImMessageState& m = state_.messages;
  const std::optional<agentrun::AgentOutputRecord> run = im_.agentOutputState(sessionId);
  const QString ui =
      QStringLiteral("in_list=") + QString::number(m.messageIdIndex.contains(msgId) ? 1 : 0) +
      QStringLiteral(" streaming=") +
      QString::number(m.streamingMessageIds.contains(msgId) ? 1 : 0) + QStringLiteral(" chars=") +
      QString::number(StreamingTextStore::textOf(msgId).size());
  core::writeLog(QStringLiteral("📦 stream_chunk visible session=") + sessionId +
                 QStringLiteral(" msg_id=") + msgId + QStringLiteral(" chunk_seq=") +
                 QString::number(chunkSeq) + QStringLiteral(" ") +
                 agentrun::describeAgentOutputState(run ? &*run : nullptr) +
                 QStringLiteral(" ui=") + ui + u' ' + im_.describeStreamUi(sessionId, msgId));
}

// Ends a reply that completed. Without an id or final content the frame is ignored and the stream
// state stays as it was.
core::Task<void> ImStreamReplies::handleStreamFinish(Json raw) {
  co_await core::bindTo(this);
  // Taken before the first database wait, so that a change of user during any later wait can be
  // noticed.
  const ImTicket ticket = state_.ticket();
  const Json payload = withoutMalformedOptionalFields(std::move(raw));
  const Json& msgIdField = field(payload, "msg_id");
  const Json& finalField = field(payload, "final_content");
  if (msgIdField.is_null() || finalField.is_null()) co_return;
  const QString msgId = textForm(msgIdField);
  ImMessageState& m = state_.messages;
  // Removing the id also tells whether the reply had been stopped; that answer steers the rest of
  // the function, as the set can no longer be asked.
  const bool wasStopped = m.stoppedStreamIds.remove(msgId);
  const QString text = im_.fallbackStreamText(textForm(finalField), msgId);
  const qint64 senderType = replySenderType(payload);
  // Session and time may come from the placeholder, so both are resolved before it is removed
  // further down.
  const QString sessionId =
      resolveStreamSessionId(text::trimmed(textForm(field(payload, "session_id"))), msgId);
  const qint64 created = resolveMessageCreatedAt(field(payload, "created_at"), msgId);
  // A finish for a reply that is neither streaming nor stopped stores nothing and only releases
  // what is left of its stream.
  if (!im_.hasLiveStreamState(msgId) && !wasStopped) {
    im_.dropStreamState(msgId);
    StreamingTextStore::release(msgId);
    co_return;
  }
  // Checked before the upsert, so a suppressed notice is never written by this function.
  if (isSuppressedAgentNotice(text, senderType)) {
    forgetSuppressed(msgId, sessionId);
    co_return;
  }
  m.streamingMessageIds.remove(msgId);
  im_.clearStreamTracking(msgId);
  m.placeholderIndex.remove(msgId);
  StreamingTextStore::complete(msgId, text);
  const QString senderId = text::trimmed(textForm(field(payload, "sender_id")));
  im_.recordActorMessageTime(sessionId, senderId, senderKindName(senderType), created);
  im_.clearSenderComposing(sessionId, msgId, senderId, senderType);

  Json row = payload;
  row["msg_id"] = msgId.toStdString();
  // With no session known the key is removed altogether, so the row does not carry a blank session
  // id from the frame.
  if (sessionId.isEmpty())
    row.erase("session_id");
  else
    row["session_id"] = sessionId.toStdString();
  row["content"] = text.toStdString();
  row["msg_type"] = 1;
  row["status"] = "success";
  row["created_at"] = created;
  // The type decided above, so that a reply without one is stored as the agent's.
  row["sender_type"] = senderType;
  const QString label = QStringLiteral("upsertMessage(stream_finish)");
  auto write = store::runDbOp(store::LocalDb::upsertMessage(row, label), label, false);
  co_await std::move(write);
  // The message state may belong to another user after the wait; going on would put this reply
  // into it.
  if (!state_.isSameUser(ticket)) co_return;
  // The record is read back from the row just written, so the store and the message state agree on
  // its fields.
  const auto read = MessageModel::fromMap(row);
  if (!read.ok()) throw ImFrameError(read.error.toStdString());
  const MessageModel& record = *read;

  // A stopped reply is kept by id for later use and not announced, so listeners of the change bus
  // do not hear of an insertion.
  if (wasStopped) {
    m.stoppedStreamMessages.insert(msgId, record);
  } else if (!msgId.isEmpty()) {
    const QString announced =
        !sessionId.isEmpty() ? sessionId : text::trimmed(textForm(field(row, "session_id")));
    if (!announced.isEmpty())
      LocalMessageChangeBus::instance().emitChange(
          LocalMessagesInserted{announced, {msgId}, toIntOrZero(field(row, "created_at")), {row}});
  }
  const QString recordSession = text::trimmed(record.sessionId);
  if (!recordSession.isEmpty()) {
    core::Task<bool> settling =
        settleEndedStream(recordSession, msgId, record, wasStopped,
                          QStringLiteral("touchSession(stream_finish)"), ticket);
    // False means the user changed while the session was being touched, so nothing more may be
    // done for this reply.
    if (!co_await std::move(settling)) co_return;
    if (!wasStopped)
      im_.notifyApprovalIfDue(record, state_.sessions.knownSessionTypes.value(
                                          recordSession, QStringLiteral("private")));
  }
  // Settling has already dropped the state of a reply with a session; this covers one without.
  im_.dropStreamState(msgId);
}

// Ends a reply that failed, keeping the text streamed so far. It follows the order of
// handleStreamFinish but builds its row from chosen fields instead of copying the frame.
core::Task<void> ImStreamReplies::handleStreamError(Json raw) {
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  const Json payload = withoutMalformedOptionalFields(std::move(raw));
  const Json& msgIdField = field(payload, "msg_id");
  if (msgIdField.is_null()) co_return;
  const QString msgId = textForm(msgIdField);
  ImMessageState& m = state_.messages;
  const bool wasStopped = m.stoppedStreamIds.remove(msgId);
  const QString sessionId =
      resolveStreamSessionId(text::trimmed(textForm(field(payload, "session_id"))), msgId);
  const qint64 created = resolveMessageCreatedAt(field(payload, "created_at"), msgId);
  // Ignored only when all four hold: not stopped, no live stream, no session and not in view. An
  // error that names a session is therefore stored even if no chunk of the reply was seen.
  if (!wasStopped && !im_.hasLiveStreamState(msgId) && sessionId.isEmpty() &&
      !im_.isMessageInView(msgId)) {
    StreamingTextStore::release(msgId);
    co_return;
  }
  const qint64 senderType = replySenderType(payload);
  m.streamingMessageIds.remove(msgId);
  im_.clearStreamTracking(msgId);
  // What was streamed, buffered text included (it reaches the live text only at the next flush).
  const QString streamed = StreamingTextStore::textOf(msgId);
  // Streamed text wins over the error text: with "Hel" streamed and an error message of "timeout",
  // the stored content is "Hel" and only the status tells of the failure.
  const QString text = !streamed.isEmpty() ? streamed : textForm(field(payload, "error_msg"));
  if (isSuppressedAgentNotice(text, senderType)) {
    forgetSuppressed(msgId, sessionId);
    co_return;
  }
  m.placeholderIndex.remove(msgId);
  StreamingTextStore::complete(msgId, text);
  const QString senderId = text::trimmed(textForm(field(payload, "sender_id")));
  im_.clearSenderComposing(sessionId, msgId, senderId, senderType);

  Json row{{"msg_id", msgId.toStdString()},
           {"sender_id", textForm(field(payload, "sender_id")).toStdString()},
           // The type decided above: a failed agent reply is no person's message.
           {"sender_type", senderType},
           {"msg_type", 1},
           {"content", text.toStdString()},
           {"status", "error"},
           {"created_at", created}};
  if (!sessionId.isEmpty()) row["session_id"] = sessionId.toStdString();
  const QString label = QStringLiteral("upsertMessage(stream_error)");
  auto write = store::runDbOp(store::LocalDb::upsertMessage(row, label), label, false);
  co_await std::move(write);
  if (!state_.isSameUser(ticket)) co_return;
  const auto read = MessageModel::fromMap(row);
  if (!read.ok()) throw ImFrameError(read.error.toStdString());
  const MessageModel& record = *read;

  if (wasStopped) {
    m.stoppedStreamMessages.insert(msgId, record);
  } else if (!msgId.isEmpty() && !sessionId.isEmpty()) {
    LocalMessageChangeBus::instance().emitChange(
        LocalMessagesInserted{sessionId, {msgId}, toIntOrZero(field(row, "created_at")), {row}});
  }
  // Without a session there is no entry to touch or mark read, so only the stream state is
  // dropped.
  if (!sessionId.isEmpty()) {
    core::Task<bool> settling = settleEndedStream(
        sessionId, msgId, record, wasStopped, QStringLiteral("touchSession(stream_error)"), ticket);
    if (!co_await std::move(settling)) co_return;
  }
  im_.dropStreamState(msgId);
}

// Shared last step of both endings: updates the session's entry, then drops the stream state and
// marks the reply read if its session is open. Gives false if the user changed during the write.
// The parameters are taken by value because they must outlive the wait.
core::Task<bool> ImStreamReplies::settleEndedStream(QString sessionId, QString msgId,
                                                    MessageModel record, bool wasStopped,
                                                    QString label, ImTicket ticket) {
  co_await core::bindTo(this);
  // Unread grows only for a reply in a session that is not open and from someone other than the
  // user.
  const bool countUnread = !im_.isOpenSession(sessionId) && !im_.isOwnUser(record.senderId);
  auto touch = store::runDbOp(im_.touchSession(record, countUnread), label);
  co_await std::move(touch);
  if (!state_.isSameUser(ticket)) co_return false;
  im_.dropStreamState(msgId);
  im_.autoMarkReadIfOpen(sessionId, record.senderId, record.msgId);
  // The stop is now final: the session's restore state goes, and this id is noted as its stopped
  // reply.
  if (wasStopped) {
    ImMessageState& m = state_.messages;
    m.stopRestoreStates.remove(sessionId);
    m.stoppedStreamIdBySession.insert(sessionId, msgId);
  }
  co_return true;
}

// Wipes a suppressed notice from the message state, including the stop records of its session, so
// nothing can bring it back from there.
void ImStreamReplies::forgetSuppressed(const QString& msgId, const QString& sessionId) {
  im_.forgetMessage(msgId, sessionId);
  ImMessageState& m = state_.messages;
  m.stoppedStreamMessages.remove(msgId);
  m.stopRestoreStates.remove(sessionId);
  m.stoppedStreamIdBySession.remove(sessionId);
}

// Takes the first session that is not blank: the frame's own, then that of the listed message,
// then the placeholder's. An empty result means none was found, and callers must handle it.
QString ImStreamReplies::resolveStreamSessionId(const QString& frameSessionId,
                                                const QString& msgId) const {
  const QString own = text::trimmed(frameSessionId);
  if (!own.isEmpty() || msgId.isEmpty()) return own;
  const ImMessageState& m = state_.messages;
  const qsizetype row = m.openList.indexOfMsgId(msgId);
  if (row >= 0) {
    const QString listed = text::trimmed(m.openList.at(row).sessionId);
    if (!listed.isEmpty()) return listed;
  }
  const auto placeholder = m.placeholderIndex.constFind(text::trimmed(msgId));
  if (placeholder != m.placeholderIndex.constEnd()) return text::trimmed(placeholder->sessionId);
  return {};
}

// Takes the first time above 0: the frame's, the listed message's, the placeholder's, and at last
// the current time. Preferring the known times keeps a reply at its place in the list when the
// ending frame has none.
qint64 ImStreamReplies::resolveMessageCreatedAt(const Json& raw, const QString& msgId) const {
  const qint64 own = json::normalizeEpochMillis(toIntOrZero(raw));
  if (own > 0) return own;
  const ImMessageState& m = state_.messages;
  const qsizetype row = msgId.isEmpty() ? -1 : m.openList.indexOfMsgId(msgId);
  if (row >= 0 && m.openList.at(row).createdAt > 0) return m.openList.at(row).createdAt;
  const auto placeholder = m.placeholderIndex.constFind(text::trimmed(msgId));
  if (placeholder != m.placeholderIndex.constEnd() && placeholder->createdAt > 0)
    return placeholder->createdAt;
  return state_.nowMs();
}

// Clears only the stop records; streaming ids and placeholders are not touched here.
void ImStreamReplies::onRuntimeStateReset() {
  ImMessageState& m = state_.messages;
  m.stoppedStreamIds.clear();
  m.stoppedStreamMessages.clear();
  m.stopRestoreStates.clear();
  m.stoppedStreamIdBySession.clear();
}

} // namespace yorb::im
