/*
 * Takes unread counts from pushes, sync snapshots and local actions and carries them to the store,
 * the session list row and the application badge. On each of these paths an override in the shared
 * session state is laid over the incoming count, and a count meant for the store first passes
 * `effectiveUnreadCount`, except the 1 of a manual unread mark and the overrides merged into a
 * snapshot. A pushed count of 0 ends an override. The coroutines take a ticket before they wait
 * and stop afterwards when the user has changed.
 */
#include "im/sessions/ImUnreadCounts.h"

#include "core/json/DecimalIds.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "records/UnreadCountBounds.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

#include <algorithm>

namespace yorb::im {

namespace {

using json::Json;

QString trimmedText(const Json& map, const char* key) {
  return json::trimmedOrEmpty(json::field(map, key));
}

} // namespace

QMap<QString, qint64> parseUnreadSnapshot(const Json& value) {
  QMap<QString, qint64> out;
  if (!value.is_object()) return out;
  for (const auto& [key, count] : value.items()) {
    const QString id = text::trimmed(QString::fromStdString(key));
    const qint64 n = json::toIntOrZero(count);
    // Keys that become equal once trimmed share one entry, and the one iterated later wins.
    if (!id.isEmpty() && n >= 0) out.insert(id, boundedUnreadCount(n));
  }
  return out;
}

// Covers the loaded list rows only. Each row's count passes `effectiveUnreadCount` again, so a row
// that has not been rewritten yet still adds the right amount.
qint64 ImUnreadCounts::sumUnreadCounts(bool includeMuted) const {
  qint64 total = 0;
  for (const SessionModel& s : state_.sessions.sessionList.items()) {
    if (s.isMuted && !includeMuted) continue;
    total = addUnreadCounts(total, im_.effectiveUnreadCount(s.sessionId, s.unreadCount));
  }
  return total;
}

void ImUnreadCounts::setListCount(const QString& sessionId, qint64 count, bool resort) {
  SessionListModel& list = state_.sessions.sessionList;
  const qsizetype row = list.indexOf(sessionId);
  // An unknown session or an unchanged count ends here, so neither a model signal nor a re-sort
  // follows.
  if (row < 0 || list.at(row).unreadCount == count) return;
  SessionPatch patch;
  patch.unreadCount = count;
  list.replaceAt(row, list.at(row).copyWith(patch));
  if (resort) im_.sortSessionList();
}

void ImUnreadCounts::markSessionUnread(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  store::LocalDb::setUnreadCount(id, 1);
  // From now on a pushed count above 0 is replaced by this 1, until the service reports 0.
  state_.sessions.unreadOverrides.insert(id, SessionUnreadOverride{1});
  setListCount(id, 1, false);
}

// Works on a trimmed, non-empty id. With an override of 1, a pushed 5 is taken as 1; a pushed 0 or
// -3 removes the override first and is taken as 0. The removal therefore has to come before the
// override lookup.
void ImUnreadCounts::applyServerCount(const QString& id, qint64 count) {
  ImSessionState& s = state_.sessions;
  qint64 n = std::max<qint64>(count, 0);
  if (n == 0) {
    // The service has seen the read: nothing of ours needs to win or be repeated any more.
    s.unreadOverrides.remove(id);
    s.pendingReadStates.remove(id);
    im_.persistPendingReadStates();
  }
  if (const auto o = s.unreadOverrides.constFind(id); o != s.unreadOverrides.cend()) n = o->count;
  const qint64 e = im_.effectiveUnreadCount(id, n);
  store::LocalDb::setUnreadCount(id, e);
  setListCount(id, e, true);
  syncBadge(false, false);
}

void ImUnreadCounts::applyUnreadSync(const Json& payload) {
  const QString id = trimmedText(payload, "session_id");
  if (id.isEmpty()) return;
  applyServerCount(id, json::toIntOrZero(json::field(payload, "unread_count")));
}

void ImUnreadCounts::applySessionReadSync(const Json& payload) {
  const QString id = trimmedText(payload, "session_id");
  const QString reader = trimmedText(payload, "reader_id");
  const QString last = trimmedText(payload, "last_read_msg_id");
  if (id.isEmpty() || reader.isEmpty() || !json::isServerMessageId(last)) return;
  ImSessionState& s = state_.sessions;
  QHash<QString, QString>& positions = s.readerPositions[id];
  // Positions only move forward; an out-of-date push changes no count either.
  if (json::compareMessageIds(last, positions.value(reader)) <= 0) return;
  positions.insert(reader, last);
  // The hash is copied, raised by one for this session and assigned back as a whole; the entry of
  // a session not seen before starts at 0 and becomes 1.
  QHash<QString, qint64> revisions = s.readRevisions.value();
  revisions[id] += 1;
  s.readRevisions = std::move(revisions);
  const Json& count = json::field(payload, "unread_count");
  // Another member's reading moves only that member's position; the count concerns the user alone.
  if (count.is_null() || !im_.isOwnUser(reader)) return;
  applyServerCount(id, json::toIntOrZero(count));
}

core::Task<void> ImUnreadCounts::setUnreadCount(QString sessionId, qint64 count) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return;
  const ImSessionState& s = state_.sessions;
  qint64 n = count;
  if (const auto o = s.unreadOverrides.constFind(id); o != s.unreadOverrides.cend()) n = o->count;
  const qint64 e = im_.effectiveUnreadCount(id, n);
  // The ticket is taken before the wait. If the user changes during the write, the list by then
  // belongs to someone else and must not get this count.
  const ImTicket ticket = state_.ticket();
  auto write = store::runDbOp(store::LocalDb::setUnreadCount(id, e),
                              QStringLiteral("setUnreadCount(local)"), false);
  co_await std::move(write);
  if (!state_.isSameUser(ticket)) co_return;
  setListCount(id, e, true);
}

QMap<QString, qint64>
ImUnreadCounts::filterUnreadSnapshot(const QMap<QString, qint64>& snapshot) const {
  QMap<QString, qint64> out;
  for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
    if (const qint64 n = im_.effectiveUnreadCount(it.key(), it.value()); n > 0)
      out.insert(it.key(), n);
  return out;
}

core::Task<void> ImUnreadCounts::applyUnreadSnapshot(Json payload) {
  co_await core::bindTo(this);
  if (!payload.is_object() || !payload.contains("unread_snapshot")) co_return;
  const Json& hasMore = json::field(payload, "has_more");
  // Only the last page's snapshot is applied; it replaces the stored counts as a whole.
  if (hasMore.is_boolean() && hasMore.get<bool>()) co_return;
  QMap<QString, qint64> counts =
      filterUnreadSnapshot(parseUnreadSnapshot(json::field(payload, "unread_snapshot")));
  // Overrides go on top of the filtered snapshot: {a: 3, b: 2} with the overrides {b: 0, c: 1}
  // becomes {a: 3, c: 1}.
  const QHash<QString, SessionUnreadOverride>& overrides = state_.sessions.unreadOverrides;
  for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
    if (it->count > 0)
      counts.insert(it.key(), it->count);
    else
      counts.remove(it.key());
  }
  const ImTicket ticket = state_.ticket();
  auto replaced = store::runDbOp(im_.replaceUnreadCounts(std::move(counts)),
                                 QStringLiteral("replaceUnreadCounts(pull_sync_resp)"), false);
  co_await std::move(replaced);
  if (!state_.isSameUser(ticket)) co_return;
  // Read after the wait, so it is the session open by now. Clearing before the replacement would
  // let the snapshot's count come back.
  const QString open = text::trimmed(state_.messages.currentSessionId.value());
  if (open.isEmpty()) co_return;
  auto cleared =
      store::runDbOp(im_.clearPendingReadSessionUnread(open),
                     QStringLiteral("clearPendingReadSessionUnread(pull_sync_resp)"), false);
  co_await std::move(cleared);
}

void ImUnreadCounts::syncBadge(bool force, bool clearDirty) {
  ImSessionState& s = state_.sessions;
  // While the badge is marked dirty, ordinary calls leave it alone; a call with `clearDirty` lifts
  // the mark and updates it.
  if (s.badgeDirty && !clearDirty) return;
  if (clearDirty) s.badgeDirty = false;
  im_.applyAppBadge(im_.totalUnreadCount(), force);
}

void ImUnreadCounts::onRuntimeStateReset() {
  ImSessionState& s = state_.sessions;
  s.readerPositions.clear();
  s.readRevisions = QHash<QString, qint64>();
  s.badgeDirty = false;
}

} // namespace yorb::im
