/*
 * Hands the auth service a chat link and four sign-out callbacks that look their service up only
 * when they run, so a service registered after this call is still reset.
 */
#include "startup/AuthSessionWiring.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "contacts/FriendService.h"
#include "core/registry/ServiceRegistry.h"
#include "im/connection/ImChatLink.h"
#include "settings/UserSettingsService.h"

namespace yorb::startup {

void attachSessionServices(auth::AuthService& auth, core::ServiceRegistry& registry) {
  // The callbacks copy this pointer, not the parameter, so they stay usable after the function
  // returns for as long as the registry itself lives.
  core::ServiceRegistry* services = &registry;
  auth.setChatLink(im::makeRegistryChatLink(registry));
  // After the chat service's reset, in this order; each only while it is registered.
  auth.addSignOutReset([services] {
    if (auto* friends = services->find<contacts::FriendService>()) friends->resetState();
  });
  auth.addSignOutReset([services] {
    if (auto* agents = services->find<agents::AgentService>()) agents->resetState();
  });
  auth.addSignOutReset([services] {
    if (auto* categories = services->find<agents::AgentCategoryService>()) categories->resetState();
  });
  auth.addSignOutReset([services] {
    if (auto* settings = services->find<settings::UserSettingsService>())
      settings->resetToDefaults();
  });
}

} // namespace yorb::startup
