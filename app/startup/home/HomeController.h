#pragma once

// HomeController: the state of the home shell, shared by the six home routes: the current tab, the
// requests to scroll the conversations to unread sessions and the agent toolbar switch. Its
// lifecycle hooks take the tab from the route that created it and, once shown, reconnect the chat
// or send a signed-out user to
// "/login".

#include "conversations/ConversationsShell.h"
#include "core/routes/HomeTab.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <utility>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::auth {
class AuthService;
}
namespace yorb::im {
class ImService;
}
namespace yorb::contacts {
class FriendService;
}

namespace yorb::startup {

class HomeBadgeSource;

// The text of a badge: none below 1, "99+" from 100.
QString homeBadgeText(qint64 count);

class HomeController : public QObject, public conversations::ConversationsShell {
  Q_OBJECT
public:
  // Looks up the chat, auth and friend services and the badge source in `registry`.
  explicit HomeController(core::ServiceRegistry& registry, QObject* parent = nullptr);

  int currentTabIndex() const { return currentTabIndex_.value(); }
  core::HomeTab currentTab() const { return core::homeTabFromIndex(currentTabIndex()); }
  QObject* shellObject() override { return this; }
  QBindable<int> bindableCurrentTabIndex() override { return &currentTabIndex_; }
  qint64 scrollToUnreadRequests() const { return scrollToUnreadRequests_.value(); }
  QBindable<qint64> bindableScrollToUnreadRequests() override { return &scrollToUnreadRequests_; }
  // The agent toolbar switch: while on (as it starts), the shell shows its agent strip.
  bool agentToolbarVisible() const { return agentToolbarVisible_.value(); }
  void setAgentToolbarVisible(bool visible) { agentToolbarVisible_ = visible; }
  QBindable<bool> bindableAgentToolbarVisible() override { return &agentToolbarVisible_; }

  // An index outside 0..5 selects the conversations tab.
  void selectTab(int index);
  // Both navigation bars' handler: re-selecting the conversations tab while there is anything
  // unread (muted sessions included) asks the list to scroll to it.
  void onTabTapped(int index);

  void onInit();
  void onReady();

  // The badges: unread messages of sessions that are not muted, and pending friend requests.
  qint64 unreadBadgeCount() const;
  int friendRequestBadgeCount() const;
  // The source the badge counts come from (its changed() tells when to read them again).
  HomeBadgeSource& badges() const;

  // True the first time only: what follows the home screen's first frame runs once per home
  // route, also when its page is built again for another language.
  bool takeFirstFrame() { return !std::exchange(firstFrameTaken_, true); }

private:
  QPointer<im::ImService> chat_;
  QPointer<auth::AuthService> auth_;
  QPointer<contacts::FriendService> friends_;
  QPointer<HomeBadgeSource> badges_;
  QProperty<int> currentTabIndex_{0};
  QProperty<qint64> scrollToUnreadRequests_{0};
  QProperty<bool> agentToolbarVisible_{true};
  bool firstFrameTaken_ = false;
};

// Shows a home tab from anywhere: with a home shell, back to it and the tab switched; without
// one, the tab's route pushed (unless it is the current route already).
void openHomeTab(core::HomeTab tab);

} // namespace yorb::startup
