/*
 * Keeps two maps of session id to mark time, one for deleted and one for revoked sessions, in
 * shared state and mirrors them to per-user preferences. A local deletion or revocation loads the
 * stored map first, adds its mark, saves the map and ends in removeSessionLocally. Resets reported
 * by the service feed the same deletion map and use the same removal. Methods that wait take a
 * ticket beforehand and compare it afterwards, so a result for one user is not applied to the
 * next. The loaded flags tie this together: saving is refused until the stored map has been read,
 * and the runtime reset lowers them again.
 */
#include "im/sessions/ImSessionLifecycle.h"

#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImFrameSender.h"
#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionService.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

#include <algorithm>

namespace yorb::im {

namespace {

using json::Json;

const QString kDeletedPrefix = QStringLiteral("deleted_sessions_");
const QString kRevokedPrefix = QStringLiteral("revoked_sessions_");

// QHash gives its keys in no fixed order, so sorting makes the sending order repeatable. The order
// is by text, so "10" comes before "9". The result is a copy, so a loop over it is not disturbed
// when the map changes.
QStringList sortedIds(const QHash<QString, qint64>& marks) {
  QStringList ids = marks.keys();
  std::sort(ids.begin(), ids.end());
  return ids;
}

} // namespace

// Empty when nobody is registered or the id is blank. Loading and saving both treat that as having
// no storage key and do nothing.
QString ImSessionLifecycle::signedInUserId() const {
  if (!im_.auth().isRegistered()) return {};
  return text::trimmed(im_.auth().currentUserId().value_or(QString()));
}

// All three conditions must hold, so a connection that is still authenticating does not count.
// Callers drop their frame when this is false; the deletion mark remains, and
// syncDeletedSessionHistoryResets sends it later.
bool ImSessionLifecycle::canSendResets() const {
  const ImConnectionState& c = state_.connection;
  return c.isConnected.value() && c.isAuthenticated.value() && c.socket;
}

// ---- The marks
// -----------------------------------------------------------------------------------

void ImSessionLifecycle::loadMarks(QHash<QString, qint64>& marks, const QString& keyPrefix,
                                   const QString& what) {
  // Cleared before the early returns, so that without a user or stored text the map ends up empty
  // instead of keeping older marks.
  marks.clear();
  const QString userId = signedInUserId();
  if (userId.isEmpty()) return;
  QString text;
  if (const std::shared_ptr<core::Preferences> prefs = im_.preferences())
    text = prefs->getString(keyPrefix + userId).value_or(QString());
  if (text.isEmpty()) return;
  const std::string raw = text.toStdString();
  Json decoded;
  QString error;
  // Depth is checked before parsing, so text nested too deep never reaches the parser. It takes
  // the same logging path as a parse error.
  if (!json::jsonNestingWithin(raw)) {
    error = QStringLiteral("nested too deep");
  } else {
    try {
      decoded = Json::parse(raw);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
  }
  // After a failure the map stays empty, and the loaders still set their flag, so the read is not
  // tried again before a reset.
  if (!error.isEmpty()) {
    core::writeLog(QStringLiteral("Load %1 sessions failed: ").arg(what) + error);
    return;
  }
  if (!decoded.is_object()) return;
  for (const auto& [key, value] : decoded.items()) {
    const QString id = text::trimmed(QString::fromStdString(key));
    const qint64 at = json::toIntOrZero(value);
    // Bad entries are skipped one by one instead of failing the whole map. From {" a ": 1700, "b":
    // 0} a single mark remains, "a" at 1700.
    if (!id.isEmpty() && at > 0) marks.insert(id, at);
  }
}

// Nothing waits inside, so a second load cannot start while one runs.
core::Task<void> ImSessionLifecycle::loadDeletedSessions() {
  ImSessionState& s = state_.sessions;
  // Loading clears the map before filling it, so a repeat would discard marks not yet saved. The
  // flag prevents that until onRuntimeStateReset lowers it.
  if (s.deletedSessionsLoaded) co_return;
  loadMarks(s.deletedSessions, kDeletedPrefix, QStringLiteral("deleted"));
  s.deletedSessionsLoaded = true;
}

// Has its own flag, so having loaded the deleted marks does not count as having loaded these.
core::Task<void> ImSessionLifecycle::loadRevokedSessions() {
  ImSessionState& s = state_.sessions;
  if (s.revokedSessionsLoaded) co_return;
  loadMarks(s.revokedSessions, kRevokedPrefix, QStringLiteral("revoked"));
  s.revokedSessionsLoaded = true;
}

void ImSessionLifecycle::persistMarks(const QHash<QString, qint64>& marks, bool loaded,
                                      const QString& keyPrefix) {
  // The whole map is written, not just the change. If "a" and "b" are stored and memory holds "c"
  // alone because nothing was loaded, saving would lose "a" and "b".
  if (!loaded) return;
  const QString userId = signedInUserId();
  if (userId.isEmpty()) return;
  // Starts as an object because a default Json is null, which is what an empty map would otherwise
  // hand over.
  Json map = Json::object();
  for (auto it = marks.cbegin(); it != marks.cend(); ++it)
    map[it.key().toStdString()] = it.value();
  im_.savePreferenceMap(keyPrefix + userId, std::move(map));
}

void ImSessionLifecycle::persistDeletedSessions() {
  const ImSessionState& s = state_.sessions;
  persistMarks(s.deletedSessions, s.deletedSessionsLoaded, kDeletedPrefix);
}

void ImSessionLifecycle::persistRevokedSessions() {
  const ImSessionState& s = state_.sessions;
  persistMarks(s.revokedSessions, s.revokedSessionsLoaded, kRevokedPrefix);
}

// A mark covers its session for any time from 0 up: with a mark at 1000, a time of 2000 also gives
// true. That ends when the mark is removed, as ImSessionList::forgetDeletedSession does.
bool ImSessionLifecycle::isLocallyDeletedSession(const QString& sessionId, qint64 time) const {
  const QString id = text::trimmed(sessionId);
  return !id.isEmpty() && time >= 0 && state_.sessions.deletedSessions.contains(id);
}

// ---- Deleting and the history-reset exchange
// -------------------------------------------------------------

core::Task<void> ImSessionLifecycle::applySessionDeletion(QString sessionId) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return;
  // If the user changes while the marks load, the deletion is dropped instead of being recorded
  // for the next user.
  const ImTicket ticket = state_.ticket();
  auto load = loadDeletedSessions();
  co_await std::move(load);
  if (!state_.isSameUser(ticket)) co_return;
  // One clock reading serves both the mark and the frame, so the service gets exactly the time
  // stored here. The mark is saved before the wait on the database below.
  const qint64 now = state_.nowMs();
  state_.sessions.deletedSessions.insert(id, now);
  persistDeletedSessions();
  sendSessionHistoryReset(id, now);
  // Started first: its look-up of the newest message reaches the store before the deletion.
  im_.reportSessionRead(id);
  auto removal = removeSessionLocally(id, false);
  co_await std::move(removal);
}

// Nothing is queued when the connection is not ready. A time below 1 is replaced by the current
// time, so 0 becomes now while 1 is sent as it stands.
void ImSessionLifecycle::sendSessionHistoryReset(const QString& sessionId, qint64 deletedAt) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty() || !canSendResets()) return;
  const qint64 now = state_.nowMs();
  Json payload{{"session_id", id.toStdString()}, {"deleted_at", deletedAt < 1 ? now : deletedAt}};
  im_.send(makeFrame(QStringLiteral("session_history_reset"), now, std::move(payload)), true);
}

void ImSessionLifecycle::querySessionHistoryResets() {
  if (!canSendResets()) return;
  im_.send(makeFrame(QStringLiteral("session_history_resets_query"), state_.nowMs()), true);
}

// Does not load the marks itself, so loadDeletedSessions must have run or the stored ones are not
// announced. Marks stay after sending, so each call repeats them all with their original times.
core::Task<void> ImSessionLifecycle::syncDeletedSessionHistoryResets() {
  if (!canSendResets()) co_return;
  querySessionHistoryResets();
  const QHash<QString, qint64>& marks = state_.sessions.deletedSessions;
  for (const QString& id : sortedIds(marks))
    sendSessionHistoryReset(id, marks.value(id));
}

core::Task<void> ImSessionLifecycle::queueDeletedSessionReadClears() {
  for (const QString& id : sortedIds(state_.sessions.deletedSessions))
    im_.reportSessionRead(id);
  // Without this statement the body would contain no coroutine keyword and could not produce the
  // task by itself.
  co_return;
}

// Takes a batch of resets and lets a mark move forward only. With a mark at 500, entries at 400
// and 500 are skipped and one at 700 replaces it; a session without a mark counts as 0. The
// removal is not awaited, so the loop does not wait for the database.
void ImSessionLifecycle::applySessionHistoryResets(const Json& payload) {
  const Json& resets = json::field(payload, "resets");
  if (!resets.is_array()) return;
  QHash<QString, qint64>& marks = state_.sessions.deletedSessions;
  bool changed = false;
  for (const Json& element : resets) {
    if (!element.is_object()) continue;
    const QString id = json::trimmedOrEmpty(json::field(element, "session_id"));
    const qint64 at = json::toIntOrZero(json::field(element, "deleted_at"));
    if (id.isEmpty() || at <= 0) continue;
    if (marks.value(id, 0) >= at) continue;
    marks.insert(id, at);
    removeSessionLocally(id, false);
    changed = true;
  }
  // One save covers the whole batch, and none happens when no mark moved.
  if (changed) persistDeletedSessions();
}

// Handles a single reset and, unlike the batch, accepts an equal time. With a mark at 500, a time
// of 499 is ignored while 500 and 501 are applied.
void ImSessionLifecycle::applySessionHistoryResetSync(const Json& payload) {
  const QString id = json::trimmedOrEmpty(json::field(payload, "session_id"));
  const qint64 at = json::toIntOrZero(json::field(payload, "deleted_at"));
  if (id.isEmpty() || at <= 0) return;
  QHash<QString, qint64>& marks = state_.sessions.deletedSessions;
  // An equal mark applies again: the service repeats what another device already did here.
  if (at < marks.value(id, 0)) return;
  marks.insert(id, at);
  persistDeletedSessions();
  removeSessionLocally(id, false);
}

void ImSessionLifecycle::onSessionHistoryResetAck(const Json& payload) {
  const QString id = json::trimmedOrEmpty(json::field(payload, "session_id"));
  const qint64 code = json::toIntOrZero(json::field(payload, "code"));
  // Code 0 means success and needs no action; the mark stays in place.
  if (id.isEmpty() || code == 0) return;
  // A forbidden session loses its mark, so later syncs stop announcing it. Other failures keep the
  // mark and are therefore sent again.
  if (code == kSessionForbiddenCode) im_.forgetDeletedSession(id);
  core::writeLog(QStringLiteral("session_history_reset_ack failed sid=%1 code=%2 msg=%3")
                     .arg(id)
                     .arg(code)
                     .arg(json::textForm(json::field(payload, "msg"))));
}

// ---- Revocation and the access probe
// ---------------------------------------------------------------------

void ImSessionLifecycle::recordSessionRevocation(const QString& sessionId, const QString& reason) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  ImSessionState& s = state_.sessions;
  // The reason is stored before the new revisions are assigned, so code that reacts to a revision
  // finds its reason already there.
  s.sessionRemovalReasons.insert(id, text::trimmed(reason));
  QHash<QString, qint64> revisions = s.sessionRemovalRevisions.value();
  // A missing id starts at 0, so the first removal gives 1 and the next 2. A repeat with the same
  // reason can thus still be told apart.
  revisions[id] += 1;
  s.sessionRemovalRevisions = std::move(revisions);
}

// Follows the same steps as applySessionDeletion but in the revoked map, sends nothing to the
// service and keeps the messages.
core::Task<void> ImSessionLifecycle::markSessionRevoked(QString sessionId) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return;
  const ImTicket ticket = state_.ticket();
  auto load = loadRevokedSessions();
  co_await std::move(load);
  if (!state_.isSameUser(ticket)) co_return;
  state_.sessions.revokedSessions.insert(id, state_.nowMs());
  persistRevokedSessions();
  auto removal = removeSessionLocally(id, true);
  co_await std::move(removal);
}

core::Task<void> ImSessionLifecycle::probeSessionAccess(QString sessionId) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return;
  QSet<QString>& probes = state_.sessions.accessProbesInFlight;
  if (probes.contains(id)) co_return;
  // Entered before the wait, so a second probe of the same session returns at once while this one
  // is running.
  probes.insert(id);
  const ImTicket ticket = state_.ticket();
  if (SessionService* service = findSessionService(im_.registry())) {
    auto detail = fetchSessionDetail(*service, id);
    const SessionDetailResult result = co_await std::move(detail);
    if (state_.isSameUser(ticket)) {
      // Both answers mean the session is out of reach. It then takes the full deletion path, so
      // its messages go too and a reset is sent, unlike in markSessionRevoked.
      if (result.code == kSessionForbiddenCode || result.code == kSessionNotFoundCode) {
        recordSessionRevocation(id, QStringLiteral("revoked"));
        auto deletion = applySessionDeletion(id);
        co_await std::move(deletion);
      } else if (!result.succeeded()) {
        // Other failures say nothing about access, so the session stays and the error is just
        // logged. An empty message with code 500 is logged as "code 500".
        const QString error =
            result.message.isEmpty() ? QStringLiteral("code %1").arg(result.code) : result.message;
        core::writeLog(QStringLiteral("Probe session access failed sid=%1 err=%2").arg(id, error));
      }
    }
  }
  // A reset in between already emptied the set; removing again does no harm.
  state_.sessions.accessProbesInFlight.remove(id);
}

// ---- Local removal
// ---------------------------------------------------------------------------------------

core::Task<void> ImSessionLifecycle::removeSessionLocally(QString sessionId, bool keepMessages) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return;
  const ImTicket ticket = state_.ticket();
  // Read before the wait and passed along, so the deletion names the user for whom it was started.
  const auto forUser = store::LocalDb::activeUserId();
  const QString label = keepMessages
                            ? QStringLiteral("deleteSessionRow(removeSessionLocally)")
                            : QStringLiteral("deleteSessionWithMessages(removeSessionLocally)");
  auto removal = keepMessages ? store::LocalDb::deleteSessionRow(id, forUser)
                              : store::LocalDb::deleteSessionWithMessages(id, forUser);
  const core::Outcome<bool> removed = co_await std::move(removal);
  // A database failure is logged but does not stop the removal from the list.
  if (!removed.ok()) store::logDbError(label, true, removed.error().message);
  // From here on the state in memory is changed, and after a switch it belongs to another user.
  if (!state_.isSameUser(ticket)) co_return;
  ImSessionState& s = state_.sessions;
  if (s.sessionList.indexOf(id) >= 0) {
    QList<SessionModel> rest = s.sessionList.items();
    rest.removeIf([&id](const SessionModel& m) { return m.sessionId == id; });
    s.sessionList.assign(std::move(rest));
  }
  if (s.sessionActivities.value().contains(id)) {
    SessionActivities activities = s.sessionActivities.value();
    activities.remove(id);
    s.sessionActivities = std::move(activities);
  }
  // Left last, when the list entry and activity are already gone.
  if (im_.isOpenSession(id)) im_.leaveCurrentSession();
}

// Lowers the flags while ImSessionList::onRuntimeStateReset empties the maps. The two belong
// together: with the flags down persistMarks refuses to write, so the emptied maps cannot replace
// the stored marks before the next load.
void ImSessionLifecycle::onRuntimeStateReset() {
  ImSessionState& s = state_.sessions;
  s.deletedSessionsLoaded = false;
  s.revokedSessionsLoaded = false;
  s.sessionRemovalRevisions = QHash<QString, qint64>();
  s.accessProbesInFlight.clear();
}

} // namespace yorb::im
