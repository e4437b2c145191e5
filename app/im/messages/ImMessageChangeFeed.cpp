/*
 * Carries changes of the local message store into the list of the open session and drops those of
 * other sessions. An event from the bus goes through onChange to applyInserted or applyUpdated,
 * which use the rows it brings along or, when it has only ids, start a coroutine that reads them
 * from the store. The list is edited through ImService operations alone. Because a read suspends,
 * the session, the user and the removal log are checked after it and before the list is touched.
 */
#include "im/messages/ImMessageChangeFeed.h"

#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/messages/MessageRemovalLog.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

namespace yorb::im {

namespace {

using Json = nlohmann::json;
using Row = std::optional<Json>;

void logUnreadableRow(const QString& where, const QString& error) {
  core::writeLog(QStringLiteral("⚠️ ") + where + QStringLiteral(" skipped a message: ") +
                 error);
}

} // namespace

ImMessageChangeFeed::ImMessageChangeFeed(ImService& im, ImState& state) : ImPart(im, state) {}

// Cancelling first keeps a second call from leaving two listeners, which would apply each change
// twice. The callback holds a plain this, so the subscription must end before the feed does.
void ImMessageChangeFeed::subscribeMessageChangeBus() {
  subscription_.cancel();
  subscription_ = LocalMessageChangeBus::instance().listen(
      [this](const LocalMessageChange& change) { onChange(change); });
}

void ImMessageChangeFeed::cancelMessageChangeSubscription() {
  subscription_.cancel();
}

// With no session open nothing matches, not even a blank sid; both ids are trimmed, so " s1 " and
// "s1" are the same session.
bool ImMessageChangeFeed::isOpen(const QString& sid) const {
  const QString current = text::trimmed(state_.messages.currentSessionId.value());
  return !current.isEmpty() && current == text::trimmed(sid);
}

void ImMessageChangeFeed::onChange(const LocalMessageChange& change) {
  if (text::isBlank(state_.messages.currentSessionId.value())) return;
  // A revoke has already taken its entry out of the open list.
  if (const auto* inserted = std::get_if<LocalMessagesInserted>(&change)) {
    if (isOpen(inserted->sid)) applyInserted(*inserted);
  } else if (const auto* updated = std::get_if<LocalMessageUpdated>(&change)) {
    if (isOpen(updated->sid)) applyUpdated(*updated);
  }
}

void ImMessageChangeFeed::applyInserted(const LocalMessagesInserted& event) {
  if (event.msgIds.isEmpty()) return;
  if (event.rows.empty()) {
    reloadInsertedMessages(event.sid, event.msgIds);
    return;
  }
  const MessageListModel& list = state_.messages.openList;
  // Copied before the loop because the upserts can put an older message in front, and
  // capWindowAfterInsert takes the first entry as it was before the batch.
  const std::optional<MessageModel> previousFirst =
      list.isEmpty() ? std::nullopt : std::optional<MessageModel>(list.first());
  QList<MessageModel> inserted;
  for (const Json& row : event.rows) {
    if (text::isBlank(json::textForm(json::field(row, "msg_id")))) continue;
    const auto message = MessageModel::fromMap(row);
    // One unreadable row costs only itself its place in the list.
    if (!message.ok()) {
      logUnreadableRow(describeLocalMessageChange(event), message.error);
      continue;
    }
    im_.upsertCurrentMessage(*message);
    inserted << *message;
  }
  im_.capWindowAfterInsert(inserted, previousFirst);
}

void ImMessageChangeFeed::applyUpdated(const LocalMessageUpdated& event) {
  // The client id is tried first, since a sent message may stand in the list under that id alone
  // and a look-up by msgId would miss it. With "c1" indexed, "m9" as msgId and no time in the
  // event, the call is ("c1", "m9", 0).
  if (event.clientMsgId && !event.clientMsgId->isEmpty() &&
      state_.messages.clientIdIndex.contains(*event.clientMsgId)) {
    im_.applySendAckToList(*event.clientMsgId, event.msgId, event.createdAt.value_or(0));
    return;
  }
  if (!im_.isMessageInView(event.msgId)) return;
  if (!event.row) {
    reloadUpdatedMessage(event.sid, event.msgId);
    return;
  }
  const auto message = MessageModel::fromMap(*event.row);
  if (!message.ok()) {
    logUnreadableRow(describeLocalMessageChange(event), message.error);
    return;
  }
  im_.upsertCurrentMessage(*message);
}

core::Task<void> ImMessageChangeFeed::reloadInsertedMessages(QString sid, QStringList msgIds) {
  co_await core::bindTo(this);
  if (!isOpen(sid)) co_return;
  const ImTicket ticket = state_.ticket();
  const auto forUser = store::LocalDb::activeUserId();
  const MessageRemovalLog& removals = MessageRemovalLog::instance();
  for (const QString& id : msgIds) {
    // Each id gets its own mark, taken before its read starts; a later mark would miss a revoke
    // that came while the row was being read.
    const MessageRemovalLog::Mark readSince = removals.mark();
    auto read = store::runDbOp(store::LocalDb::getMessageByMsgId(id, forUser),
                               QStringLiteral("getMessageByMsgId(db_change_bus)"), Row{});
    const Row row = co_await std::move(read);
    // Never into the list of a session (or a user) that came meanwhile.
    if (!state_.isSameUser(ticket) || !isOpen(sid)) co_return;
    // Nor back into it when it was revoked while it was read.
    if (!row || removals.removedSince(id, readSince)) continue;
    const auto message = MessageModel::fromMap(*row);
    if (!message.ok()) {
      logUnreadableRow(QStringLiteral("getMessageByMsgId(db_change_bus)"), message.error);
      continue;
    }
    // Looked up again for each message, as the list may have changed during the read. The cap
    // follows each upsert here, not the whole batch.
    const MessageListModel& list = state_.messages.openList;
    const std::optional<MessageModel> previousFirst =
        list.isEmpty() ? std::nullopt : std::optional<MessageModel>(list.first());
    im_.upsertCurrentMessage(*message);
    im_.capWindowAfterInsert({*message}, previousFirst);
  }
}

core::Task<void> ImMessageChangeFeed::reloadUpdatedMessage(QString sid, QString msgId) {
  co_await core::bindTo(this);
  if (!isOpen(sid)) co_return;
  const ImTicket ticket = state_.ticket();
  const MessageRemovalLog::Mark readSince = MessageRemovalLog::instance().mark();
  auto read = store::runDbOp(store::LocalDb::getMessageByMsgId(msgId),
                             QStringLiteral("getMessageByMsgId(db_change_bus_update)"), Row{});
  const Row row = co_await std::move(read);
  // No row, whether absent or lost to a failed read, leaves the entry as it is.
  if (!row || !state_.isSameUser(ticket) || !isOpen(sid)) co_return;
  if (MessageRemovalLog::instance().removedSince(msgId, readSince)) co_return;
  const auto message = MessageModel::fromMap(*row);
  if (!message.ok()) {
    logUnreadableRow(QStringLiteral("getMessageByMsgId(db_change_bus_update)"), message.error);
    co_return;
  }
  im_.upsertCurrentMessage(*message);
}

} // namespace yorb::im
