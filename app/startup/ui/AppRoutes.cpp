/*
 * Builds the app's route table and the page factories behind it. A factory takes a route instance,
 * resolves the registry it carries (mostly with the process-wide one as fallback), and gives the
 * page the controller or services it needs. Factories that need a page controller expect the
 * route's binding to have registered it beforehand; without it they return a placeholder page.
 * Where a page needs something from another feature, such as a file picker, a forward sheet or a
 * QR fetch, the factory connects the two with callbacks, so the features need not know each other.
 */
#include "startup/ui/AppRoutes.h"

#include "agentrun/ui/AuditDetailPage.h"
#include "agents/AgentConnectionsController.h"
#include "agents/AgentContextController.h"
#include "agents/AgentCreateController.h"
#include "agents/AgentEditController.h"
#include "agents/AgentScopesController.h"
#include "agents/AgentService.h"
#include "agents/AgentSetupController.h"
#include "agents/QuickOnboardController.h"
#include "agents/ui/AgentCategoriesPage.h"
#include "agents/ui/AgentConnectionsPage.h"
#include "agents/ui/AgentContextPage.h"
#include "agents/ui/AgentCreatePage.h"
#include "agents/ui/AgentEditPage.h"
#include "agents/ui/AgentScopesPage.h"
#include "agents/ui/AgentSetupPage.h"
#include "agents/ui/QuickOnboardPage.h"
#include "auth/AccountSwitchController.h"
#include "auth/AuthService.h"
#include "auth/ui/AccountSwitcherPage.h"
#include "auth/ui/AgreementPages.h"
#include "auth/ui/ChangePasswordPage.h"
#include "auth/ui/LoginPage.h"
#include "auth/ui/PhoneLoginPage.h"
#include "auth/ui/RegisterPage.h"
#include "auth/ui/ResetPasswordPage.h"
#include "chat/ChatActionHandler.h"
#include "chat/ChatBinding.h"
#include "chat/ChatController.h"
#include "chat/ChatNavigation.h"
#include "chat/ChatTimeFormat.h"
#include "chat/ForwardTargetProvider.h"
#include "chat/composer/AttachmentSources.h"
#include "chat/composer/ui/HardwareFacade.h"
#include "chat/ui/ChatPage.h"
#include "chat/ui/ForwardTargetSheet.h"
#include "chat/ui/RemoteFilePickerPage.h"
#include "chat/ui/RemoteFileTransferDialogs.h"
#include "connector/ui/RelayGatewayPage.h"
#include "connector/ui/RemoteFileBrowserScreen.h"
#include "contacts/AccountInfoController.h"
#include "contacts/FriendRequestsController.h"
#include "contacts/FriendService.h"
#include "contacts/GroupInfoController.h"
#include "contacts/GroupInviteController.h"
#include "contacts/ReportController.h"
#include "contacts/ui/AccountInfoPage.h"
#include "contacts/ui/FriendRequestsPage.h"
#include "contacts/ui/GroupInfoPage.h"
#include "contacts/ui/GroupInvitePage.h"
#include "contacts/ui/QrCards.h"
#include "contacts/ui/ReportPage.h"
#include "conversations/ConversationListController.h"
#include "conversations/FriendQrService.h"
#include "conversations/GroupQrService.h"
#include "conversations/LocalSearchController.h"
#include "conversations/SessionFavoritesController.h"
#include "conversations/UserSessionFavoriteService.h"
#include "conversations/ui/FavoritesPage.h"
#include "conversations/ui/LocalSearchPage.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/i18n/Translations.h"
#include "core/links/LinkOpener.h"
#include "core/push/NotificationPrefsService.h"
#include "core/push/ui/AgentNotificationSettingsPage.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/OverlayHost.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"
#include "settings/ui/AboutPage.h"
#include "settings/ui/AccountSettingsPage.h"
#include "settings/ui/DevicesPage.h"
#include "settings/ui/MultiLocaleTextEditor.h"
#include "settings/ui/NotificationPermissionPage.h"
#include "settings/ui/SessionWebhooksDialog.h"
#include "settings/ui/SettingsLinkPages.h"
#include "settings/ui/StoragePage.h"
#include "settings/ui/WebhookIntegrationsPage.h"
#include "settings/ui/WidgetSitesPage.h"
#include "startup/ChatBackgroundUpload.h"
#include "startup/home/ui/HomeShellPage.h"
#include "startup/routes/AppBindings.h"
#include "startup/ui/PlaceholderPage.h"
#include "startup/ui/SplashPage.h"

#include <QPointer>
#include <QVBoxLayout>

namespace yorb::startup {

namespace {

using core::RouteDefinition;
using core::RouteInstance;
using core::RouteTransition;

// In the table the splash and login routes use kDefault, the home routes kFade, and the remaining
// routes kRight.
constexpr RouteTransition kRight = RouteTransition::rightToLeft;
constexpr RouteTransition kFade = RouteTransition::fadeIn;
constexpr RouteTransition kDefault = RouteTransition::platformDefault;

// Both parameters are taken by value because the coroutine can outlive the call that started it;
// the QPointer then tells whether the page is still there.
core::Task<std::optional<QString>> pickProfileCardTarget(QPointer<QWidget> context,
                                                         chat::ForwardTargetProvider provider) {
  // A page that is already gone counts as nothing picked, the same result as closing the sheet
  // without a choice.
  if (!context) co_return std::nullopt;
  core::Task<std::optional<chat::ChatForwardTarget>> picking =
      chat::showForwardTargetSheet(context, provider.targets());
  const std::optional<chat::ChatForwardTarget> target = co_await picking;
  if (!target) co_return std::nullopt;
  // The caller needs the session alone, so the other fields of the target are dropped here.
  co_return target->sessionId;
}

// The controller the route's binding registered for this page (under its page tag), or none.
template <class T> T* pageControllerOf(const RouteInstance& r) {
  // A route instance without its own registry falls back to the process-wide one. The factories
  // below repeat this for their services, so controller and services come from the same registry.
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  // The tag must be computed from the same route instance the binding saw. A lookup by type alone
  // would not find a controller registered under a tag.
  const QString tag = core::pageControllerTag(r);
  // Asking isRegistered first turns a missing controller into a plain nullptr, which the factories
  // take as the sign to show the placeholder.
  return registry.isRegistered<T>(tag) ? registry.find<T>(tag) : nullptr;
}

// Pages of routes whose screens are not built yet, one factory each.
QWidget* localSearchPage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  // The controller is required and decides between the real page and the placeholder. The two
  // services passed further down are optional and become null pointers when they are not
  // registered.
  auto* controller = pageControllerOf<conversations::LocalSearchController>(r);
  if (!controller) return placeholderRoutePage(r);
  return new conversations::LocalSearchPage(
      *controller,
      registry.isRegistered<im::ImService>() ? registry.find<im::ImService>() : nullptr,
      registry.isRegistered<contacts::FriendService>() ? registry.find<contacts::FriendService>()
                                                       : nullptr);
}
// Hands a page's own client to AuthService for the base URL, the token and the locale header.
std::function<void(http::HttpClient*)> authBinder(core::ServiceRegistry& registry) {
  // The service is looked up once, when the binder is made, not each time a client is bound. The
  // returned function holds it weakly, so after the service is destroyed a client is simply left
  // unbound.
  QPointer<auth::AuthService> auth = registry.find<auth::AuthService>();
  return [auth](http::HttpClient* client) {
    if (auth) auth->bindHttpClient(client);
  };
}
// The full remote file browser inside the picker, its host dialogs over its own window.
QWidget* remoteFileBrowser(const chat::RemoteFilePickerOptions& options, chat::RemoteFilePick pick,
                           QWidget* parent) {
  // The host plays two parts: it holds the browser screen in its layout, and it is the widget the
  // browser's dialogs are given as their base further down.
  auto* host = new QWidget(parent);
  host->setObjectName(QStringLiteral("remoteFileBrowserHost"));
  // The browser's header carries the title, so the dialog shows only its close button.
  host->setProperty("ownsTitle", true);
  // The picker's options are copied field by field into the browser's own configuration, since the
  // two features use separate types. An option added on the picker's side has no effect until it
  // is copied here too.
  connector::RemoteFileBrowser config;
  config.listDirectory = options.listDirectory;
  config.createFolder = options.createFolder;
  config.favorites = options.favorites;
  config.selectionMode = options.selectionMode;
  config.pickTarget = options.pickTarget;
  config.title = i18n::tr(u"remote_file_picker_title");
  config.lastPathKey = options.lastPathKey;
  config.fileServerBaseUrl = options.fileServerBaseUrl;
  // The callback keeps its own copy of pick, because it runs long after this function has
  // returned. Of the result the picker receives just the entries.
  config.onResult = [pick](connector::RemoteFilePickResult result) {
    if (pick) pick(std::move(result.entries));
  };
  // The wrapper fits formatChatTime to a callback with a single millisecond argument, so file
  // times read like chat times.
  config.formatTime = [](qint64 ms) { return chat::formatChatTime(ms); };
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  // The configuration is moved into the screen, so every field must be set before this point; a
  // change to config afterwards would not reach the browser.
  column->addWidget(new connector::RemoteFileBrowserScreen(std::move(config),
                                                           chat::remoteFileBrowserUi(host), host));
  return host;
}

// Its result is not shown: the refreshed favourites tell.
core::Task<void> setFavorite(std::shared_ptr<conversations::UserSessionFavoriteService> favorites,
                             QPointer<conversations::ConversationListController> list,
                             QString sessionId, bool favorite) {
  // Exactly one of the two requests is made. The shared pointer parameter keeps the client alive
  // until the coroutine ends, even if the page that started it closes meanwhile.
  core::Task<bool> changing = favorite ? favorites->add(sessionId) : favorites->remove(sessionId);
  co_await changing;
  // The list is checked after the await, since it may have been destroyed while the request ran.
  // The refresh happens whatever the request returned, so the list shows the stored state and not
  // the one hoped for.
  if (list) {
    core::Task<void> refreshing = list->refreshFavoriteIds();
    co_await refreshing;
  }
}

// The chat menu's favourites go through the user's favourites client; the conversation list
// shows the change right away.
chat::ChatMenuHooks chatMenuHooks(core::ServiceRegistry& registry, QWidget* page) {
  chat::ChatMenuHooks hooks;
  // Both favourites hooks share this one client, and it lives as long as either hook or a running
  // setFavorite holds it.
  auto favorites = std::make_shared<conversations::UserSessionFavoriteService>();
  hooks.favoriteIds = [favorites] { return favorites->listIds(); };
  // The conversation list is optional. With a null list the favourite is still changed, and only
  // the refresh afterwards is left out.
  QPointer<conversations::ConversationListController> list =
      registry.isRegistered<conversations::ConversationListController>()
          ? registry.find<conversations::ConversationListController>()
          : nullptr;
  hooks.setFavorite = [favorites, list](QString sessionId, bool favorite) {
    return setFavorite(favorites, list, std::move(sessionId), favorite);
  };
  // The binder is made together with the hook, so the service lookup happens when the chat page is
  // built and not when the menu entry is chosen.
  hooks.openWebhooks = [page, bind = authBinder(registry)](const QString& sessionId) {
    // The dialog's task is not awaited: the hook returns at once and nothing here waits for the
    // dialog to close.
    core::Task<void> showing = settings::showSessionWebhooksDialog(page, sessionId, bind);
  };
  return hooks;
}

// Besides building the page, this is where the chat's process-wide helpers are put in place on
// first use. Both steps are guarded, so opening further chats does not replace what is installed.
QWidget* chatPage(const RouteInstance& r) {
  if (!chat::hasRemoteFileBrowserBuilder()) chat::setRemoteFileBrowserBuilder(remoteFileBrowser);
  // The desktop's pickers, unless something (a test) installed its own first.
  if (!chat::AttachmentSources::current().pickFiles)
    chat::HardwareFacade::installAttachmentSources();
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  // Three conditions must hold for the real page: the route yields a tag, a controller is
  // registered under it, and the lookup returns one. If any of them fails, control falls through
  // to the chat placeholder at the end.
  if (const std::optional<QString> tag = chat::ChatBinding::controllerTag(r))
    if (registry.isRegistered<chat::ChatController>(*tag))
      if (auto* controller = registry.find<chat::ChatController>(*tag)) {
        auto* page = new chat::ChatPage(*controller);
        // The callbacks below hold the controller weakly and check it at the moment of the click,
        // so one that fires after the controller is gone does nothing.
        QPointer<chat::ChatController> chat(controller);
        page->setOpenChatInfo([chat] {
          if (chat) chat::ChatActionHandler::openChatInfo(*chat);
        });
        page->setOpenSenderProfile([chat](const im::MessageModel& message) {
          if (chat) chat::ChatActionHandler::openMessageSender(*chat, message);
        });
        page->setChatMenuHooks(chatMenuHooks(registry, page));
        page->setOpenTurnAuditDetail([chat](const im::MessageModel& message) {
          // The router is fetched when the detail is opened, not when the chat page is built, and
          // without a root router the request is dropped.
          core::Router* router = core::Router::root();
          if (!chat || !router) return;
          // Everything the detail page needs is copied out before the push. Its builder may run
          // later, and by then neither the chat controller nor the message reference has to be
          // valid.
          QPointer<im::ImService> service = chat->chatService();
          const QString sessionId = message.sessionId;
          const QString msgId = message.msgId;
          // The detail page is pushed with its own builder instead of a route name, so it has no
          // entry in the table below.
          router->pushPage(
              [service, sessionId, msgId](const RouteInstance&) {
                // The weak pointer is read when the page is built, so a service that has gone by
                // then arrives as null instead of as a dangling pointer.
                return new agentrun::AuditDetailPage(service, sessionId, msgId);
              },
              core::RouteTransition::platformDefault);
        });
        return page;
      }
  return placeholderChatPage(r);
}
QWidget* accountInfoPage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  auto* controller = pageControllerOf<contacts::AccountInfoController>(r);
  if (!controller) return placeholderRoutePage(r);
  // The controller is given its route values before the page is constructed, so the page's
  // constructor already meets an initialised controller. The other factories that call onInit keep
  // the same order.
  controller->onInit(r.arguments, r.parameters);
  auto* page = new contacts::AccountInfoPage(*controller);
  // The profile card goes to a session picked on the forward sheet over this page.
  const auto provider = [&registry] {
    return chat::ForwardTargetProvider(
        registry.isRegistered<im::ImService>() ? registry.find<im::ImService>() : nullptr,
        registry.isRegistered<contacts::FriendService>() ? registry.find<contacts::FriendService>()
                                                         : nullptr,
        registry.isRegistered<agents::AgentService>() ? registry.find<agents::AgentService>()
                                                      : nullptr);
  };
  contacts::AccountInfoController::Environment& env = controller->environment();
  // This answers whether there is anything to forward to, using the same provider as the picker,
  // so the check and the sheet draw on the same sources.
  env.noForwardTargets = [provider] { return provider().targets().isEmpty(); };
  QPointer<QWidget> context = page;
  // The page is captured weakly. If it has closed by the time the pick starts,
  // pickProfileCardTarget returns no target instead of opening a sheet over nothing.
  env.pickForwardTarget = [provider, context] {
    return pickProfileCardTarget(context, provider());
  };
  return page;
}
QWidget* groupInfoPage(const RouteInstance& r) {
  auto* controller = pageControllerOf<contacts::GroupInfoController>(r);
  if (!controller) return placeholderRoutePage(r);
  // Both the arguments and the parameters are passed on, so the group can be given either way;
  // several other controllers below take the arguments alone.
  controller->onInit(r.arguments, r.parameters);
  return new contacts::GroupInfoPage(*controller);
}
QWidget* groupInvitePage(const RouteInstance& r) {
  auto* controller = pageControllerOf<contacts::GroupInviteController>(r);
  if (!controller) return placeholderRoutePage(r);
  controller->onInit(r.arguments, r.parameters);
  return new contacts::GroupInvitePage(*controller);
}

core::Task<std::optional<contacts::QrCardCode>>
fetchGroupQr(QPointer<conversations::GroupQrService> service, QString sessionId) {
  // A missing service and a failed fetch look the same to the card: both give nullopt.
  if (!service) co_return std::nullopt;
  // The service is not touched again after this call, so it is enough to check the pointer once,
  // before the await.
  core::Task<std::optional<conversations::GroupQrCode>> fetching =
      service->fetchGroupQrCode(std::move(sessionId));
  const std::optional<conversations::GroupQrCode> code = co_await std::move(fetching);
  if (!code) co_return std::nullopt;
  // This translates the conversations type into the card's own type, so the contacts feature does
  // not depend on the service's result.
  co_return contacts::QrCardCode{code->code, code->shareUrl};
}

// The personal counterpart of fetchGroupQr. It needs no session id, as the service is asked for
// the user's own code.
core::Task<std::optional<contacts::QrCardCode>>
fetchMyQr(QPointer<conversations::FriendQrService> service) {
  if (!service) co_return std::nullopt;
  core::Task<std::optional<conversations::MyQrCode>> fetching = service->fetchMyQrCode();
  const std::optional<conversations::MyQrCode> code = co_await std::move(fetching);
  if (!code) co_return std::nullopt;
  // A personal result contributes just the share link, so the card's code field stays empty; a
  // group card gets both.
  co_return contacts::QrCardCode{QString(), code->shareUrl};
}

// The group's QR card: route values `session_id` and `title`.
QWidget* groupQrPage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  // There is no controller for this page, so the factory reads the route values itself. They are
  // trimmed, so an id given as " g1 " is fetched as "g1".
  const QVariantMap args = contacts::routeArguments(r.arguments);
  const QString sessionId =
      text::trimmed(contacts::readRouteArg(args, r.parameters, QStringLiteral("session_id")));
  const QString title =
      text::trimmed(contacts::readRouteArg(args, r.parameters, QStringLiteral("title")));
  QPointer<conversations::GroupQrService> service =
      registry.isRegistered<conversations::GroupQrService>()
          ? registry.find<conversations::GroupQrService>()
          : nullptr;
  contacts::QrCardState::Environment env;
  // The callback captures the service and the id by value and starts a new fetch each time it is
  // called, so the card can ask again without the route instance.
  env.fetch = [service, sessionId] { return fetchGroupQr(service, sessionId); };
  return new contacts::GroupQrCard(sessionId, title, std::move(env));
}

// The signed-in user's own QR card.
QWidget* myQrPage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  // The service may be absent; the card is built all the same, and its fetch then yields nothing.
  QPointer<conversations::FriendQrService> service =
      registry.isRegistered<conversations::FriendQrService>()
          ? registry.find<conversations::FriendQrService>()
          : nullptr;
  contacts::QrCardState::Environment env;
  env.fetch = [service] { return fetchMyQr(service); };
  return new contacts::MyQrCard(std::move(env));
}
QWidget* reportPage(const RouteInstance& r) {
  auto* controller = pageControllerOf<contacts::ReportController>(r);
  if (!controller) return placeholderRoutePage(r);
  controller->onInit(r.arguments);
  // Whether a camera exists is asked once, while the page is built, and the answer stays fixed for
  // this page.
  auto* page = new contacts::ReportPage(*controller, chat::HardwareFacade::hasCamera());
  QPointer<QWidget> context = page;
  // The picker is given the page as its context through a weak pointer, which has turned null if
  // the page was closed before the pick.
  controller->environment().pickImage = [context](bool camera) {
    return chat::HardwareFacade::pickImage(camera, context);
  };
  return page;
}
QWidget* friendRequestsPage(const RouteInstance& r) {
  // This controller gets no onInit here, so the page depends on no route values passed by the
  // factory.
  if (auto* controller = pageControllerOf<contacts::FriendRequestsController>(r))
    return new contacts::FriendRequestsPage(*controller);
  return placeholderRoutePage(r);
}
QWidget* favoritesPage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  // The favourites controller is required for the page, whereas the chat service may be null.
  auto* controller = pageControllerOf<conversations::SessionFavoritesController>(r);
  if (!controller) return placeholderRoutePage(r);
  return new conversations::FavoritesPage(*controller, registry.isRegistered<im::ImService>()
                                                           ? registry.find<im::ImService>()
                                                           : nullptr);
}
QWidget* settingsPage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  // The background picture comes from the file dialog and goes to the object store.
  if (registry.isRegistered<core::ChatBackgroundService>())
    if (auto* bg = registry.find<core::ChatBackgroundService>(); bg && !bg->hasUploadHooks())
      installChatBackgroundUpload(registry, *bg, [] { return chat::HardwareFacade::pickImage(); });
  return new settings::AccountSettingsPage(registry);
}
QWidget* notificationSettingsPage(const RouteInstance&) {
  return new settings::NotificationPermissionPage;
}
QWidget* agentNotificationsPage(const RouteInstance& r) {
  // A route instance without a registry gives the page a null service; the process-wide registry
  // is not tried here.
  return new core::AgentNotificationSettingsPage(
      r.registry ? r.registry->find<core::NotificationPrefsService>() : nullptr);
}
QWidget* privacyPage(const RouteInstance& r) {
  // The registry pointer is passed on as it is and can be null, unlike in the factories that
  // resolve the fallback first. The help and about pages are built the same way.
  return new settings::PrivacyPage(r.registry);
}
QWidget* storagePage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  // The cleanup steps are put together for the resolved registry on each opening, so the page
  // works on the services of the registry its route belongs to.
  return new settings::StoragePage(settings::StorageCleanupSteps::forRegistry(registry));
}
QWidget* devicesPage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  // The page receives a binder because its HTTP client is its own and has to be tied to the
  // signed-in account's service.
  return new settings::DeviceManagementPage(registry, authBinder(registry));
}
QWidget* accountSwitcherPage(const RouteInstance& r) {
  if (auto* controller = pageControllerOf<auth::AccountSwitchController>(r))
    return new auth::AccountSwitcherPage(*controller);
  return placeholderRoutePage(r);
}
QWidget* helpPage(const RouteInstance& r) {
  return new settings::HelpPage(r.registry);
}
QWidget* aboutPage(const RouteInstance& r) {
  return new settings::AboutPage(r.registry);
}
QWidget* widgetSitesPage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  return new settings::WidgetSitesPage(registry.find<im::SessionService>());
}
QWidget* webhooksPage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  // Opening a chat from this page is started and not awaited. The strings arrive by value and are
  // moved on, so they stay valid however long the opening takes.
  return new settings::WebhookIntegrationsPage(authBinder(registry), [](QString id, QString title,
                                                                        QString type) {
    core::Task<void> opening = chat::openChatPage(std::move(id), std::move(title), std::move(type));
  });
}
QWidget* relayGatewayPage(const RouteInstance& r) {
  return new connector::RelayGatewayRoutePage(r.registry ? *r.registry
                                                         : core::ServiceRegistry::instance());
}
// The desktop's pickers, sheets and link opening for the agent editor.
void installAgentEditSurface(agents::AgentEditController& controller) {
  // The controller reaches windows and devices through these callbacks alone, so they are set
  // before the edit page is created.
  agents::AgentEditSurface& surface = controller.surface;
  // The answer has three states: false for the gallery, true for the camera, and no value when the
  // sheet closes without a choice. The lambda is a coroutine and must stay free of captures,
  // because captures live in the lambda object and not in the coroutine's frame.
  surface.chooseAvatarSource = []() -> core::Task<std::optional<bool>> {
    // Without a camera the gallery is the only source: no sheet with a dead row.
    if (!chat::HardwareFacade::hasCamera()) co_return false;
    // The choice is shared between this coroutine and the two sheet items, so an item can still
    // write to it whichever of them lives longer. It starts without a value, which is what a
    // dismissed sheet returns.
    auto chosen = std::make_shared<std::optional<bool>>();
    QList<core::ActionSheetItem> items{{i18n::tr(u"profile_avatar_pick_gallery"),
                                        theme::AppIcon::photoLibrary,
                                        [chosen] { *chosen = false; }},
                                       {i18n::tr(u"profile_avatar_pick_camera"),
                                        theme::AppIcon::camera, [chosen] { *chosen = true; }}};
    core::Task<void> showing = core::showActionSheet(nullptr, std::move(items));
    // The choice is read after the sheet has finished; reading it earlier would report a dismissal
    // every time.
    co_await showing;
    co_return *chosen;
  };
  surface.pickImage = [](bool camera) { return chat::HardwareFacade::pickImage(camera); };
  // The overlay host is looked up on each call, so the answer follows the current root and is null
  // when there is none. The written return type lets both branches of the conditional convert to
  // QObject.
  surface.windowContext = []() -> QObject* {
    core::OverlayHost* host = core::OverlayHost::root();
    return host ? host->rootWidget() : nullptr;
  };
  surface.openLink = [](QString url) { return core::openLinkWithSafetyCheck(std::move(url)); };
}

// The voice agent's welcome texts are edited with the settings' editor of texts by language.
agents::WelcomeTextsEditorBuilder welcomeTextsEditor() {
  return [](QHash<QString, QString> texts, std::function<void(QHash<QString, QString>)> onChanged,
            QWidget* parent) -> QWidget* {
    // A QHash has no stable order, so the rows are built in a fixed one: the default locale first,
    // then the other tags sorted. With texts for "fr", "de" and the default, the rows are default,
    // "de", "fr".
    settings::LocaleTexts values;
    const QString english = QLatin1String(settings::kDefaultTextLocale);
    // A default locale without a text adds no row here, so the editor is not handed an entry the
    // agent does not have.
    if (texts.contains(english)) values.append({english, texts.value(english)});
    QStringList others = texts.keys();
    // The default locale already has its row, and leaving it among the others would list it twice.
    others.removeAll(english);
    others.sort();
    for (const QString& tag : others)
      values.append({tag, texts.value(tag)});
    // Edits come back as ordered rows and are turned into a hash again. If two rows carry the same
    // tag, insert replaces the earlier text: "fr" with "A" and then "fr" with "B" leaves "B".
    auto changed = [onChanged](settings::LocaleTexts rows) {
      QHash<QString, QString> map;
      for (const auto& [tag, text] : rows)
        map.insert(tag, text);
      if (onChanged) onChanged(std::move(map));
    };
    return new settings::MultiLocaleTextEditor(values, changed, 1, 2, parent);
  };
}

QWidget* agentEditPage(const RouteInstance& r) {
  core::ServiceRegistry& registry = r.registry ? *r.registry : core::ServiceRegistry::instance();
  auto* controller = pageControllerOf<agents::AgentEditController>(r);
  if (!controller) return placeholderRoutePage(r);
  // The order is route values first, then the surface callbacks, then the page, so the page never
  // meets a half-prepared controller.
  controller->onInit(r.arguments);
  installAgentEditSurface(*controller);
  // The resolved registry is passed, not the route's own pointer, so the page gets one even when
  // the route carries none.
  return new agents::AgentEditPage(*controller, welcomeTextsEditor(), &registry);
}
QWidget* agentCreatePage(const RouteInstance& r) {
  auto* controller = pageControllerOf<agents::AgentCreateController>(r);
  if (!controller) return placeholderRoutePage(r);
  controller->onInit(r.arguments);
  return new agents::AgentCreatePage(*controller);
}
QWidget* agentSetupPage(const RouteInstance& r) {
  auto* controller = pageControllerOf<agents::AgentSetupController>(r);
  if (!controller) return placeholderRoutePage(r);
  controller->onInit(r.arguments);
  return new agents::AgentSetupPage(*controller);
}
QWidget* quickSetupPage(const RouteInstance& r) {
  auto* controller = pageControllerOf<agents::QuickOnboardController>(r);
  if (!controller) return placeholderRoutePage(r);
  // Quick setup takes nothing from the route, so its onInit has no arguments, unlike the other
  // agent controllers here.
  controller->onInit();
  return new agents::QuickOnboardPage(*controller);
}
// This page works directly on the registry. Its route has the agent binding, but no controller is
// looked up here, so there is no placeholder case.
QWidget* agentCategoriesPage(const RouteInstance& r) {
  return new agents::AgentCategoriesPage(r.registry ? *r.registry
                                                    : core::ServiceRegistry::instance());
}
QWidget* agentScopesPage(const RouteInstance& r) {
  auto* controller = pageControllerOf<agents::AgentScopesController>(r);
  if (!controller) return placeholderRoutePage(r);
  controller->onInit(r.arguments);
  return new agents::AgentScopesPage(*controller);
}
QWidget* agentConnectionsPage(const RouteInstance& r) {
  auto* controller = pageControllerOf<agents::AgentConnectionsController>(r);
  if (!controller) return placeholderRoutePage(r);
  controller->onInit(r.arguments);
  return new agents::AgentConnectionsPage(*controller);
}
QWidget* agentContextPage(const RouteInstance& r) {
  auto* controller = pageControllerOf<agents::AgentContextController>(r);
  if (!controller) return placeholderRoutePage(r);
  controller->onInit(r.arguments);
  return new agents::AgentContextPage(*controller);
}
QWidget* remoteFilePickerPage(const RouteInstance& r) {
  return chat::RemoteFilePickerPage::forRoute(r);
}

// This page and the register, reset, phone login and login pages receive the whole route instance,
// so reading its values is left to the page and no placeholder is chosen here.
QWidget* changePasswordPage(const RouteInstance& r) {
  return new auth::ChangePasswordPage(r);
}
QWidget* registerPage(const RouteInstance& r) {
  return new auth::RegisterPage(r);
}
QWidget* resetPasswordPage(const RouteInstance& r) {
  return new auth::ResetPasswordPage(r);
}
QWidget* phoneLoginPage(const RouteInstance& r) {
  return new auth::PhoneLoginPage(r);
}
QWidget* loginPage(const RouteInstance& r) {
  // The parent is the one the router view supplies for pages. The home shell takes it too, while
  // the other factories return a widget without a parent.
  return new auth::LoginPage(r, core::RouterView::pageParent());
}
QWidget* appAgreementPage(const RouteInstance&) {
  return new auth::AppAgreementPage;
}
QWidget* userAgreementPage(const RouteInstance&) {
  return new auth::UserAgreementPage;
}
QWidget* splashPage(const RouteInstance&) {
  return new SplashPage;
}
// Several route names lead here, and the factory reads nothing but the registry from the instance,
// so it builds the same shell for each of them.
QWidget* homeShellPage(const RouteInstance& r) {
  return new HomeShellPage(r.registry ? *r.registry : core::ServiceRegistry::instance(),
                           core::RouterView::pageParent());
}

// Collects one table entry. An empty binding means nothing is registered for the page beforehand,
// and an omitted duration is passed on as no value instead of as zero.
RouteDefinition route(const char* name, core::RoutePageBuilder page, core::RouteBinding binding,
                      RouteTransition transition, std::optional<int> durationMs = std::nullopt) {
  RouteDefinition d;
  d.name = QString::fromLatin1(name);
  d.page = std::move(page);
  d.binding = std::move(binding);
  d.transition = transition;
  d.transitionMs = durationMs;
  return d;
}

// Takes the definition by value and returns the changed copy, so it can be wrapped around route()
// inside the table or combined with notOpaque.
RouteDefinition noBackSwipe(RouteDefinition d) {
  d.backSwipe = false;
  return d;
}

RouteDefinition notOpaque(RouteDefinition d) {
  d.opaque = false;
  return d;
}

// Factories and bindings are stored here, not run. A factory that relies on pageControllerOf must
// be listed with the binding that registers its controller; with an empty binding it would show
// the placeholder.
QList<RouteDefinition> build() {
  QList<RouteDefinition> r;
  // The splash, login and home routes switch the back swipe off; the other entries keep the
  // definition's default.
  r << noBackSwipe(route("/", splashPage, splashBinding, kDefault));
  r << noBackSwipe(route("/login", loginPage, loginBinding, kDefault));
  r << route("/register", registerPage, registerBinding, kRight);
  r << route("/app-agreement", appAgreementPage, {}, kRight);
  r << route("/user-agreement", userAgreementPage, {}, kRight);
  r << route("/local-search", localSearchPage, localSearchBinding, kRight);
  r << route("/reset-password", resetPasswordPage, resetPasswordBinding, kRight);
  r << route("/phone-login", phoneLoginPage, phoneLoginBinding, kRight);
  // The home names share one factory, one binding and the fade. A new home section needs its name
  // in this list, or the table has no entry for it.
  for (const char* home : {"/home", "/home/agents", "/home/eggs-pond", "/home/contacts",
                           "/home/settings", "/home/system"})
    r << noBackSwipe(route(home, homeShellPage, homeBinding, kFade));
  // Chat is the one entry in the table marked as not opaque. It also sets its own duration of 250,
  // as the contact, group, QR, report, friend request and favourites routes below do.
  r << notOpaque(route("/chat", chatPage, chatBinding, kRight, 250));
  r << route("/change-password", changePasswordPage, changePasswordBinding, kRight);
  r << route("/account-info", accountInfoPage, accountInfoBinding, kRight, 250);
  r << route("/group-info", groupInfoPage, groupInfoBinding, kRight, 250);
  r << route("/group-invite", groupInvitePage, groupInviteBinding, kRight, 250);
  r << route("/group-qr", groupQrPage, {}, kRight, 250);
  r << route("/my-qr", myQrPage, {}, kRight, 250);
  r << route("/report", reportPage, reportBinding, kRight, 250);
  r << route("/friend-requests", friendRequestsPage, friendRequestsBinding, kRight, 250);
  r << route("/favorites", favoritesPage, favoritesBinding, kRight, 250);
  // From here on the entries give no duration, so transitionMs carries no value for them.
  r << route("/settings", settingsPage, {}, kRight);
  r << route("/settings/notifications", notificationSettingsPage, {}, kRight);
  r << route("/settings/agent-notifications", agentNotificationsPage, {}, kRight);
  r << route("/settings/privacy", privacyPage, {}, kRight);
  r << route("/settings/storage", storagePage, {}, kRight);
  r << route("/settings/devices", devicesPage, {}, kRight);
  r << route("/settings/accounts", accountSwitcherPage, accountSwitchBinding, kRight);
  r << route("/settings/help", helpPage, {}, kRight);
  r << route("/settings/about", aboutPage, {}, kRight);
  r << route("/settings/widget-sites", widgetSitesPage, {}, kRight);
  r << route("/settings/webhook-integrations", webhooksPage, {}, kRight);
  r << route("/system/relay-gateway", relayGatewayPage, {}, kRight);
  // The agent routes share one binding although their controllers differ in type; each factory
  // then asks for its own type under the page's tag.
  r << route("/agent/create", agentCreatePage, agentBinding, kRight);
  r << route("/agent/edit", agentEditPage, agentBinding, kRight);
  r << route("/agent/setup", agentSetupPage, agentBinding, kRight);
  r << route("/agent/quick-setup", quickSetupPage, agentBinding, kRight);
  r << route("/agent/categories", agentCategoriesPage, agentBinding, kRight);
  r << route("/agent/scopes", agentScopesPage, agentBinding, kRight);
  r << route("/agent/conn-security", agentConnectionsPage, agentBinding, kRight);
  r << route("/agent/context", agentContextPage, agentBinding, kRight);
  // The picker page closes with the chosen paths.
  r << route("/remote-file-picker", remoteFilePickerPage, {}, kRight);
  return r;
}

} // namespace

// The table is built on the first call and kept for the life of the process, so the returned
// reference stays valid and later calls cost nothing. Initialisation of a local static is
// thread-safe, and building on demand avoids depending on the start-up order of other globals.
const QList<RouteDefinition>& appRoutes() {
  static const QList<RouteDefinition> routes = build();
  return routes;
}

} // namespace yorb::startup
