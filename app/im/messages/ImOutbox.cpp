/*
 * Stores each new message locally before sending it, then settles it by the service's answer or by
 * a timeout. insertLocalStub writes a row under a fresh client id, starts an acknowledgement timer
 * and hands over the frame; the ack, nack and timeout handlers find the message again by that
 * client id. On an ack or nack the store is written before the open list. The handlers are
 * coroutines, so a ticket taken before a wait is compared afterwards, which keeps work begun for
 * one user from being applied to another.
 */
#include "im/messages/ImOutbox.h"

#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "im/connection/InboxSeqRange.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "records/MessageModel.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"
#include "store/SqliteDatabase.h"

#include <QUuid>

namespace yorb::im {

namespace {

using json::field;
using json::Json;
using json::textForm;
using json::toIntOrZero;

QString newClientMsgId() {
  // A random UUID lets the device name a message before the service has given it an id.
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString tempIdOf(const QString& clientMsgId) {
  // The prefix is a contract with the open list, whose merge treats ids starting with it as not
  // coming from the service.
  return QStringLiteral("temp_") + clientMsgId;
}

// Why a message was not sent when its stub could not be stored.
QString notStoredText(const QString& storeError) {
  if (store::isDiskFullErrorText(storeError)) return i18n::tr(u"chat_send_not_stored_disk_full");
  return i18n::tr(u"chat_send_not_stored");
}

} // namespace

ImOutbox::ImOutbox(ImService& im, ImState& state) : ImPart(im, state) {}

bool ImOutbox::socketReady() const {
  const ImConnectionState& c = state_.connection;
  return c.isConnected.value() && c.socket && c.isAuthenticated.value();
}

QString ImOutbox::openListStatus(const QString& clientMsgId) const {
  const MessageListModel& list = state_.messages.openList;
  const qsizetype row = list.indexOfClientMsgId(clientMsgId);
  // An empty result stands both for a missing row and for a row without a status.
  return row < 0 ? QString() : list.at(row).status.value_or(QString());
}

core::Task<ImOutbox::PendingLookup> ImOutbox::lookUpPending(QString clientMsgId) {
  PendingLookup out;
  out.listStatus = openListStatus(clientMsgId);
  auto read = store::LocalDb::getMessageByLocalSeq(clientMsgId);
  auto row = co_await std::move(read);
  // A failed read is only logged. The row and the stored status then stay empty, so effective()
  // falls back on the open list's status.
  if (row.ok()) {
    out.row = std::move(row).value();
  } else {
    core::writeLog(QStringLiteral("⚠️ getMessageByLocalSeq failed: ") + row.error().message);
  }
  if (out.row) out.storedStatus = textForm(field(*out.row, "status"));
  // The list may have changed while the store was read.
  out.listStatus = openListStatus(clientMsgId);
  co_return out;
}

// ---- Sending

core::Task<bool> ImOutbox::insertLocalStub(QString content, QString sessionId,
                                           SendMessageOptions options) {
  co_await core::bindTo(this);
  const QString sid = text::trimmed(sessionId);
  if (sid.isEmpty()) co_return false;
  // The ticket is taken before the first wait, so that a change of user during any wait below is
  // noticed.
  const ImTicket ticket = state_.ticket();
  im_.stopComposing(sid);

  const QString clientMsgId = newClientMsgId();
  const QString tempId = tempIdOf(clientMsgId);
  const qint64 now = state_.nowMs();
  MessageModel stub;
  stub.msgId = tempId;
  stub.sessionId = sid;
  stub.senderId = QStringLiteral("me");
  stub.senderType = 1;
  stub.msgType = 1;
  stub.content = content;
  if (options.extra && options.extra->is_object()) stub.extra = *options.extra;
  stub.createdAt = now;
  stub.clientMsgId = clientMsgId;
  stub.status = QStringLiteral("sending");
  stub.quotedMessageId = options.quotedMessageId;
  if (options.visibleTo && !options.visibleTo->isEmpty()) stub.visibleTo = options.visibleTo;

  Json stored = Json(stub.toMap());
  // The client id is also stored as local_seq, the key by which the later lookups and status
  // updates find this row.
  stored["local_seq"] = clientMsgId.toStdString();
  auto insert = store::LocalDb::insertMessageRow(stored);
  const core::Outcome<bool> inserted = co_await std::move(insert);
  if (!inserted.ok())
    core::writeLog(QStringLiteral("Local stub error: ") + inserted.error().message);
  // After a change of user nothing is announced or sent, but the result still tells whether the
  // stub was stored.
  if (!state_.isSameUser(ticket)) co_return inserted.ok();
  // Only a stored stub is ever sent again (after a reconnect, a restart, a lost ack): one that
  // could not be stored is not sent at all, and waits failed in the open list for the user's
  // retry, which stores it first.
  if (!inserted.ok()) stored["status"] = "failed";
  if (options.notify && im_.isOpenSession(sid)) {
    LocalMessageChangeBus::instance().emitChange(
        LocalMessagesInserted{sid, {tempId}, now, {stored}});
  }
  if (!inserted.ok()) {
    core::requestToast(notStoredText(inserted.error().message), true);
    co_return false;
  }

  // Failing to update the session entry is logged and does not hold the message back, since the
  // stub is already stored.
  auto entry = im_.updateSessionListEntry(sid, content, now, false, im_.sessionTypeOf(sid));
  const core::Outcome<void> touched = co_await std::move(entry);
  if (!touched.ok())
    core::writeLog(QStringLiteral("Local DB update session error: ") + touched.error().message);
  if (!state_.isSameUser(ticket)) co_return true;

  // The timer starts before the frame is handed over, so it also runs for a message whose frame
  // could not go out.
  startSendAckTimer(clientMsgId, false, kSendAckTimeoutMs);
  sendMsgFrame(clientMsgId, content, options.extra, options.quotedMessageId, sid,
               options.visibleTo);
  co_return true;
}

void ImOutbox::sendMsgFrame(const QString& clientMsgId, const QString& content,
                            const std::optional<Json>& extra,
                            const std::optional<QString>& quotedMessageId, const QString& sessionId,
                            const std::optional<QStringList>& visibleTo) {
  // A socket that is not ready and a send that fails both end at the reconnect check at the
  // bottom; only a successful send returns early.
  if (socketReady()) {
    Json payload{{"session_id", sessionId.toStdString()},
                 {"client_msg_id", clientMsgId.toStdString()},
                 {"msg_type", 1},
                 {"content", content.toStdString()}};
    if (quotedMessageId && !quotedMessageId->isEmpty())
      payload["quoted_message_id"] = quotedMessageId->toStdString();
    // Works on a copy, and anything that is not an object becomes an empty one, so the erase calls
    // below have an object to work on even when the key is absent.
    Json sentExtra = extra && extra->is_object() ? *extra : Json::object();
    // Mentions go out for group sessions only, and there the caller's list is replaced by the ids
    // collected from that list and the content. In other sessions the key is removed.
    if (im_.sessionTypeOf(sessionId) == QLatin1String("group")) {
      const QList<qint64> ids =
          collectMentionUserIds(field(sentExtra, "mention_user_ids"), content);
      if (ids.isEmpty()) {
        sentExtra.erase("mention_user_ids");
      } else {
        Json list = Json::array();
        for (qint64 id : ids)
          list.push_back(id);
        sentExtra["mention_user_ids"] = std::move(list);
      }
    } else {
      sentExtra.erase("mention_user_ids");
    }
    // An extra that has become empty is left out: one holding only mention_user_ids sends no extra
    // at all outside a group.
    if (!sentExtra.empty()) payload["extra"] = std::move(sentExtra);
    const QStringList visible = normalizeVisibleTo(visibleTo);
    if (!visible.isEmpty()) {
      Json list = Json::array();
      for (const QString& id : visible)
        list.push_back(id.toStdString());
      payload["visible_to"] = std::move(list);
    }
    const Json frame{{"cmd", "send_msg"}, {"seq", state_.nowMs()}, {"payload", std::move(payload)}};
    if (im_.send(frame, true)) return;
  }
  reconnectUnlessOpen();
}

void ImOutbox::reconnectUnlessOpen() {
  // Connected and authenticated: the timer and the resend after the next authentication take
  // over. Connected and still authenticating: the resend after its auth_ack delivers the stored
  // message, and a reconnect would only throw the handshake away.
  if (state_.connection.isConnected.value()) return;
  // Without an access token no reconnect is scheduled.
  if (!text::isBlank(im_.auth().accessToken())) im_.scheduleReconnect();
}

// ---- The acknowledgement timers

void ImOutbox::startSendAckTimer(const QString& clientMsgId, bool delegate, qint64 timeoutMs) {
  // Dropping the old timer first means a restart counts its full time anew, with at most one timer
  // for a client id.
  cancelSendAckTimer(clientMsgId);
  auto timer = std::make_unique<ImTimer>(*state_.scheduler);
  // The map takes ownership on the next line, so the timer is started through a plain pointer
  // taken beforehand.
  ImTimer* raw = timer.get();
  ackTimers_[clientMsgId] = std::move(timer);
  raw->startOnce(timeoutMs, [this, clientMsgId, delegate] {
    // The values are copied out because erasing the map entry destroys the timer, and the captured
    // ones may go with it. Erasing before the call also lets onSendAckTimeout start a new timer
    // under the same id.
    const QString id = clientMsgId;
    const bool isDelegate = delegate;
    ackTimers_.erase(id); // the timer that is firing: nothing of it is touched after this
    onSendAckTimeout(id, isDelegate);
  });
}

void ImOutbox::cancelSendAckTimer(const QString& clientMsgId) {
  ackTimers_.erase(clientMsgId);
}

void ImOutbox::cancelAllSendAckTimers() {
  ackTimers_.clear();
}

bool ImOutbox::hasSendAckTimer(const QString& clientMsgId) const {
  return ackTimers_.count(clientMsgId) > 0;
}

core::Task<void> ImOutbox::onSendAckTimeout(QString clientMsgId, bool delegate) {
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  auto lookup = lookUpPending(clientMsgId);
  const PendingLookup found = co_await std::move(lookup);
  if (!state_.isSameUser(ticket)) co_return;
  // The message may have been settled while the store was read; then there is nothing left to do.
  if (!isPendingStatus(found.effective())) co_return;
  // A delegate message gets no second wait: its first timeout marks it failed. The timer's flag,
  // the list's status or the stored status is each enough to tell that it is one.
  if (delegate || isDelegateStatus(found.listStatus) || isDelegateStatus(found.storedStatus)) {
    const QString sid = found.row ? text::trimmed(textForm(field(*found.row, "session_id"))) : "";
    const QString msgId = found.row ? text::trimmed(textForm(field(*found.row, "msg_id"))) : "";
    auto mark = markFailedDelegate(clientMsgId, sid, msgId);
    co_await std::move(mark);
    co_return;
  }
  core::writeLog(QStringLiteral("⚠️ send_ack timeout client_msg_id=") + clientMsgId +
                 QStringLiteral(", keep pending"));
  const ImConnectionState& c = state_.connection;
  // No new timer is started while the connection is down; the resend after the next authentication
  // takes the message up again.
  if (!c.isConnected.value() || !c.isAuthenticated.value()) co_return;
  // The count is shared by all messages, so two different ones timing out in a row also reach the
  // limit. The first timeout makes it 1 and leads to a longer wait with a pull; the second makes
  // it 2 and closes the channel.
  if (++state_.consecutiveSendAckTimeouts >= 2) {
    core::writeLog(QStringLiteral("⚠️ repeated send_ack timeout, reconnect websocket"));
    im_.setAutoReconnect(true);
    im_.closeChannel(ImConnectionStage::reconnecting);
    co_return;
  }
  // The frame itself is not sent again here: a new timer waits on while a pull is scheduled.
  startSendAckTimer(clientMsgId, delegate, kSendAckRetryTimeoutMs);
  im_.schedulePullSync();
}

core::Task<void> ImOutbox::markFailedDelegate(QString clientMsgId, QString sessionId,
                                              QString msgId) {
  co_await core::bindTo(this);
  auto write =
      store::LocalDb::updateMessageStatusByLocalSeq(clientMsgId, QStringLiteral("failed_delegate"));
  const core::Outcome<bool> stored = co_await std::move(write);
  if (!stored.ok())
    core::writeLog(QStringLiteral("⚠️ updateMessageStatusByLocalSeq failed: ") +
                   stored.error().message);
  // The change is announced even if the write failed, but only when both ids are known. A timeout
  // that found no stored row passes empty ids and so announces nothing.
  if (!text::isBlank(sessionId) && !text::isBlank(msgId))
    LocalMessageChangeBus::instance().emitChange(
        LocalMessageUpdated{text::trimmed(sessionId), text::trimmed(msgId)});
}

// ---- Answers of the service

core::Task<void> ImOutbox::handleSendAck(Json payload) {
  co_await core::bindTo(this);
  const Json& rawClient = field(payload, "client_msg_id");
  const Json& rawServer = field(payload, "msg_id");
  // An acknowledgement must name both ids, as it ties the client's id to the server's. One lacking
  // either changes nothing, not even the timeout streak.
  if (rawClient.is_null() || rawServer.is_null()) co_return;
  const QString clientMsgId = textForm(rawClient);
  const QString serverMsgId = textForm(rawServer);
  im_.resetAckTimeoutStreak();
  const ImTicket ticket = state_.ticket();
  // The user is fixed before the waits, so the read and the later update address the same user's
  // data.
  const auto forUser = store::LocalDb::activeUserId();

  using Row = std::optional<Json>;
  auto read = store::runDbOp(store::LocalDb::getMessageByLocalSeq(clientMsgId, forUser),
                             QStringLiteral("getMessageByLocalSeq(send_ack)"), Row{});
  const Row row = co_await std::move(read);
  if (!state_.isSameUser(ticket)) co_return;
  const qint64 inboxSeq = inboxSeqOrZero(field(payload, "inbox_seq"), u"send_ack");
  const qint64 createdAt = json::normalizeEpochMillis(toIntOrZero(field(payload, "created_at")));
  // Only an acknowledgement of a message this device stored speaks for the cursor: one for a
  // client id it does not know covers nothing of ours, and a cursor moved by it would skip what
  // the service delivers next. Left behind, the cursor costs at most a repeated pull.
  if (row) im_.advanceInboxSeq(Json(inboxSeq));
  cancelSendAckTimer(clientMsgId);

  // The store is updated before the change is announced, so that a listener reading the row in
  // response can find the server id there.
  auto ack = store::runDbOp(
      store::LocalDb::updateAckMsg(clientMsgId, serverMsgId, inboxSeq, createdAt, forUser),
      QStringLiteral("updateAckMsg(send_ack)"), false);
  co_await std::move(ack);
  if (!state_.isSameUser(ticket)) co_return;

  const QString rowSession = row ? text::trimmed(textForm(field(*row, "session_id"))) : QString();
  QString announced;
  // Without a stored row the message's own session is unknown, and the open session is named
  // instead.
  if (row)
    announced = rowSession;
  else
    announced = text::trimmed(im_.currentSessionId());
  if (!announced.isEmpty() && !serverMsgId.isEmpty())
    LocalMessageChangeBus::instance().emitChange(
        LocalMessageUpdated{announced, serverMsgId, std::nullopt, clientMsgId, createdAt});
  im_.applySendAckToList(clientMsgId, serverMsgId, createdAt);

  // The session entry moves to the service's time only if the acknowledgement carries one. The
  // content comes from the row read before the update.
  if (createdAt > 0 && row && !rowSession.isEmpty()) {
    auto entry = im_.updateSessionListEntry(rowSession, textForm(field(*row, "content")), createdAt,
                                            false, im_.sessionTypeOf(rowSession));
    auto touch = store::runDbOp(std::move(entry), QStringLiteral("touchSession(send_ack)"));
    co_await std::move(touch);
    if (!state_.isSameUser(ticket)) co_return;
  }
  const Json& inference = field(payload, "local_inference");
  if (inference.is_object()) im_.startLocalInference(inference, serverMsgId);
}

core::Task<void> ImOutbox::handleSendNack(Json payload) {
  const QString clientMsgId = textForm(field(payload, "client_msg_id"));
  // A refusal without a client id cannot be matched to a message, so it is dropped before it
  // affects the streak.
  if (clientMsgId.isEmpty()) co_return;
  im_.resetAckTimeoutStreak();
  auto nack =
      onSendNack(clientMsgId, toIntOrZero(field(payload, "code")), textForm(field(payload, "msg")));
  co_await std::move(nack);
}

core::Task<void> ImOutbox::onSendNack(QString clientMsgId, qint64 code, QString text) {
  co_await core::bindTo(this);
  // The timer goes before the first wait, so that it cannot fire for a message the service has
  // already refused.
  cancelSendAckTimer(clientMsgId);
  const ImTicket ticket = state_.ticket();
  auto lookup = lookUpPending(clientMsgId);
  const PendingLookup found = co_await std::move(lookup);
  if (!state_.isSameUser(ticket)) co_return;
  const QString effective = found.effective();
  const QString details =
      QStringLiteral(" code=") + QString::number(code) + QStringLiteral(" msg=") + text;
  // A late refusal must not overwrite a message that has been settled in the meantime, so it is
  // only logged.
  if (!isPendingStatus(effective)) {
    core::writeLog(QStringLiteral("ℹ️ ignore stale send_nack: client_msg_id=") + clientMsgId +
                   QStringLiteral(" effective_status=") + effective + details);
    co_return;
  }
  // Either source may be the one that shows the delegate status, so both are asked.
  const QString status = isDelegateStatus(found.listStatus) || isDelegateStatus(found.storedStatus)
                             ? QStringLiteral("failed_delegate")
                             : QStringLiteral("failed");
  auto write = store::LocalDb::updateMessageStatusByLocalSeq(clientMsgId, status);
  const core::Outcome<bool> stored = co_await std::move(write);
  if (!state_.isSameUser(ticket)) co_return;
  if (!stored.ok())
    core::writeLog(QStringLiteral("⚠️ updateMessageStatusByLocalSeq failed: ") +
                   stored.error().message);
  MessageListModel& list = state_.messages.openList;
  // The row is looked up after the waits because its position may have changed. Only the status
  // differs in the copy, so replacing it in place keeps both the order and the id sets valid.
  const qsizetype at = list.indexOfClientMsgId(clientMsgId);
  if (at >= 0) list.replaceAt(at, list.at(at).copyWith({.status = status}));
  core::writeLog(QStringLiteral("❌ send_nack: client_msg_id=") + clientMsgId + details);
  if (!text.isEmpty()) core::requestToast(localizeSendRejection(text), true);
}

// ---- Delivery retry of a message to an agent

void ImOutbox::retryMessage(const QString& msgId, const QString& sessionId) {
  const QString id = text::trimmed(msgId);
  const QString sid = text::trimmed(sessionId);
  if (id.isEmpty() || sid.isEmpty()) return;
  // Unlike a send, this request stores nothing and starts no timer; the status changes when
  // handleRetryMsgAck gets a code of 0.
  if (socketReady()) {
    const Json frame{
        {"cmd", "retry_msg"},
        {"seq", state_.nowMs()},
        {"payload", {{"session_id", sid.toStdString()}, {"msg_id", id.toStdString()}}}};
    if (im_.send(frame, true)) return;
  }
  reconnectUnlessOpen();
}

core::Task<void> ImOutbox::handleRetryMsgAck(Json payload) {
  co_await core::bindTo(this);
  const QString msgId = text::trimmed(textForm(field(payload, "msg_id")));
  if (msgId.isEmpty()) co_return;
  const qint64 code = toIntOrZero(field(payload, "code"));
  const QString text = text::trimmed(textForm(field(payload, "msg")));
  // Any code other than 0 is a refusal: the delivery status stays as it is and the user sees the
  // service's text, or a general error if there is none.
  if (code != 0) {
    core::requestToast(text.isEmpty() ? i18n::tr(u"common_error") : text, true);
    co_return;
  }
  const ImTicket ticket = state_.ticket();
  auto update =
      store::runDbOp(store::LocalDb::updateAgentDeliveryStatus(msgId, QStringLiteral("queued")),
                     QStringLiteral("updateAgentDeliveryStatusByMsgId(retry_msg_ack)"), false);
  co_await std::move(update);
  using Row = std::optional<Json>;
  // The row is read back after the update so that the announced change can carry the new delivery
  // status.
  auto read = store::runDbOp(store::LocalDb::getMessageByMsgId(msgId),
                             QStringLiteral("getMessageByMsgId(retry_msg_ack)"), Row{});
  const Row row = co_await std::move(read);
  if (!state_.isSameUser(ticket)) co_return;
  const QString open = text::trimmed(im_.currentSessionId());
  if (!open.isEmpty())
    LocalMessageChangeBus::instance().emitChange(LocalMessageUpdated{open, msgId, row});
  markMessageQueued(msgId);
}

void ImOutbox::markMessageQueued(const QString& msgId) {
  MessageListModel& list = state_.messages.openList;
  // A message that is not in the open list needs nothing here, as its stored row has been dealt
  // with by the caller.
  const qsizetype at = list.indexOfMsgId(msgId);
  if (at < 0) return;
  list.replaceAt(at, list.at(at).copyWith({.agentDeliveryStatus = QStringLiteral("queued")}));
}

void ImOutbox::onChannelClosed() {
  // Only the timers go. The messages keep their pending status, which is what lets them be sent
  // again later.
  cancelAllSendAckTimers();
}

void ImOutbox::onRuntimeStateReset() {
  cancelAllSendAckTimers();
  // The resend record returns to its starting values, so ids sent for the previous state cannot
  // hold back a later resend.
  resentInMemory_.clear();
  resentGeneration_ = -1;
}

} // namespace yorb::im
