/*
 * Registers the services that can wait until after the bootstrap, once per startup context. A
 * first group runs side by side and its failures do not stop the rest; then deep links, push taps
 * and the object store run one after another, and the first failure there ends the run. The deep
 * link step relies on the QR services of the first group, so the order of the two phases matters.
 * Recipes pass each service what it needs as callbacks, and many of those guard a service that may
 * have been destroyed since with a QPointer or a fresh registry lookup.
 */
#include "startup/DeferredServiceRegistration.h"

#include "agents/EggMarketService.h"
#include "auth/AuthService.h"
#include "auth/AvatarCropperService.h"
#include "auth/QrLoginService.h"
#include "cards/InAppNotificationService.h"
#include "chat/composer/OssService.h"
#include "conversations/FriendQrService.h"
#include "conversations/GroupQrService.h"
#include "core/i18n/Translations.h"
#include "core/links/DeepLinkService.h"
#include "core/links/DeepLinkSource.h"
#include "core/links/LinkSafetyService.h"
#include "core/log/Log.h"
#include "core/net/NetworkReconnectService.h"
#include "core/push/NotificationPrefsService.h"
#include "core/push/PushRegistrationService.h"
#include "core/push/PushTapHandler.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"
#include "core/update/AppUpdateService.h"
#include "core/update/DesktopAutoUpdaterService.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"
#include "settings/UserSettingsService.h"
#include "startup/PushTapChatLink.h"
#include "startup/RootNavigation.h"
#include "startup/ServiceRegistration.h"

#include <QDateTime>
#include <QPointer>

#include <vector>

namespace yorb::startup {

namespace {

using core::Outcome;
using core::Task;
using VoidOutcome = Outcome<void>;

// A construction that needs a service the registry does not hold fails its step.
template <class T> Outcome<T*> missingService(const char* name) {
  // For example, missingService with the name "AuthService" gives the message "AuthService is not
  // registered".
  return Outcome<T*>::failure(QStringLiteral("%1 is not registered").arg(QLatin1String(name)));
}

// Translates the QR service's answer into the form deep links use: info on success, otherwise a
// message and a flag for a bad code. The QPointer is taken by value so that the coroutine frame
// holds its own copy.
Task<core::LinkLookup<core::FriendLinkInfo>>
resolveFriendLink(QPointer<conversations::FriendQrService> friends, QString code) {
  core::LinkLookup<core::FriendLinkInfo> lookup;
  // The QR service may have gone since the deep link service was built; the user then gets the
  // generic error and the code is not marked invalid.
  if (!friends) {
    lookup.message = i18n::tr(u"common_unknown_error");
    co_return lookup;
  }
  const conversations::FriendQrResolveResult result = co_await friends->resolveCodeDetailed(code);
  // The presence of info alone decides success; the error type is read only when it is absent.
  if (result.info) {
    lookup.info = core::FriendLinkInfo{result.info->userId, result.info->username,
                                       result.info->nickname, result.info->avatarUrl};
  } else {
    // Only the invalidCode type sets the flag. Another failure keeps it false and differs just by
    // its message, so callers can tell a bad code from a lookup that did not work.
    lookup.invalidCode = result.errorType == conversations::FriendQrResolveErrorType::invalidCode;
    lookup.message = result.message;
  }
  co_return lookup;
}

// The group counterpart of resolveFriendLink, with the same three outcomes: service gone, info
// found, or an error with its message.
Task<core::LinkLookup<core::GroupLinkInfo>>
resolveGroupLink(QPointer<conversations::GroupQrService> groups, QString code) {
  core::LinkLookup<core::GroupLinkInfo> lookup;
  if (!groups) {
    lookup.message = i18n::tr(u"common_unknown_error");
    co_return lookup;
  }
  const conversations::GroupQrResolveResult result = co_await groups->resolveCodeDetailed(code);
  if (result.info) {
    const conversations::GroupQrInfo& info = *result.info;
    // The values are matched by position, so their order must follow the fields of GroupLinkInfo;
    // several are strings, and swapping two of those would still compile.
    lookup.info = core::GroupLinkInfo{info.code,          info.sessionId,   info.groupName,
                                      info.ownerNickname, info.memberCount, info.isMember};
  } else {
    lookup.invalidCode = result.errorType == conversations::GroupQrErrorType::invalidCode;
    lookup.message = result.message;
  }
  co_return lookup;
}

// Construction fails when auth or either QR service is missing, which is why this step starts only
// after the parallel group has been waited for.
ServiceRecipe<core::DeepLinkService> deepLinkRecipe() {
  ServiceRecipe<core::DeepLinkService> recipe;
  recipe.construct = [](StartupContext& context) {
    using Made = core::DeepLinkService;
    core::ServiceRegistry& registry = context.registry();
    auth::AuthService* auth = registry.find<auth::AuthService>();
    if (!auth) return missingService<Made>("AuthService");
    if (!registry.isRegistered<conversations::FriendQrService>())
      return missingService<Made>("FriendQrService");
    if (!registry.isRegistered<conversations::GroupQrService>())
      return missingService<Made>("GroupQrService");
    // Held as QPointers because links are resolved long after construction, when a QR service may
    // no longer exist.
    QPointer<conversations::FriendQrService> friends =
        registry.find<conversations::FriendQrService>();
    QPointer<conversations::GroupQrService> groups = registry.find<conversations::GroupQrService>();
    Made::Environment environment;
    environment.isLoggedIn = auth->bindableIsLoggedIn();
    environment.resolveFriend = [friends](QString code) {
      return resolveFriendLink(friends, code);
    };
    environment.resolveGroup = [groups](QString code) { return resolveGroupLink(groups, code); };
    // The link source is optional; without a factory the environment keeps its default source.
    if (context.deepLinkSource) environment.source = context.deepLinkSource();
    environment.timers = &context.timers();
    return Outcome<Made*>::success(new Made(std::move(environment)));
  };
  recipe.init = [](core::DeepLinkService& links, StartupContext&) {
    return succeedsAfter(links.init());
  };
  return recipe;
}

// How a service binds its client to the signed-in session: through the auth service while it
// lives.
std::function<void(http::HttpClient*)> signedInClientBinder(StartupContext& context) {
  // The lookup happens once, here. An auth service that is missing now gives a binder that does
  // nothing, even if one is registered later.
  QPointer<auth::AuthService> signedIn = context.registry().find<auth::AuthService>();
  return [signedIn](http::HttpClient* client) {
    if (signedIn) signedIn->bindHttpClient(client);
  };
}

// A service's session of the signed-in user: the client binder and who the user is (empty
// without an auth service).
template <class Session> Session signedInUserSession(StartupContext& context) {
  Session session;
  if (auth::AuthService* auth = context.registry().find<auth::AuthService>()) {
    QPointer<auth::AuthService> signedIn(auth);
    session.bindHttpClient = signedInClientBinder(context);
    session.currentUserId = [signedIn] {
      // Signed out and auth service gone look the same to the caller: an empty user id.
      return signedIn ? signedIn->currentUserId().value_or(QString()) : QString();
    };
  }
  return session;
}

// The link check asks the service as the signed-in user.
ServiceRecipe<core::LinkSafetyService> linkSafetyRecipe() {
  ServiceRecipe<core::LinkSafetyService> recipe;
  recipe.construct = [](StartupContext& context) {
    auto* service = new core::LinkSafetyService;
    // Bound in construct, so the service has its session before any init work or use.
    service->bindAuth(signedInClientBinder(context));
    return Outcome<core::LinkSafetyService*>::success(service);
  };
  return recipe;
}

// Needs auth, chat and sessions. Each is checked in turn, so the failure names the first one
// missing: with both chat and sessions absent, the message speaks of ImService.
ServiceRecipe<core::PushTapHandler> pushTapRecipe() {
  ServiceRecipe<core::PushTapHandler> recipe;
  recipe.construct = [](StartupContext& context) {
    using Made = core::PushTapHandler;
    core::ServiceRegistry& registry = context.registry();
    auth::AuthService* auth = registry.find<auth::AuthService>();
    if (!auth) return missingService<Made>("AuthService");
    im::ImService* im = registry.find<im::ImService>();
    if (!im) return missingService<Made>("ImService");
    im::SessionService* sessions = registry.find<im::SessionService>();
    if (!sessions) return missingService<Made>("SessionService");
    // The checks above prove the services exist now, not later; the callbacks run at tap time, so
    // they go through QPointers.
    QPointer<auth::AuthService> session(auth);
    QPointer<im::ImService> chat(im);
    Made::Environment environment;
    environment.isLoggedIn = auth->bindableIsLoggedIn();
    environment.currentUserId = [session] {
      return session ? session->currentUserId().value_or(QString()) : QString();
    };
    // A tap can arrive before the root router exists; this lets the handler ask before it
    // navigates.
    environment.navigatorReady = [] { return core::Router::root() != nullptr; };
    environment.currentRoute = [] { return RootNavigation::instance().currentRoute(); };
    environment.resetTo = [](const QString& route) { core::RootRouteNavigator::resetTo(route); };
    environment.chat = std::make_shared<ImPushTapChat>(im, sessions);
    environment.timers = &context.timers();
    // Uses the chat state's clock while the chat service lives, so that times compared with chat
    // data come from one source, and falls back to the system clock. Both are read as
    // milliseconds.
    environment.nowMs = [chat] {
      return chat ? chat->state().nowMs() : QDateTime::currentMSecsSinceEpoch();
    };
    return Outcome<Made*>::success(new Made(std::move(environment)));
  };
  recipe.init = [](core::PushTapHandler& handler, StartupContext&) -> Task<VoidOutcome> {
    handler.init();
    co_return VoidOutcome::success();
  };
  return recipe;
}

// Fills the Session type of a service that wants a client binder and the login state. T::Session
// must have the members bindHttpClient and isLoggedIn; without an auth service both keep their
// defaults. The binder holds a raw pointer, so auth has to outlive its use.
template <class T> struct SessionBinding {
  static typename T::Session of(StartupContext& context) {
    typename T::Session session;
    if (auth::AuthService* auth = context.registry().find<auth::AuthService>()) {
      session.bindHttpClient = [auth](http::HttpClient* client) { auth->bindHttpClient(client); };
      session.isLoggedIn = auth->bindableIsLoggedIn();
    }
    return session;
  }
};

// The QR services get their own client, bound to the signed-in session, when they are created.
template <class T> ServiceRecipe<T> qrServiceRecipe() {
  ServiceRecipe<T> recipe;
  recipe.init = [](T& service, StartupContext& context) -> Task<VoidOutcome> {
    // The push service's Session serves only as a carrier here: the client binder is taken from it
    // and the login state is discarded. The QR service itself has nothing to do with push.
    service.bindClient(SessionBinding<core::PushRegistrationService>::of(context).bindHttpClient);
    co_return VoidOutcome::success();
  };
  return recipe;
}

// The user's server-kept settings ask as the signed-in user; the language switch reaches the
// service through them.
ServiceRecipe<settings::UserSettingsService> userSettingsRecipe() {
  ServiceRecipe<settings::UserSettingsService> recipe;
  recipe.init = [](settings::UserSettingsService& service,
                   StartupContext& context) -> Task<VoidOutcome> {
    // The session is bound before the language sync is installed, so a switch that reaches this
    // service already goes out as the signed-in user.
    service.bindAuth(signedInUserSession<settings::UserSettingsService::Session>(context));
    settings::installPreferredLanguageSync(context.registry());
    co_return VoidOutcome::success();
  };
  return recipe;
}

ServiceRecipe<core::NotificationPrefsService> notificationPrefsRecipe() {
  ServiceRecipe<core::NotificationPrefsService> recipe;
  recipe.init = [](core::NotificationPrefsService& prefs, StartupContext& context) {
    // The session is built when the step runs, not when the recipe is made, so it sees the auth
    // service registered by then.
    return succeedsAfter(
        prefs.init(signedInUserSession<core::NotificationPrefsService::Session>(context)));
  };
  return recipe;
}

// The marketplace's own client talks to the service as the signed-in user.
ServiceRecipe<agents::EggMarketService> eggMarketRecipe() {
  ServiceRecipe<agents::EggMarketService> recipe;
  recipe.construct = [](StartupContext& context) {
    auto* service = new agents::EggMarketService;
    service->bindAuth(signedInClientBinder(context));
    return Outcome<agents::EggMarketService*>::success(service);
  };
  return recipe;
}

ServiceRecipe<core::PushRegistrationService> pushRegistrationRecipe() {
  ServiceRecipe<core::PushRegistrationService> recipe;
  recipe.init = [](core::PushRegistrationService& push, StartupContext& context) {
    // Hands on the outcome of init itself, so a failed push setup shows up as a failed step.
    return push.init(SessionBinding<core::PushRegistrationService>::of(context));
  };
  return recipe;
}

ServiceRecipe<core::NetworkReconnectService> networkReconnectRecipe() {
  ServiceRecipe<core::NetworkReconnectService> recipe;
  recipe.construct = [](StartupContext& context) {
    // The environment outlives this call, so its callbacks capture the registry pointer and not
    // the context.
    core::ServiceRegistry* registry = &context.registry();
    core::NetworkReconnectService::Environment environment;
    // Without a factory the connectivity member keeps its default.
    if (context.connectivitySource) environment.connectivity = context.connectivitySource();
    // Looked up at every change: either service may come or go.
    environment.chat.servicesRegistered = [registry] {
      // Both services must be present; one alone counts as not registered, since a reconnect needs
      // the chat service and a signed-in user.
      return registry->isRegistered<auth::AuthService>() && registry->isRegistered<im::ImService>();
    };
    environment.chat.isLoggedIn = [registry] {
      const auth::AuthService* auth = registry->find<auth::AuthService>();
      return auth && auth->isLoggedIn();
    };
    // The chat service of this platform keeps its socket while the window is hidden: it is never
    // paused for the background.
    environment.chat.isPausedInBackground = [] { return false; };
    environment.chat.ensureConnected = [registry] {
      // If the chat service went away after the check, the call does nothing.
      if (im::ImService* im = registry->find<im::ImService>()) im->ensureConnected();
    };
    return Outcome<core::NetworkReconnectService*>::success(
        new core::NetworkReconnectService(std::move(environment)));
  };
  recipe.init = [](core::NetworkReconnectService& service, StartupContext&) {
    return service.init();
  };
  return recipe;
}

ServiceRecipe<auth::QrLoginService> qrLoginRecipe() {
  ServiceRecipe<auth::QrLoginService> recipe;
  recipe.init = [](auth::QrLoginService& qr, StartupContext& context) -> Task<VoidOutcome> {
    // Without auth the service's init is not called at all, yet the step succeeds and the service
    // is still created.
    if (auth::AuthService* auth = context.registry().find<auth::AuthService>())
      qr.init([auth](http::HttpClient* client) { auth->bindHttpClient(client); });
    co_return VoidOutcome::success();
  };
  return recipe;
}

ServiceRecipe<core::AppUpdateService> appUpdateRecipe() {
  ServiceRecipe<core::AppUpdateService> recipe;
  recipe.init = [](core::AppUpdateService& updates, StartupContext& context) -> Task<VoidOutcome> {
    // The timer source goes in first, so that timers started by init use it.
    updates.setTimerSource(&context.timers());
    updates.init(SessionBinding<core::AppUpdateService>::of(context));
    co_return VoidOutcome::success();
  };
  return recipe;
}

ServiceRecipe<core::DesktopAutoUpdaterService> desktopUpdaterRecipe() {
  ServiceRecipe<core::DesktopAutoUpdaterService> recipe;
  recipe.construct = [](StartupContext& context) {
    // Stays null when the context has no updater factory; the service is then built with a null
    // updater.
    std::shared_ptr<core::AppUpdater> updater;
    if (context.appUpdater) updater = context.appUpdater();
    return Outcome<core::DesktopAutoUpdaterService*>::success(
        new core::DesktopAutoUpdaterService(std::move(updater)));
  };
  recipe.init = [](core::DesktopAutoUpdaterService& updater, StartupContext&) {
    return succeedsAfter(updater.init());
  };
  return recipe;
}

// The cropper is put at once, as a permanent entry, when it is not registered yet.
Task<VoidOutcome> avatarCropperStep(StartupContext& context) {
  // An existing cropper is returned untouched, so running the step again does not replace the
  // object others may hold. The lookup and the put have no wait between them, so nothing else on
  // this thread can register one in the gap.
  auto step = [&context]() -> Task<Outcome<auth::AvatarCropperService*>> {
    core::ServiceRegistry& registry = context.registry();
    if (auth::AvatarCropperService* found = registry.find<auth::AvatarCropperService>())
      co_return Outcome<auth::AvatarCropperService*>::success(found);
    co_return Outcome<auth::AvatarCropperService*>::success(
        registry.put<auth::AvatarCropperService>(new auth::AvatarCropperService,
                                                 core::PutOptions{QString(), true}));
  };
  Task<Outcome<auth::AvatarCropperService*>> timed =
      core::runInitStep(std::move(step), QStringLiteral("AvatarCropperService"),
                        context.stepLimitMs, &context.timers());
  const Outcome<auth::AvatarCropperService*> outcome = co_await timed;
  // The step yields a pointer, but the parallel group holds outcomes without a value, so only the
  // error or the success is passed on.
  if (!outcome.ok()) co_return VoidOutcome::fromError(outcome.error());
  co_return VoidOutcome::success();
}

Task<VoidOutcome> ossStep(StartupContext& context) {
  const QString name = QStringLiteral("OssService");
  // The name is captured by value, and the closure is moved into runInitStep, because the
  // coroutine reads its captures from the closure after each wait.
  auto step = [&context, name]() -> Task<Outcome<chat::OssService*>> {
    // Comes before the hook is awaited, because the code after that wait uses the context again.
    co_await core::bindTo(context.lifetime());
    Task<VoidOutcome> hook = beforeStepWork(context, name);
    const VoidOutcome passed = co_await hook;
    // A hook failure is converted to this step's outcome type and stops the object store from
    // being set up.
    if (!passed.ok()) co_return Outcome<chat::OssService*>::fromError(passed.error());
    co_return Outcome<chat::OssService*>::success(chat::ensureOssService(context.registry()));
  };
  Task<Outcome<chat::OssService*>> timed =
      core::runInitStep(std::move(step), name, context.stepLimitMs, &context.timers());
  const Outcome<chat::OssService*> outcome = co_await timed;
  if (!outcome.ok()) co_return VoidOutcome::fromError(outcome.error());
  co_return VoidOutcome::success();
}

} // namespace

Task<void> runDeferredInit(StartupContext& context) {
  // The flag lives on the context and is not cleared here, so a later call returns at once, even
  // when the first run stopped on a failure.
  if (context.deferredInitStarted) co_return;
  // Set before the first wait; otherwise a second call made while this one is suspended would
  // start every step twice.
  context.deferredInitStarted = true;
  co_await core::bindTo(context.lifetime());
  core::writeLog(QStringLiteral("🔄 Deferred init started"));

  // Steps in this group must not depend on each other, since they overlap and may finish in any
  // order. What one of them needs from auth or chat comes from the core registration.
  std::vector<Task<VoidOutcome>> steps;
  steps.push_back(registrationStep<core::LinkSafetyService>(
      context, QStringLiteral("LinkSafetyService"), linkSafetyRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("PushRegistrationService"),
                                   pushRegistrationRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("NetworkReconnectService"),
                                   networkReconnectRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("FriendQrService"),
                                   qrServiceRecipe<conversations::FriendQrService>()));
  steps.push_back(registrationStep(context, QStringLiteral("GroupQrService"),
                                   qrServiceRecipe<conversations::GroupQrService>()));
  steps.push_back(registrationStep(context, QStringLiteral("QrLoginService"), qrLoginRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("EggMarketService"), eggMarketRecipe()));
  steps.push_back(
      registrationStep(context, QStringLiteral("UserSettingsService"), userSettingsRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("NotificationPrefsService"),
                                   notificationPrefsRecipe()));
  steps.push_back(avatarCropperStep(context));
  // No recipe is passed, so the type has to be named explicitly: there is no argument to deduce it
  // from.
  steps.push_back(registrationStep<cards::InAppNotificationService>(
      context, QStringLiteral("InAppNotificationService")));
  steps.push_back(registrationStep(context, QStringLiteral("AppUpdateService"), appUpdateRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("DesktopAutoUpdaterService"),
                                   desktopUpdaterRecipe()));
  // The outcomes are not looked at, so a failed step here does not stop the serial ones; a missing
  // service shows only when a later step asks for it.
  co_await core::waitAllSteps(std::move(steps));

  // The list holds functions that make the steps, not the tasks themselves, so a step is not even
  // created until the one before it has succeeded.
  const std::vector<std::function<Task<VoidOutcome>()>> serial{
      [&context] {
        return registrationStep(context, QStringLiteral("DeepLinkService"), deepLinkRecipe());
      },
      [&context] {
        return registrationStep(context, QStringLiteral("PushTapHandler"), pushTapRecipe());
      },
      [&context] { return ossStep(context); },
  };
  // For example, if GroupQrService did not get registered, the DeepLinkService step fails,
  // PushTapHandler and OssService are not started, and the line about completion is not written.
  for (const std::function<Task<VoidOutcome>()>& start : serial) {
    Task<VoidOutcome> step = start();
    const VoidOutcome outcome = co_await step;
    if (!outcome.ok()) {
      // Nothing catches this failure: it is reported as the uncaught error it is.
      core::writeLog(QStringLiteral("⚠️ Uncaught error in deferred init: ") +
                     outcome.error().message);
      co_return;
    }
  }
  // Reached only when the three serial steps succeeded; it says nothing about the parallel group,
  // whose outcomes were not read.
  core::writeLog(QStringLiteral("✅ Deferred init completed"));
}

} // namespace yorb::startup
