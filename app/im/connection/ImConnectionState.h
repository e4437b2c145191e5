#pragma once

#include "im/connection/ImConnectionStage.h"
#include "im/connection/ImScheduler.h"
#include "im/connection/ImSocketChannel.h"

#include <QMetaObject>
#include <QProperty>
#include <QString>

#include <vector>

namespace yorb::im {

// Limits of the connection, in milliseconds.
inline constexpr int kSocketReadyWaitMs = 10000;
inline constexpr int kConnectWatchdogTimeoutMs = 20000;
inline constexpr int kHandshakeTimeoutMs = 12000;
inline constexpr qint64 kAuthTokenMarginMs = 30000; // the token must last this long for `auth`
inline constexpr int kHeartbeatPeriodMs = 30000;
inline constexpr qint64 kPongSilenceLimitMs = 90000;
inline constexpr qint64 kConnectingGraceMs = 6000;
inline constexpr qint64 kReconnectGraceMs = 5000;
inline constexpr qint64 kLifecycleGraceMs = 5000;
inline constexpr qint64 kReconnectJitterModuloMs = 700;
inline constexpr qint64 kServerBusyCode = 10003; // "temporarily unavailable": keep the session
inline constexpr const char* kAuthPlatform = "macOS";

// The connection and authentication fields of the chat service.
struct ImConnectionState {
  explicit ImConnectionState(ImScheduler& scheduler)
      : connectingGraceTimer(scheduler), reconnectGraceTimer(scheduler),
        lifecycleGraceTimer(scheduler), heartbeatTimer(scheduler), reconnectTimer(scheduler),
        handshakeTimer(scheduler), connectWatchdogTimer(scheduler) {}

  QProperty<bool> isConnected{false};     // the socket reported ready
  QProperty<bool> isAuthenticated{false}; // auth or a later re_auth was accepted
  QProperty<ImConnectionStage> connectionStage{ImConnectionStage::disconnected};
  // Bumped whenever a grace window opens or closes, so the connection banner looks again.
  QProperty<qint64> connectionIndicatorRevision{0};

  // The ends of the grace windows and the last pong are on the monotonic clock.
  qint64 connectingGraceUntilMs = 0;
  ImTimer connectingGraceTimer;
  qint64 reconnectGraceUntilMs = 0;
  ImTimer reconnectGraceTimer;
  qint64 lifecycleGraceUntilMs = 0;
  ImTimer lifecycleGraceTimer;
  bool hasConnectedOnce = false;
  bool initialConnectPending = false;

  ImChannelPtr socket;
  // The listeners on the socket's messages, error and end.
  std::vector<QMetaObject::Connection> socketSubscription;
  ImTimer heartbeatTimer;
  ImTimer reconnectTimer;
  ImTimer handshakeTimer;
  ImTimer connectWatchdogTimer;

  QString endpoint;
  bool autoReconnect = true;
  // Set by each kick: whether it came from a sign-in elsewhere, which keeps the local sign-in.
  bool kickedBySignInElsewhere = false;
  bool connecting = false;
  // The number of the current attempt: callbacks of older ones do nothing.
  qint64 connectionGeneration = 0;
  qint64 reconnectAttempts = 0; // scheduled since the last accepted auth
  qint64 lastPongAtMs = 0;      // 0: none
  QString appState = QStringLiteral("foreground");
  bool preferencesUnavailableLogged = false;

  // Tests may stretch these to reach a state the defaults make unreachable.
  int socketReadyWaitMs = kSocketReadyWaitMs;
  int connectWatchdogTimeoutMs = kConnectWatchdogTimeoutMs;
};

} // namespace yorb::im
