#pragma once

// What the signed-in session drives of the chat service: the endpoint of its next connection, the
// re-auth after a refresh, the reload after a sign-in, its reset at a sign-out, and its connection
// after the login screen. The real link asks the chat service of the registry at each call (it
// may be absent); the session goes without one until the start-up wiring gives it.

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QString>

namespace yorb::auth {

class AuthChatLink {
public:
  virtual ~AuthChatLink() = default;

  // A chat service is there to drive; the session leaves the rest alone otherwise.
  virtual bool isRegistered() const = 0;
  virtual QString endpoint() const = 0;
  // A non-empty URL becomes the endpoint of the next connection.
  virtual void setEndpoint(const QString& wsUrl) = 0;
  virtual void sendReAuth() = 0;
  virtual core::Task<core::Outcome<void>> reloadUserState() = 0;
  virtual core::Task<void> resetForLogout() = 0;
  virtual bool isConnected() const = 0;
  virtual void reconnectIfConfigured() = 0;
};

} // namespace yorb::auth
