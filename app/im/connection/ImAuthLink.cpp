/*
 * Adapts the registry's AuthService to the ImAuthLink interface. Every method looks the service up
 * through auth() and forwards the call; with no service registered it returns a neutral answer or
 * does nothing, so callers need no null checks of their own.
 */
#include "im/connection/ImAuthLink.h"

#include "auth/AuthService.h"
#include "core/registry/ServiceRegistry.h"

namespace yorb::im {

namespace {

using http::TokenRefreshStatus;

class RegistryAuthLink final : public ImAuthLink {
public:
  explicit RegistryAuthLink(core::ServiceRegistry& registry) : registry_(registry) {}

  bool isRegistered() const override { return auth() != nullptr; }
  bool isSignedIn() const override {
    const auth::AuthService* a = auth();
    // Both conditions are needed: a login without a user record does not count as signed in.
    return a && a->isLoggedIn() && a->user().has_value();
  }
  std::optional<QString> currentUserId() const override {
    const auth::AuthService* a = auth();
    return a ? a->currentUserId() : std::nullopt;
  }
  QString accessToken() const override {
    const auth::AuthService* a = auth();
    return a ? a->accessToken() : QString();
  }
  bool hasValidAccessToken(qint64 marginMs) const override {
    const auth::AuthService* a = auth();
    return a && a->hasValidAccessToken(marginMs);
  }
  core::Task<TokenRefreshStatus> refreshTokenIfNeeded(bool force) override {
    auth::AuthService* a = auth();
    // Without a service no refresh can ever succeed, so this is not reported as temporary, which
    // would make authenticate close and reconnect again. It takes the invalidSession path instead,
    // where handleUnauthorized does nothing here.
    if (!a) co_return TokenRefreshStatus::invalidSession;
    co_return co_await a->refreshTokenIfNeeded(force);
  }
  core::Task<bool> ensureFreshToken() override {
    auth::AuthService* a = auth();
    if (!a) co_return false;
    co_return co_await a->ensureFreshToken();
  }
  void handleUnauthorized() override {
    if (auth::AuthService* a = auth()) a->handleUnauthorized();
  }
  core::Task<void> logout() override {
    auth::AuthService* a = auth();
    if (!a) co_return;
    co_await a->logout();
  }
  void updateAccessExpiry(qint64 seconds) override {
    if (auth::AuthService* a = auth()) a->updateAccessExpiry(seconds);
  }
  QString currentRoute() const override {
    const auth::AuthService* a = auth();
    // Navigation may be missing even when the service exists; both cases give an empty route,
    // which never equals "/login".
    return a && a->navigation() ? a->navigation()->currentRoute() : QString();
  }
  void resetToLogin() override {
    if (auth::AuthService* a = auth(); a && a->navigation()) a->navigation()->resetToLogin();
  }

private:
  // Returns a borrowed pointer, null when nothing is registered. It is not cached, so a service
  // registered later is found by the next call.
  auth::AuthService* auth() const { return registry_.find<auth::AuthService>(); }

  // Held by reference, so the registry must outlive the link.
  core::ServiceRegistry& registry_;
};

} // namespace

std::shared_ptr<ImAuthLink> makeRegistryAuthLink(core::ServiceRegistry& registry) {
  return std::make_shared<RegistryAuthLink>(registry);
}

} // namespace yorb::im
