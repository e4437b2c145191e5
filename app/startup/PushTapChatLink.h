#pragma once

// What a tapped notification needs of the chat service, the session REST client and the chat
// route, over the registered ImService and SessionService.
//
// The open message list is not kept by the chat service yet: until it is, the list reads as
// empty, and reloading a session's history and its first window does nothing, so a tap with a
// message id opens the chat and reports the message as missing.

#include "core/push/PushTapHandler.h"

#include <QPointer>

namespace yorb::im {
class ImService;
class SessionService;
} // namespace yorb::im

namespace yorb::startup {

class ImPushTapChat final : public core::PushTapChat {
public:
  ImPushTapChat(im::ImService* im, im::SessionService* sessions);

  bool isConnected() const override;
  bool isAuthenticated() const override;
  void reconnectIfConfigured() override;
  QString currentSessionId() const override;
  int messageCount() const override;
  bool hasMessage(const QString& messageId) const override;
  std::optional<core::PushTapSession> findSession(const QString& sessionId) const override;
  core::Task<core::PushTapSessionDetail> fetchSessionDetail(QString sessionId) override;
  void holdSessionSyncFor(qint64 durationMs) override;
  void schedulePullSync() override;
  core::Task<void> fetchRemoteHistory(QString sessionId, int limit) override;
  core::Task<void> loadInitialMessages(QString sessionId) override;
  core::Task<void> openChatPage(QString sessionId, QString title, QString type) override;

private:
  QPointer<im::ImService> im_;
  QPointer<im::SessionService> sessions_;
};

} // namespace yorb::startup
