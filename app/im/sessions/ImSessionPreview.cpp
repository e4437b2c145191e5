/*
 * Keeps a session's stored row and its live list entry in step with its messages. A new message
 * goes through touchSession, which picks the preview and peer and passes them to
 * updateSessionListEntry; that writes the row, raises the unread count and then patches the list.
 * refreshSessionPreview instead rebuilds the whole row from the store and the live entry, writes
 * it and replaces the entry. Both of these write the store first and check the user again before
 * touching the list, because the account may change while they wait.
 */
#include "im/sessions/ImSessionPreview.h"

#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionFields.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

namespace yorb::im {

namespace {

using Json = nlohmann::json;
using VoidOutcome = core::Outcome<void>;
using Record = std::optional<Json>;

// The row a preview refresh starts from: the live entry's fields, or absent texts, zeros and
// false flags when the session is not listed.
Json rowFromEntry(const std::optional<SessionModel>& entry, const QString& id,
                  const QString& typeWithoutEntry) {
  Json row = Json::object();
  row["session_id"] = id.toStdString();
  if (!entry) {
    row["type"] = typeWithoutEntry.toStdString();
    // The numeric fields start at zero so that later steps find a number there, while title, peer
    // names and preview text stay absent.
    for (const char* key :
         {"peer_type", "updated_at", "pinned_at", "unread_count", "last_message_time"})
      row[key] = 0;
    row["is_pinned"] = false;
    row["is_muted"] = false;
    return row;
  }
  // `full` is const, and nlohmann's const operator[] requires the key to exist, so toMap() has to
  // supply every name listed below.
  const Json full = entry->toMap();
  for (const char* key :
       {"title", "type", "peer_id", "peer_type", "peer_nickname", "peer_username", "updated_at",
        "is_pinned", "is_muted", "pinned_at", "unread_count", "last_message", "last_message_time"})
    row[key] = full[key];
  return row;
}

} // namespace

ImSessionPreview::ImSessionPreview(ImService& im, ImState& state) : ImPart(im, state) {}

core::Task<VoidOutcome> ImSessionPreview::touchSession(MessageModel message, bool countUnread) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(message.sessionId);
  // A session whose type is not cached yet counts as private, which also lets the peer be taken
  // from the sender further down.
  const QString type = state_.sessions.knownSessionTypes.value(id, QStringLiteral("private"));
  if (message.msgType == 4) {
    // A streamed-reply placeholder never previews: it only moves the session's times forward.
    if (id.isEmpty()) co_return VoidOutcome::success();
    auto read = store::LocalDb::getSessionRecord(id);
    auto guarded = store::runDbOp(std::move(read),
                                  QStringLiteral("getSessionRecord(touchSession_tool)"), Record{});
    const Record record = co_await std::move(guarded);
    // Without a row there is nothing to bump, so one is created with an empty preview, no peer and
    // no unread count. It already carries the message's time, which is why this branch returns
    // before the bump.
    if (!record) {
      auto create = updateSessionListEntry(id, QString(), message.createdAt, false, type, {}, 0);
      co_return co_await std::move(create);
    }
    // This path does not pass through updateSessionListEntry, so it has to lift the deleted mark
    // itself before it moves the time in the store and in the list.
    im_.forgetDeletedSession(id);
    auto bump = store::LocalDb::bumpSessionActivity(id, message.createdAt);
    auto guardedBump =
        store::runDbOp(std::move(bump), QStringLiteral("bumpSessionActivity(tool)"), false);
    co_await std::move(guardedBump);
    im_.bumpSessionActivityTime(id, message.createdAt);
    co_return VoidOutcome::success();
  }
  const QString preview = isCardLinkMessage(message.content) ? QString() : message.content;
  QString peerId;
  qint64 peerType = 0;
  // The peer is learned from a private message of sender type 1 or 2 that somebody else wrote. The
  // user's own message would name the user as the peer, so there the peer stays empty with type 0.
  if (type == u"private" && (message.senderType == 1 || message.senderType == 2) &&
      !text::trimmed(message.senderId).isEmpty() && !im_.isOwnUser(message.senderId)) {
    peerId = message.senderId;
    peerType = message.senderType;
  }
  auto entry = updateSessionListEntry(message.sessionId, preview, message.createdAt, countUnread,
                                      type, peerId, peerType);
  co_return co_await std::move(entry);
}

core::Task<VoidOutcome> ImSessionPreview::updateSessionListEntry(QString sessionId, QString preview,
                                                                 qint64 timeMs, bool countUnread,
                                                                 QString sessionType,
                                                                 QString peerId, qint64 peerType) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return VoidOutcome::success();
  // Decided once, before any wait, so that the store and the list agree on whether this message
  // counts even if the user opens the session meanwhile.
  const bool counted = countUnread && !im_.isOpenSession(id);
  // A new message brings back a session deleted on this device.
  im_.forgetDeletedSession(id);
  // Ticket and user id are taken together before the first wait. The id keeps both store writes
  // with the account the message came for, and the ticket tells afterwards whether the list still
  // belongs to it.
  const ImTicket ticket = state_.ticket();
  const auto forUser = store::LocalDb::activeUserId();
  auto upsert = store::LocalDb::upsertSessionForMessage(id, preview, timeMs, peerId, peerType,
                                                        sessionType, forUser);
  const core::Outcome<bool> stored = co_await std::move(upsert);
  if (!stored.ok()) co_return VoidOutcome::failure(stored.error().message);
  // Raised after the upsert, so the session's row has been written before its count goes up.
  if (counted) {
    auto increment = store::LocalDb::incrementUnread(id, forUser);
    const core::Outcome<bool> raised = co_await std::move(increment);
    if (!raised.ok()) co_return VoidOutcome::failure(raised.error().message);
  }
  // After a change of user the rows are already stored for the earlier one; just the list patch is
  // skipped, and that is no failure.
  if (!state_.isSameUser(ticket)) co_return VoidOutcome::success();
  im_.applySessionListUpdate(id, preview, timeMs, counted, peerId, peerType);
  co_return VoidOutcome::success();
}

core::Task<VoidOutcome>
ImSessionPreview::refreshSessionPreview(QString sessionId, qint64 activityAt, bool clearWhenEmpty) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  ImSessionState& s = state_.sessions;
  if (id.isEmpty() || s.deletedSessions.contains(id)) co_return VoidOutcome::success();
  const ImTicket ticket = state_.ticket();
  const auto forUser = store::LocalDb::activeUserId();

  auto recordRead =
      store::runDbOp(store::LocalDb::getSessionRecord(id, forUser),
                     QStringLiteral("getSessionRecord(refreshSessionPreview)"), Record{});
  const Record record = co_await std::move(recordRead);
  auto latestRead = store::runDbOp(store::LocalDb::getLatestMessages(id, 1, forUser),
                                   QStringLiteral("getLatestMessages(refreshSessionPreview)"),
                                   store::LocalDb::Rows{});
  const store::LocalDb::Rows latestRows = co_await std::move(latestRead);
  // The newest message gives the time and the newest previewable one gives the text, and they can
  // differ. If the message at 500 has no preview and the one at 400 says "hi", the session shows
  // "hi" with time 500.
  auto previewRead = store::runDbOp(
      store::LocalDb::getLatestPreviewableMessage(id, forUser),
      QStringLiteral("getLatestPreviewableMessage(refreshSessionPreview)"), Record{});
  const Record previewable = co_await std::move(previewRead);
  // The user may have deleted the session while the store answered: its row and entry stay gone.
  if (!state_.isSameUser(ticket) || s.deletedSessions.contains(id))
    co_return VoidOutcome::success();

  const Record latest = latestRows.empty() ? Record{} : Record(latestRows.front());
  // Read after the waits, so the entry reflects the list as it is now and not as it was when the
  // refresh began.
  const std::optional<SessionModel> entry = im_.findSession(id);
  if (!record && !latest) {
    // Nothing left of the session: it leaves the list and is not recreated.
    const qsizetype row = s.sessionList.indexOf(id);
    if (row >= 0) {
      s.sessionList.removeAt(row);
      im_.sortSessionList();
    }
    co_return VoidOutcome::success();
  }

  const QString cachedType = text::trimmed(s.knownSessionTypes.value(id));
  Json map = rowFromEntry(entry, id, cachedType.isEmpty() ? QStringLiteral("private") : cachedType);
  // Stored fields win over live ones; the entry's values remain just for keys the row does not
  // have.
  if (record)
    for (const auto& [key, value] : record->items())
      map[key] = value;
  // Used when the row's type gives no usable value: the cached type comes first, then the live
  // entry's, then private.
  const QString fallbackType = !cachedType.isEmpty() ? cachedType
                               : entry               ? entry->type
                                                     : QStringLiteral("private");
  map["type"] =
      normalizeSessionType(json::textForm(json::field(map, "type")), fallbackType).toStdString();
  map["title"] = changedTextOrEmpty(id, json::textForm(json::field(map, "title"))).toStdString();
  map["unread_count"] =
      im_.effectiveUnreadCount(id, json::toIntLoose(json::field(map, "unread_count")));

  const QString text =
      previewable ? json::textForm(json::field(*previewable, "content")) : QString();
  if (latest) {
    const auto t = storedIntOrZero(*latest, "created_at", QStringLiteral("messages.created_at"));
    if (!t.ok()) co_return VoidOutcome::failure(t.error);
    // An empty text leaves the preview already in the map alone unless `clearWhenEmpty` is set.
    if (!text.isEmpty() || clearWhenEmpty) map["last_message"] = text.toStdString();
    map["last_message_time"] = *t;
    const auto updated = storedIntOrZero(map, "updated_at", QStringLiteral("sessions.updated_at"));
    if (!updated.ok()) co_return VoidOutcome::failure(updated.error);
    // `last_message_time` follows the newest message even backwards, but `updated_at` can just
    // rise. With `updated_at` 900 and a newest message at 700, the times become 700 and 900, so
    // the session keeps its place.
    if (*updated < *t) map["updated_at"] = *t;
  } else if (clearWhenEmpty) {
    // No message is left but the row still exists: the session stays listed with a blank preview.
    // Without the flag the old preview is kept.
    map["last_message"] = "";
    map["last_message_time"] = 0;
  }
  // Zero or less means no extra activity. `updated_at` is read again because the step above may
  // have raised it.
  if (activityAt > 0) {
    const auto updated =
        storedIntOrZero(map, "updated_at", QStringLiteral("sessions.updated_at(activityAt)"));
    if (!updated.ok()) co_return VoidOutcome::failure(updated.error);
    if (*updated < activityAt) map["updated_at"] = activityAt;
  }

  auto built = SessionModel::fromDbRow(map);
  if (!built.ok()) co_return VoidOutcome::failure(built.error);
  SessionModel model = *built;
  // The flag comes from the live id set, whatever the merged row held, and is set before the model
  // is written back.
  model.isVisitor = s.visitorSessionIds.contains(id);
  auto write = store::LocalDb::upsertSessionRow(model.toMap(), forUser);
  const core::Outcome<bool> written = co_await std::move(write);
  if (!written.ok()) co_return VoidOutcome::failure(written.error().message);
  if (!state_.isSameUser(ticket) || s.deletedSessions.contains(id))
    co_return VoidOutcome::success();
  // Looked up after the last wait, because an index found earlier could point at another session
  // by now.
  const qsizetype row = s.sessionList.indexOf(id);
  if (row >= 0)
    s.sessionList.replaceAt(row, std::move(model));
  else
    s.sessionList.append(std::move(model));
  im_.sortSessionList();
  co_return VoidOutcome::success();
}

} // namespace yorb::im
