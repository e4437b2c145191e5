// The outbox's resends: the user's resend of a failed message, and the resends of the pending
// messages after an authentication (from the open list, then from the store), each message once.
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/messages/ImOutbox.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/PushedMessageRules.h"
#include "records/MessageModel.h"
#include "store/LocalDb.h"

#include <QUuid>

#include <stdexcept>

namespace yorb::im {

namespace {

using json::field;
using json::Json;
using json::textForm;

// What a stored row sends again.
struct StoredSend {
  QString sessionId;
  QString content;
  std::optional<Json> extra;
  std::optional<QString> quotedMessageId;
  std::optional<QStringList> visibleTo;
};

// Takes from a store row only what a send needs. Status and ids other than the session and the
// quoted message are read by the callers, each for its own purpose.
StoredSend storedSendOf(const Json& row) {
  StoredSend out;
  out.sessionId = textForm(field(row, "session_id"));
  out.content = textForm(field(row, "content"));
  out.extra = coerceExtraMap(field(row, "extra"));
  const Json& quoted = field(row, "quoted_message_id");
  // A null quoted id leaves the optional unset, so the send can tell "no quote" from a quote with
  // an empty id.
  if (!quoted.is_null()) out.quotedMessageId = textForm(quoted);
  out.visibleTo = readVisibleTo(field(row, "visible_to"));
  return out;
}

} // namespace

// Tries three sources in order: the stored row by client id, a failed message of the open list by
// client id, then a failed agent delivery by message id. True means a new copy was stored; the
// delivery retry goes through retryMessage and still returns false.
core::Task<bool> ImOutbox::resendMessage(std::optional<QString> clientMsgId,
                                         std::optional<QString> msgId) {
  co_await core::bindTo(this);
  // Taken before the first wait, so that the checks after each store call can tell whether the
  // user changed meanwhile.
  const ImTicket ticket = state_.ticket();
  const QString oldId = text::trimmed(clientMsgId.value_or(QString()));
  if (!oldId.isEmpty()) {
    auto read = store::LocalDb::getMessageByLocalSeq(oldId);
    const auto found = co_await std::move(read);
    if (!state_.isSameUser(ticket)) co_return false;
    if (!found.ok())
      core::writeLog(QStringLiteral("⚠️ getMessageByLocalSeq failed: ") +
                     found.error().message);
    // A failed read and a missing row both fall through to the open list, where a message the
    // store never took can still be found.
    if (found.ok() && found.value()) {
      const Json row = *found.value();
      const StoredSend send = storedSendOf(row);
      if (send.sessionId.isEmpty() || send.content.isEmpty()) co_return false;
      const QString status = textForm(field(row, "status"));
      // A delegate row is not sent again: it is marked failed and the resend ends.
      if (isDelegateStatus(status)) {
        auto mark = markFailedDelegate(oldId, send.sessionId,
                                       text::trimmed(textForm(field(row, "msg_id"))));
        co_await std::move(mark);
        co_return false;
      }
      // The resend is a new message to the protocol. For a new id "abc" the row gets local_seq
      // "abc" and msg_id "temp_abc"; the other fields, created_at among them, stay as they were.
      const QString newId = QUuid::createUuid().toString(QUuid::WithoutBraces);
      const QString tempId = QStringLiteral("temp_") + newId;
      Json copy = row;
      copy["local_seq"] = newId.toStdString();
      copy["msg_id"] = tempId.toStdString();
      copy["status"] = "sending";
      // One transaction: the old row goes only when the new one is stored.
      auto replace = store::LocalDb::replaceMessageByLocalSeq(oldId, copy);
      // View, change bus and socket are touched only after the replace succeeded. If it fails, the
      // old message stays visible and nothing is sent.
      const core::Outcome<bool> replaced = co_await std::move(replace);
      if (!state_.isSameUser(ticket)) co_return false;
      if (!replaced.ok()) {
        core::writeLog(QStringLiteral("❌ resend store error: ") + replaced.error().message);
        co_return false;
      }
      // The view is asked to drop the old message under the same "temp_" form of its client id
      // that the new copy uses for its own.
      im_.removeMessageFromView(QStringLiteral("temp_") + oldId);
      const std::vector<Json> rows{copy};
      LocalMessageChangeBus::instance().emitChange(LocalMessagesInserted{
          send.sessionId, {tempId}, json::toIntLoose(field(copy, "created_at")), rows});
      startSendAckTimer(newId, false, kSendAckTimeoutMs);
      im_.sendChatMessage(newId, send.content, send.extra, send.quotedMessageId, send.sessionId,
                          send.visibleTo);
      co_return true;
    }
  }
  if (!oldId.isEmpty()) {
    const MessageListModel& list = state_.messages.openList;
    const qsizetype at = list.indexOfClientMsgId(oldId);
    // Only a message shown as failed is resent from the list; in any other state the search goes
    // on by msgId.
    if (at >= 0 && list.at(at).status.value_or(QString()) == QLatin1String("failed")) {
      auto resend = resendUnstored(list.at(at));
      const bool stored = co_await std::move(resend);
      co_return stored;
    }
  }
  const QString id = text::trimmed(msgId.value_or(QString()));
  if (id.isEmpty()) co_return false;
  const MessageListModel& list = state_.messages.openList;
  const qsizetype at = list.indexOfMsgId(id);
  if (at < 0) co_return false;
  const MessageModel& message = list.at(at);
  const QString sid = text::trimmed(message.sessionId);
  if (isFailedDeliveryStatus(message.agentDeliveryStatus) && !sid.isEmpty()) retryMessage(id, sid);
  co_return false;
}

// Takes the message by value: the coroutine holds its own copy, so removing the list's row below
// cannot take the content away before it is inserted again.
core::Task<bool> ImOutbox::resendUnstored(MessageModel failed) {
  co_await core::bindTo(this);
  SendMessageOptions options;
  options.extra = failed.extra.get();
  options.quotedMessageId = failed.quotedMessageId;
  options.visibleTo = failed.visibleTo;
  // The store failed again: the new copy shows failed in its place.
  im_.removeMessageFromView(failed.msgId);
  auto send = insertLocalStub(failed.content, failed.sessionId, std::move(options));
  const bool stored = co_await std::move(send);
  co_return stored;
}

// Has no co_await, so once running it goes through the whole list in one piece. Unlike
// resendMessage it keeps each client id, since it repeats a send and makes no new message.
core::Task<void> ImOutbox::resendSendingMessagesInMemory() {
  if (!socketReady()) co_return;
  // A new authentication starts a new round.
  resentInMemory_.clear();
  // Set together with the cleared id set: resendPendingFromDb trusts the set only while this
  // number still matches the connection.
  resentGeneration_ = state_.connection.connectionGeneration;
  // A copy, so that a mark or a send that changes the open list does not disturb the loop.
  const QList<MessageModel> messages = state_.messages.openList.items();
  for (const MessageModel& m : messages) {
    const QString status = m.status.value_or(QString());
    // The client id is the key of the ack timer, the frame and the set of resent ids, so a message
    // without one cannot be resent here.
    if (!isPendingStatus(status) || !m.clientMsgId || m.clientMsgId->isEmpty()) continue;
    const QString& clientMsgId = *m.clientMsgId;
    if (isDelegateStatus(status) || isDelegateOrigin(m.extra)) {
      // Not waited for: the store resend's query queues behind this write.
      markFailedDelegate(clientMsgId, m.sessionId, m.msgId);
      continue;
    }
    if (resentInMemory_.contains(clientMsgId)) continue;
    resentInMemory_.insert(clientMsgId);
    startSendAckTimer(clientMsgId, false, kSendAckTimeoutMs);
    sendMsgFrame(clientMsgId, m.content, m.extra, m.quotedMessageId, m.sessionId, m.visibleTo);
  }
}

// Sends the store's pending rows one round at a time: the in-flight mark keeps a second call from
// reading and sending the same rows while the first still waits.
core::Task<void> ImOutbox::resendPendingFromDb() {
  co_await core::bindTo(this);
  if (state_.resendFromStoreInFlight || !socketReady()) co_return;
  state_.resendFromStoreInFlight = true;
  const ImTicket ticket = state_.ticket();
  auto read = store::LocalDb::getPendingOutboundRows();
  const auto rows = co_await std::move(read);
  // A closed socket cleared the mark already; a later round may hold it now.
  if (!state_.isCurrent(ticket)) co_return;
  if (!rows.ok()) {
    // Cleared before the throw; otherwise the guard above would turn away later rounds on this
    // connection.
    state_.resendFromStoreInFlight = false;
    throw std::runtime_error(rows.error().message.toStdString());
  }
  // If the in-memory resend ran in generation 4 and the connection is now at 5, its ids say
  // nothing about this connection and the rows are sent again.
  const bool sameRound = resentGeneration_ == state_.connection.connectionGeneration;
  QSet<QString> sent;
  for (const Json& row : rows.value()) {
    const QString clientMsgId = textForm(field(row, "local_seq"));
    const StoredSend send = storedSendOf(row);
    if (clientMsgId.isEmpty() || send.sessionId.isEmpty() || send.content.isEmpty()) continue;
    // The in-memory resend of this authentication sent it already, under the same client id.
    if (sameRound && resentInMemory_.contains(clientMsgId)) continue;
    // Two rows with one client id in the same read lead to a single frame.
    if (sent.contains(clientMsgId)) continue;
    sent.insert(clientMsgId);
    startSendAckTimer(clientMsgId, false, kSendAckTimeoutMs);
    sendMsgFrame(clientMsgId, send.content, send.extra, send.quotedMessageId, send.sessionId,
                 send.visibleTo);
  }
  // Nothing has waited since the ticket check, so the mark cleared here is still this round's own.
  state_.resendFromStoreInFlight = false;
}

void ImOutbox::requestDelegateList() {
  // Json::object() gives the payload as {}; a default Json would be sent as null.
  im_.send(Json{{"cmd", "delegate_list"}, {"payload", Json::object()}}, true);
}

} // namespace yorb::im
