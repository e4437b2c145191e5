#pragma once

// What the chat service needs of the signed-in session: the token and its refresh, the user, the
// unauthorized flow and sign-out, and the navigation to "/login". The real link asks the
// AuthService of the registry at each call (it may be absent); tests give their own.

#include "core/async/Task.h"
#include "core/http/TokenRefreshStatus.h"

#include <QString>

#include <memory>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::im {

class ImAuthLink {
public:
  virtual ~ImAuthLink() = default;

  virtual bool isRegistered() const = 0;
  // Signed in with a user record.
  virtual bool isSignedIn() const = 0;
  virtual std::optional<QString> currentUserId() const = 0;
  virtual QString accessToken() const = 0;
  virtual bool hasValidAccessToken(qint64 marginMs) const = 0;
  virtual core::Task<http::TokenRefreshStatus> refreshTokenIfNeeded(bool force) = 0;
  virtual core::Task<bool> ensureFreshToken() = 0;
  virtual void handleUnauthorized() = 0;
  virtual core::Task<void> logout() = 0;
  virtual void updateAccessExpiry(qint64 seconds) = 0;
  // The route on top ("" when none) and the reset of the navigation to "/login".
  virtual QString currentRoute() const = 0;
  virtual void resetToLogin() = 0;
};

std::shared_ptr<ImAuthLink> makeRegistryAuthLink(core::ServiceRegistry& registry);

} // namespace yorb::im
