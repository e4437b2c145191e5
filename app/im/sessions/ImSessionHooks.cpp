// The facade operations of the sessions area: they forward to the area's parts.
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/ImGroupEvents.h"
#include "im/sessions/ImPresence.h"
#include "im/sessions/ImSessionActions.h"
#include "im/sessions/ImSessionLifecycle.h"
#include "im/sessions/ImSessionList.h"
#include "im/sessions/ImSessionPreview.h"
#include "im/sessions/ImSessionReads.h"
#include "im/sessions/ImSessionSync.h"
#include "im/sessions/ImUnreadCounts.h"
#include "store/LocalDb.h"

namespace yorb::im {

// ---- Deleted and revoked sessions
// ------------------------------------------------------------------------------

core::Task<void> ImService::loadDeletedSessions() {
  // The part's task is handed straight to the caller. This function isn't a coroutine itself, so
  // the caller awaits the part's own work, with its result and errors. The other one-line task
  // operations here do the same.
  return part<ImSessionLifecycle>()->loadDeletedSessions();
}
core::Task<void> ImService::loadRevokedSessions() {
  return part<ImSessionLifecycle>()->loadRevokedSessions();
}
void ImService::persistDeletedSessions() {
  part<ImSessionLifecycle>()->persistDeletedSessions();
}
void ImService::persistRevokedSessions() {
  part<ImSessionLifecycle>()->persistRevokedSessions();
}
core::Task<void> ImService::syncDeletedSessionHistoryResets() {
  return part<ImSessionLifecycle>()->syncDeletedSessionHistoryResets();
}
core::Task<void> ImService::queueDeletedSessionReadClears() {
  return part<ImSessionLifecycle>()->queueDeletedSessionReadClears();
}
// Task operations take their strings by value and move them on, because a coroutine may still need
// them after the caller's own string is gone. A reference parameter would dangle after the first
// suspension.
core::Task<void> ImService::applySessionDeletion(QString sessionId) {
  return part<ImSessionLifecycle>()->applySessionDeletion(std::move(sessionId));
}
void ImService::sendSessionHistoryReset(const QString& sessionId, qint64 deletedAt) {
  part<ImSessionLifecycle>()->sendSessionHistoryReset(sessionId, deletedAt);
}
void ImService::querySessionHistoryResets() {
  part<ImSessionLifecycle>()->querySessionHistoryResets();
}
bool ImService::isLocallyDeletedSession(const QString& sessionId, qint64 time) const {
  return part<ImSessionLifecycle>()->isLocallyDeletedSession(sessionId, time);
}
core::Task<void> ImService::markSessionRevoked(QString sessionId) {
  return part<ImSessionLifecycle>()->markSessionRevoked(std::move(sessionId));
}
core::Task<void> ImService::probeSessionAccess(QString sessionId) {
  return part<ImSessionLifecycle>()->probeSessionAccess(std::move(sessionId));
}
core::Task<void> ImService::removeSessionLocally(QString sessionId, bool keepMessages) {
  return part<ImSessionLifecycle>()->removeSessionLocally(std::move(sessionId), keepMessages);
}

// ---- Unread counts and read receipts
// -----------------------------------------------------------

core::Task<void> ImService::loadPendingReadStates() {
  return part<ImSessionReads>()->loadPendingReadStates();
}
core::Task<void> ImService::flushPendingSessionReads() {
  return part<ImSessionReads>()->flushPendingSessionReads();
}
// Only sets the flag; no count is summed and no badge changes until a later sync, such as
// syncBadgeIfDirty.
void ImService::markBadgeDirty() {
  state_->sessions.badgeDirty = true;
}
// Relies on the default arguments in syncBadge's declaration, so changing those defaults changes
// this call as well.
void ImService::refreshBadge() {
  syncBadge();
}
core::Task<void> ImService::syncBadgeIfDirty() {
  // Both arguments are true: the badge is applied by force and the part is asked to clear the
  // flag. The flag isn't reset here, so the part has to do it or the next call syncs again.
  if (state_->sessions.badgeDirty) syncBadge(true, true);
  co_return;
}
qint64 ImService::sumUnreadCounts(bool includeMuted) const {
  return part<ImUnreadCounts>()->sumUnreadCounts(includeMuted);
}
// Muted sessions are left out of this total. A caller that wants them counted has to use
// sumUnreadCounts(true).
qint64 ImService::totalUnreadCount() const {
  return sumUnreadCounts(false);
}
void ImService::clearSessionUnread(const QString& sessionId) {
  part<ImSessionReads>()->clearSessionUnread(sessionId);
}
void ImService::markSessionRead(const QString& sessionId) {
  part<ImSessionReads>()->markSessionRead(sessionId);
}
// No value means there is no override, which differs from an override of 0. Callers should test
// has_value() before using the count, or a session overridden to 0 looks the same as one without
// an override.
std::optional<qint64> ImService::unreadOverrideOf(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return std::nullopt;
  const auto& overrides = state_->sessions.unreadOverrides;
  const auto it = overrides.constFind(id);
  // A blank id has already returned above, so reaching this line with no match means the trimmed
  // id has no entry.
  if (it == overrides.cend()) return std::nullopt;
  return it->count;
}
// Goes straight to the store without a part in between. A database failure comes back in the
// Outcome and isn't logged here, so the caller has to look at it.
core::Task<core::Outcome<QSet<QString>>>
ImService::findSessionsWithUnreadMentions(QMap<QString, qint64> unreadCounts, QString userId) {
  return store::LocalDb::findSessionsWithUnreadMentions(std::move(unreadCounts), std::move(userId));
}
void ImService::markSessionUnread(const QString& sessionId) {
  part<ImUnreadCounts>()->markSessionUnread(sessionId);
}
core::Task<void> ImService::reportSessionRead(QString sessionId) {
  return part<ImSessionReads>()->reportSessionRead(std::move(sessionId));
}
core::Task<QString> ImService::latestReadableMessageId(QString sessionId) {
  return part<ImSessionReads>()->latestReadableMessageId(std::move(sessionId));
}
core::Task<void> ImService::queueSessionRead(QString sessionId, QString msgId) {
  return part<ImSessionReads>()->queueSessionRead(std::move(sessionId), std::move(msgId));
}
void ImService::scheduleReadFlush() {
  part<ImSessionReads>()->scheduleReadFlush();
}
void ImService::persistPendingReadStates() {
  part<ImSessionReads>()->persistPendingReadStates();
}
void ImService::autoMarkReadIfOpen(const QString& sessionId, const QString& senderId,
                                   const QString& msgId) {
  part<ImSessionReads>()->autoMarkReadIfOpen(sessionId, senderId, msgId);
}
core::Task<void> ImService::setUnreadCount(QString sessionId, qint64 count) {
  return part<ImUnreadCounts>()->setUnreadCount(std::move(sessionId), count);
}
QMap<QString, qint64> ImService::filterUnreadSnapshot(const QMap<QString, qint64>& snapshot) const {
  return part<ImUnreadCounts>()->filterUnreadSnapshot(snapshot);
}
// Passes the counts to the store and leaves the in-memory session list alone; a caller that needs
// both to agree has to update the list itself.
core::Task<core::Outcome<bool>> ImService::replaceUnreadCounts(QMap<QString, qint64> counts) {
  return store::LocalDb::replaceUnreadCounts(std::move(counts));
}
// Calls the store's clearSessionUnread, not the facade operation of the same name above, which
// goes through ImSessionReads. Swapping one for the other would change which layers are touched.
core::Task<core::Outcome<bool>> ImService::clearPendingReadSessionUnread(QString sessionId) {
  return store::LocalDb::clearSessionUnread(std::move(sessionId));
}
core::Task<void> ImService::applyUnreadSnapshot(json::Json payload) {
  return part<ImUnreadCounts>()->applyUnreadSnapshot(std::move(payload));
}
void ImService::syncBadge(bool force, bool clearDirty) {
  part<ImUnreadCounts>()->syncBadge(force, clearDirty);
}
// Only emits a signal, so the badge changes through whatever is connected to it. Without a
// connected receiver the call has no effect.
void ImService::applyAppBadge(qint64 total, bool force) {
  Q_EMIT appBadgeRequested(total, force);
}

// ---- Presence
// ------------------------------------------------------------------------------------

core::Task<void> ImService::restoreCurrentSessionRealtimeState() {
  // The part does its work synchronously, and the coroutine exists to fit the task interface. When
  // the task finishes, the requests have been issued, but their answers may still be on the way.
  part<ImPresence>()->restoreCurrentSessionRealtimeState();
  co_return;
}
// Built on the filtered list, so it follows the same rules: expired entries and the user's own
// composing don't count. A session where only the user is typing gives false.
bool ImService::hasOthersComposing(const QString& sessionId) {
  return !othersComposing(sessionId).isEmpty();
}
QList<SessionActivity> ImService::othersComposing(const QString& sessionId) const {
  return part<ImPresence>()->othersComposing(sessionId);
}
void ImService::sendSessionActivity(const QString& sessionId, bool active, const QString& kind,
                                    bool force) {
  part<ImPresence>()->sendSessionActivity(sessionId, active, kind, force);
}
// Viewing is a single slot: starting a second session stops the first, so callers needn't call
// stopViewing when they switch.
void ImService::startViewing(const QString& sessionId) {
  part<ImPresence>()->startViewing(sessionId);
}
void ImService::stopViewing(const QString& sessionId) {
  part<ImPresence>()->stopViewing(sessionId);
}
// Passing true again while the user keeps typing is expected, since it renews the idle limit
// without sending a frame each time.
void ImService::setComposing(const QString& sessionId, bool isComposing) {
  part<ImPresence>()->setComposing(sessionId, isComposing);
}
void ImService::stopComposing(const QString& sessionId) {
  part<ImPresence>()->stopComposing(sessionId);
}
void ImService::requestSessionActivityList(const QString& sessionId) {
  part<ImPresence>()->requestSessionActivityList(sessionId);
}
// The time stored here decides which composing entries survive a later activity list. With 5000
// recorded for an actor, an entry updated at 4800 is left out and one updated at 5200 is kept.
void ImService::recordActorMessageTime(const QString& sessionId, const QString& senderId,
                                       const QString& kind, qint64 createdAt) {
  part<ImPresence>()->recordActorMessageTime(sessionId, senderId, kind, createdAt);
}
// ImPresence re-arms the timer after its own changes. Calling it again is allowed at any time: it
// cancels the pending timer and works out the earliest expiry afresh.
void ImService::scheduleActivityExpiry() {
  part<ImPresence>()->scheduleActivityExpiry();
}

// ---- The list
// ------------------------------------------------------------------------------------

std::optional<SessionModel> ImService::findSession(const QString& sessionId) const {
  return part<ImSessionList>()->findSession(sessionId);
}
void ImService::sortSessionList() {
  part<ImSessionList>()->sortSessionList();
}
void ImService::applySessionListUpdate(const QString& sessionId, const QString& preview,
                                       qint64 timeMs, bool incrementUnread, const QString& peerId,
                                       qint64 peerType) {
  part<ImSessionList>()->applySessionListUpdate(sessionId, preview, timeMs, incrementUnread, peerId,
                                                peerType);
}
QString ImService::sessionTypeOf(const QString& sessionId, const QString& fallback) const {
  return part<ImSessionList>()->sessionTypeOf(sessionId, fallback);
}
// The third parameter has no name because it is ignored; only the id and the fallback title reach
// the part.
QString ImService::sessionDisplayTitle(const QString& sessionId, const QString& fallbackTitle,
                                       const QString&) const {
  return part<ImSessionList>()->sessionDisplayTitle(sessionId, fallbackTitle);
}
// The model's own title is passed as the fallback, so the part decides whether a different one is
// shown.
QString ImService::titleOfSession(const SessionModel& session) const {
  return sessionDisplayTitle(session.sessionId, session.title);
}
bool ImService::hasSessionTitle(const QString& sessionId) const {
  return part<ImSessionList>()->hasSessionTitle(sessionId);
}
// Either source is enough: a recorded type makes a session known even when it has no entry in the
// list. The recorded types are looked up first, which spares the list search.
bool ImService::isSessionKnown(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  return !id.isEmpty() &&
         (state_->sessions.knownSessionTypes.contains(id) || findSession(id).has_value());
}
// All three conditions must hold, and otherwise the request is dropped, not queued. Whoever calls
// this too early has to call it again once the connection is ready.
void ImService::requestDelegateListIfReady() {
  if (isConnected() && isAuthenticated() && state_->connection.socket) requestDelegateList();
}
bool ImService::isOpenSession(const QString& sessionId) const {
  return part<ImSessionList>()->isOpenSession(sessionId);
}
qint64 ImService::effectiveUnreadCount(const QString& sessionId, qint64 count) const {
  return part<ImSessionList>()->effectiveUnreadCount(sessionId, count);
}
bool ImService::isOwnUser(const QString& senderId) const {
  return part<ImSessionList>()->isOwnUser(senderId);
}
void ImService::forgetDeletedSession(const QString& sessionId) {
  part<ImSessionList>()->forgetDeletedSession(sessionId);
}
void ImService::bumpSessionActivityTime(const QString& sessionId, qint64 timeMs) {
  part<ImSessionList>()->bumpSessionActivityTime(sessionId, timeMs);
}
// Both maps are moved into the task, so the caller's copies shouldn't be read after being passed
// as rvalues.
core::Task<QString> ImService::applyAgentProfilesToSessions(QHash<QString, QString> names,
                                                            QHash<QString, QString> previousNames) {
  return part<ImSessionList>()->applyAgentProfilesToSessions(std::move(names),
                                                             std::move(previousNames));
}

// ---- Loading and syncing
// -------------------------------------------------------------------------

core::Task<void> ImService::syncSessionsFromServer() {
  // The version without an argument is the same as passing true.
  return loadAndMergeSessions(true);
}
core::Task<void> ImService::syncSessionsFromServer(bool syncWithServer) {
  return loadAndMergeSessions(syncWithServer);
}
core::Task<void> ImService::loadAndMergeSessions(bool syncWithServer) {
  return part<ImSessionSync>()->loadAndMergeSessions(syncWithServer);
}
core::Task<core::Outcome<void>> ImService::requestSessionSync(bool force, bool prune) {
  return part<ImSessionSync>()->requestSessionSync(force, prune);
}
// Turns the part's Outcome into a plain task: a failure is written to the log and goes no further.
// Code that must react to a failed sync should await requestSessionSync, which returns the error.
core::Task<void> ImService::syncSessionsFromServerImpl(bool prune) {
  co_await core::bindTo(this);
  auto sync = part<ImSessionSync>()->syncSessionsFromServerImpl(prune);
  const core::Outcome<void> out = co_await std::move(sync);
  if (!out.ok())
    core::writeLog(QStringLiteral("⚠️ Session sync failed: ") + out.error().message);
}
// Differs from refreshSessionList only in the prune flag, which is false here; both force the
// request.
core::Task<core::Outcome<void>> ImService::refreshSessionListLight() {
  return requestSessionSync(true, false);
}
core::Task<core::Outcome<void>> ImService::refreshSessionList() {
  return requestSessionSync(true, true);
}
core::Task<void> ImService::syncSessionsPeriodically() {
  return part<ImSessionSync>()->syncSessionsPeriodically();
}
core::Task<core::Outcome<void>> ImService::syncSessionsIncrementally() {
  return part<ImSessionSync>()->syncSessionsIncrementally();
}
core::Task<bool> ImService::loadMoreSessions() {
  return part<ImSessionSync>()->loadMoreSessions();
}
core::Task<void> ImService::loadSessionSyncCursor() {
  return part<ImSessionSync>()->loadSessionSyncCursor();
}
void ImService::advanceSessionSyncCursor(qint64 cursor) {
  part<ImSessionSync>()->advanceSessionSyncCursor(cursor);
}
core::Task<core::Outcome<void>> ImService::applyServerSessions(QList<SessionSnapshot> snapshots) {
  return part<ImSessionSync>()->applyServerSessions(std::move(snapshots));
}
core::Task<core::Outcome<void>>
ImService::pruneSessionsMissingOnServer(QList<SessionSnapshot> snapshots) {
  return part<ImSessionSync>()->pruneSessionsMissingOnServer(std::move(snapshots));
}
void ImService::applySessionPageState(const SessionListPage& page) {
  part<ImSessionSync>()->applySessionPageState(page);
}
// Takes the records by value and moves them on, so a caller that is finished with its list can
// pass it with std::move and avoid a copy.
void ImService::publishSessionList(QList<SessionModel> records) {
  part<ImSessionSync>()->publishSessionList(std::move(records));
}
core::Task<void> ImService::backfillSessionPeerIdentity(QSet<QString> attempted) {
  return part<ImSessionSync>()->backfillSessionPeerIdentity(std::move(attempted));
}
bool ImService::sessionsSyncedRecently() const {
  return part<ImSessionSync>()->sessionsSyncedRecently();
}
// Overwrites the time without comparing, so an earlier value moves it back.
void ImService::setLastSessionResyncAt(qint64 timeMs) {
  state_->sessions.lastSessionResyncAtMs = timeMs;
}

// ---- Previews
// ------------------------------------------------------------------------------------

core::Task<core::Outcome<void>> ImService::touchSession(MessageModel message, bool countUnread) {
  return part<ImSessionPreview>()->touchSession(std::move(message), countUnread);
}
core::Task<core::Outcome<void>> ImService::updateSessionListEntry(QString sessionId,
                                                                  QString preview, qint64 timeMs,
                                                                  bool countUnread,
                                                                  QString sessionType,
                                                                  QString peerId, qint64 peerType) {
  return part<ImSessionPreview>()->updateSessionListEntry(
      std::move(sessionId), std::move(preview), timeMs, countUnread, std::move(sessionType),
      std::move(peerId), peerType);
}
core::Task<core::Outcome<void>>
ImService::refreshSessionPreview(QString sessionId, qint64 activityAt, bool clearWhenEmpty) {
  return part<ImSessionPreview>()->refreshSessionPreview(std::move(sessionId), activityAt,
                                                         clearWhenEmpty);
}
// Writes to the store only. The in-memory list isn't updated by this call, and a failure is
// reported through the Outcome.
core::Task<core::Outcome<bool>>
ImService::batchApplySessionDeltas(QMap<QString, store::SessionDelta> deltas,
                                   QHash<QString, QString> sessionTypes) {
  return store::LocalDb::batchApplySessionDeltas(std::move(deltas), std::move(sessionTypes));
}

// Received session commands.
void ImService::applySessionReadSync(const json::Json& payload) {
  part<ImUnreadCounts>()->applySessionReadSync(payload);
}
void ImService::applyUnreadSync(const json::Json& payload) {
  part<ImUnreadCounts>()->applyUnreadSync(payload);
}
void ImService::onSessionReadAck(const QString& sessionId, qint64 code,
                                 const QString& lastReadMsgId) {
  part<ImSessionReads>()->onSessionReadAck(sessionId, code, lastReadMsgId);
}
void ImService::applySessionActivity(const SessionActivity& activity) {
  part<ImPresence>()->applySessionActivity(activity);
}
void ImService::applySessionActivityList(const QString& sessionId,
                                         const std::vector<SessionActivity>& activities) {
  part<ImPresence>()->applySessionActivityList(sessionId, activities);
}
void ImService::recordSessionRevocation(const QString& sessionId, const QString& reason) {
  part<ImSessionLifecycle>()->recordSessionRevocation(sessionId, reason);
}
// Shares its path with markSessionRevoked, so a change there affects this one too.
// recordSessionRevocation is a separate operation that also takes a reason.
core::Task<void> ImService::handleSessionAccessRevoked(QString sessionId) {
  return markSessionRevoked(std::move(sessionId));
}
// The payload is taken by value, unlike in the void handlers around it, since the task may go on
// using it after the received frame has been released.
core::Task<void> ImService::applySessionSystemEvent(QString sessionId, json::Json payload) {
  return part<ImGroupEvents>()->applySessionSystemEvent(std::move(sessionId), std::move(payload));
}
core::Task<void> ImService::buildSystemEventMessage(QString sessionId, QString action,
                                                    json::Json payload) {
  return part<ImGroupEvents>()->buildSystemEventMessage(std::move(sessionId), std::move(action),
                                                        std::move(payload));
}
core::Task<bool> ImService::restoreSessionFromStore(QString sessionId) {
  return part<ImGroupEvents>()->restoreSessionFromStore(std::move(sessionId));
}
core::Task<bool> ImService::ensureSessionListed(QString sessionId) {
  return part<ImGroupEvents>()->ensureSessionListed(std::move(sessionId));
}
// The order is title, type, peer id, and three of these neighbours are QStrings. applySessionTitle
// puts the type last instead, so swapped arguments would still compile.
core::Task<void> ImService::upsertSessionHeader(QString sessionId, QString title, QString type,
                                                QString peerId, qint64 peerType) {
  return part<ImGroupEvents>()->upsertSessionHeader(std::move(sessionId), std::move(title),
                                                    std::move(type), std::move(peerId), peerType);
}
bool ImService::isSessionActive(const QString& sessionId) const {
  return part<ImGroupEvents>()->isSessionActive(sessionId);
}
void ImService::onSessionHistoryResetAck(const json::Json& payload) {
  part<ImSessionLifecycle>()->onSessionHistoryResetAck(payload);
}
void ImService::applySessionHistoryResetSync(const json::Json& payload) {
  part<ImSessionLifecycle>()->applySessionHistoryResetSync(payload);
}
void ImService::applySessionHistoryResets(const json::Json& payload) {
  part<ImSessionLifecycle>()->applySessionHistoryResets(payload);
}

// ---- Session actions
// ---------------------------------------------------------------------------------

core::Task<bool> ImService::setSessionMuted(QString sessionId, bool muted) {
  // True means the service accepted the change and the same user is still signed in. It doesn't
  // promise that the row was written, because a store failure is only logged.
  return part<ImSessionActions>()->setSessionMuted(std::move(sessionId), muted);
}
// False covers a blank id, no session service, a refusal and a change of user alike, so the caller
// can't tell them apart from the result.
core::Task<bool> ImService::setSessionPinned(QString sessionId, bool pinned) {
  return part<ImSessionActions>()->setSessionPinned(std::move(sessionId), pinned);
}
// Gives no peer identity: an empty id and type 0. It goes directly to upsertSessionHeader, so the
// checks in applySessionTitle, which skip a blank title or one equal to the id, don't apply on
// this path.
core::Task<void> ImService::renameSessionLocally(QString sessionId, QString title, QString type) {
  return upsertSessionHeader(std::move(sessionId), std::move(title), std::move(type), QString(), 0);
}
core::Task<void> ImService::applySessionTitle(QString sessionId, QString title, QString peerId,
                                              qint64 peerType, QString type) {
  return part<ImSessionActions>()->applySessionTitle(std::move(sessionId), std::move(title),
                                                     std::move(peerId), peerType, std::move(type));
}
// Reorders its arguments for applySessionTitle, where the type comes after the peer fields.
// Through that call a blank title, or one equal to the session id, leaves the whole header
// unchanged, including the type and peer passed with it.
core::Task<void> ImService::updateSessionLocally(QString sessionId, QString title, QString type,
                                                 QString peerId, qint64 peerType) {
  return applySessionTitle(std::move(sessionId), std::move(title), std::move(peerId), peerType,
                           std::move(type));
}

} // namespace yorb::im
