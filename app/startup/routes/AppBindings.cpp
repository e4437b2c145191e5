/*
 * Registers, route by route, the controllers and services that the route's page looks up, mostly
 * as factories that run at the first lookup. Controllers tied to one page go through
 * pageController and its tag; those shared by several pages are registered without a tag. The
 * factories also fill in the controllers' callbacks for toasts, navigation, the clipboard and
 * chat, and connect them to services from other modules. Factories and callbacks hold the registry
 * by reference, so it must outlive them, while services that may vanish earlier are held in a
 * QPointer.
 */
#include "startup/routes/AppBindings.h"

#include "agents/AgentConnectionsController.h"
#include "agents/AgentContextController.h"
#include "agents/AgentCreateController.h"
#include "agents/AgentEditController.h"
#include "agents/AgentPageOperations.h"
#include "agents/AgentScopesController.h"
#include "agents/AgentService.h"
#include "agents/AgentSetupController.h"
#include "agents/AgentsTabController.h"
#include "agents/EggsPondController.h"
#include "agents/QuickOnboardController.h"
#include "auth/AccountSwitchController.h"
#include "auth/AppleSignInService.h"
#include "auth/AuthService.h"
#include "auth/AvatarCropperService.h"
#include "auth/ChangePasswordController.h"
#include "auth/LoginController.h"
#include "auth/PhoneLoginController.h"
#include "auth/QrLoginController.h"
#include "auth/RegisterController.h"
#include "auth/ResetPasswordController.h"
#include "calls/CallControllerRegistration.h"
#include "chat/ChatBinding.h"
#include "chat/ChatNavigation.h"
#include "chat/ChatTimeFormat.h"
#include "chat/PrivateSessionOpening.h"
#include "chat/composer/AttachmentRules.h"
#include "chat/composer/ComposerRules.h"
#include "chat/composer/OssService.h"
#include "contacts/AccountInfoController.h"
#include "contacts/ContactsController.h"
#include "contacts/FriendRequestsController.h"
#include "contacts/FriendService.h"
#include "contacts/GroupInfoController.h"
#include "contacts/GroupInviteController.h"
#include "contacts/ReportController.h"
#include "contacts/ReportService.h"
#include "conversations/ConversationListController.h"
#include "conversations/GroupQrService.h"
#include "conversations/LocalSearchController.h"
#include "conversations/QrScanActions.h"
#include "conversations/SessionFavoritesController.h"
#include "conversations/UserSessionFavoriteService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/RouteDefinition.h"
#include "core/routes/Router.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "settings/MePageController.h"
#include "startup/RootNavigation.h"
#include "startup/SplashController.h"
#include "startup/home/HomeController.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>

namespace yorb::startup {

namespace {

// T needs a default constructor. A controller that wants the registry or a service is registered
// with a factory of its own instead.
template <class T> void lazy(ServiceRegistry& registry) {
  registry.lazyPut<T>([] { return new T; });
}

// A controller of the route's own page, found by the page under the route's page tag: a route
// stacked over another opening of itself gets its own controller, and it goes with its page.
template <class T, class F>
void pageController(ServiceRegistry& registry, const RouteInstance& route, F factory) {
  // The factory runs after the binding has returned, so it must copy what it needs from the route
  // instead of keeping a reference to it, as localSearchBinding does with the arguments and
  // reportBinding with the id.
  registry.lazyPut<T>(std::move(factory), core::LazyOptions{core::pageControllerTag(route)});
}

template <class T> void lazyRecreated(ServiceRegistry& registry) {
  registry.lazyPut<T>([] { return new T; }, core::LazyOptions{QString(), true});
}

// Both homeBinding and agentBinding call this, and the service is constructed at once, not at the
// first lookup. Without the check the second call would construct another one.
void avatarCropperOnce(ServiceRegistry& registry) {
  if (!registry.isRegistered<auth::AvatarCropperService>())
    registry.put<auth::AvatarCropperService>(new auth::AvatarCropperService,
                                             core::PutOptions{QString(), true});
}

// The operations the agent pages are given by default.
agents::AgentPageOperations agentPageOperations(ServiceRegistry& registry) {
  // Each call builds a fresh set of callbacks that hold no state but the registry reference.
  // Callers copy out the ones they need and may let the struct go.
  agents::AgentPageOperations ops;
  ops.copyTextToClipboard = [](QString text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  };
  ops.ensurePrivateSession = [&registry](QString title, QString peerId, qint64 peerType) {
    return chat::ensurePrivateSession(std::move(title), std::move(peerId), peerType, &registry);
  };
  ops.sendMessageToAgent = [&registry](QString message, QString agentName, QString agentId) {
    return chat::ensureAgentSessionAndSend(std::move(message), std::move(agentName),
                                           std::move(agentId), &registry);
  };
  ops.openNamedRoute = [](QString name, QVariant arguments, QMap<QString, QString> parameters) {
    return agents::openNamedRouteOnRoot(std::move(name), std::move(arguments),
                                        std::move(parameters));
  };
  ops.closeWithResult = [](QVariant result) {
    // The root router is asked for when the page closes, and without one the call does nothing. No
    // route is named here: pop acts on whatever the router has on top.
    if (core::Router* router = core::Router::root()) router->pop(result);
  };
  ops.showToast = [](QString text, bool isError) { core::requestToast(text, isError); };
  // This lambda can be a coroutine itself because it captures nothing: the agent is a parameter
  // and so lives in the coroutine's frame for the whole wait.
  ops.openAgentSetup = [](agents::Agent agent) -> core::Task<void> {
    // The setup page has to read the agent under this same key and as this same type, since a
    // QVariant of another type would not give it back.
    const QVariantMap arguments{{QStringLiteral("agent"), QVariant::fromValue(std::move(agent))}};
    auto opened = agents::openNamedRouteOnRoot(QStringLiteral("/agent/setup"), arguments);
    co_await std::move(opened);
  };
  return ops;
}

// The agents tab's one controller, following the home shell's tab when there is a shell. Only
// a shell that exists is read: an agent route opened without one does not make one.
agents::AgentsTabController* makeAgentsTabController(ServiceRegistry& registry) {
  // Left empty without a shell, and the controller is then built with no tab to follow. The choice
  // is made here once, at construction, and this function does not return to it when a shell
  // appears later.
  std::optional<agents::AgentsTabController::HomeTabSource> tab;
  if (registry.isCreated<HomeController>())
    if (HomeController* home = registry.find<HomeController>())
      tab = agents::AgentsTabController::HomeTabSource{home, home->bindableCurrentTabIndex()};
  auto* controller = new agents::AgentsTabController(registry, std::move(tab));
  const agents::AgentPageOperations ops = agentPageOperations(registry);
  // askText is not set here, because its dialog needs a widget; buildAgentsTab supplies it once
  // the page exists.
  controller->openNamedRoute = ops.openNamedRoute;
  controller->showToast = ops.showToast;
  controller->ensurePrivateSession = ops.ensurePrivateSession;
  return controller;
}

// The eggs pond's controller, which shows its toasts and ends an install in its chat.
agents::EggsPondController* makeEggsPondController(ServiceRegistry& registry) {
  auto* controller = new agents::EggsPondController(registry);
  // The callbacks are set after the constructor has returned, so the constructor itself cannot
  // make use of them.
  controller->environment().showToast = [](QString text, bool isError) {
    core::requestToast(text, isError);
  };
  controller->environment().openChat = [](QString sessionId, QString title, QString type) {
    chat::openChatPage(std::move(sessionId), std::move(title), std::move(type));
  };
  return controller;
}

// The contacts tab's controller with the operations that need no screen; the tab fills in its
// dialogs when it is built.
contacts::ContactsController* makeContactsController(ServiceRegistry& registry) {
  // confirmDestructive, closeDialog and scanQrCode stay empty on purpose: the home tab code fills
  // in just the callbacks it finds empty, so a value given here would keep its dialogs out.
  contacts::ContactsController::Environment env;
  env.showToast = [](QString text, bool isError) { core::requestToast(text, isError); };
  env.ensurePrivateSession = [&registry](QString title, QString peerId, qint64 peerType) {
    return chat::ensurePrivateSession(std::move(title), std::move(peerId), peerType, &registry);
  };
  env.openChat = [](QString sessionId, QString title, QString type) {
    chat::openChatPage(std::move(sessionId), std::move(title), std::move(type));
  };
  env.openRoute = [](QString name, QVariantMap parameters, QVariantMap arguments) {
    // Route parameters are strings, so each value goes through toString: 42 becomes "42", while a
    // value with no text form, such as a map, becomes an empty string. Anything structured belongs
    // in `arguments`, which is passed on as it is.
    QMap<QString, QString> query;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
      query.insert(it.key(), it.value().toString());
    agents::openNamedRouteOnRoot(std::move(name), arguments, std::move(query));
  };
  return new contacts::ContactsController(registry, std::move(env));
}

core::Task<void> loadFriendsOf(QPointer<contacts::FriendService> service) {
  // A service that is already gone ends the task quietly, so the caller cannot tell this from a
  // finished load. After the wait the service is not touched again, so one test at the start is
  // enough.
  if (!service) co_return;
  core::Task<void> loading = service->loadFriends();
  co_await loading;
}

// The friend service's list for the agent screens' mention tools; nothing without one.
agents::AgentFriendSource agentFriendSource(ServiceRegistry& registry) {
  agents::AgentFriendSource source;
  if (!registry.isRegistered<contacts::FriendService>()) return source;
  QPointer<contacts::FriendService> service = registry.find<contacts::FriendService>();
  if (!service) return source;
  // Gives a copy of the current items, not a live view; a caller that wants to follow changes also
  // has to use `watch`.
  source.friends = [service]() -> QList<contacts::Friend> {
    return service ? service->friends.items() : QList<contacts::Friend>();
  };
  source.loadFriends = [service] { return loadFriendsOf(service); };
  source.watch = [service](QObject* context, std::function<void()> onChange) {
    // A missing context must be refused, since the connections below are tied to it: Qt drops them
    // when the context is destroyed, and that is the only way they end while the service lives.
    if (!service || !context) return;
    QAbstractItemModel* model = &service->friends;
    // Every kind of model change is passed on without its details and without being gathered up:
    // an update that removes one row and inserts another calls onChange twice. Watching twice with
    // the same context doubles the calls as well.
    QObject::connect(model, &QAbstractItemModel::modelReset, context, [onChange] { onChange(); });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, context,
                     [onChange] { onChange(); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, context, [onChange] { onChange(); });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, [onChange] { onChange(); });
    QObject::connect(model, &QAbstractItemModel::rowsMoved, context, [onChange] { onChange(); });
    // A change within a row, such as a new name, moves no rows and is reported by this signal
    // alone.
    QObject::connect(model, &QAbstractItemModel::dataChanged, context, [onChange] { onChange(); });
  };
  return source;
}

// The registered call controller's direct AI call, its frames sent through the chat socket.
core::Task<void> startDirectAiCall(ServiceRegistry& registry, QString agentId, QString agentName) {
  // The call needs both services, the controller to run it and the chat service to carry its
  // frames. If either is missing, the task ends without a call and without a message to the user.
  if (!registry.isRegistered<calls::CallController>() || !registry.isRegistered<im::ImService>())
    co_return;
  // Plain pointers do here because the lookup, the null test and the use follow one another with
  // no suspension in between.
  calls::CallController* controller = registry.find<calls::CallController>();
  im::ImService* chat = registry.find<im::ImService>();
  if (!controller || !chat) co_return;
  core::Task<void> calling = controller->startDirectAiCall(std::move(agentId), std::move(agentName),
                                                           calls::chatCallFrameSender(*chat));
  co_await calling;
}

template <class T>
void agentPage(ServiceRegistry& registry, const RouteInstance& route,
               std::function<void(T&)> give = {}) {
  // `give` is copied into the factory, as the caller's object is gone by the time it runs. The
  // service is looked up then too, not during the binding.
  pageController<T>(registry, route, [&registry, give] {
    auto* controller = new T(registry.find<agents::AgentService>());
    // Runs after construction and before the registry hands the controller out, so the page never
    // sees it without its callbacks. An omitted `give` is an empty std::function, and calling that
    // would throw.
    if (give) give(*controller);
    return controller;
  });
}

} // namespace

void splashBinding(ServiceRegistry& registry, const RouteInstance&) {
  auth::AuthService* auth = registry.find<auth::AuthService>();
  im::ImService* chat = registry.find<im::ImService>();
  // The controller takes both services by reference, so null has to be ruled out first. Otherwise
  // only a log line is written and no SplashController is registered.
  if (!auth || !chat) {
    core::writeLog(
        QStringLiteral("⚠️ SplashBinding: AuthService and ImService must be registered"));
    return;
  }
  // Uses put with a finished object, unlike the lazy registrations of the other routes: the
  // controller exists as soon as the binding has run, whether or not a page asks for it.
  registry.put<SplashController>(new SplashController(*auth, *chat, RootNavigation::instance()));
}

void loginBinding(ServiceRegistry& registry, const RouteInstance&) {
  lazy<auth::GoogleSignInService>(registry);
  lazy<auth::AppleSignInService>(registry);
  registry.lazyPut<auth::LoginController>(
      [&registry] { return new auth::LoginController(registry); });
  lazy<auth::QrLoginController>(registry);
}

void registerBinding(ServiceRegistry& registry, const RouteInstance&) {
  registry.lazyPut<auth::RegisterController>(
      [&registry] { return new auth::RegisterController(registry); });
}

void localSearchBinding(ServiceRegistry& registry, const RouteInstance& route) {
  // The arguments are copied into the factory, since the route reference belongs to the binding
  // call and the factory runs later.
  pageController<conversations::LocalSearchController>(
      registry, route, [arguments = route.arguments] {
        return new conversations::LocalSearchController(arguments);
      });
}

void resetPasswordBinding(ServiceRegistry& registry, const RouteInstance&) {
  registry.lazyPut<auth::ResetPasswordController>(
      [&registry] { return new auth::ResetPasswordController(registry); });
}

void phoneLoginBinding(ServiceRegistry& registry, const RouteInstance&) {
  registry.lazyPut<auth::PhoneLoginController>(
      [&registry] { return new auth::PhoneLoginController(registry); });
}

void homeBinding(ServiceRegistry& registry, const RouteInstance&) {
  // Apart from the avatar cropper everything here is lazy, so the order of the registrations does
  // not matter: the factories look each other's results up only when they run, after the whole
  // binding.
  registry.lazyPut<conversations::QrScanActions>(
      [&registry] { return new conversations::QrScanActions(registry); });
  registry.lazyPut<HomeController>([&registry] { return new HomeController(registry); });
  avatarCropperOnce(registry);
  registry.lazyPut<agents::AgentsTabController>(
      [&registry] { return makeAgentsTabController(registry); });
  registry.lazyPut<agents::EggsPondController>(
      [&registry] { return makeEggsPondController(registry); });
  registry.lazyPut<settings::MePageController>([&registry] {
    auto* controller = new settings::MePageController(registry);
    // The Me page gets the same QrScanActions as the scan entry of the home tabs, so scanner
    // screens installed on it by one are there for the other.
    if (registry.isRegistered<conversations::QrScanActions>())
      controller->setQrActions(registry.find<conversations::QrScanActions>());
    return controller;
  });
  registry.lazyPut<contacts::ContactsController>(
      [&registry] { return makeContactsController(registry); });
  // The return type is spelled out because one path returns nullptr and the other a controller,
  // and a lambda cannot deduce one type from the two.
  registry.lazyPut<conversations::ConversationListController>(
      [&registry]() -> conversations::ConversationListController* {
        im::ImService* chat = registry.find<im::ImService>();
        if (!chat) {
          core::writeLog(QStringLiteral(
              "⚠️ HomeBinding: ImService must be registered for the conversation list"));
          return nullptr;
        }
        // This find may build the home controller if it is not there yet, unlike
        // makeAgentsTabController, which reads only one that exists. The list therefore has a
        // shell to follow from the start.
        const QPointer<HomeController> home = registry.find<HomeController>();
        conversations::ConversationListController::Environment environment;
        // Asked anew on each call, so the list sees the tab of that moment. Once the home
        // controller is destroyed the answer is index 0.
        environment.currentTab = [home] { return home ? home->currentTabIndex() : 0; };
        return new conversations::ConversationListController(registry, *chat,
                                                             std::move(environment));
      });
}

void chatBinding(ServiceRegistry& registry, const RouteInstance& route) {
  chat::ChatBinding::dependencies(registry, route);
}

void changePasswordBinding(ServiceRegistry& registry, const RouteInstance&) {
  registry.lazyPut<auth::ChangePasswordController>(
      [&registry] { return new auth::ChangePasswordController(registry); });
}

namespace {

core::Task<QStringList> favoriteIdsOf(QPointer<conversations::UserSessionFavoriteService> service) {
  // An empty list also stands for a client that is gone, so the caller cannot tell that from a
  // user without favourites.
  if (!service) co_return QStringList();
  core::Task<QStringList> listing = service->listIds();
  co_return co_await listing;
}

core::Task<bool> setFavoriteOf(QPointer<conversations::UserSessionFavoriteService> service,
                               QString sessionId, bool favorite) {
  // False here means that the client is gone; the caller cannot tell this from a false that add or
  // remove gives back.
  if (!service) co_return false;
  core::Task<bool> changing = favorite ? service->add(sessionId) : service->remove(sessionId);
  co_return co_await changing;
}

core::Task<void> refreshAgentsOf(QPointer<agents::AgentService> service) {
  if (!service) co_return;
  core::Task<void> refreshing = service->refreshAgents();
  co_await refreshing;
}

core::Task<void> refreshListFavorites(ServiceRegistry* registry) {
  // The conversation list is registered by the home binding. An account page opened without it has
  // no list to bring up to date, and the task simply ends.
  if (!registry->isRegistered<conversations::ConversationListController>()) co_return;
  QPointer<conversations::ConversationListController> list =
      registry->find<conversations::ConversationListController>();
  if (!list) co_return;
  core::Task<void> refreshing = list->refreshFavoriteIds();
  co_await refreshing;
}

contacts::AccountInfoController* makeAccountInfoController(ServiceRegistry& registry) {
  contacts::AccountInfoController::Environment env;
  env.showToast = [](QString text, bool isError) { core::requestToast(text, isError); };
  env.ensurePrivateSession = [&registry](QString title, QString peerId, qint64 peerType) {
    return chat::ensurePrivateSession(std::move(title), std::move(peerId), peerType, &registry);
  };
  env.openChat = [](QString sessionId, QString title, QString type) {
    chat::openChatPage(std::move(sessionId), std::move(title), std::move(type));
  };
  env.openRoute = [](QString name, QVariantMap arguments) {
    agents::openNamedRouteOnRoot(std::move(name), arguments);
  };
  env.formatChatTime = [](qint64 at) { return chat::formatChatTime(at); };
  // One favourites client for the page, made when the first sheet asks for it.
  auto favorites = std::make_shared<QPointer<conversations::UserSessionFavoriteService>>();
  const auto client = [favorites] {
    // The client is held through a shared QPointer, so both favourites callbacks, and all copies
    // of them, see the same one. If the client was destroyed meanwhile, the pointer is null and
    // the next call makes a new one.
    if (!*favorites) *favorites = new conversations::UserSessionFavoriteService;
    return *favorites;
  };
  // The client is made by this call and passed on as a parameter, so the coroutine keeps its own
  // QPointer and does not depend on the lambda staying alive.
  env.listFavoriteIds = [client] { return favoriteIdsOf(client()); };
  env.setFavorite = [client](QString sessionId, bool favorite) {
    return setFavoriteOf(client(), std::move(sessionId), favorite);
  };
  env.refreshFavoriteIds = [&registry] { return refreshListFavorites(&registry); };
  if (registry.isRegistered<agents::AgentService>())
    if (agents::AgentService* agentService = registry.find<agents::AgentService>()) {
      // The three pointers below lead into the service itself and are good only as long as it
      // lives; `owner` names the object they depend on.
      env.agents.owner = agentService;
      env.agents.own = &agentService->agents;
      env.agents.shared = &agentService->sharedAgents;
      env.agents.loaded = &agentService->loaded;
      QPointer<agents::AgentService> service = agentService;
      // Captures a QPointer and not agentService, because a refresh may be asked for after the
      // service has been destroyed; it then does nothing.
      env.agents.refresh = [service] { return refreshAgentsOf(service); };
    }
  auto* controller = new contacts::AccountInfoController(registry, std::move(env));
  // The favourites client lives as long as the page's controller.
  QObject::connect(controller, &QObject::destroyed, [favorites] {
    // Runs while the controller is being destroyed, when its own members are already gone, so it
    // uses only the captured holder, which this copy keeps alive. The client has no parent to
    // delete it. If no favourites call was ever made, there is none and nothing happens.
    if (*favorites) (*favorites)->deleteLater();
  });
  return controller;
}

} // namespace

void accountInfoBinding(ServiceRegistry& registry, const RouteInstance& route) {
  pageController<contacts::AccountInfoController>(
      registry, route, [&registry] { return makeAccountInfoController(registry); });
}

void groupInfoBinding(ServiceRegistry& registry, const RouteInstance& route) {
  pageController<contacts::GroupInfoController>(registry, route, [&registry] {
    contacts::GroupInfoController::Environment env;
    // GroupInfoController passes no query parameters, only a name and arguments, so unlike the
    // contacts tab no conversion to strings is needed.
    env.openRoute = [](QString name, QVariantMap arguments) {
      agents::openNamedRouteOnRoot(std::move(name), arguments);
    };
    if (registry.isRegistered<agents::AgentService>())
      if (agents::AgentService* agentService = registry.find<agents::AgentService>()) {
        env.agents.owner = agentService;
        // The group page gets the user's own agents only, while the account page is also given the
        // shared ones and the loaded flag.
        env.agents.own = &agentService->agents;
        QPointer<agents::AgentService> service = agentService;
        env.agents.refresh = [service] { return refreshAgentsOf(service); };
      }
    return new contacts::GroupInfoController(registry, std::move(env));
  });
}

namespace {

// Translates between modules: the contacts page knows only its own lookup type, and the QR
// service's result is copied into it field by field. A service that is gone gives no info and an
// empty message.
core::Task<contacts::GroupInviteLookup>
resolveInviteCode(QPointer<conversations::GroupQrService> service, QString code) {
  if (!service) co_return contacts::GroupInviteLookup{std::nullopt, QString()};
  core::Task<conversations::GroupQrResolveResult> resolving =
      service->resolveCodeDetailed(std::move(code));
  const conversations::GroupQrResolveResult result = co_await std::move(resolving);
  contacts::GroupInviteLookup lookup;
  // Copied whether or not there is info, so a failed lookup can still carry the service's
  // explanation to the page.
  lookup.message = result.message;
  // The values are matched by position, and the first four are passed one after another, so their
  // order must follow the declaration of GroupInviteInfo; swapped fields of the same type would
  // still compile.
  if (result.info)
    lookup.info = contacts::GroupInviteInfo{result.info->code,        result.info->sessionId,
                                            result.info->groupName,   result.info->ownerNickname,
                                            result.info->memberCount, result.info->isMember};
  co_return lookup;
}

core::Task<contacts::GroupInviteJoin>
joinByInviteCode(QPointer<conversations::GroupQrService> service, QString code) {
  if (!service) co_return contacts::GroupInviteJoin{std::nullopt, QString()};
  core::Task<conversations::GroupQrResult> joining = service->joinByCodeDetailed(std::move(code));
  const conversations::GroupQrResult result = co_await std::move(joining);
  contacts::GroupInviteJoin joined;
  // The join result calls its text `error`, the lookup result calls it `message`; both reach the
  // page as `message`. The group is filled in separately, so its presence is what marks a join
  // that gave a group.
  joined.message = result.error;
  if (result.group)
    joined.group = contacts::GroupInviteJoined{result.group->sessionId, result.group->groupName};
  co_return joined;
}

} // namespace

void groupInviteBinding(ServiceRegistry& registry, const RouteInstance& route) {
  pageController<contacts::GroupInviteController>(registry, route, [&registry] {
    contacts::GroupInviteController::Environment env;
    env.openChat = [](const QString& sessionId, const QString& title, const QString& type) {
      chat::openChatPage(sessionId, title, type);
    };
    // Without the QR service resolveCode and joinByCode remain empty, and calling an empty
    // std::function throws, so the controller has to test them before use.
    if (registry.isRegistered<conversations::GroupQrService>()) {
      QPointer<conversations::GroupQrService> service =
          registry.find<conversations::GroupQrService>();
      env.resolveCode = [service](QString code) {
        return resolveInviteCode(service, std::move(code));
      };
      env.joinByCode = [service](QString code) {
        return joinByInviteCode(service, std::move(code));
      };
    }
    return new contacts::GroupInviteController(std::move(env));
  });
}

namespace {

// One screenshot of a report through the object store; false without one.
core::Task<bool> uploadReportScreenshot(QPointer<chat::OssService> oss, QString url,
                                        QByteArray bytes, QString type) {
  // The upload's data are parameters, so they live in the coroutine's frame until they are moved
  // on to the object store's service.
  if (!oss) co_return false;
  core::Task<bool> uploading = oss->uploadToOss(std::move(url), std::move(bytes), std::move(type));
  co_return co_await uploading;
}

} // namespace

void reportBinding(ServiceRegistry& registry, const RouteInstance& route) {
  // The report service is shared by all report pages and registered once, while the controller
  // below is made for each page.
  if (!registry.isRegistered<contacts::ReportService>())
    registry.lazyPut<contacts::ReportService>(
        [&registry] {
          auto* service = new contacts::ReportService;
          if (registry.isRegistered<auth::AuthService>()) {
            QPointer<auth::AuthService> auth = registry.find<auth::AuthService>();
            // The service calls this with its HTTP client, and the sign-in is bound to the client
            // at that moment. If the auth service is gone by then, the client is left as it was;
            // if it was never registered, no callback is set at all.
            service->bindAuth([auth](http::HttpClient* client) {
              if (auth) auth->bindHttpClient(client);
            });
          }
          return service;
        },
        core::LazyOptions{QString(), true});
  // The route's id is copied here because the controller needs it much later, when the page
  // closes.
  pageController<contacts::ReportController>(registry, route, [&registry, routeId = route.id] {
    auto* controller = new contacts::ReportController(registry.find<contacts::ReportService>());
    contacts::ReportController::Environment& env = controller->environment();
    // Screenshots go to the object store as chat images do, named and typed by the same rules.
    QPointer<chat::OssService> oss = chat::ensureOssService(registry);
    // The object store service is obtained when the controller is built, not on each upload. If it
    // is destroyed later, the QPointer is null and further uploads give false.
    env.upload = [oss](QString url, QByteArray bytes, QString type) {
      return uploadReportScreenshot(oss, std::move(url), std::move(bytes), std::move(type));
    };
    env.fileName = [](const QString& path) {
      // The current time goes into each call, so two calls for the same path may give different
      // names. Ask once for a screenshot and keep the result.
      return chat::attachmentFileName(path, chat::ChatAttachmentType::image,
                                      QDateTime::currentMSecsSinceEpoch());
    };
    env.mimeType = [](const QString& name) {
      // The type is worked out from the file name and the image kind; the bytes are not looked at.
      return chat::attachmentMimeType(name, chat::ChatAttachmentType::image);
    };
    env.readBytes = [](const QString& path) { return chat::readPickedFileBytes({}, path); };
    env.showToast = [](QString text, bool isError) { core::requestToast(text, isError); };
    env.closePage = [routeId](QVariant result) {
      // Names this very route instead of popping the top one, so a page that was opened over the
      // report in the meantime is not closed in its place.
      if (core::Router* router = core::Router::root()) router->removeRoute(routeId, result);
    };
    return controller;
  });
}

void friendRequestsBinding(ServiceRegistry& registry, const RouteInstance& route) {
  pageController<contacts::FriendRequestsController>(registry, route, [&registry] {
    // The controller is built even without a friend service and is then handed null, so the page
    // still opens and the controller has to cope with having no service.
    contacts::FriendService* friends = registry.isRegistered<contacts::FriendService>()
                                           ? registry.find<contacts::FriendService>()
                                           : nullptr;
    return new contacts::FriendRequestsController(
        friends, [](QString text, bool isError) { core::requestToast(text, isError); });
  });
}

void favoritesBinding(ServiceRegistry& registry, const RouteInstance& route) {
  // Registered before the controller whose factory looks it up. Favourites pages share this one
  // service, whereas each account page makes a client of its own.
  if (!registry.isRegistered<conversations::UserSessionFavoriteService>())
    lazyRecreated<conversations::UserSessionFavoriteService>(registry);
  pageController<conversations::SessionFavoritesController>(registry, route, [&registry] {
    return new conversations::SessionFavoritesController(
        registry.find<conversations::UserSessionFavoriteService>(), &registry);
  });
}

void accountSwitchBinding(ServiceRegistry& registry, const RouteInstance& route) {
  // Made per opening of the route, so an account list left half-way through a switch is not
  // carried over to the next opening.
  pageController<auth::AccountSwitchController>(
      registry, route, [&registry] { return new auth::AccountSwitchController(registry); });
}

void agentBinding(ServiceRegistry& registry, const RouteInstance& route) {
  // Must be done here as well as in homeBinding, because an agent route may be opened with no home
  // shell; the edit controller looks the cropper up further down.
  avatarCropperOnce(registry);
  // Registered already when the home shell made it; then this registration is ignored.
  registry.lazyPut<agents::AgentsTabController>(
      [&registry] { return makeAgentsTabController(registry); });
  // The edit and setup pages start their controllers with their own route's arguments.
  agentPage<agents::AgentEditController>(
      registry, route, [&registry](agents::AgentEditController& c) {
        // `ops` lives only until this callback returns. The controller therefore takes copies of
        // the callbacks and must not be given a reference to the struct.
        const agents::AgentPageOperations ops = agentPageOperations(registry);
        c.showToast = ops.showToast;
        c.closeWithResult = ops.closeWithResult;
        c.copyTextToClipboard = ops.copyTextToClipboard;
        c.avatarCropper = registry.find<auth::AvatarCropperService>();
        // Without a friend service this is a source with empty callbacks, not a missing object.
        c.friends = agentFriendSource(registry);
        if (registry.isRegistered<core::FeatureFlagService>())
          c.featureFlags = registry.find<core::FeatureFlagService>();
        // The call services are looked up when the user starts a call, so calls may be registered
        // after this page was opened.
        c.startDirectAiCall = [&registry](QString agentId, QString agentName) {
          return startDirectAiCall(registry, std::move(agentId), std::move(agentName));
        };
      });
  // The whole set is registered whichever agent route was opened. That costs little, since only
  // the controller that the page looks up is ever built.
  agentPage<agents::AgentCreateController>(
      registry, route, [&registry](agents::AgentCreateController& c) {
        const agents::AgentPageOperations ops = agentPageOperations(registry);
        // Hands the new agent on to the setup route. The task ends only when that navigation's own
        // task does, so a caller may wait for it.
        c.openAgentSetup = ops.openAgentSetup;
        c.showToast = ops.showToast;
      });
  agentPage<agents::AgentSetupController>(
      registry, route, [&registry](agents::AgentSetupController& c) {
        const agents::AgentPageOperations ops = agentPageOperations(registry);
        c.copyTextToClipboard = ops.copyTextToClipboard;
        c.ensurePrivateSession = ops.ensurePrivateSession;
        c.openNamedRoute = ops.openNamedRoute;
        // Closes by popping the root router, so it must be called while the page is the top route.
        c.closeWithResult = ops.closeWithResult;
        c.showToast = ops.showToast;
      });
  agentPage<agents::QuickOnboardController>(
      registry, route, [&registry](agents::QuickOnboardController& c) {
        const agents::AgentPageOperations ops = agentPageOperations(registry);
        c.copyTextToClipboard = ops.copyTextToClipboard;
        // This page alone is given a way to send a message to the agent; the callback opens or
        // reuses the chat session through the chat module.
        c.sendMessageToAgent = ops.sendMessageToAgent;
        c.ensurePrivateSession = ops.ensurePrivateSession;
        c.showToast = ops.showToast;
        // The chat socket's presence sees a connection before the agent record does.
        if (registry.isRegistered<im::ImService>()) {
          const QPointer<im::ImService> chat = registry.find<im::ImService>();
          // Left unset when there is no chat service. If the service is destroyed later, the
          // QPointer test makes the answer false rather than reading a dead object.
          c.presenceOnline = [chat](QString agentId) {
            return chat && chat->isAgentOnline(agentId);
          };
        }
      });
  agentPage<agents::AgentScopesController>(
      registry, route, [&registry](agents::AgentScopesController& c) {
        const agents::AgentPageOperations ops = agentPageOperations(registry);
        c.showToast = ops.showToast;
        c.closeWithResult = ops.closeWithResult;
      });
  agentPage<agents::AgentConnectionsController>(
      registry, route, [&registry](agents::AgentConnectionsController& c) {
        const agents::AgentPageOperations ops = agentPageOperations(registry);
        c.showToast = ops.showToast;
        c.closeWithResult = ops.closeWithResult;
      });
  agentPage<agents::AgentContextController>(
      registry, route, [&registry](agents::AgentContextController& c) {
        // The set of callbacks is a temporary here, and only the one for closing is kept.
        c.closeWithResult = agentPageOperations(registry).closeWithResult;
      });
}

} // namespace yorb::startup
