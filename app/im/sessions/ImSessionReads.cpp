/*
 * Clears unread counts when a session is read and delivers the matching receipts to the service. A
 * read finds the newest server message id, queueSessionRead keeps it as the session's one pending
 * receipt, and flushPendingSessionReads sends what is due and re-arms a single timer;
 * onSessionReadAck then drops or keeps the receipt. These steps share the map of pending receipts,
 * which has to be loaded from the preferences before it is changed or saved: loading clears the
 * map, and saving replaces the stored copy.
 */
#include "im/sessions/ImSessionReads.h"

#include "core/json/DecimalIds.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImFrameSender.h"
#include "im/messages/ApiService.h"
#include "im/sessions/SessionService.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

#include <algorithm>

namespace yorb::im {

namespace {

using json::Json;

// The user id is part of the key, so accounts on one device keep separate receipts.
QString pendingReadsKey(const QString& userId) {
  return QStringLiteral("pending_read_states_") + userId;
}

// Only a strictly newer id replaces a receipt.
bool isNewer(const QString& candidate, const QString& than) {
  return json::compareMessageIds(candidate, than) > 0;
}

} // namespace

qint64 readResendBackoffMs(qint64 attempts) {
  if (attempts < 1) return kReadResendFirstMs;
  // Bounds the shift. Attempt 5 gives 1000 << 4 = 16000; attempt 6 would give 32000, above the
  // cap, so later attempts skip the shift and cannot overflow however high the count gets.
  if (attempts > 5) return kReadResendMaxMs;
  return std::min(kReadResendFirstMs << (attempts - 1), kReadResendMaxMs);
}

ImSessionReads::ImSessionReads(ImService& im, ImState& state)
    : ImPart(im, state), readFlushTimer_(*state.scheduler) {}

// Empty when nobody is registered or the id is blank; loading and saving the receipts then leave
// the preferences alone.
QString ImSessionReads::signedInUserId() const {
  if (!im_.auth().isRegistered()) return {};
  return text::trimmed(im_.auth().currentUserId().value_or(QString()));
}

bool ImSessionReads::canSendReceipts() const {
  const ImConnectionState& c = state_.connection;
  return c.isConnected.value() && c.isAuthenticated.value() && c.socket;
}

// ---- Opening, leaving and reading
// ------------------------------------------------------------

bool ImSessionReads::clearUnreadLocally(const QString& id) {
  if (id.isEmpty()) return false;
  // Not awaited, so the override and the list entry change at once, without waiting for the store.
  store::LocalDb::clearSessionUnread(id);
  ImSessionState& s = state_.sessions;
  // The zero override outlives this call: it stays beside the pending receipt until
  // dropPendingRead removes both.
  s.unreadOverrides.insert(id, SessionUnreadOverride{0});
  const qsizetype row = s.sessionList.indexOf(id);
  if (row >= 0 && s.sessionList.at(row).unreadCount != 0) {
    SessionPatch patch;
    patch.unreadCount = 0;
    s.sessionList.replaceAt(row, s.sessionList.at(row).copyWith(patch));
  }
  return true;
}

void ImSessionReads::clearSessionUnread(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (clearUnreadLocally(id)) reportSessionRead(id);
}

void ImSessionReads::markSessionRead(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  // Differs from clearSessionUnread in letting the report ask the service when no server id is
  // known locally.
  if (clearUnreadLocally(id)) reportSessionRead(id, true);
}

core::Task<void> ImSessionReads::reportSessionRead(QString sessionId, bool askService) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return;
  const ImTicket ticket = state_.ticket();
  auto latest = latestReadableMessageId(id);
  QString msgId = co_await std::move(latest);
  // Checked after each wait: once the user has changed, the id found belongs to the earlier
  // account and must not be queued for the new one.
  if (!state_.isSameUser(ticket)) co_return;
  if (askService && !json::isServerMessageId(msgId)) {
    auto asked = newestMessageIdAtService(id);
    msgId = co_await std::move(asked);
    if (!state_.isSameUser(ticket)) co_return;
  }
  // With no server id from any source there is nothing to acknowledge, so the unread count stays
  // cleared locally and no receipt is queued.
  if (!json::isServerMessageId(msgId)) co_return;
  auto queued = queueSessionRead(id, msgId);
  co_await std::move(queued);
}

core::Task<QString> ImSessionReads::newestMessageIdAtService(QString sessionId) {
  co_await core::bindTo(this);
  SessionService* service = findSessionService(im_.registry());
  if (!service) co_return QString();
  auto fetch = ApiService(*service).fetchMessageHistory(std::nullopt, 1, sessionId);
  const MessageHistoryPage page = co_await std::move(fetch);
  if (page.code != 0) co_return QString();
  // Keeps the greatest id by comparison, so the order of the rows does not matter and rows without
  // a server id are passed over.
  QString newest;
  for (const Json& row : page.messages) {
    const QString msgId = text::trimmed(json::textForm(json::field(row, "msg_id")));
    if (json::isServerMessageId(msgId) && (newest.isEmpty() || isNewer(msgId, newest)))
      newest = msgId;
  }
  co_return newest;
}

core::Task<QString> ImSessionReads::latestReadableMessageId(QString sessionId) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return QString();
  // The callback may be unset, and its ids are used just while this session is the open one. If
  // none of them is a server id, the lookup goes on to the store.
  const auto& openIds = state_.sessions.openListMessageIds;
  if (openIds && im_.isOpenSession(id)) {
    QString newest;
    for (const QString& raw : openIds()) {
      const QString msgId = text::trimmed(raw);
      if (json::isServerMessageId(msgId) && (newest.isEmpty() || isNewer(msgId, newest)))
        newest = msgId;
    }
    if (!newest.isEmpty()) co_return newest;
  }
  auto read = store::LocalDb::getLatestServerMessageId(id);
  const core::Outcome<QString> stored = co_await std::move(read);
  // A failed read is logged and ends as an empty id, which reportSessionRead treats like a session
  // without server messages.
  if (!stored.ok()) {
    store::logDbError(QStringLiteral("getLatestServerMessageId(reportSessionRead)"), false,
                      stored.error().message);
    co_return QString();
  }
  co_return stored.value();
}

void ImSessionReads::autoMarkReadIfOpen(const QString& sessionId, const QString& senderId,
                                        const QString& msgId) {
  const QString id = text::trimmed(sessionId);
  // The user's own message is not something to read, so it produces no receipt even in the open
  // session.
  if (id.isEmpty() || !im_.isOpenSession(id) || im_.isOwnUser(senderId)) return;
  store::LocalDb::clearSessionUnread(id);
  SessionListModel& list = state_.sessions.sessionList;
  const qsizetype row = list.indexOf(id);
  if (row >= 0 && list.at(row).unreadCount != 0) {
    SessionPatch patch;
    patch.unreadCount = 0;
    list.replaceAt(row, list.at(row).copyWith(patch));
  }
  const QString read = text::trimmed(msgId);
  // The arriving message's own id saves the lookup; without a server id the newest known one is
  // searched instead.
  if (json::isServerMessageId(read))
    queueSessionRead(id, read);
  else
    reportSessionRead(id);
}

// ---- Receipts
// ---------------------------------------------------------------------------------

core::Task<void> ImSessionReads::queueSessionRead(QString sessionId, QString msgId) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  const QString read = text::trimmed(msgId);
  if (id.isEmpty() || !json::isServerMessageId(read)) co_return;
  ImSessionState& s = state_.sessions;
  // Loading has to come before the insert, since it clears the map and would wipe the new receipt.
  if (!s.pendingReadStatesLoaded) {
    auto load = loadPendingReadStates();
    co_await std::move(load);
  }
  const auto existing = s.pendingReadStates.constFind(id);
  // An equal or older id leaves the pending receipt with its attempts and due time. With 120
  // pending, 118 and 120 are ignored, while 125 replaces it.
  if (existing != s.pendingReadStates.cend() && !isNewer(read, existing->lastReadMsgId)) co_return;
  // Zero attempts and a due time of 0 make the receipt due at once, with nothing in flight.
  s.pendingReadStates.insert(id, PendingReadState{read, 0, 0, QString()});
  persistPendingReadStates();
  auto flush = flushPendingSessionReads();
  co_await std::move(flush);
}

core::Task<void> ImSessionReads::flushPendingSessionReads() {
  co_await core::bindTo(this);
  ImSessionState& s = state_.sessions;
  if (!s.pendingReadStatesLoaded) {
    auto load = loadPendingReadStates();
    co_await std::move(load);
  }
  // Offline the receipts stay untouched: no attempt is counted, and the timer tries again later.
  if (!canSendReceipts()) {
    scheduleReadFlush();
    co_return;
  }
  if (s.pendingReadStates.isEmpty()) {
    readFlushTimer_.cancel();
    co_return;
  }
  // Due times use the monotonic clock, so a change of the device's wall clock does not shift them;
  // the frame itself carries nowMs().
  const qint64 now = state_.monotonicMs();
  // The map is ordered by session id, which is the order receipts go out in.
  const QStringList ids = s.pendingReadStates.keys();
  // Runs over a copy of the keys, because the body writes entries back into the map.
  for (const QString& id : ids) {
    const PendingReadState st = s.pendingReadStates.value(id);
    if (st.nextAttemptAt > now) continue;
    Json payload = Json::object();
    payload["session_id"] = id.toStdString();
    payload["last_read_msg_id"] = st.lastReadMsgId.toStdString();
    if (!im_.send(makeFrame(QStringLiteral("session_read"), state_.nowMs(), std::move(payload)),
                  true)) {
      // A refused write has closed the socket; the receipts wait for it to come back.
      armReadFlush(kReadFlushOfflineMinMs);
      co_return;
    }
    const qint64 attempts = st.attempts + 1;
    // Adds 0 to 299 ms taken from the clock. At now = 100250 the jitter is 50, so a first attempt
    // is repeated at 100250 + 1000 + 50 = 101300 unless it is acknowledged before.
    const qint64 jitter = now % kReadResendJitterModuloMs;
    s.pendingReadStates.insert(id, PendingReadState{st.lastReadMsgId, attempts,
                                                    now + readResendBackoffMs(attempts) + jitter,
                                                    st.lastReadMsgId});
  }
  persistPendingReadStates();
  scheduleReadFlush();
}

void ImSessionReads::scheduleReadFlush() {
  armReadFlush(canSendReceipts() ? 0 : kReadFlushOfflineMinMs);
}

void ImSessionReads::armReadFlush(qint64 minDelayMs) {
  readFlushTimer_.cancel();
  const QMap<QString, PendingReadState>& states = state_.sessions.pendingReadStates;
  if (states.isEmpty()) return;
  qint64 earliest = states.cbegin()->nextAttemptAt;
  for (const PendingReadState& st : states)
    earliest = std::min(earliest, st.nextAttemptAt);
  // A receipt due in 2500 ms gives 2500; an overdue one gives 0 online and 1000 offline. Backoff
  // plus jitter can pass the 30000 cap; the timer then fires early, the flush skips what is not
  // due and arms it again for the rest.
  const qint64 delay = std::max(
      std::clamp<qint64>(earliest - state_.monotonicMs(), 0, kReadResendMaxMs), minDelayMs);
  readFlushTimer_.startOnce(delay, [this] { flushPendingSessionReads(); });
}

void ImSessionReads::dropPendingRead(const QString& sessionId) {
  state_.sessions.pendingReadStates.remove(sessionId);
  state_.sessions.unreadOverrides.remove(sessionId);
  persistPendingReadStates();
  scheduleReadFlush();
}

void ImSessionReads::onSessionReadAck(const QString& sessionId, qint64 code,
                                      const QString& ackedId) {
  const QString id = text::trimmed(sessionId);
  QMap<QString, PendingReadState>& states = state_.sessions.pendingReadStates;
  const auto found = states.constFind(id);
  // An answer can arrive after its receipt is gone, for example a second one after a resend, and
  // is ignored.
  if (found == states.cend()) return;
  const PendingReadState st = *found;
  // These two codes end the receipt for good: it is dropped together with the unread override and
  // not sent again.
  if (code == 4001 || code == 4003) {
    dropPendingRead(id);
    return;
  }
  if (code != 0) return; // kept, and sent again when its time comes
  QString acked = text::trimmed(ackedId);
  // An answer without a usable id is taken to mean the id last sent. If 120 was sent and is still
  // the one wanted, a blank answer completes it.
  if (!json::isServerMessageId(acked)) acked = st.inFlightMsgId;
  if (json::compareMessageIds(acked, st.lastReadMsgId) >= 0) {
    dropPendingRead(id);
    return;
  }
  // An answer for an older receipt than the one now wanted.
  if (json::isServerMessageId(st.inFlightMsgId) &&
      json::compareMessageIds(acked, st.inFlightMsgId) >= 0) {
    states.insert(id, PendingReadState{st.lastReadMsgId, 0, 0, QString()});
    persistPendingReadStates();
    flushPendingSessionReads();
    return;
  }
  // The answer covers less than is wanted, such as 120 when 125 is pending. The receipt keeps its
  // due time and the timer is set again.
  scheduleReadFlush();
}

// ---- Persistence
// ------------------------------------------------------------------------------

core::Task<void> ImSessionReads::loadPendingReadStates() {
  ImSessionState& s = state_.sessions;
  // Nothing here waits, so no second load can start while one runs.
  if (s.pendingReadStatesLoaded) co_return;
  s.pendingReadStates.clear();
  const QString userId = signedInUserId();
  // With no signed-in user the map stays empty but still counts as loaded.
  if (!userId.isEmpty()) {
    QString text;
    if (const std::shared_ptr<core::Preferences> prefs = im_.preferences())
      text = prefs->getString(pendingReadsKey(userId)).value_or(QString());
    if (!text.isEmpty()) {
      const std::string raw = text.toStdString();
      Json decoded;
      QString error;
      // Nesting depth is checked before the text reaches the parser; a failure here or there is
      // logged, and the session starts with no pending receipts.
      if (!json::jsonNestingWithin(raw)) {
        error = QStringLiteral("nested too deep");
      } else {
        try {
          decoded = Json::parse(raw);
        } catch (const std::exception& e) {
          error = QString::fromUtf8(e.what());
        }
      }
      if (!error.isEmpty()) {
        core::writeLog(QStringLiteral("Load pending read states failed: ") + error);
      } else if (decoded.is_object()) {
        for (const auto& [key, value] : decoded.items()) {
          const QString id = text::trimmed(QString::fromStdString(key));
          const QString read = json::trimmedOrEmpty(value);
          // A blank session or an id that is no server id is skipped, and the remaining entries
          // still load.
          if (id.isEmpty() || !json::isServerMessageId(read)) continue;
          s.pendingReadStates.insert(id, PendingReadState{read, 0, 0, QString()});
        }
      }
    }
  }
  s.pendingReadStatesLoaded = true;
}

void ImSessionReads::persistPendingReadStates() {
  const ImSessionState& s = state_.sessions;
  // Saving before the load would replace the stored receipts with a map that does not hold them
  // yet.
  if (!s.pendingReadStatesLoaded) return;
  const QString userId = signedInUserId();
  if (userId.isEmpty()) return;
  // An empty map is saved too, so acknowledged receipts do not come back after a restart.
  Json map = Json::object();
  for (auto it = s.pendingReadStates.cbegin(); it != s.pendingReadStates.cend(); ++it)
    map[it.key().toStdString()] = it->lastReadMsgId.toStdString();
  im_.savePreferenceMap(pendingReadsKey(userId), std::move(map));
}

// Clears memory without saving, so the receipts in the preference survive. Resetting the loaded
// flag makes the next queue or flush read them again for whoever is signed in then.
void ImSessionReads::onRuntimeStateReset() {
  readFlushTimer_.cancel();
  ImSessionState& s = state_.sessions;
  s.pendingReadStates.clear();
  s.pendingReadStatesLoaded = false;
}

} // namespace yorb::im
