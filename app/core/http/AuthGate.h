#pragma once

#include "core/async/Task.h"
#include "core/http/TokenRefreshStatus.h"

#include <QString>

namespace yorb::http {

// What the auth interceptor of a bound client needs of the authentication service. The service
// implements it and outlives every client bound to it.
class AuthGate {
public:
  virtual ~AuthGate() = default;

  // Completes once no sign-in payload is being applied (at once when none is).
  virtual core::Task<void> waitForAuthOperation() = 0;
  // Refreshes when the access token is about to expire; true when the token is usable.
  virtual core::Task<bool> ensureFreshToken() = 0;
  // One refresh at a time: concurrent callers share the running one.
  virtual core::Task<TokenRefreshStatus> refreshTokenIfNeeded(bool force) = 0;
  virtual QString accessToken() const = 0;
  // Starts the unauthorized flow in the background for a 401 of a request that carried
  // `requestToken`; returns at once.
  virtual void handleUnauthorized(const QString& requestToken) = 0;
};

} // namespace yorb::http
