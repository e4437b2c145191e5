#pragma once

// The bindings of the application's routes: what each route registers in the service registry
// when it is pushed. Lazy registrations are created at their first lookup and go with the route;
// "recreated" ones keep their factory for the next lookup; a registration already present is
// left as it is. A controller of one page is registered under the route's page tag
// (core::pageControllerTag), so that a route opened over another opening of itself gets its own.

namespace yorb::core {
class ServiceRegistry;
struct RouteInstance;
} // namespace yorb::core

namespace yorb::startup {

using core::RouteInstance;
using core::ServiceRegistry;

void splashBinding(ServiceRegistry& registry, const RouteInstance& route);
void loginBinding(ServiceRegistry& registry, const RouteInstance& route);
void registerBinding(ServiceRegistry& registry, const RouteInstance& route);
void localSearchBinding(ServiceRegistry& registry, const RouteInstance& route);
void resetPasswordBinding(ServiceRegistry& registry, const RouteInstance& route);
void phoneLoginBinding(ServiceRegistry& registry, const RouteInstance& route);
void homeBinding(ServiceRegistry& registry, const RouteInstance& route);
void chatBinding(ServiceRegistry& registry, const RouteInstance& route);
void changePasswordBinding(ServiceRegistry& registry, const RouteInstance& route);
void accountInfoBinding(ServiceRegistry& registry, const RouteInstance& route);
void groupInfoBinding(ServiceRegistry& registry, const RouteInstance& route);
void groupInviteBinding(ServiceRegistry& registry, const RouteInstance& route);
void reportBinding(ServiceRegistry& registry, const RouteInstance& route);
void friendRequestsBinding(ServiceRegistry& registry, const RouteInstance& route);
void favoritesBinding(ServiceRegistry& registry, const RouteInstance& route);
void accountSwitchBinding(ServiceRegistry& registry, const RouteInstance& route);
void agentBinding(ServiceRegistry& registry, const RouteInstance& route);

} // namespace yorb::startup
