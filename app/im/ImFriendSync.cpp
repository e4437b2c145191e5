// The friend side of the chat service: the friend-sync request, the friend event cursor and the
// hand-over of friend events to the friend service through the friend link. friend_sync_resp pages
// (handled by the dispatcher) advance the cursor and ask for the next page, with or without the
// friend service.
#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/connection/ImFrameSender.h"

namespace yorb::im {

namespace {

QString friendCursorKey(const QString& userId) {
  return QStringLiteral("friend_event_seq_") + userId;
}

QString signedInUserId(ImAuthLink& auth) {
  return text::trimmed(auth.currentUserId().value_or(QString()));
}

// Reads the signed-in user's stored cursor, once until the next reset.
void ensureCursorLoaded(ImService& im) {
  ImState& s = im.state();
  if (s.friendEventSeqLoaded) return;
  const QString userId = signedInUserId(im.auth());
  qint64 cursor = 0;
  if (!userId.isEmpty()) {
    if (const std::shared_ptr<core::Preferences> prefs = im.preferences())
      cursor = prefs->getInt(friendCursorKey(userId)).value_or(0);
  }
  s.friendEventSeq = cursor;
  s.friendEventSeqLoaded = true;
}

} // namespace

core::Task<void> ImService::loadFriendEventSeq() {
  ensureCursorLoaded(*this);
  co_return;
}

core::Task<void> ImService::saveFriendEventSeq(QString userId, qint64 value) {
  if (const std::shared_ptr<core::Preferences> prefs = preferences())
    prefs->setInt(friendCursorKey(userId), value);
  co_return;
}

core::Task<void> ImService::requestFriendSync() {
  co_await core::bindTo(this);
  if (state_->friendSyncInFlight) co_return;
  co_await loadFriendEventSeq();
  const ImConnectionState& c = state_->connection;
  if (state_->friendSyncInFlight || !c.isConnected.value() || !c.isAuthenticated.value() ||
      !c.socket)
    co_return;
  json::Json payload = json::Json::object();
  payload["last_event_seq"] = QString::number(state_->friendEventSeq).toStdString();
  state_->friendSyncInFlight = true;
  if (!send(makeFrame(QStringLiteral("friend_sync"), state_->nowMs(), std::move(payload)), true))
    state_->friendSyncInFlight = false;
}

void ImService::advanceFriendEventSeq(const json::Json& value) {
  const qint64 seq = json::toIntOrZero(value);
  // Compared with the stored cursor, not a 0 that was never loaded: an event pushed before the
  // first friend_sync of a sign-in must not store a smaller cursor over a larger one.
  ensureCursorLoaded(*this);
  if (seq <= state_->friendEventSeq) return;
  state_->friendEventSeq = seq;
  const QString userId = signedInUserId(*auth_);
  if (!userId.isEmpty()) saveFriendEventSeq(userId, seq);
}

bool ImService::hasFriendService() const {
  return friendLink_.isAvailable && friendLink_.isAvailable();
}

void ImService::handleFriendEvent(const json::Json& event) {
  if (!hasFriendService() || !friendLink_.applyEvent) return;
  // An event that cannot be read is skipped: the rest of its page still applies and the cursor
  // still passes it, so one bad event cannot hold friend sync at the same place for ever.
  if (const std::optional<QString> error = friendLink_.applyEvent(event))
    core::writeLog(QStringLiteral("❌ Parse error: ") + *error +
                   QStringLiteral("\n    at ImService.handleFriendEvent"));
}

} // namespace yorb::im
