#pragma once

// Authentication on the socket: the `auth` frame after ready, `re_auth` with a fresh token on an
// authenticated socket, their answers (`auth_ack`, `re_auth_ack`), the server's `kicked`, and the
// forced token refresh after a refusal. Code 10003 ("temporarily unavailable") keeps the session
// and reconnects; a kick for a login elsewhere on this platform keeps the local sign-in.

#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <QString>

namespace yorb::im {

// True exactly for "same_platform_login" and "replaced_by_new_connection".
bool isReplacedSessionKick(const QString& reason);

class ImAuthHandshake : public ImPart {
public:
  using ImPart::ImPart;

  core::Task<void> authenticate();
  void sendReAuth();
  core::Task<void> handleAuthAck(json::Json payload);
  core::Task<void> handleReAuthAck(json::Json payload);
  core::Task<void> handleKicked(json::Json payload);
  core::Task<void> refreshTokenAfterAuthFailure(bool forReAuth);
  void armHandshakeTimeout(const QString& label);
  void cancelHandshakeTimeout();

private:
  // Log, keep the session, close and reconnect after the backoff.
  void keepSessionAndReconnect();
  void redirectToLoginIfNeeded();
};

} // namespace yorb::im
