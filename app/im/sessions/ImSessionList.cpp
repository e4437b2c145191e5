/*
 * Maintains the session list held in shared state and answers look-ups on it. A message update
 * either appends an entry or replaces one with a patched copy, then sorts the list again. Unread
 * counts pass through effectiveUnreadCount, which gives zero for the open session. Agent renames
 * reach the list first and the local database afterwards. Session ids are trimmed on entry, so
 * padded ones find the same session. The reset also empties the mark maps that ImSessionLifecycle
 * loads and saves.
 */
#include "im/sessions/ImSessionList.h"

#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionFields.h"
#include "im/sessions/SessionService.h"
#include "records/UnreadCountBounds.h"
#include "store/LocalDb.h"

namespace yorb::im {

ImSessionList::ImSessionList(ImService& im, ImState& state) : ImPart(im, state) {}

// Returns a copy, so changing it does not alter the list, and later list changes do not show in
// it.
std::optional<SessionModel> ImSessionList::findSession(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return std::nullopt;
  const qsizetype row = state_.sessions.sessionList.indexOf(id);
  if (row < 0) return std::nullopt;
  return state_.sessions.sessionList.at(row);
}

void ImSessionList::sortSessionList() {
  if (state_.sessions.sessionList.size() > 1) state_.sessions.sessionList.sortForList();
}

void ImSessionList::applySessionListUpdate(const QString& sessionId, const QString& preview,
                                           qint64 timeMs, bool incrementUnread,
                                           const QString& peerId, qint64 peerType) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  ImSessionState& s = state_.sessions;
  // A session whose type has not been recorded counts as private.
  const QString type = s.knownSessionTypes.value(id, QStringLiteral("private"));
  const qint64 inc = incrementUnread ? 1 : 0;
  const QString givenPeer = text::trimmed(peerId);
  const qsizetype row = s.sessionList.indexOf(id);
  if (row < 0) {
    // An override left from an earlier entry with this id must not carry over to the new one.
    s.unreadOverrides.remove(id);
    SessionModel fresh;
    fresh.sessionId = id;
    fresh.type = type;
    fresh.peerId = givenPeer.isEmpty() ? QString() : peerId;
    // The peer type goes with the peer id: when the id is blank, the given type is dropped and 0
    // is stored.
    fresh.peerType = givenPeer.isEmpty() ? 0 : peerType;
    fresh.updatedAt = timeMs;
    fresh.isVisitor = s.visitorSessionIds.contains(id);
    // A new entry starts at 1 when the message counts as unread, or at 0 when it does not or the
    // session is open.
    fresh.unreadCount = effectiveUnreadCount(id, inc);
    fresh.lastMessage = preview;
    fresh.lastMessageTime = timeMs;
    s.sessionList.append(std::move(fresh));
  } else {
    const SessionModel& e = s.sessionList.at(row);
    const qint64 n = addUnreadCounts(e.unreadCount, inc);
    // An existing override has to follow the new count. The check comes first because operator[]
    // would create an override for a session that has none.
    if (incrementUnread && s.unreadOverrides.contains(id)) s.unreadOverrides[id].count = n;
    // A peer already known wins; the given one just fills a blank.
    const bool takePeer = text::trimmed(e.peerId).isEmpty() && !givenPeer.isEmpty();
    SessionPatch patch;
    patch.title = changedTextOrEmpty(id, e.title);
    patch.type = normalizeSessionType(e.type, type);
    if (takePeer) {
      patch.peerId = peerId;
      patch.peerType = peerType;
    }
    patch.unreadCount = effectiveUnreadCount(id, n);
    // An empty preview keeps the previous text, although the times below still move.
    patch.lastMessage = preview.isEmpty() ? e.lastMessage : preview;
    // Both times follow the message, also an older one.
    patch.updatedAt = timeMs;
    patch.lastMessageTime = timeMs;
    s.sessionList.replaceAt(row, e.copyWith(patch));
  }
  // Sorting comes last because it can move entries, after which `row` may point at another
  // session.
  sortSessionList();
}

// Asks the list entry first, then the recorded type, then the fallback. An entry in the list
// decides even when a different type is recorded.
QString ImSessionList::sessionTypeOf(const QString& sessionId, const QString& fallback) const {
  const QString id = text::trimmed(sessionId);
  if (!id.isEmpty()) {
    if (const auto entry = findSession(id)) return normalizeSessionType(entry->type, fallback);
    const QString known = text::trimmed(state_.sessions.knownSessionTypes.value(id));
    if (!known.isEmpty()) return normalizeSessionType(known, fallback);
  }
  return normalizeSessionType(fallback);
}

// Tries the names from most to least specific: for a private session the peer's nickname, then
// username; after that the session's own title, the fallback and finally the id. A private session
// with a blank nickname and username "ann" shows "ann". The result is empty only for a blank id.
QString ImSessionList::sessionDisplayTitle(const QString& sessionId,
                                           const QString& fallbackTitle) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return {};
  if (const auto e = findSession(id)) {
    if (e->type == u"private") {
      const QString nickname = text::trimmed(e->peerNickname);
      if (!nickname.isEmpty()) return nickname;
      const QString username = text::trimmed(e->peerUsername);
      if (!username.isEmpty()) return username;
    }
    const QString own = changedTextOrEmpty(id, e->title);
    if (!own.isEmpty()) return own;
  }
  const QString fallback = changedTextOrEmpty(id, fallbackTitle);
  return fallback.isEmpty() ? id : fallback;
}

// Looks at the session's own title alone, so a private session that is displayed by its peer's
// nickname can still give false.
bool ImSessionList::hasSessionTitle(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return false;
  const auto e = findSession(id);
  return e && !changedTextOrEmpty(id, e->title).isEmpty();
}

// The test for a blank id matters: with no session open the current id may be empty too, and the
// two would compare equal.
bool ImSessionList::isOpenSession(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  return !id.isEmpty() && id == text::trimmed(state_.messages.currentSessionId.value());
}

// The open session counts as read, so a count of 5 becomes 0 there; elsewhere the count is
// bounded.
qint64 ImSessionList::effectiveUnreadCount(const QString& sessionId, qint64 count) const {
  if (isOpenSession(sessionId)) return 0;
  return boundedUnreadCount(count);
}

// A blank sender is rejected first, since without a signed-in user the id compared against is
// empty as well.
bool ImSessionList::isOwnUser(const QString& senderId) const {
  const QString id = text::trimmed(senderId);
  return !id.isEmpty() && id == im_.auth().currentUserId().value_or(QString());
}

// Saves only when a mark was really removed, so calls for unmarked sessions cause no write.
void ImSessionList::forgetDeletedSession(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  if (state_.sessions.deletedSessions.remove(id) > 0) im_.persistDeletedSessions();
}

// Moves the time forward only, whereas applySessionListUpdate also accepts an older one. With
// activity at 1000, times of 900 and 1000 change nothing and 1001 is taken. Preview and unread
// count stay as they are.
void ImSessionList::bumpSessionActivityTime(const QString& sessionId, qint64 timeMs) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty() || timeMs <= 0) return;
  SessionListModel& list = state_.sessions.sessionList;
  const qsizetype row = list.indexOf(id);
  if (row < 0 || list.at(row).activityTime() >= timeMs) return;
  SessionPatch patch;
  patch.updatedAt = timeMs;
  patch.lastMessageTime = timeMs;
  list.replaceAt(row, list.at(row).copyWith(patch));
  sortSessionList();
}

// Returns an empty text on success, when there is nothing to rename and when the user changes
// midway; otherwise the database error.
core::Task<QString> ImSessionList::applyAgentProfilesToSessions(AgentNameMap names,
                                                                AgentNameMap previousNames) {
  co_await core::bindTo(this);
  SessionListModel& list = state_.sessions.sessionList;
  if (names.isEmpty() || list.isEmpty()) co_return QString();
  const QList<AgentSessionRename> renames = agentSessionRenames(list.items(), names, previousNames);
  if (renames.isEmpty()) co_return QString();
  // The renames refer to rows by index, so they are all applied before the first wait, while the
  // list cannot have changed.
  for (const AgentSessionRename& r : renames)
    list.replaceAt(r.index, r.session);
  const ImTicket ticket = state_.ticket();
  const auto forUser = store::LocalDb::activeUserId();
  for (const AgentSessionRename& r : renames) {
    auto write = store::LocalDb::upsertSessionRow(r.session.toMap(), forUser);
    const core::Outcome<bool> written = co_await std::move(write);
    // The first failed write ends the loop. The list already shows all new names by then, but the
    // remaining rows are not written.
    if (!written.ok()) co_return written.error().message;
    if (!state_.isSameUser(ticket)) co_return QString();
  }
  co_return QString();
}

void ImSessionList::onRuntimeStateReset() {
  ImSessionState& s = state_.sessions;
  s.sessionList.assign({});
  s.knownSessionTypes.clear();
  s.unreadOverrides.clear();
  // Empties the marks in memory without saving, so those in the preferences remain for the user's
  // next load.
  s.deletedSessions.clear();
  s.revokedSessions.clear();
  s.sessionRemovalReasons.clear();
  // A pin the previous user set must not win over the next user's sessions.
  s.pendingPins.clear();
  if (SessionService* service = findSessionService(im_.registry())) service->clearUserState();
}

} // namespace yorb::im
