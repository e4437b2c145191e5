#include "startup/CoreServiceRegistration.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "chat/composer/UserImageCacheManager.h"
#include "contacts/FriendService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/startup/InitStep.h"
#include "im/ImService.h"
#include "im/sessions/ImSessionParts.h"
#include "im/sessions/SessionService.h"
#include "settings/UserSettingsService.h"

namespace yorb::startup {

namespace {

template <class T> void registerOnce(core::ServiceRegistry& registry) {
  if (!registry.isRegistered<T>()) registry.put<T>(new T);
}

} // namespace

core::Task<core::Outcome<void>> registerCoreServices(core::ServiceRegistry& registry) {
  // Images follow the signed-in user from the first view on.
  chat::UserImageCacheManager::install();
  if (!registry.isRegistered<auth::AuthService>()) {
    auto* auth = new auth::AuthService;
    auto step = [auth]() { return auth->init(); };
    auto ready = core::runInitStep(std::move(step), QStringLiteral("AuthService"));
    const core::Outcome<void> initialised = co_await ready;
    if (!initialised.ok()) {
      delete auth;
      co_return initialised;
    }
    registry.put<auth::AuthService>(auth);
  }
  auto* auth = registry.find<auth::AuthService>();
  const auto bindHttp = [auth](http::HttpClient* client) { auth->bindHttpClient(client); };
  // Before the chat service: its start syncs the signed-in user's sessions through it.
  if (!registry.isRegistered<im::SessionService>())
    registry.put<im::SessionService>((new im::SessionService)->initClient(bindHttp));
  co_await im::ImService::registerIn(registry);
  registerOnce<contacts::FriendService>(registry);
  if (!registry.isRegistered<agents::AgentService>()) {
    auto* agentService =
        registry.put<agents::AgentService>((new agents::AgentService)->bindAuth(bindHttp));
    if (auto* im = registry.find<im::ImService>()) im::attachAgentSessionNames(*im, *agentService);
  }
  if (!registry.isRegistered<agents::AgentCategoryService>())
    registry.put<agents::AgentCategoryService>(
        (new agents::AgentCategoryService)->bindAuth(bindHttp, [auth] {
          return auth->currentUserId().value_or(QString());
        }));
  registerOnce<settings::UserSettingsService>(registry);
  co_return core::Outcome<void>::success();
}

} // namespace yorb::startup
