#pragma once

// The pages of the six home tabs, one small factory each, so that a tab's real page replaces its
// placeholder in one place.

#include "core/routes/HomeTab.h"

class QWidget;

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::startup {

class HomeController;

QWidget* buildConversationsTab(HomeController& home, core::ServiceRegistry& registry);
QWidget* buildAgentsTab(HomeController& home, core::ServiceRegistry& registry);
QWidget* buildEggsPondTab(HomeController& home, core::ServiceRegistry& registry);
QWidget* buildContactsTab(HomeController& home, core::ServiceRegistry& registry);
QWidget* buildMeTab(HomeController& home, core::ServiceRegistry& registry);
QWidget* buildSystemTab(HomeController& home, core::ServiceRegistry& registry);

// The page of a tab.
QWidget* buildHomeTabPage(core::HomeTab tab, HomeController& home, core::ServiceRegistry& registry);

// The agent strip above the tabs while the local connector's controller is registered (none
// without one); it shows while the home controller's agent toolbar switch is on.
QWidget* buildConnectorStatusStrip(HomeController& home, core::ServiceRegistry& registry);

} // namespace yorb::startup
