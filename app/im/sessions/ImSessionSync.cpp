/*
 * Keeps the session list in step with the store and the chat service. What the service sends goes
 * into the store first: a full, paged or incremental read writes its rows through
 * applyServerSessions, and a rebuild then reads the store back, adds the newest local messages and
 * publishes the result. The peer backfill also patches listed entries directly. The coroutines
 * share state_.sessions, so they take a ticket before waiting and compare it afterwards, which
 * keeps one user's answers out of the next user's state. The sync cursor moves after the changes
 * it covers are stored.
 */
#include "im/sessions/ImSessionSync.h"

#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionFields.h"
#include "im/sessions/SessionService.h"
#include "records/UnreadCountBounds.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

namespace yorb::im {

namespace {

using json::field;
using Json = nlohmann::json;
using VoidOutcome = core::Outcome<void>;

// A finished task for requestSessionSync, which is a plain function and needs a task to hand back
// when there is nothing to run.
core::Task<VoidOutcome> doneOk() {
  co_return VoidOutcome::success();
}

// The rebuild's reading of the rows and previews; the first error met is kept.
struct MergeReader {
  // Once set, later calls of integer() return 0 without reading, so a caller can read several
  // fields and test for an error once afterwards.
  QString error;
  qint64 integer(const Json& row, const char* key, const char* label) {
    if (!error.isEmpty()) return 0;
    const auto n = storedIntOrZero(row, key, QString::fromLatin1(label));
    if (!n.ok()) error = n.error;
    return n.value.value_or(0);
  }
};

// Stands in for a session that has local messages but no stored row. The empty last_message and
// the zero last_message_time make the merge take its preview from the message at hand.
Json placeholderRow(const QString& id, const QString& type, qint64 createdAt) {
  return Json{{"session_id", id.toStdString()},
              {"title", ""},
              {"type", type.toStdString()},
              {"peer_id", ""},
              {"peer_type", 0},
              {"peer_nickname", ""},
              {"peer_username", ""},
              {"updated_at", createdAt},
              {"is_pinned", false},
              {"is_muted", false},
              {"pinned_at", 0},
              {"unread_count", 0},
              {"last_message", ""},
              {"last_message_time", 0}};
}

// Notes whether the list changed while it lives.
class ListChangeWatch {
public:
  // The lambda holds its own share of the flag, so it does not refer to the watch itself.
  explicit ListChangeWatch(SessionListModel& list)
      : changed_(std::make_shared<bool>(false)),
        connection_(QObject::connect(&list, &SessionListModel::changed,
                                     [changed = changed_] { *changed = true; })) {}
  ~ListChangeWatch() { QObject::disconnect(connection_); }
  // A copy would share the connection, and the first of the two to be destroyed would end the
  // watching for both.
  ListChangeWatch(const ListChangeWatch&) = delete;
  ListChangeWatch& operator=(const ListChangeWatch&) = delete;
  bool changed() const { return *changed_; }

private:
  std::shared_ptr<bool> changed_;
  QMetaObject::Connection connection_;
};

// A list edited during every read is published from the last one all the same.
constexpr int kRebuildReadAttempts = 3;

} // namespace

ImSessionSync::ImSessionSync(ImService& im, ImState& state) : ImPart(im, state) {}

SessionService* ImSessionSync::sessionService() const {
  return findSessionService(im_.registry());
}

// Zero means no complete sync yet and is never fresh. The age is taken on the monotonic clock, so
// a change of the device's time cannot stretch or shorten it.
bool ImSessionSync::sessionsSyncedRecently() const {
  const qint64 last = state_.sessions.lastCompleteSessionSyncAt;
  return last > 0 && state_.monotonicMs() - last < kSessionSyncFreshMs;
}

// ---- Rebuild from the store ---------------------------------------------------------------------

core::Task<void> ImSessionSync::loadAndMergeSessions(bool syncWithServer) {
  co_await core::bindTo(this);
  // Taken before the rebuild, so that a change of user during the wait is noticed below and the
  // old user's rebuild starts no backfill or sync for the new one.
  const ImTicket ticket = state_.ticket();
  auto rebuild = rebuildFromStore(ticket);
  const QString error = co_await std::move(rebuild);
  if (!state_.isSameUser(ticket)) co_return;
  // A failed rebuild is logged and leaves the published list as it was; the backfill and the
  // requested sync still go ahead.
  if (!error.isEmpty()) core::writeLog(QStringLiteral("Load sessions error: ") + error);
  im_.backfillSessionPeerIdentity();
  // Started without waiting for it. The sync ends in loadAndMergeSessions(false), so the two do
  // not keep calling each other.
  if (syncWithServer) im_.requestSessionSync(true, false);
}

core::Task<QString> ImSessionSync::rebuildFromStore(ImTicket ticket) {
  co_await core::bindTo(this);
  // Both sets must be loaded before the rows are read: readStoredSessions uses them to leave
  // sessions out and to delete what the store still holds of them.
  co_await im_.loadDeletedSessions();
  co_await im_.loadRevokedSessions();
  if (!state_.isSameUser(ticket)) co_return QString();
  ImSessionState& s = state_.sessions;
  // A session stored and listed while the rows were read (a new chat's header, a rename) would
  // be lost by publishing the older read over it: the read starts over when the list changed.
  for (int attempt = 1;; ++attempt) {
    // Created anew for each attempt and before the read starts, so it sees edits made at any point
    // of this read and none from the one before.
    const ListChangeWatch watch(s.sessionList);
    auto reading = readStoredSessions(ticket);
    StoredSessions read = co_await std::move(reading);
    // No error and no records together mean that the user changed during the read; the list is
    // then left alone and no error is reported.
    if (!read.error.isEmpty() || !read.records || !state_.isSameUser(ticket)) co_return read.error;
    // With a limit of 3, a change during reads 1 and 2 starts the read over, while read 3 is
    // published whatever happened. Nothing is awaited between this test and the publishing, so no
    // other coroutine gets a turn in between.
    if (watch.changed() && attempt < kRebuildReadAttempts) continue;
    publishSessionList(std::move(*read.records));
    s.sessionListVersion = s.sessionListVersion.value() + 1;
    co_return QString();
  }
}

core::Task<ImSessionSync::StoredSessions> ImSessionSync::readStoredSessions(ImTicket ticket) {
  co_await core::bindTo(this);
  // Fixed once and passed to the store calls below, so the deletions near the end go to the same
  // user whose rows were read.
  const auto forUser = store::LocalDb::activeUserId();
  auto rowsRead = store::LocalDb::loadSessionRows(forUser);
  const core::Outcome<store::LocalDb::Rows> rows = co_await std::move(rowsRead);
  if (!rows.ok()) co_return StoredSessions{rows.error().message, std::nullopt};
  auto latestRead = store::LocalDb::loadLatestPreviewMessages(forUser);
  const core::Outcome<QMap<QString, Json>> latest = co_await std::move(latestRead);
  if (!latest.ok()) co_return StoredSessions{latest.error().message, std::nullopt};
  if (!state_.isSameUser(ticket)) co_return StoredSessions{};

  ImSessionState& s = state_.sessions;
  // Keyed by session id, so a stored row and the newest message of one session meet in one entry.
  // From here to the deletions nothing is awaited, so the whole merge sees one state of the
  // deleted, revoked and type sets.
  QMap<QString, Json> merged;
  QStringList deletedIds, revokedIds;
  MergeReader read;
  for (const Json& row : rows.value()) {
    const QString id = json::trimmedOrEmpty(field(row, "session_id"));
    if (id.isEmpty()) continue;
    Json r = row;
    r["session_id"] = id.toStdString();
    r["updated_at"] = read.integer(row, "updated_at", "sessions.updated_at");
    // One unreadable number ends the whole read instead of skipping the row, and the caller then
    // publishes nothing.
    if (!read.error.isEmpty()) co_return StoredSessions{read.error, std::nullopt};
    if (s.deletedSessions.contains(id)) {
      deletedIds << id;
      continue;
    }
    if (s.revokedSessions.contains(id)) {
      revokedIds << id;
      continue;
    }
    const QString stored = json::trimmedOrEmpty(field(row, "type")).toLower();
    // A stored "group" or "private" stands. Anything else falls back to the type last learned from
    // the service, then to "private": an empty type gives "group" if the id is known as a group,
    // and "private" if the id is unknown.
    QString type;
    if (stored == u"group")
      type = QStringLiteral("group");
    else if (stored == u"private" || !s.knownSessionTypes.contains(id))
      type = QStringLiteral("private");
    else
      type = s.knownSessionTypes.value(id);
    r["type"] = type.toStdString();
    r["is_pinned"] = json::toBoolLoose(field(row, "is_pinned"));
    r["is_muted"] = json::toBoolLoose(field(row, "is_muted"));
    r["pinned_at"] = read.integer(row, "pinned_at", "sessions.pinned_at");
    qint64 unread = boundedUnreadCount(read.integer(row, "unread_count", "sessions.unread_count"));
    // The user is looking at the open session, so a count left in its row must not come back with
    // a rebuild.
    if (im_.isOpenSession(id)) unread = 0;
    r["unread_count"] = unread;
    const QString title = json::trimmedOrEmpty(field(row, "title"));
    // A title that merely repeats the id counts as none; session "s1" titled "s1" gets an empty
    // title.
    r["title"] = (title == id ? QString() : title).toStdString();
    r["last_message_time"] = read.integer(row, "last_message_time", "sessions.last_message_time");
    r["last_message"] = json::textForm(field(row, "last_message")).toStdString();
    // Covers the three integer reads since the last test; the record is dropped before it can
    // enter the map with a zero in place of a bad value.
    if (!read.error.isEmpty()) co_return StoredSessions{read.error, std::nullopt};
    merged.insert(id, std::move(r));
  }

  for (auto it = latest.value().cbegin(); it != latest.value().cend(); ++it) {
    const QString id = text::trimmed(it.key());
    if (id.isEmpty()) continue;
    const Json& message = it.value();
    const qint64 created = read.integer(message, "created_at", "messages.created_at");
    if (!read.error.isEmpty()) co_return StoredSessions{read.error, std::nullopt};
    if (s.deletedSessions.contains(id)) {
      deletedIds << id;
      continue;
    }
    // The messages of a revoked session outlive its row, so it can turn up here again. Without
    // this test it would get a placeholder and return to the list.
    if (s.revokedSessions.contains(id)) {
      revokedIds << id;
      continue;
    }
    if (!merged.contains(id))
      merged.insert(id, placeholderRow(id, s.knownSessionTypes.value(id, QStringLiteral("private")),
                                       created));
    Json& r = merged[id];
    // Raises the time and never lowers it: a row at 100 with a message from 150 becomes 150, while
    // a message from 80 leaves it at 100.
    if (read.integer(r, "updated_at", "sessions.updated_at") < created) r["updated_at"] = created;
    const qint64 shownAt = read.integer(r, "last_message_time", "sessions.last_message_time");
    if (!read.error.isEmpty()) co_return StoredSessions{read.error, std::nullopt};
    // A stored preview newer than the newest local message stays.
    if (json::textForm(field(r, "last_message")).isEmpty() || shownAt <= 0 || created >= shownAt) {
      // With a preview stored at 200, a local message from 150 changes nothing, while one from 200
      // or 250 replaces text and time. Rows written by applyServerSessions carry time 0, so the
      // local message replaces their text.
      r["last_message"] = json::textForm(field(message, "content")).toStdString();
      r["last_message_time"] = created;
    }
  }

  // Deletion waits until the merge is done because it suspends, and the sets tested above could
  // change in the meantime. A failed deletion fails the read, so nothing is published from it.
  for (const QString& id : deletedIds) {
    auto removal = store::LocalDb::deleteSessionWithMessages(id, forUser);
    const core::Outcome<bool> removed = co_await std::move(removal);
    if (!removed.ok()) co_return StoredSessions{removed.error().message, std::nullopt};
  }
  for (const QString& id : revokedIds) {
    // A revoked session keeps its messages.
    auto removal = store::LocalDb::deleteSessionRow(id, forUser);
    const core::Outcome<bool> removed = co_await std::move(removal);
    if (!removed.ok()) co_return StoredSessions{removed.error().message, std::nullopt};
  }
  // The deletions above may have outlasted the user; the visitor set read below would then belong
  // to somebody else.
  if (!state_.isSameUser(ticket)) co_return StoredSessions{};

  QList<SessionModel> records;
  records.reserve(merged.size());
  for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
    auto model = SessionModel::fromDbRow(it.value());
    if (!model.ok()) co_return StoredSessions{model.error, std::nullopt};
    SessionModel record = *model;
    record.isVisitor = s.visitorSessionIds.contains(text::trimmed(record.sessionId));
    records.append(std::move(record));
  }
  // The map hands the records over in id order and the sort is stable, so sessions that compare
  // equal keep that order from one rebuild to the next.
  std::stable_sort(records.begin(), records.end(),
                   [](const SessionModel& a, const SessionModel& b) {
                     return SessionModel::compareForList(a, b) < 0;
                   });
  co_return StoredSessions{QString(), std::move(records)};
}

// Keeps the first record of an id and drops later ones, so the order of the input decides which
// one wins. The id must go into the set before the record is moved from.
void ImSessionSync::publishSessionList(QList<SessionModel> records) {
  QList<SessionModel> unique;
  QSet<QString> seen;
  for (SessionModel& r : records) {
    if (seen.contains(r.sessionId)) continue;
    seen.insert(r.sessionId);
    unique.append(std::move(r));
  }
  state_.sessions.sessionList.assign(std::move(unique));
}

// ---- Full sync
// ------------------------------------------------------------------------------------

core::Task<VoidOutcome> ImSessionSync::requestSessionSync(bool force, bool prune) {
  // Callers share one running sync per user. A request joins the running one, waits behind it if
  // that one does not prune but this one must, ends at once if the last sync is fresh and force is
  // off, or else starts a new run.
  ImSessionState& s = state_.sessions;
  // A sync still running for another user is not this user's: it does not stand in for one.
  const bool running = s.sessionSyncInFlight.isValid() && !s.sessionSyncInFlight.isFinished() &&
                       s.sessionSyncInFlightEpoch == state_.userEpoch;
  if (running) {
    if (prune && !s.sessionSyncInFlightPrunes) return pruneAfter(s.sessionSyncInFlight);
    return s.sessionSyncInFlight;
  }
  if (!force && sessionsSyncedRecently()) return doneOk();
  // Both are set before the run starts, because a run can be finished by the time runCoalesced
  // returns and has then already cleared the prune flag.
  s.sessionSyncInFlightPrunes = prune;
  s.sessionSyncInFlightEpoch = state_.userEpoch;
  const quint64 serial = ++syncSerial_;
  core::Task<VoidOutcome> run = runCoalesced(prune, serial);
  // A finished run is not kept, since it has already cleared this handle itself and storing it
  // would put it back.
  s.sessionSyncInFlight = run.isFinished() ? core::Task<VoidOutcome>() : run;
  return run;
}

core::Task<VoidOutcome> ImSessionSync::runCoalesced(bool prune, quint64 serial) {
  co_await core::bindTo(this);
  auto run = syncSessionsFromServerImpl(prune);
  VoidOutcome out = co_await std::move(run);
  // Cleans up only for the latest run. If run 4 of an earlier user ends after run 5 has started,
  // the serial is 5, and run 4 leaves the handle and flag of run 5 in place.
  if (syncSerial_ == serial) {
    state_.sessions.sessionSyncInFlight = core::Task<VoidOutcome>();
    state_.sessions.sessionSyncInFlightPrunes = false;
  }
  co_return out;
}

core::Task<VoidOutcome> ImSessionSync::pruneAfter(core::Task<VoidOutcome> running) {
  co_await core::bindTo(this);
  // Only the end of the running sync matters here, not its result. That run clears the shared
  // handle before it finishes, so the request below does not find it again. Of several callers
  // waiting here, the first starts the pruning run and the others join it while it runs.
  co_await std::move(running);
  auto next = requestSessionSync(true, true);
  co_return co_await std::move(next);
}

core::Task<VoidOutcome> ImSessionSync::syncSessionsFromServerImpl(bool prune) {
  co_await core::bindTo(this);
  QPointer<SessionService> service = sessionService();
  // Without a service the sync counts as done, but the time of the last complete sync stays unset,
  // so later requests are not held back as fresh.
  if (!service) co_return VoidOutcome::success();
  const ImTicket ticket = state_.ticket();
  co_await loadSessionSyncCursor();
  co_await im_.loadDeletedSessions();
  co_await im_.loadRevokedSessions();
  if (!state_.isSameUser(ticket) || !service) co_return VoidOutcome::success();
  auto read = SessionApi(*service).fetchAllSessionPages();
  const SessionListPage page = co_await std::move(read);
  if (!state_.isSameUser(ticket)) co_return VoidOutcome::success();
  // A failed read that still brought some sessions goes on and stores them. A complete but empty
  // answer goes on too, and with prune it removes the stored session rows.
  if (page.items.isEmpty() && !page.ok) co_return VoidOutcome::success();

  auto apply = applyServerSessions(page.items);
  const VoidOutcome applied = co_await std::move(apply);
  if (!applied.ok()) co_return applied;
  if (!state_.isSameUser(ticket)) co_return VoidOutcome::success();
  if (!prune) applySessionPageState(page);
  // Pruning needs the complete list. If two of three pages had arrived, the sessions of the third
  // would look as if the service had dropped them.
  if (page.ok && prune) {
    auto pruning = pruneSessionsMissingOnServer(page.items);
    const VoidOutcome pruned = co_await std::move(pruning);
    if (!pruned.ok()) co_return pruned;
  }
  co_await loadAndMergeSessions(false);
  if (!state_.isSameUser(ticket)) co_return VoidOutcome::success();
  // An incomplete read stored what it read, but proves nothing about the rest.
  if (page.ok) {
    state_.sessions.lastCompleteSessionSyncAt = state_.monotonicMs();
    // Comes after the rows are written. Moving the cursor earlier would make later incremental
    // reads skip changes that a failed write never stored.
    if (page.cursor > 0) advanceSessionSyncCursor(page.cursor);
    if (prune) co_await im_.syncBadgeIfDirty();
  }
  co_return VoidOutcome::success();
}

core::Task<VoidOutcome> ImSessionSync::applyServerSessions(QList<SessionSnapshot> snapshots) {
  co_await core::bindTo(this);
  if (snapshots.isEmpty()) co_return VoidOutcome::success();
  const ImTicket ticket = state_.ticket();
  co_await im_.loadDeletedSessions();
  co_await im_.loadRevokedSessions();
  if (!state_.isSameUser(ticket)) co_return VoidOutcome::success();
  const qint64 now = state_.nowMs();
  // The rows are built without waiting, so the user fixed here is still the one the ticket was
  // checked for just above.
  const auto forUser = store::LocalDb::activeUserId();
  ImSessionState& s = state_.sessions;
  std::vector<Json> rows;
  rows.reserve(std::size_t(snapshots.size()));
  for (const SessionSnapshot& snapshot : snapshots) {
    const QString id = text::trimmed(snapshot.sessionId);
    if (id.isEmpty()) continue;
    // Listed again: the session is no longer revoked.
    if (s.revokedSessions.remove(id) > 0) im_.persistRevokedSessions();
    s.sessionRemovalReasons.remove(id);
    const QString type = text::trimmed(snapshot.type).toLower() == u"group"
                             ? QStringLiteral("group")
                             : QStringLiteral("private");
    QString title = text::trimmed(snapshot.title);
    if (title == id) title.clear();
    // Later rules win: the service's bounded count, then the user's override, then zero for the
    // open session. A pushed 5 with an override of 2 gives 2, or 0 while the session is open.
    qint64 unread = boundedUnreadCount(snapshot.unread);
    if (const auto o = s.unreadOverrides.constFind(id); o != s.unreadOverrides.cend())
      unread = o->count;
    if (im_.isOpenSession(id)) unread = 0;
    bool pinned = snapshot.isPinned;
    // An unpinned session gets time 0 whatever the service sends, so it can match a pending unpin
    // stored with time 0.
    qint64 pinnedAt = pinned ? snapshot.pinnedAt : 0;
    // A deletion on this device wins over the service's listing, so no row is written. The revoked
    // mark and the removal reason have been cleared by this point all the same.
    if (s.deletedSessions.contains(id)) continue;
    // The user's pin state is written until the service reports the same flag and time. With a
    // pending pin at 500, a report of unpinned still stores pinned at 500; a report of pinned at
    // 500 drops the pending entry.
    if (const auto p = s.pendingPins.constFind(id); p != s.pendingPins.cend()) {
      if (p->pinned == pinned && p->pinnedAt == pinnedAt) {
        s.pendingPins.remove(id);
      } else {
        pinned = p->pinned;
        pinnedAt = p->pinnedAt;
      }
    }
    s.knownSessionTypes.insert(id, type);
    if (snapshot.isVisitor)
      s.visitorSessionIds.insert(id);
    else
      s.visitorSessionIds.remove(id);
    // No preview time: the next rebuild takes the newest local message, and the service's text
    // shows only while the session has none.
    Json row{{"session_id", id.toStdString()},
             {"title", title.toStdString()},
             {"type", type.toStdString()},
             {"peer_id", snapshot.peerId.toStdString()},
             {"peer_type", snapshot.peerType},
             {"peer_nickname", snapshot.peerNickname.toStdString()},
             {"peer_username", snapshot.peerUsername.toStdString()},
             {"updated_at", snapshot.updatedAt < 1 ? now : snapshot.updatedAt},
             {"is_pinned", pinned},
             {"is_muted", snapshot.isMuted},
             {"pinned_at", pinnedAt},
             {"friend_is_pinned", snapshot.friendIsPinned},
             {"friend_pinned_at", snapshot.friendPinnedAt},
             {"unread_count", unread},
             {"last_message", snapshot.lastMessage.toStdString()},
             {"last_message_time", 0}};
    // The service names no title for most private chats: the one given when the chat was made
    // (the peer's name) stays, where an empty one would leave the chat under its id.
    if (title.isEmpty() && type == u"private") row.erase("title");
    rows.push_back(std::move(row));
  }
  // Empty when the ids were blank or the sessions are deleted on this device; the store is then
  // not touched.
  if (rows.empty()) co_return VoidOutcome::success();
  // One write for the page: a write per session waits its turn on the database thread a
  // thousand times for a long list.
  auto write = store::LocalDb::upsertSessionRows(std::move(rows), forUser);
  const core::Outcome<int> written = co_await std::move(write);
  if (!written.ok()) co_return VoidOutcome::failure(written.error().message);
  co_return VoidOutcome::success();
}

core::Task<VoidOutcome>
ImSessionSync::pruneSessionsMissingOnServer(QList<SessionSnapshot> snapshots) {
  // Deletes the stored rows whose id is not among the snapshots, so the snapshots must come from a
  // complete read; the caller checks that.
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  const auto forUser = store::LocalDb::activeUserId();
  QSet<QString> listed;
  for (const SessionSnapshot& snapshot : snapshots) {
    const QString id = text::trimmed(snapshot.sessionId);
    if (!id.isEmpty()) listed.insert(id);
  }
  auto read = store::LocalDb::loadSessionRows(forUser);
  const core::Outcome<store::LocalDb::Rows> rows = co_await std::move(read);
  if (!rows.ok()) co_return VoidOutcome::failure(rows.error().message);
  for (const Json& row : rows.value()) {
    const QString id = json::trimmedOrEmpty(field(row, "session_id"));
    if (id.isEmpty() || listed.contains(id)) continue;
    // Tested before each deletion because the one before it suspended; what is left of the old
    // user's rows then stays stored.
    if (!state_.isSameUser(ticket)) co_return VoidOutcome::success();
    state_.sessions.visitorSessionIds.remove(id);
    // The row only: the messages stay.
    auto removal = store::LocalDb::deleteSessionRow(id, forUser);
    const core::Outcome<bool> removed = co_await std::move(removal);
    if (!removed.ok()) co_return VoidOutcome::failure(removed.error().message);
  }
  co_return VoidOutcome::success();
}

// ---- Periodic and change reads, further pages
// -----------------------------------------------------

core::Task<void> ImSessionSync::syncSessionsPeriodically() {
  // Takes the cheapest read that will do: a forced full one for an empty list, none while the last
  // sync is fresh, a full one when no cursor is stored, and otherwise just the changes since the
  // cursor. Neither full read prunes.
  co_await core::bindTo(this);
  if (state_.sessions.sessionList.isEmpty()) {
    auto light = requestSessionSync(true, false);
    co_await std::move(light);
    co_return;
  }
  if (sessionsSyncedRecently()) co_return;
  co_await loadSessionSyncCursor();
  if (state_.sessions.sessionSyncCursor < 1) {
    auto full = requestSessionSync(false, false);
    co_await std::move(full);
  } else {
    auto changes = syncSessionsIncrementally();
    co_await std::move(changes);
  }
}

core::Task<VoidOutcome> ImSessionSync::syncSessionsIncrementally() {
  co_await core::bindTo(this);
  ImSessionState& s = state_.sessions;
  // A second call returns success at once without waiting for the running read, so success here
  // does not mean that the changes have arrived.
  if (s.incrementalSyncRunning) co_return VoidOutcome::success();
  s.incrementalSyncRunning = true;
  const ImTicket ticket = state_.ticket();
  auto read = incrementalRead(sessionService(), ticket);
  VoidOutcome out = co_await std::move(read);
  // A reset meanwhile cleared the flag; a read of the next user may be running by now.
  if (state_.isSameUser(ticket)) s.incrementalSyncRunning = false;
  co_return out;
}

core::Task<VoidOutcome> ImSessionSync::incrementalRead(SessionService* found, ImTicket ticket) {
  co_await core::bindTo(this);
  QPointer<SessionService> service = found;
  if (!service) co_return VoidOutcome::success();
  co_await loadSessionSyncCursor();
  co_await im_.loadDeletedSessions();
  co_await im_.loadRevokedSessions();
  if (!state_.isSameUser(ticket) || !service) co_return VoidOutcome::success();
  ImSessionState& s = state_.sessions;
  // Without a cursor there is no point to read changes from, so a full read takes their place. It
  // prunes, because a plain list does not name deleted sessions, and it sets the first cursor if
  // the service sends one.
  if (s.sessionSyncCursor < 1) {
    auto full = syncSessionsFromServerImpl(true);
    co_return co_await std::move(full);
  }
  auto changes = SessionApi::fetchSessionSync(*service, s.sessionSyncCursor);
  const SessionSyncResult result = co_await std::move(changes);
  // A failed read is not reported as an error. The cursor stays, so the next call asks for the
  // same changes again.
  if (!state_.isSameUser(ticket) || !result.ok) co_return VoidOutcome::success();
  auto apply = applyServerSessions(result.sessions);
  const VoidOutcome applied = co_await std::move(apply);
  if (!applied.ok()) co_return applied;
  bool changed = !result.sessions.isEmpty();
  const auto forUser = store::LocalDb::activeUserId();
  for (const QString& raw : result.deletedSessionIds) {
    const QString id = text::trimmed(raw);
    if (id.isEmpty()) continue;
    if (!state_.isSameUser(ticket)) co_return VoidOutcome::success();
    s.visitorSessionIds.remove(id);
    auto removal = store::LocalDb::deleteSessionRow(id, forUser);
    const core::Outcome<bool> removed = co_await std::move(removal);
    if (!removed.ok()) co_return VoidOutcome::failure(removed.error().message);
    changed = true;
  }
  if (!state_.isSameUser(ticket)) co_return VoidOutcome::success();
  // One batch per call; the next call goes on from the advanced cursor.
  if (result.cursor > 0) advanceSessionSyncCursor(result.cursor);
  if (changed) co_await loadAndMergeSessions(false);
  if (state_.isSameUser(ticket)) s.lastCompleteSessionSyncAt = state_.monotonicMs();
  co_return VoidOutcome::success();
}

core::Task<bool> ImSessionSync::loadMoreSessions() {
  co_await core::bindTo(this);
  // The false returned here says that nothing was merged by this call; it may mean another load is
  // running or that it is too early, not that the list has ended.
  ImSessionState& s = state_.sessions;
  SessionService* service = sessionService();
  if (!service || !s.sessionPagesHaveMore || s.sessionPageLoading ||
      state_.monotonicMs() < s.nextSessionPageAllowedAt)
    co_return false;
  // Set before the first wait on the service, so that a second scroll to the end cannot read the
  // same offset twice.
  s.sessionPageLoading = true;
  const ImTicket ticket = state_.ticket();
  auto read = readMorePage(service, ticket);
  const bool merged = co_await std::move(read);
  if (state_.isSameUser(ticket)) s.sessionPageLoading = false;
  co_return merged;
}

core::Task<bool> ImSessionSync::readMorePage(SessionService* found, ImTicket ticket) {
  co_await core::bindTo(this);
  QPointer<SessionService> service = found;
  ImSessionState& s = state_.sessions;
  auto read = SessionApi::fetchSessionList(*service, s.nextSessionPageOffset);
  const SessionListPage page = co_await std::move(read);
  if (!state_.isSameUser(ticket)) co_return false;
  if (!page.ok) {
    // The offset is left unchanged, so the next allowed call retries the same page. A rate limit
    // has its own waiting time, apart from other failures.
    s.nextSessionPageAllowedAt =
        state_.monotonicMs() + (page.rateLimited ? kSessionPageRateLimitMs : kSessionPageRetryMs);
    co_return false;
  }
  auto apply = applyServerSessions(page.items);
  const VoidOutcome applied = co_await std::move(apply);
  if (!applied.ok()) {
    core::writeLog(QStringLiteral("Load more sessions error: ") + applied.error().message);
    co_return false;
  }
  if (!state_.isSameUser(ticket)) co_return false;
  // Moves the offset on after the page is stored; a failed write above leaves it, and the page is
  // read again.
  applySessionPageState(page);
  co_await loadAndMergeSessions(false);
  if (!state_.isSameUser(ticket)) co_return false;
  s.nextSessionPageAllowedAt = state_.monotonicMs() + kSessionPageGapMs;
  // True when the page held any sessions, even if applyServerSessions skipped them as deleted on
  // this device.
  co_return !page.items.isEmpty();
}

void ImSessionSync::applySessionPageState(const SessionListPage& page) {
  ImSessionState& s = state_.sessions;
  // Without a next offset the number of items read stands in for it. The stored offset never goes
  // back: if it is at 100 and a full sync reports 50, it stays at 100 and pages already loaded are
  // not read again.
  const qint64 end = page.nextOffset < 1 ? qint64(page.items.size()) : page.nextOffset;
  s.nextSessionPageOffset = qMax(s.nextSessionPageOffset, end);
  s.sessionPagesHaveMore = page.hasMore;
  if (!page.hasMore) s.nextSessionPageAllowedAt = 0;
}

// ---- Sync cursor
// ----------------------------------------------------------------------------------

QString ImSessionSync::cursorKey() const {
  // The key carries the user's id, so users on one device keep separate cursors. Without a
  // signed-in user the key is empty, and callers then neither read nor write the preference.
  const QString user = text::trimmed(im_.auth().currentUserId().value_or(QString()));
  return user.isEmpty() ? QString() : QStringLiteral("session_sync_cursor_") + user;
}

core::Task<void> ImSessionSync::loadSessionSyncCursor() {
  ImSessionState& s = state_.sessions;
  if (s.sessionSyncCursorLoaded) co_return;
  qint64 value = 0;
  const QString key = cursorKey();
  if (!key.isEmpty())
    if (const auto prefs = im_.preferences()) value = prefs->getInt(key).value_or(0);
  // Replaces whatever is in memory, so the sync paths load the cursor before they advance it. A
  // missing preference gives 0, which leads to a full read.
  s.sessionSyncCursor = value;
  s.sessionSyncCursorLoaded = true;
}

void ImSessionSync::advanceSessionSyncCursor(qint64 cursor) {
  ImSessionState& s = state_.sessions;
  // Keeps the cursor growing. With 40 in memory, an answer of 35 or 40 changes nothing and 52 is
  // taken and stored.
  if (cursor <= 0 || cursor <= s.sessionSyncCursor) return;
  s.sessionSyncCursor = cursor;
  // Before the stored cursor is read, an advance lives in memory only.
  if (!s.sessionSyncCursorLoaded) return;
  const QString key = cursorKey();
  if (key.isEmpty()) return;
  if (const auto prefs = im_.preferences()) prefs->setInt(key, cursor);
}

// ---- Peer backfill
// --------------------------------------------------------------------------------

QList<QString> ImSessionSync::backfillCandidates(const QSet<QString>& attempted) const {
  // Walks the list in its own order, so sessions near the top are filled in first. It takes
  // private, non-visitor sessions with unread messages and no peer id, up to one batch.
  QList<QString> out;
  const ImSessionState& s = state_.sessions;
  for (const SessionModel& e : s.sessionList.items()) {
    if (out.size() >= kPeerBackfillBatch) break;
    const QString id = text::trimmed(e.sessionId);
    if (e.type != u"private" || e.isVisitor || !text::trimmed(e.peerId).isEmpty() ||
        e.unreadCount <= 0 || attempted.contains(id) || s.peerBackfillDone.contains(id))
      continue;
    out.append(id);
  }
  return out;
}

core::Task<void> ImSessionSync::backfillSessionPeerIdentity(QSet<QString> attempted) {
  co_await core::bindTo(this);
  ImSessionState& s = state_.sessions;
  if (s.peerBackfillRunning) co_return;
  SessionService* service = sessionService();
  if (!service || !service->ready()) co_return;
  const QList<QString> ids = backfillCandidates(attempted);
  if (ids.isEmpty()) co_return;
  // Set before the batch suspends. The rebuilds call the backfill too, and would otherwise start a
  // second batch for the same ids.
  s.peerBackfillRunning = true;
  const ImTicket ticket = state_.ticket();
  auto batch = backfillBatch(ids, ticket);
  co_await std::move(batch);
  // For another user the flag is not this run's to clear: onRuntimeStateReset has lowered it, and
  // the next user's backfill may have raised it again.
  if (!state_.isSameUser(ticket)) co_return;
  s.peerBackfillRunning = false;
  // Ids whose request failed are not in peerBackfillDone. Noting them as attempted keeps this
  // chain from asking for them over and over, while a later chain with a fresh set may try them
  // again.
  for (const QString& id : ids)
    attempted.insert(id);
  if (!backfillCandidates(attempted).isEmpty()) backfillSessionPeerIdentity(attempted);
}

core::Task<void> ImSessionSync::backfillBatch(QList<QString> ids, ImTicket ticket) {
  co_await core::bindTo(this);
  ImSessionState& s = state_.sessions;
  const QString myId = im_.auth().currentUserId().value_or(QString());
  const auto forUser = store::LocalDb::activeUserId();
  for (const QString& id : ids) {
    if (id.isEmpty()) continue;
    // Looked up again for each id, since the service found for the previous one may be gone after
    // the waits.
    SessionService* service = sessionService();
    if (!service) co_return;
    auto read = SessionApi(*service).getSessionDetail(id);
    const SessionDetailResult detail = co_await std::move(read);
    if (!state_.isSameUser(ticket)) co_return;
    if (!detail.data) {
      // These two answers are taken as final, so the session is not asked for again. After other
      // failures it stays open to a later backfill.
      if (detail.code == kSessionForbiddenCode || detail.code == kSessionNotFoundCode)
        s.peerBackfillDone.insert(id);
      continue;
    }
    // Marked before the details are examined, so an answer without a usable peer is not requested
    // again either.
    s.peerBackfillDone.insert(id);
    const Json& data = *detail.data;
    const Json& members = field(data, "members");
    if (json::toIntLoose(field(data, "session_type")) != 1 || !members.is_array()) continue;
    const Json* member = nullptr;
    for (const Json& m : members) {
      if (!m.is_object()) continue;
      const QString memberId = json::trimmedOrEmpty(field(m, "member_id"));
      if (memberId.isEmpty()) continue;
      // Takes the first member that is not the user. Both type and id must match to count as the
      // user: for user "7", a member of type 1 with id "7" is passed over, while a member of type
      // 2 with id "7" is taken as the peer.
      if (json::toIntLoose(field(m, "member_type")) != 1 || memberId != myId) {
        member = &m;
        break;
      }
    }
    if (!member) continue;
    const QString peerId = json::trimmedOrEmpty(field(*member, "member_id"));
    const qint64 peerType = json::toIntLoose(field(*member, "member_type"));
    const QString nickname = json::trimmedOrEmpty(field(*member, "nickname"));
    auto update =
        store::LocalDb::updateSessionPeerIdentity(id, peerId, nickname, peerType, forUser);
    auto guarded = store::runDbOp(std::move(update),
                                  QStringLiteral("updateSessionPeerIdentity(backfill)"), false);
    co_await std::move(guarded);
    if (!state_.isSameUser(ticket)) co_return;
    SessionListModel& list = s.sessionList;
    // Looked up after the waits, because the list may have been reordered or rebuilt meanwhile. A
    // session no longer listed has nothing to patch.
    const qsizetype row = list.indexOf(id);
    if (row < 0) continue;
    const SessionModel& e = list.at(row);
    SessionPatch patch;
    patch.peerId = peerId;
    patch.peerType = peerType;
    // An answer without a nickname keeps the one already listed.
    patch.peerNickname = nickname.isEmpty() ? e.peerNickname : nickname;
    list.replaceAt(row, e.copyWith(patch));
  }
}

// Brings the cursor, the paging offsets, the running flags and the backfill memory back to their
// start for the next user. Coroutines still waiting find their ticket outdated and leave these
// flags alone. The handle of a running sync is not touched here; requestSessionSync tells it apart
// by its epoch.
void ImSessionSync::onRuntimeStateReset() {
  ImSessionState& s = state_.sessions;
  s.sessionSyncCursor = 0;
  s.sessionSyncCursorLoaded = false;
  s.incrementalSyncRunning = false;
  s.sessionPageLoading = false;
  s.peerBackfillRunning = false;
  s.nextSessionPageOffset = 0;
  s.nextSessionPageAllowedAt = 0;
  s.peerBackfillDone.clear();
}

} // namespace yorb::im
