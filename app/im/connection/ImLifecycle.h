#pragma once

// The entry points that start or revive the socket (start, reconnect when configured, ensure
// connected, resume recovery) and the application state reported with `app_state_set`.

#include "im/ImPart.h"

#include <QString>

namespace yorb::im {

class ImLifecycle : public ImPart {
public:
  using ImPart::ImPart;

  void startConnection(const QString& wsUrl);
  void reconnectIfConfigured();
  void ensureConnected();
  void markInitialConnectPending();
  void setAppState(const QString& appState);
  void sendAppState();
  core::Task<void> recoverConnectionAfterResume();
  void resumePullSync();

private:
  bool hasAuthenticatedSocket() const;
  // The push registration would be refreshed here; this platform has none to refresh.
  void refreshPushRegistration() {}
};

} // namespace yorb::im
