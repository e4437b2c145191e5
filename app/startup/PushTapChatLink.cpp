/*
 * Adapts the chat and session services to the interface the notification tap handler works on.
 * Session lookups are tried in memory through the chat service or over REST through the session
 * service, and the results are copied into the handler's own types. Both services are held by
 * guarded pointers, so a missing or destroyed one gives a neutral answer rather than a crash.
 */
#include "startup/PushTapChatLink.h"

#include "chat/ChatNavigation.h"
#include "im/ImService.h"
#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionService.h"

namespace yorb::startup {

ImPushTapChat::ImPushTapChat(im::ImService* im, im::SessionService* sessions)
    : im_(im), sessions_(sessions) {}

bool ImPushTapChat::isConnected() const {
  // Without a chat service this reads as not connected.
  return im_ && im_->isConnected();
}

bool ImPushTapChat::isAuthenticated() const {
  return im_ && im_->isAuthenticated();
}

void ImPushTapChat::reconnectIfConfigured() {
  if (im_) im_->reconnectIfConfigured();
}

QString ImPushTapChat::currentSessionId() const {
  return im_ ? im_->state().messages.currentSessionId : QString();
}

int ImPushTapChat::messageCount() const {
  return 0;
}

bool ImPushTapChat::hasMessage(const QString&) const {
  return false;
}

std::optional<core::PushTapSession> ImPushTapChat::findSession(const QString& sessionId) const {
  if (!im_) return std::nullopt;
  const std::optional<im::SessionModel> found = im_->findSession(sessionId);
  // No result means only that the chat service does not know the session; fetchSessionDetail is
  // the separate REST lookup.
  if (!found) return std::nullopt;
  return core::PushTapSession{found->sessionId, found->title, found->type, found->peerNickname,
                              found->peerUsername};
}

core::Task<core::PushTapSessionDetail> ImPushTapChat::fetchSessionDetail(QString sessionId) {
  // A missing session service is reported as a failure code without data, so the caller handles it
  // like a failed request.
  if (!sessions_) co_return core::PushTapSessionDetail{im::kSessionFailureCode, std::nullopt};
  const im::SessionDetailResult detail = co_await im::fetchSessionDetail(*sessions_, sessionId);
  co_return core::PushTapSessionDetail{detail.code, detail.data};
}

void ImPushTapChat::holdSessionSyncFor(qint64 durationMs) {
  // The deadline is on the chat state's monotonic clock, not wall time: at 5000 with a duration of
  // 3000 it becomes 8000. A later call replaces it, even with an earlier deadline.
  if (im_)
    im_->state().sessions.sessionSyncCooldownUntilMs = im_->state().monotonicMs() + durationMs;
}

void ImPushTapChat::schedulePullSync() {
  if (im_) im_->schedulePullSync();
}

core::Task<void> ImPushTapChat::fetchRemoteHistory(QString, int) {
  co_return;
}

core::Task<void> ImPushTapChat::loadInitialMessages(QString) {
  co_return;
}

core::Task<void> ImPushTapChat::openChatPage(QString sessionId, QString title, QString type) {
  // The task ends once the call returns; it does not wait for the page to close.
  chat::openChatPage(sessionId, title, type);
  co_return;
}

} // namespace yorb::startup
