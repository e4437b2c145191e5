/*
 * Implements the navigation interface on top of the root router. The object holds no state and
 * asks for the root router or its navigator at each call, so it can be used before a router
 * exists: queries then return empty values and the direct router calls do nothing.
 */
#include "auth/AuthFlowNavigation.h"

#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"

namespace yorb::auth {

namespace {

class RootAuthFlowNavigation final : public AuthFlowNavigation {
public:
  QString currentRoute() const override {
    const core::Router* router = core::Router::root();
    const core::RouteInstance* top = router ? router->current() : nullptr;
    return top ? top->path : QString();
  }
  QVariant currentArguments() const override {
    const core::Router* router = core::Router::root();
    const core::RouteInstance* top = router ? router->current() : nullptr;
    return top ? top->arguments : QVariant();
  }
  void push(const QString& route) override {
    if (core::Router* router = core::Router::root()) router->toNamed(route);
  }
  void replaceWith(const QString& route) override {
    core::Router* router = core::Router::root();
    if (!router) return;
    const core::RouteInstance* top = router->current();
    // Read before the push, because current() is the new route afterwards.
    const QString old = top ? top->id : QString();
    // The new route goes on first, so the stack is never empty in between.
    if (!router->toNamed(route).isEmpty()) return;
    // Removal goes by id, as the old route is no longer on top. A failed push has returned above,
    // which leaves the old route in place.
    if (!old.isEmpty()) router->removeRoute(old);
  }
  void resetTo(const QString& route) override { core::RootRouteNavigator::resetTo(route); }
  void goHome() override { core::goHome(); }
  void pop() override {
    if (core::Router* router = core::Router::root()) router->pop();
  }
  void popWithResult(const QVariant& result) override {
    if (core::Router* router = core::Router::root()) router->pop(result);
  }
};

} // namespace

AuthFlowNavigation& AuthFlowNavigation::root() {
  // One shared instance, created on first use.
  static RootAuthFlowNavigation navigation;
  return navigation;
}

} // namespace yorb::auth
