// The friend-sync request and the friend event cursor. friend_sync_resp pages (handled by the
// dispatcher) advance the cursor and ask for the next page, with or without the friend service;
// the cursor lives in the preferences, per user, so it needs no reset at a user change.
#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/connection/ImFrameSender.h"

namespace yorb::im {

namespace {

QString friendCursorKey(const QString& userId) {
  return QStringLiteral("friend_event_seq_") + userId;
}

} // namespace

core::Task<void> ImService::requestFriendSync() {
  const ImConnectionState& c = state_->connection;
  if (state_->friendSyncInFlight || !c.isConnected.value() || !c.isAuthenticated.value() ||
      !c.socket)
    co_return;
  const QString userId = text::trimmed(auth_->currentUserId().value_or(QString()));
  qint64 cursor = 0;
  if (!userId.isEmpty()) {
    if (const std::shared_ptr<core::Preferences> prefs = preferences())
      cursor = prefs->getInt(friendCursorKey(userId)).value_or(0);
  }
  json::Json payload = json::Json::object();
  payload["last_event_seq"] = QString::number(cursor).toStdString();
  state_->friendSyncInFlight = true;
  if (!send(makeFrame(QStringLiteral("friend_sync"), state_->nowMs(), std::move(payload)), true))
    state_->friendSyncInFlight = false;
}

void ImService::advanceFriendEventSeq(const json::Json& value) {
  const qint64 seq = json::toIntOrZero(value);
  if (seq <= 0) return;
  const QString userId = text::trimmed(auth_->currentUserId().value_or(QString()));
  if (userId.isEmpty()) return;
  const std::shared_ptr<core::Preferences> prefs = preferences();
  if (!prefs) return;
  if (seq > prefs->getInt(friendCursorKey(userId)).value_or(0))
    prefs->setInt(friendCursorKey(userId), seq);
}

} // namespace yorb::im
