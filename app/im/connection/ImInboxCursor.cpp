/*
 * Resolves, advances and stores the signed-in user's inbox position, and sends the pull_sync
 * requests that name it. The working values live in state_.inbox, while the preferences hold the
 * copies that outlive the process. Nothing is written to the cursor key until loadInboxSeqCursor
 * has resolved the stored value against the message store. schedulePullSync gathers requests and
 * runScheduledPullSync hands the pending since value to pullSync. The coroutines that read the
 * store take a ticket first and check it after each wait, so a result read for one user is not
 * applied to the next.
 */
#include "im/connection/ImInboxCursor.h"

#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImFrameSender.h"
#include "im/connection/InboxSeqRange.h"
#include "store/LocalDb.h"

#include <algorithm>

namespace yorb::im {

namespace {

using json::Json;

QString cursorKey(const QString& userId) {
  return QStringLiteral("inbox_seq_cursor_") + userId;
}

QString floorKey(const QString& userId) {
  return QStringLiteral("bootstrap_inbox_seq_floor_") + userId;
}

} // namespace

// With no floor, a local maximum of 120, 40 messages and a stored cursor of 150, the result is
// 150. With a local maximum of 0 and no messages the same stored 150 gives 0, unless the store was
// a replacement or a floor exists: a floor of 100 gives 150 again.
qint64 resolveInboxCursor(qint64 floor, qint64 localMax, qint64 messageCount, qint64 persisted,
                          bool storeReplaced) {
  // A value no sequence can have (saved before such values were refused) takes no part.
  const auto usable = [](qint64 value, const char* what) {
    if (value <= kMaxInboxSeq) return value;
    core::writeLog(QStringLiteral("⚠️ ImService inbox cursor ignored implausible ") +
                   QLatin1String(what) + QLatin1Char('=') + QString::number(value));
    // Zero loses to every positive candidate in the maximum below, and a refused stored cursor no
    // longer meets the persisted >= 1 test of the reset.
    return qint64(0);
  };
  floor = usable(floor, "floor");
  localMax = usable(localMax, "local maximum");
  persisted = usable(persisted, "stored cursor");
  // The message count is tested besides the maximum: messages stored without a sequence number
  // still show that the store is not empty.
  if (localMax <= 0 && messageCount <= 0 && persisted >= 1 && floor <= 0 && !storeReplaced) {
    core::writeLog(QStringLiteral("ImService inbox cursor reset: local message store is empty but "
                                  "persisted cursor=") +
                   QString::number(persisted));
    return 0;
  }
  return std::max({localMax, persisted, floor});
}

std::optional<QString> ImInboxCursor::signedInUserId() const {
  const ImAuthLink& auth = im_.auth();
  if (!auth.isRegistered()) return std::nullopt;
  // Trimmed, so an id of blanks counts as no user and never becomes part of a preference key.
  const QString id = text::trimmed(auth.currentUserId().value_or(QString()));
  if (id.isEmpty()) return std::nullopt;
  return id;
}

bool ImInboxCursor::canPull() const {
  const ImConnectionState& c = state_.connection;
  return c.isConnected.value() && c.isAuthenticated.value() && c.socket;
}

core::Task<void> ImInboxCursor::loadInboxSeqCursor() {
  co_await core::bindTo(this);
  ImInboxState& in = state_.inbox;
  if (in.inboxCursorLoaded) co_return;
  const ImTicket ticket = state_.ticket();
  // Remembered to detect an advanceInboxSeq call that lands while the reads below are waiting.
  const qint64 before = in.inboxSeqCursor;
  auto maxRead = store::LocalDb::getMaxInboxSeq();
  const core::Outcome<qint64> localMax = co_await maxRead;
  if (!state_.isSameUser(ticket)) co_return;
  auto countRead = store::LocalDb::tableCounts();
  const core::Outcome<store::LocalDbCounts> counts = co_await countRead;
  // Another user signed in meanwhile, or a load that started alongside finished first.
  if (!state_.isSameUser(ticket) || in.inboxCursorLoaded) co_return;
  if (!localMax.ok() || !counts.ok()) {
    // A failed read is no empty store: the cursor stays unresolved and the next need tries again.
    core::writeLog(QStringLiteral("⚠️ ImService inbox cursor load failed: ") +
                   (localMax.ok() ? counts.error().message : localMax.error().message));
    co_return;
  }
  // Nothing waits from here to the end, so the user and loaded checks above still hold when the
  // cursor is written.
  loadBootstrapInboxFloor();
  qint64 persisted = 0;
  if (const std::optional<QString> userId = signedInUserId()) {
    if (const std::shared_ptr<core::Preferences> prefs = im_.preferences())
      persisted = prefs->getInt(cursorKey(*userId)).value_or(0);
  }
  const bool replaced = store::LocalDb::takeStoreReplaced(signedInUserId().value_or(QString()));
  qint64 resolved = resolveInboxCursor(in.bootstrapInboxSeqFloor, localMax.value(),
                                       counts.value().messages, persisted, replaced);
  // A message applied while the store was read is not taken back.
  if (in.inboxSeqCursor != before) resolved = std::max(resolved, in.inboxSeqCursor);
  // If a message moved the cursor to 205 during the reads and they resolve to 200, 205 stays. If
  // the cursor did not move, the resolved value replaces it even when lower, which lets a reset to
  // 0 take effect.
  in.inboxSeqCursor = resolved;
  // Set before the save, which returns early while this flag is false.
  in.inboxCursorLoaded = true;
  saveInboxSeqCursor();
}

// Older and repeated numbers are ignored: from 10, a 12 moves the cursor to 12 and a following 11
// changes nothing. Before the load has finished the cursor moves in memory alone;
// loadInboxSeqCursor then merges and stores it.
void ImInboxCursor::advanceInboxSeq(const Json& value) {
  const qint64 seq = inboxSeqOrZero(value, u"cursor advance");
  ImInboxState& in = state_.inbox;
  if (seq <= 0 || seq <= in.inboxSeqCursor) return;
  in.inboxSeqCursor = seq;
  saveInboxSeqCursor();
}

// Returns the cursor as it stands afterwards: from 50, a value of 40 returns 50 and a value of 60
// returns 60.
qint64 ImInboxCursor::advanceInboxSeqAtLeast(qint64 value) {
  advanceInboxSeq(Json(std::max(state_.inbox.inboxSeqCursor, value)));
  return state_.inbox.inboxSeqCursor;
}

void ImInboxCursor::saveInboxSeqCursor() {
  // Until the load has finished, the value in memory may be lower than the stored one and would
  // overwrite it.
  if (!state_.inbox.inboxCursorLoaded) return;
  const std::optional<QString> userId = signedInUserId();
  if (!userId) return;
  persistInboxSeqCursor(*userId, state_.inbox.inboxSeqCursor);
}

void ImInboxCursor::persistInboxSeqCursor(const QString& userId, qint64 value) {
  // It moves with every acknowledgement and pushed message: batched, so that it costs no file
  // write on the UI thread each time. One lost with the process is no loss: the cursor resolves
  // to at least the store's highest sequence.
  if (const std::shared_ptr<core::Preferences> prefs = im_.preferences())
    prefs->setIntBatched(cursorKey(userId), value);
}

void ImInboxCursor::loadBootstrapInboxFloor() {
  ImInboxState& in = state_.inbox;
  if (in.bootstrapFloorLoaded) return;
  qint64 floor = 0;
  if (const std::optional<QString> userId = signedInUserId()) {
    if (const std::shared_ptr<core::Preferences> prefs = im_.preferences())
      floor = prefs->getInt(floorKey(*userId)).value_or(0);
  }
  in.bootstrapInboxSeqFloor = floor;
  // Set even when no floor was found, so the preference is read once until the runtime state is
  // reset.
  in.bootstrapFloorLoaded = true;
}

void ImInboxCursor::raiseBootstrapInboxFloor(const Json& value) {
  const qint64 floor = inboxSeqOrZero(value, u"bootstrap floor");
  ImInboxState& in = state_.inbox;
  if (floor <= 0 || floor <= in.bootstrapInboxSeqFloor) return;
  in.bootstrapInboxSeqFloor = floor;
  // Marks the floor as loaded, otherwise a later loadBootstrapInboxFloor would replace the raised
  // value with the stored one, and the save below would do nothing.
  in.bootstrapFloorLoaded = true;
  saveBootstrapInboxFloor();
}

void ImInboxCursor::saveBootstrapInboxFloor() {
  if (!state_.inbox.bootstrapFloorLoaded) return;
  const std::optional<QString> userId = signedInUserId();
  if (!userId) return;
  persistBootstrapInboxFloor(*userId, state_.inbox.bootstrapInboxSeqFloor);
}

// A value of 0 is stored as an absent key, which loadBootstrapInboxFloor reads back as 0.
void ImInboxCursor::persistBootstrapInboxFloor(const QString& userId, qint64 value) {
  const std::shared_ptr<core::Preferences> prefs = im_.preferences();
  if (!prefs) return;
  if (value > 0)
    prefs->setInt(floorKey(userId), value);
  else
    prefs->remove(floorKey(userId));
}

void ImInboxCursor::clearBootstrapInboxFloor() {
  QString userId = signedInUserId().value_or(QString());
  // After a sign-out the authentication service names no user, so the store's active user
  // identifies the key. The floor in state_.inbox is not changed here.
  if (userId.isEmpty()) userId = text::trimmed(store::LocalDb::activeUserId().value_or(QString()));
  if (userId.isEmpty()) return;
  // The cursor key stays: it is the user's even after a sign-out.
  if (const std::shared_ptr<core::Preferences> prefs = im_.preferences())
    prefs->remove(floorKey(userId));
}

core::Task<void> ImInboxCursor::applyLatestInboxSeq(Json payload) {
  co_await core::bindTo(this);
  if (!payload.is_object()) co_return;
  const qint64 latest = inboxSeqOrZero(json::field(payload, "latest_inbox_seq"), u"auth_ack");
  if (latest <= 0) co_return;
  const ImTicket ticket = state_.ticket();
  // Loaded first, so that a cursor kept from an earlier run takes part in the emptiness test
  // below.
  auto load = loadInboxSeqCursor();
  co_await load;
  if (!state_.isSameUser(ticket)) co_return;
  auto countRead = store::LocalDb::tableCounts();
  const core::Outcome<store::LocalDbCounts> counts = co_await countRead;
  if (!state_.isSameUser(ticket)) co_return;
  // Only a store known to be empty skips the service's history.
  if (!counts.ok()) {
    core::writeLog(QStringLiteral("⚠️ ImService inbox bootstrap skipped: ") +
                   counts.error().message);
    co_return;
  }
  // With no messages, no cursor and a latest number of 900, floor and cursor both become 900 and
  // the next pull asks for what follows. The floor is needed too: without it, a restart over the
  // still empty store would resolve the stored 900 back to 0.
  if (counts.value().messages < 1 && state_.inbox.inboxSeqCursor < 1) {
    raiseBootstrapInboxFloor(Json(latest));
    advanceInboxSeq(Json(latest));
  }
}

core::Task<void> ImInboxCursor::pullSync(std::optional<qint64> sinceSeq) {
  co_await core::bindTo(this);
  if (!canPull()) co_return;
  // Stamped before the waits below, so requests scheduled while the cursor loads are already
  // coalesced against this pull.
  state_.inbox.lastPullSyncAtMs = state_.monotonicMs();
  const ImTicket ticket = state_.ticket();
  auto load = loadInboxSeqCursor();
  co_await load;
  if (!state_.isCurrent(ticket)) co_return;
  auto maxRead = store::LocalDb::getMaxInboxSeq();
  const core::Outcome<qint64> localMax = co_await maxRead;
  // The pull names this user's cursor on this socket, or nothing.
  if (!state_.isCurrent(ticket)) co_return;
  qint64 since = 0;
  // A given value, 0 included, is named as it is and leaves the cursor alone.
  if (sinceSeq && *sinceSeq >= 0) {
    since = *sinceSeq;
  } else {
    if (!state_.inbox.inboxCursorLoaded) {
      core::writeLog(
          QStringLiteral("⚠️ ImService pull_sync skipped: inbox cursor unavailable"));
      co_return;
    }
    // A failed read counts as 0, which leaves the cursor where it is.
    since = advanceInboxSeqAtLeast(localMax.ok() ? localMax.value() : 0);
  }
  Json payload = Json::object();
  payload["last_inbox_seq"] = QString::number(since).toStdString();
  im_.send(makeFrame(QStringLiteral("pull_sync"), std::nullopt, std::move(payload)), true);
}

void ImInboxCursor::schedulePullSync(std::optional<qint64> sinceSeq) {
  ImInboxState& in = state_.inbox;
  if (sinceSeq && *sinceSeq >= 0 &&
      (in.pendingPullSinceSeq < 1 || *sinceSeq < in.pendingPullSinceSeq))
    in.pendingPullSinceSeq = *sinceSeq;
  // With the last pull at 10000 and the clock at 10500, 1500 ms remain. Requests for 80 and then
  // 60 within that time lead to one pull at 12000 that names 60. Without an earlier pull the
  // request runs at once.
  const qint64 remaining = in.lastPullSyncAtMs == 0
                               ? 0
                               : in.lastPullSyncAtMs + kPullSyncCoalesceMs - state_.monotonicMs();
  if (remaining <= 0) {
    in.pullSyncTimer.cancel();
    runScheduledPullSync();
    return;
  }
  // An armed timer keeps its time; the new since value has joined the pending one.
  if (!in.pullSyncTimer.isPending())
    in.pullSyncTimer.startOnce(remaining, [this] { runScheduledPullSync(); });
}

core::Task<void> ImInboxCursor::runScheduledPullSync() {
  co_await core::bindTo(this);
  ImInboxState& in = state_.inbox;
  in.pullSyncTimer.cancel();
  // Returns before the pending value is taken, so that value waits for a run that can send.
  if (!canPull()) co_return;
  std::optional<qint64> since;
  if (in.pendingPullSinceSeq >= 1) since = in.pendingPullSinceSeq;
  // Cleared before the pull waits: a value scheduled meanwhile belongs to the next run and must
  // not be wiped afterwards.
  in.pendingPullSinceSeq = 0;
  auto pulled = pullSync(since);
  co_await pulled;
}

core::Task<void> ImInboxCursor::savePreferenceMap(QString key, Json map) {
  co_await core::bindTo(this);
  const std::shared_ptr<core::Preferences> prefs = im_.preferences();
  if (!prefs) co_return;
  // An empty map, or a value that is no map, is stored as an absent key.
  if (!map.is_object() || map.empty()) {
    prefs->remove(key);
    co_return;
  }
  // The replace handler puts a substitute character for invalid UTF-8, where the default handler
  // would throw.
  prefs->setString(
      key, QString::fromStdString(map.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void ImInboxCursor::onChannelClosed() {
  state_.inbox.pullSyncTimer.cancel();
}

void ImInboxCursor::onDisconnected() {
  state_.inbox.pullSyncTimer.cancel();
}

// Clearing both loaded flags makes the next load read the next user's keys; the stored preferences
// are untouched. A zero pull time lets that user's first scheduled pull go without delay.
void ImInboxCursor::onRuntimeStateReset() {
  ImInboxState& in = state_.inbox;
  in.pullSyncTimer.cancel();
  in.inboxSeqCursor = 0;
  in.inboxCursorLoaded = false;
  in.bootstrapInboxSeqFloor = 0;
  in.bootstrapFloorLoaded = false;
  in.pendingPullSinceSeq = 0;
  in.lastPullSyncAtMs = 0;
}

} // namespace yorb::im
