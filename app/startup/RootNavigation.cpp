/*
 * Forwards navigation requests to the core routing code and keeps no state of its own, so one
 * shared instance serves every caller.
 */
#include "startup/RootNavigation.h"

#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"

namespace yorb::startup {

RootNavigation& RootNavigation::instance() {
  static RootNavigation navigation;
  return navigation;
}

QString RootNavigation::currentRoute() const {
  const core::Router* router = core::Router::root();
  // Before a root router exists the route reads as empty.
  return router ? router->currentRouteName() : QString();
}

void RootNavigation::resetToLogin() {
  core::RootRouteNavigator::resetToLogin();
}

void RootNavigation::goHome() {
  core::goHome();
}

} // namespace yorb::startup
