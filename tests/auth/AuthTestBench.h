/*
 * Points the endpoints of both regions at one local service, fills a registry, and opens a session
 * in two steps. The constructor does the wiring, start() adds the AuthService and signIn() logs in
 * through it; authService() dereferences a registry lookup, so start() has to come first. Region
 * endpoints and the local database's current user are process-wide, which is why the destructor
 * puts both back. Members are destroyed in reverse order, so the registry goes before the secret
 * store that its AuthStorage refers to.
 */
#pragma once

// A signed-out AuthService over a fresh profile and a fresh local service stand-in, with the
// services a sign-out resets; what the sign-in, QR and account tests start from.

#include "DevService.h"
#include "TestAwait.h"
#include "WiredChatService.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "auth/ProfileLocalStore.h"
#include "contacts/FriendService.h"
#include "core/http/AppRegion.h"
#include "core/registry/ServiceRegistry.h"
#include "core/secrets/MemorySecretStore.h"
#include "im/ImService.h"
#include "settings/UserSettingsService.h"
#include "startup/AuthSessionWiring.h"
#include "store/LocalDb.h"

#include <QTemporaryDir>

#include <memory>

namespace yorb::test {

struct AuthTestBench {
  std::unique_ptr<DevService> service = std::make_unique<DevService>();
  QTemporaryDir profile;
  core::MemorySecretStore secrets;
  core::ServiceRegistry registry;

  AuthTestBench() {
    for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region,
                               {service->baseUrl().toString(), service->wsUrl().toString()});
    registry.put(test::makeWiredChatService().release());
    registry.put(new contacts::FriendService);
    registry.put(new agents::AgentService);
    registry.put(new agents::AgentCategoryService);
    registry.put(new settings::UserSettingsService);
  }
  ~AuthTestBench() {
    http::resetRegionEndpoints();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // Starts the service (once), registered in the bench's registry.
  [[nodiscard]] bool start() {
    if (!service->isRunning()) return false;
    // The session services are attached before init(), so they are in place while it runs. The
    // AuthService is registered even when init() fails; the returned flag is what tells the
    // caller.
    auto* made = new auth::AuthService;
    yorb::startup::attachSessionServices(*made, registry);
    auto storage = std::make_unique<auth::AuthStorage>(
        auth::AuthStorageBackend(
            auth::ProfileLocalStore::load(profile.filePath(QStringLiteral("auth_session.json")))),
        secrets, QStringLiteral("default"));
    const auto ready = awaitTask(made->init(std::move(storage)));
    registry.put(made);
    return ready && ready->ok();
  }
  auth::AuthService& authService() { return *registry.find<auth::AuthService>(); }

  // A successful reply is not enough: the signed-in flag and the current user id must agree with
  // the account as well.
  [[nodiscard]] bool signIn(const DevSeedAccount& account) {
    const auto result = awaitTask(authService().login(account.username, account.password));
    return result && result->success && authService().isLoggedIn() &&
           authService().currentUserId() == account.id;
  }
  int requestCount(const QString& path) const { return int(service->requests(path).size()); }
};

} // namespace yorb::test
