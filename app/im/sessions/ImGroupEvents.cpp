/*
 * Applies group changes reported by the server to the session list, the local store and the chat
 * history. applySessionSystemEvent picks the path by action: it deletes the session, updates its
 * header, or makes sure it is listed, and where the action calls for it ends in
 * buildSystemEventMessage, which writes a local notice. Sessions that are not listed are fetched
 * through a list refresh or rebuilt from their stored row. The methods are coroutines, so list
 * positions are looked up after the awaits, and the ticket taken before a store access tells
 * whether the same user is still there.
 */
#include "im/sessions/ImGroupEvents.h"

#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "records/GroupSystemEvents.h"
#include "records/MessageModel.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

#include <QUuid>

namespace yorb::im {

namespace {

using json::Json;

QString normalizedType(const QString& type) {
  const QString t = text::trimmed(type).toLower();
  return t == u"group" || t == u"private" ? t : QStringLiteral("private");
}

// The title unless it is blank or only repeats the id.
QString realTitle(const QString& title, const QString& id) {
  const QString t = text::trimmed(title);
  return t.isEmpty() || t == id ? QString() : t;
}

} // namespace

// A value that is no array gives an empty set, the same as an empty array, so callers cannot tell
// "nobody named" from "field missing".
QSet<QString> toTrimmedIdSet(const Json& value) {
  QSet<QString> ids;
  if (!value.is_array()) return ids;
  for (const Json& element : value) {
    const QString id = json::trimmedOrEmpty(element);
    if (!id.isEmpty()) ids.insert(id);
  }
  return ids;
}

qint64 systemEventTimeMs(const Json& updatedAt, qint64 nowMs) {
  const qint64 v = json::toIntOrZero(updatedAt);
  if (v < 1) return nowMs;
  // Values below ten billion are taken as seconds: 1700000000 becomes 1700000000000. From ten
  // billion on, the value is already milliseconds and is kept; zero and negative values were
  // replaced by the current time above.
  return v < 10000000000LL ? v * 1000 : v;
}

// Being open is enough, even when the list has no row for the session.
bool ImGroupEvents::isSessionActive(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  return !id.isEmpty() && (im_.isOpenSession(id) || state_.sessions.sessionList.indexOf(id) >= 0);
}

core::Task<void> ImGroupEvents::applySessionSystemEvent(QString sessionId, Json payload) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  const QString action = json::trimmedOrEmpty(json::field(payload, "action"));
  if (id.isEmpty() || !contacts::isGroupSystemAction(action)) co_return;
  const QString me = im_.auth().isRegistered()
                         ? text::trimmed(im_.auth().currentUserId().value_or(QString()))
                         : QString();
  // Without a registered user id there is no way to tell whether the event removes this user, so
  // nothing is applied.
  if (me.isEmpty()) co_return;
  const QSet<QString> removed = toTrimmedIdSet(json::field(payload, "removed_user_ids"));

  if (action == u"dissolve") {
    // A list that names others but not this user leaves the session alone; an empty list applies
    // the dissolve to everyone.
    if (!removed.isEmpty() && !removed.contains(me)) co_return;
    // The reason is recorded before the deletion starts, so it is already in place while the
    // deletion runs.
    im_.recordSessionRevocation(id, QStringLiteral("dissolve"));
    auto deletion = im_.applySessionDeletion(id);
    co_await std::move(deletion);
    co_return;
  }
  if (action == u"nickname") co_return;
  if (action == u"rename") {
    // A rename does not bring a session into the list, unlike convert and add, which fetch it if
    // needed.
    if (!isSessionActive(id)) co_return;
    const QString title = json::textForm(json::field(payload, "title"));
    const QString type = im_.sessionTypeOf(id);
    // The peer arguments matter only when a new row is created, so a group passes an empty id and
    // 0.
    auto header = upsertSessionHeader(id, text::trimmed(title), type, QString(), 0);
    co_await std::move(header);
    // A blank title: the service's list holds the name the group shows now.
    if (text::trimmed(title).isEmpty()) {
      auto resync = im_.refreshSessionList();
      co_await std::move(resync);
    }
    co_return;
  }
  if (action == u"convert") {
    auto listed = ensureSessionListed(id);
    if (!co_await std::move(listed)) co_return;
    const QString title = json::textForm(json::field(payload, "title"));
    auto header = upsertSessionHeader(id, title, QStringLiteral("group"), QString(), 0);
    co_await std::move(header);
    // The header above sets only the title and type, so the list is fetched again before the
    // notice is written.
    auto resync = im_.refreshSessionList();
    co_await std::move(resync);
  } else if (action == u"add") {
    auto listed = ensureSessionListed(id);
    if (!co_await std::move(listed)) co_return;
  } else if (action == u"remove") {
    if (!removed.isEmpty()) {
      // Only the removal of this user deletes the session. When the list names others alone,
      // control falls through to the notice below.
      if (removed.contains(me)) {
        im_.recordSessionRevocation(id, QStringLiteral("removed"));
        auto deletion = im_.applySessionDeletion(id);
        co_await std::move(deletion);
        co_return;
      }
    } else {
      // An event that names nobody leaves open whether this user was the one removed, so access is
      // probed. The second check is needed because the session may be gone once the probe returns,
      // and then no notice may be written for it.
      if (!isSessionActive(id)) co_return;
      auto probe = im_.probeSessionAccess(id);
      co_await std::move(probe);
      if (!isSessionActive(id)) co_return;
    }
  }
  auto message = buildSystemEventMessage(id, action, std::move(payload));
  co_await std::move(message);
}

core::Task<void> ImGroupEvents::buildSystemEventMessage(QString sessionId, QString action,
                                                        Json payload) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return;
  // Taken before the first await, so a change of user during the restore or the write is noticed
  // below.
  const ImTicket ticket = state_.ticket();
  if (!isSessionActive(id)) {
    auto restored = restoreSessionFromStore(id);
    if (!co_await std::move(restored)) co_return;
  }
  const QString text =
      contacts::groupSystemEventText(action, [](const QString& key) { return i18n::tr(key); });
  // An action without a text produces no notice, and nothing is stored.
  if (text.isEmpty()) co_return;
  const qint64 at = systemEventTimeMs(json::field(payload, "updated_at"), state_.nowMs());
  // The id is made locally and fresh on each call, so two notices never overwrite each other, but
  // the same event applied twice gives two notices.
  const QString msgId =
      QStringLiteral("sys_evt_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const Json row{{"msg_id", msgId.toStdString()},
                 {"session_id", id.toStdString()},
                 {"sender_id", "0"},
                 {"msg_type", 3},
                 {"content", text.toStdString()},
                 {"created_at", at}};
  auto write =
      store::LocalDb::upsertMessage(row, QStringLiteral("upsertMessage(session_member_changed)"));
  const core::Outcome<bool> written = co_await std::move(write);
  // A failed write is only logged. The notice is still shown and the session still touched, though
  // the row may then be absent from the store.
  if (!written.ok())
    store::logDbError(QStringLiteral("upsertMessage(session_member_changed)"), true,
                      written.error().message);
  // If the user changed during the write, the notice must not appear in the other user's chat.
  if (!state_.isSameUser(ticket)) co_return;
  const auto model = MessageModel::fromMap(row);
  if (!model.ok()) co_return;
  im_.emitLocalMessagesInserted(id, {row});
  // The flag is true only when the session is not the open one, and it is evaluated now, after the
  // write, because the user may have switched chats meanwhile.
  auto touch = im_.touchSession(*model, !im_.isOpenSession(id));
  const core::Outcome<void> touched = co_await std::move(touch);
  if (!touched.ok())
    core::writeLog(QStringLiteral("❌ touchSession(session_member_changed) failed: ") +
                   touched.error().message);
}

// Returns true when the session is active at the end, either because it already was or because its
// stored row could be read. A failed load, a changed user, a missing row or a row the model
// rejects all give false and leave the list as it is.
core::Task<bool> ImGroupEvents::restoreSessionFromStore(QString sessionId) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return false;
  if (isSessionActive(id)) co_return true;
  const ImTicket ticket = state_.ticket();
  auto read = store::LocalDb::loadSessionRows();
  const core::Outcome<store::LocalDb::Rows> rows = co_await std::move(read);
  if (!rows.ok()) {
    store::logDbError(QStringLiteral("loadSessionRows(restoreSessionFromStore)"), false,
                      rows.error().message);
    co_return false;
  }
  if (!state_.isSameUser(ticket)) co_return false;
  // Points into `rows`, which lives until the coroutine ends, so no row has to be copied.
  const Json* found = nullptr;
  for (const Json& row : rows.value()) {
    if (json::trimmedOrEmpty(json::field(row, "session_id")) == id) {
      found = &row;
      break;
    }
  }
  if (!found) co_return false;
  const Json& row = *found;
  ImSessionState& s = state_.sessions;
  const QString stored = json::trimmedOrEmpty(json::field(row, "type")).toLower();
  // The stored type wins if it is one of the two valid names, then the type already known for the
  // id, and "private" is the last resort.
  const QString type = stored == u"group" || stored == u"private"
                           ? stored
                           : s.knownSessionTypes.value(id, QStringLiteral("private"));
  // The row is rebuilt field by field with lenient readers, so an odd stored value becomes an
  // empty text, 0 or false instead of making the model fail. A title that only repeats the id
  // becomes empty, and the unread count goes through the service's own correction.
  const Json map{{"session_id", id.toStdString()},
                 {"title", realTitle(json::textForm(json::field(row, "title")), id).toStdString()},
                 {"type", type.toStdString()},
                 {"peer_id", json::textForm(json::field(row, "peer_id")).toStdString()},
                 {"peer_type", json::toIntOrZero(json::field(row, "peer_type"))},
                 {"peer_nickname", json::textForm(json::field(row, "peer_nickname")).toStdString()},
                 {"peer_username", json::textForm(json::field(row, "peer_username")).toStdString()},
                 {"updated_at", json::toIntOrZero(json::field(row, "updated_at"))},
                 {"is_pinned", json::parseLooseBool(json::field(row, "is_pinned"))},
                 {"is_muted", json::parseLooseBool(json::field(row, "is_muted"))},
                 {"pinned_at", json::toIntOrZero(json::field(row, "pinned_at"))},
                 {"unread_count", im_.effectiveUnreadCount(
                                      id, json::toIntOrZero(json::field(row, "unread_count")))},
                 {"last_message", json::textForm(json::field(row, "last_message")).toStdString()},
                 {"last_message_time", json::toIntOrZero(json::field(row, "last_message_time"))}};
  const auto record = SessionModel::fromDbRow(map);
  if (!record.ok()) co_return false;
  s.knownSessionTypes.insert(id, type);
  QList<SessionModel> next = s.sessionList.items();
  // Looked up again because the list may have gained the session while the rows loaded; replacing
  // that row avoids a duplicate. There is no await from here to the assign, so the copy cannot be
  // outdated.
  const qsizetype at = s.sessionList.indexOf(id);
  if (at >= 0)
    next.replace(at, *record);
  else
    next.prepend(*record);
  s.sessionList.assign(std::move(next));
  im_.sortSessionList();
  co_return true;
}

// Tries the cheapest source first: the current state, then a list refresh, then the stored row.
// Its false tells the caller to drop the event.
core::Task<bool> ImGroupEvents::ensureSessionListed(QString sessionId) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return false;
  if (isSessionActive(id)) co_return true;
  auto resync = im_.refreshSessionList();
  co_await std::move(resync);
  if (isSessionActive(id)) co_return true;
  auto restored = restoreSessionFromStore(id);
  co_return co_await std::move(restored);
}

core::Task<void> ImGroupEvents::upsertSessionHeader(QString sessionId, QString title, QString type,
                                                    QString peerId, qint64 peerType) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return;
  const QString name = realTitle(title, id);
  const QString kind = normalizedType(type);
  ImSessionState& s = state_.sessions;
  // The type is recorded before the write is awaited, so code that runs meanwhile already sees the
  // new one.
  s.knownSessionTypes.insert(id, kind);
  // Storing a header brings a deleted session back.
  im_.forgetDeletedSession(id);
  const ImTicket ticket = state_.ticket();
  auto write = store::LocalDb::upsertSessionHeaderRow(id, name, kind);
  const core::Outcome<bool> written = co_await std::move(write);
  if (!written.ok())
    store::logDbError(QStringLiteral("upsertSessionHeaderRow(upsertSessionHeader)"), true,
                      written.error().message);
  if (!state_.isSameUser(ticket)) co_return;
  SessionListModel& list = s.sessionList;
  // The position is taken after the write, since rows can move or disappear during the await.
  const qsizetype row = list.indexOf(id);
  if (row >= 0) {
    // Only the title is compared and changed. A blank title, or one equal to the id, has become an
    // empty name here and clears the row's title.
    if (list.at(row).title != name) {
      SessionPatch patch;
      patch.title = name;
      list.replaceAt(row, list.at(row).copyWith(patch));
    }
    co_return;
  }
  // Without a real name no new row is added to the list, although the header was already handed to
  // the store above.
  if (name.isEmpty()) co_return;
  SessionModel record;
  record.sessionId = id;
  record.title = name;
  record.type = kind;
  record.peerId = text::trimmed(peerId);
  record.peerType = peerType;
  record.updatedAt = state_.nowMs();
  QList<SessionModel> next = list.items();
  next.prepend(record);
  list.assign(std::move(next));
  // The new row was put at the front only provisionally; sorting gives it its proper place.
  im_.sortSessionList();
}

} // namespace yorb::im
