/*
 * Turns a home tab into its widget: each factory looks up the tab's controller in the service
 * registry and hands it to the tab's page. Most tabs fall back to a placeholder when there is no
 * controller, while the system tab goes through ensureRegistered and has no placeholder. On the
 * way the factories supply the callbacks that open dialogs, the scanner or the share sheet.
 * Several of those callbacks keep a reference or pointer to the registry and look services up when
 * they run, so the registry must outlive the pages built here.
 */
#include "startup/home/ui/HomeTabPages.h"

#include "agents/AgentService.h"
#include "agents/AgentsTabController.h"
#include "agents/EggsPondController.h"
#include "agents/ui/AgentShareSheet.h"
#include "agents/ui/AgentsTabPage.h"
#include "agents/ui/EggsPondPage.h"
#include "connector/local/ConnectorController.h"
#include "connector/ui/RelayGatewayPage.h"
#include "connector/ui/SystemPage.h"
#include "contacts/ContactsController.h"
#include "contacts/FriendService.h"
#include "contacts/ui/ContactDialogs.h"
#include "contacts/ui/ContactsPage.h"
#include "conversations/ConversationListController.h"
#include "conversations/QrScanActions.h"
#include "conversations/ui/ConversationsTabBuild.h"
#include "conversations/ui/ConversationsTabPage.h"
#include "conversations/ui/UserQrScannerView.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/IconButton.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/StandardDialogs.h"
#include "settings/MePageController.h"
#include "settings/ui/InstancesSettingsPage.h"
#include "settings/ui/MePage.h"
#include "startup/home/HomeController.h"
#include "startup/home/ui/HomeShellAgentStrip.h"
#include "startup/ui/PlaceholderPage.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace yorb::startup {

namespace {

QWidget* placeholderTab(core::HomeTab tab, const char* name) {
  return new PlaceholderPage(QString::fromLatin1(name), i18n::tr(core::homeTabLabelKey(tab)),
                             QString(), false);
}

core::Task<void> scanWith(core::ServiceRegistry& registry) {
  if (!registry.isRegistered<conversations::QrScanActions>()) co_return;
  QPointer<conversations::QrScanActions> scan = registry.find<conversations::QrScanActions>();
  if (!scan) co_return;
  conversations::installQrScannerScreens(*scan);
  core::Task<void> scanning = scan->scanQrCode();
  co_await scanning;
}

// The home route's contacts controller with the operations that need screens filled in.
contacts::ContactsController* contactsController(core::ServiceRegistry& registry) {
  // The add menu and the contacts tab both come through here, so either may be the first to build
  // the lazily registered controller. A null from find is ruled out as well, because the
  // environment is reached through a dereference.
  if (!registry.isRegistered<contacts::ContactsController>()) return nullptr;
  contacts::ContactsController* controller = registry.find<contacts::ContactsController>();
  if (!controller) return nullptr;
  contacts::ContactsController::Environment& env = controller->environment();
  // Only empty callbacks are filled in: this function may run many times for the same controller,
  // and whatever was set earlier stays.
  if (!env.confirmDestructive)
    env.confirmDestructive = [](QString title, QString message) {
      core::ConfirmDialogOptions options;
      options.destructive = true;
      // The callback takes the title first, the dialog takes the message first; both are QString,
      // so a swap would compile and show them in each other's place.
      return core::showConfirmDialog(nullptr, message, title, options);
    };
  if (!env.closeDialog) env.closeDialog = [] { contacts::closeOpenContactsDialog(); };
  // QrScanActions is looked up when a scan is asked for, not now, so it need not be registered yet
  // at this point.
  if (!env.scanQrCode) env.scanQrCode = [&registry] { return scanWith(registry); };
  return controller;
}

// The add menu's rows: the scan entry runs the scanner's flow, the others open the contacts
// dialogs over the conversations tab.
void openAddMenuRow(core::ServiceRegistry& registry,
                    conversations::ConversationsMenuAction action) {
  using conversations::ConversationsMenuAction;
  // Scanning needs no contacts controller, so it is handled before the lookup and works without
  // one.
  if (action == ConversationsMenuAction::scanUserQr) {
    scanWith(registry);
    return;
  }
  // Going through contactsController rather than straight to the registry gives the dialogs a
  // filled-in environment even if the contacts tab was never built.
  contacts::ContactsController* controller = contactsController(registry);
  if (!controller) return;
  // Every action other than scanUserQr and addFriend ends in the new group dialog, so a new menu
  // action needs its own branch.
  if (action == ConversationsMenuAction::addFriend)
    contacts::openAddFriendDialog(nullptr, *controller);
  else
    contacts::openNewGroupDialog(nullptr, *controller);
}

} // namespace

QWidget* buildConversationsTab(HomeController& home, core::ServiceRegistry& registry) {
  if (QWidget* page = conversations::buildConversationsTabPage(registry, &home)) {
    if (auto* tab = qobject_cast<conversations::ConversationsTabPage*>(page))
      tab->setOnMenuAction([&registry](conversations::ConversationsMenuAction action) {
        openAddMenuRow(registry, action);
      });
    return page;
  }
  return placeholderTab(core::HomeTab::conversations, "conversations tab");
}

// A free function with the QPointer as a parameter, because a coroutine copies its parameters into
// its frame, while a lambda's captures stay in the lambda and would be gone if that were destroyed
// during the wait.
static core::Task<void> fetchProfilesOf(QPointer<contacts::FriendService> service,
                                        QStringList ids) {
  if (!service) co_return;
  auto fetching = service->fetchUserProfilesBatch(std::move(ids));
  co_await std::move(fetching);
}

static core::Task<std::optional<QString>> askTextOver(QPointer<QWidget> context, QString title,
                                                      QString hint, QString initialText) {
  // The dialog wants the hint and initial text before the title, unlike the parameters here. If
  // the page is gone, the context is null and the dialog gets a null parent.
  auto asking = core::showTextInputDialog(context.data(), hint, initialText, title);
  co_return co_await std::move(asking);
}

// The friend service's names and avatars for an agent's share sheet; empty without one.
static agents::AgentShareDirectory agentShareDirectory(core::ServiceRegistry& registry) {
  agents::AgentShareDirectory directory;
  if (!registry.isRegistered<contacts::FriendService>()) return directory;
  QPointer<contacts::FriendService> service = registry.find<contacts::FriendService>();
  if (!service) return directory;
  // The callbacks share a QPointer that is tested at each use, so a directory that outlives the
  // friend service gives empty lists and texts.
  directory.friends = [service]() -> QList<contacts::Friend> {
    return service ? service->friends.items() : QList<contacts::Friend>();
  };
  directory.displayName = [service](const QString& id) -> QString {
    if (!service) return {};
    return conversations::ConversationListController::userDisplayName(*service, id)
        .value_or(QString());
  };
  directory.avatarUrl = [service](const QString& id) -> QString {
    return service ? service->avatarUrlFor(id).value_or(QString()) : QString();
  };
  directory.fetchProfiles = [service](QStringList ids) -> core::Task<void> {
    return fetchProfilesOf(service, std::move(ids));
  };
  return directory;
}

QWidget* buildAgentsTab(HomeController&, core::ServiceRegistry& registry) {
  auto* tab = registry.find<agents::AgentsTabController>();
  if (!tab) return placeholderTab(core::HomeTab::agents, "agents tab");
  auto* page = new agents::AgentsTabPage(registry);
  // The tab's controller starts with its page and from then on reloads the lists whenever the
  // shell switches to this tab.
  QPointer<QWidget> context = page;
  // Assigned on each build, not only when empty as for the contacts callbacks: the controller may
  // outlive a page, and an older callback would hold the context of a page that is gone.
  tab->askText = [context](QString title, QString hint, QString initialText) {
    return askTextOver(context, std::move(title), std::move(hint), std::move(initialText));
  };
  page->onShare = [context, &registry](const agents::Agent& agent) {
    if (!context) return;
    // The directory is put together anew for each sheet, so it uses the friend service registered
    // at that moment.
    auto sharing = agents::openAgentShareSheet(
        context, agent, registry.find<agents::AgentService>(), agentShareDirectory(registry));
    Q_UNUSED(sharing);
  };
  return page;
}

QWidget* buildEggsPondTab(HomeController&, core::ServiceRegistry& registry) {
  if (!registry.isRegistered<agents::EggsPondController>())
    return placeholderTab(core::HomeTab::eggsPond, "eggs pond tab");
  auto* controller = registry.find<agents::EggsPondController>();
  if (!controller) return placeholderTab(core::HomeTab::eggsPond, "eggs pond tab");
  return new agents::EggsPondPage(*controller);
}

QWidget* buildContactsTab(HomeController&, core::ServiceRegistry& registry) {
  if (contacts::ContactsController* controller = contactsController(registry))
    return new contacts::ContactsPage(*controller);
  return placeholderTab(core::HomeTab::contacts, "contacts page");
}

QWidget* buildMeTab(HomeController&, core::ServiceRegistry& registry) {
  if (!registry.isRegistered<settings::MePageController>())
    return placeholderTab(core::HomeTab::settings, "me page");
  settings::MePageController* controller = registry.find<settings::MePageController>();
  if (!controller) return placeholderTab(core::HomeTab::settings, "me page");
  return new settings::MePage(*controller);
}

QWidget* buildSystemTab(HomeController&, core::ServiceRegistry& registry) {
  connector::SystemPage::Tabs tabs;
  tabs.controller = connector::ConnectorController::ensureRegistered(registry);
  tabs.agentActions = agentPanelActions(registry);
  core::ServiceRegistry* where = &registry;
  tabs.settingsPage = [where](QWidget* parent) -> QWidget* {
    return new settings::InstancesSettingsPage(
        settings::InstancesSettingsController::fromRegistry(*where), parent);
  };
  tabs.providersPage = [where](QWidget* parent) {
    return connector::RelayGatewayPage::create(*where, false, parent);
  };
  return new connector::SystemPage(std::move(tabs));
}

QWidget* buildHomeTabPage(core::HomeTab tab, HomeController& home,
                          core::ServiceRegistry& registry) {
  switch (tab) {
  case core::HomeTab::conversations:
    return buildConversationsTab(home, registry);
  case core::HomeTab::agents:
    return buildAgentsTab(home, registry);
  case core::HomeTab::eggsPond:
    return buildEggsPondTab(home, registry);
  case core::HomeTab::contacts:
    return buildContactsTab(home, registry);
  case core::HomeTab::settings:
    return buildMeTab(home, registry);
  case core::HomeTab::system:
    return buildSystemTab(home, registry);
  }
  // Reached only by a value outside the enumerators, such as one cast from an index; it shows the
  // conversations tab rather than no page.
  return buildConversationsTab(home, registry);
}

// Returns null instead of a placeholder, so the caller must be ready to have no strip. It only
// looks the connector controller up, whereas buildSystemTab goes through ensureRegistered.
QWidget* buildConnectorStatusStrip(HomeController& home, core::ServiceRegistry& registry) {
  if (!registry.isRegistered<connector::ConnectorController>()) return nullptr;
  auto* controller = registry.find<connector::ConnectorController>();
  if (!controller) return nullptr;
  return new HomeShellAgentStrip(home, controller, registry);
}

} // namespace yorb::startup
