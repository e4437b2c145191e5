#pragma once

// PushTapHandler: a tap on a push notification opens that chat and makes sure the tapped message
// is loaded, whatever the application is doing: signed out (the tap waits for the next sign-in),
// on the start screen (it waits for the home route), on another page, or busy with an earlier tap
// (the newest one waits for that tap to end). The native side reports taps over the channel
// "pub.qzm.yorb/push_tap"; none ships here, so no tap arrives unless one is added.

#include "core/async/Task.h"
#include "core/async/TimerSource.h"
#include "core/json/JsonReaders.h"

#include <QBindable>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPropertyNotifier>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::core {

inline constexpr const char* kPushTapChannel = "pub.qzm.yorb/push_tap";
inline constexpr int kNavigatorWaitSteps = 30;
inline constexpr int kSplashWaitSteps = 15;
inline constexpr int kRouteWaitStepMs = 100;
inline constexpr int kHomeSettleMs = 50;
inline constexpr int kConditionWaitSteps = 12;
inline constexpr int kConditionWaitStepMs = 60;
inline constexpr qint64 kTapSessionSyncCooldownMs = 3000;
inline constexpr int kPullSyncSettleMs = 220;
inline constexpr int kTapHistoryLimit = 40;

// One tap: each value as text, trimmed; an absent entry is empty.
struct PushTapPayload {
  QString sessionId;
  QString messageId;
  QString recipientId;

  static PushTapPayload fromArguments(const QVariant& arguments);
};

// A session of the local list as the tap sees it.
struct PushTapSession {
  QString sessionId;
  QString title;
  QString type;
  QString peerNickname;
  QString peerUsername;
};

// The service's answer for a session the local list does not hold.
struct PushTapSessionDetail {
  qint64 code = 0;
  std::optional<json::Json> data;
};

// What a tap needs of the chat service and the chat screen.
class PushTapChat {
public:
  virtual ~PushTapChat() = default;
  virtual bool isConnected() const = 0;
  virtual bool isAuthenticated() const = 0;
  virtual void reconnectIfConfigured() = 0;
  // The open session; empty when none is open.
  virtual QString currentSessionId() const = 0;
  // The open message list.
  virtual int messageCount() const = 0;
  virtual bool hasMessage(const QString& messageId) const = 0;
  virtual std::optional<PushTapSession> findSession(const QString& sessionId) const = 0;
  virtual Task<PushTapSessionDetail> fetchSessionDetail(QString sessionId) = 0;
  // For that long the conversation list holds its session refresh back. A length, not a deadline:
  // the chat service times it on its own monotonic clock.
  virtual void holdSessionSyncFor(qint64 durationMs) = 0;
  virtual void schedulePullSync() = 0;
  virtual Task<void> fetchRemoteHistory(QString sessionId, int limit) = 0;
  virtual Task<void> loadInitialMessages(QString sessionId) = 0;
  virtual Task<void> openChatPage(QString sessionId, QString title, QString type) = 0;
};

class PushTapHandler : public QObject {
  Q_OBJECT
public:
  struct Environment {
    QBindable<bool> isLoggedIn;
    std::function<QString()> currentUserId;
    // The root navigator exists.
    std::function<bool()> navigatorReady;
    std::function<QString()> currentRoute;
    // Clears the navigation stack and opens the route.
    std::function<void(const QString& route)> resetTo;
    std::shared_ptr<PushTapChat> chat;
    TimerSource* timers = nullptr; // none: the system's
    std::function<qint64()> nowMs; // none: the wall clock
    // The channel taps arrive on; none: the process-wide "pub.qzm.yorb/push_tap".
    QString channelName;
  };

  // Without an environment: nothing to follow or open (the registry's default construction).
  PushTapHandler();
  explicit PushTapHandler(Environment environment, QObject* parent = nullptr);

  // Installs the channel handler and the sign-in watcher.
  void init();

  // A call of the channel; every method but "onPushTapped" is ignored.
  Task<void> onPushTapped(QString method, QVariant arguments);
  Task<void> navigateToTap(QString sessionId, QString messageId, QString recipientId);
  Task<void> openChatFromTap(QString messageId, QString sessionId, QString title, QString type);
  Task<void> ensureTargetMessage(QString messageId, QString sessionId);
  Task<void> ensureMessageWindow(QString messageId, QString sessionId);
  Task<void> forceReload(QString sessionId);
  Task<bool> waitUntil(std::function<bool()> condition);

  bool isNavigating() const { return navigating_; }
  std::optional<PushTapPayload> pendingTap() const { return pendingTap_; }
  std::optional<PushTapPayload> queuedTap() const { return queuedTap_; }

private:
  using TraceData = QList<QPair<QString, QVariant>>;
  void trace(const QString& event, const TraceData& data = {});
  Task<void> navigateSteps(PushTapPayload tap);
  TraceData chatState(const QString& sessionId, const QString& messageId, bool withMessage) const;
  QString route() const;
  bool showsSession(const QString& sessionId) const;
  TimerSource& timers() const;

  Environment env_;
  bool navigating_ = false;
  std::optional<PushTapPayload> pendingTap_;
  std::optional<PushTapPayload> queuedTap_;
  QPropertyNotifier signedInFollower_;
};

} // namespace yorb::core
