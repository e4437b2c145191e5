/*
 * Keeps the home shell's current tab and answers the shell's badge questions. Taps, the starting
 * route and requests from elsewhere all end in a write to one bindable tab index, which the shell
 * page watches to switch its pages. Badge counts are not stored here: each read goes to the
 * registered source, or to a stand-by that counts nothing.
 */
#include "startup/home/HomeController.h"

#include "conversations/ConversationTileTime.h"

#include "auth/AuthService.h"
#include "contacts/FriendService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"
#include "im/ImService.h"
#include "startup/home/HomeBadgeSource.h"

namespace yorb::startup {

namespace {

// A shell shown without a registered source: nothing to count.
class NoBadges final : public HomeBadgeSource {
public:
  qint64 sumUnreadCounts(bool) const override { return 0; }
  int pendingFriendRequestCount() const override { return 0; }
};

// Created on first use and kept for the life of the program, so the reference that badges()
// returns stays valid. It does not emit changed(), so connecting to it works but brings no
// updates.
HomeBadgeSource* noBadges() {
  static auto* source = new NoBadges;
  return source;
}

} // namespace

QString homeBadgeText(qint64 count) {
  return conversations::countBadgeText(count);
}

// The badge source is looked up once, here, so it has to be registered before the controller is
// built.
HomeController::HomeController(core::ServiceRegistry& registry, QObject* parent)
    : QObject(parent), chat_(registry.find<im::ImService>()),
      auth_(registry.find<auth::AuthService>()), friends_(registry.find<contacts::FriendService>()),
      badges_(registry.find<HomeBadgeSource>()) {}

HomeBadgeSource& HomeController::badges() const {
  return badges_ ? *badges_ : *noBadges();
}

void HomeController::selectTab(int index) {
  const int tab = int(core::homeTabFromIndex(index));
  if (tab != currentTabIndex_.value()) currentTabIndex_ = tab;
}

// The tab is compared before selectTab() runs; afterwards both would be equal and a plain switch
// to the conversations would scroll too. The request is a counter because each increment notifies
// its observers, with nothing to reset. Muted sessions count here, so a tap can scroll even while
// no badge is shown.
void HomeController::onTabTapped(int index) {
  const core::HomeTab tab = core::homeTabFromIndex(index);
  if (tab == currentTab() && tab == core::HomeTab::conversations &&
      badges().sumUnreadCounts(true) > 0)
    scrollToUnreadRequests_ = scrollToUnreadRequests_.value() + 1;
  selectTab(index);
}

void HomeController::onInit() {
  const core::Router* router = core::Router::root();
  QString name = router ? router->currentRouteName() : QString();
  if (name.isEmpty()) name = QStringLiteral("/home");
  // A route that belongs to no tab leaves the index as it was.
  const std::optional<core::HomeTab> tab = core::homeTabForRoute(name);
  if (tab && int(*tab) != currentTabIndex_.value()) currentTabIndex_ = int(*tab);
}

void HomeController::onReady() {
  if (!auth_) return;
  if (!auth_->isLoggedIn()) {
    core::RootRouteNavigator::resetToLogin();
    return;
  }
  if (chat_ && !chat_->isConnected()) chat_->reconnectIfConfigured();
}

qint64 HomeController::unreadBadgeCount() const {
  return badges().sumUnreadCounts(false);
}

int HomeController::friendRequestBadgeCount() const {
  return badges().pendingFriendRequestCount();
}

void openHomeTab(core::HomeTab tab) {
  core::Router* router = core::Router::root();
  core::ServiceRegistry& registry = router ? router->registry() : core::ServiceRegistry::instance();
  if (registry.isRegistered<HomeController>()) {
    // The shell is uncovered first, then its tab is switched.
    if (router)
      router->popUntil(
          [](const core::RouteInstance& route) { return core::isHomeTabRoute(route.name); });
    if (HomeController* home = registry.find<HomeController>()) home->selectTab(int(tab));
    return;
  }
  if (!router) return;
  const QString route = core::homeTabRoute(tab);
  // Without this a repeated call would stack a second copy of the same route.
  if (core::RootRouteNavigator::routePath(router->currentRouteName()) == route) return;
  router->toNamed(route);
}

} // namespace yorb::startup
