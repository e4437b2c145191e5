#pragma once

// NetworkReconnectService: brings the chat connection back as soon as the computer regains a
// network. It follows the connectivity for the life of the process; a change to a set that holds
// a real connection triggers a reconnect, at most one per 2 s; losing the network triggers
// nothing.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/net/ConnectivitySource.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace yorb::core {

using ConnectivitySet = std::set<ConnectivityKind>;

// Reconnects closer than this (in microseconds) are dropped.
inline constexpr qint64 kReconnectGapMicros = 1999999;

class NetworkReconnectService : public QObject {
  Q_OBJECT
public:
  // What the service needs of the chat side, looked up at each use.
  struct Chat {
    std::function<bool()> servicesRegistered; // the auth and the chat service
    std::function<bool()> isLoggedIn;
    std::function<bool()> isPausedInBackground;
    std::function<void()> ensureConnected;
  };
  struct Environment {
    std::shared_ptr<ConnectivitySource> connectivity; // none: the platform's
    std::function<qint64()> nowMicros;                // none: a monotonic clock
    Chat chat;
  };

  explicit NetworkReconnectService(QObject* parent = nullptr)
      : NetworkReconnectService(Environment{}, parent) {}
  explicit NetworkReconnectService(Environment environment, QObject* parent = nullptr);
  ~NetworkReconnectService() override;

  // Reads the present connectivity and follows its changes; fails when the source fails.
  Task<Outcome<void>> init();

  static ConnectivitySet normalizeConnectivity(const QList<ConnectivityKind>& kinds);
  void onConnectivityChanged(const QList<ConnectivityKind>& kinds);
  void reconnectNow();

  const ConnectivitySet& current() const { return current_; }

private:
  Environment environment_;
  ConnectivitySet current_{ConnectivityKind::none};
  std::optional<qint64> lastTrigger_;
};

} // namespace yorb::core
