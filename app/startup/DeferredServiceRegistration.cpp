#include "startup/DeferredServiceRegistration.h"

#include "agents/EggMarketService.h"
#include "auth/AuthService.h"
#include "auth/AvatarCropperService.h"
#include "auth/QrLoginService.h"
#include "cards/InAppNotificationService.h"
#include "chat/composer/OssService.h"
#include "conversations/FriendQrService.h"
#include "conversations/GroupQrService.h"
#include "core/links/DeepLinkService.h"
#include "core/links/LinkSafetyService.h"
#include "core/log/Log.h"
#include "core/net/NetworkReconnectService.h"
#include "core/push/NotificationPrefsService.h"
#include "core/push/PushRegistrationService.h"
#include "core/push/PushTapHandler.h"
#include "core/update/AppUpdateService.h"
#include "core/update/DesktopAutoUpdaterService.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"
#include "settings/UserSettingsService.h"
#include "startup/ServiceRegistration.h"

#include <vector>

namespace yorb::startup {

namespace {

using core::Outcome;
using core::Task;
using VoidOutcome = Outcome<void>;

// A construction that needs a service the registry does not hold fails its step.
template <class T> Outcome<T*> missingService(const char* name) {
  return Outcome<T*>::failure(QStringLiteral("%1 is not registered").arg(QLatin1String(name)));
}

ServiceRecipe<core::DeepLinkService> deepLinkRecipe() {
  ServiceRecipe<core::DeepLinkService> recipe;
  recipe.construct = [](StartupContext& context) {
    using Made = core::DeepLinkService;
    const core::ServiceRegistry& registry = context.registry();
    if (!registry.isRegistered<auth::AuthService>()) return missingService<Made>("AuthService");
    if (!registry.isRegistered<conversations::FriendQrService>())
      return missingService<Made>("FriendQrService");
    if (!registry.isRegistered<conversations::GroupQrService>())
      return missingService<Made>("GroupQrService");
    return Outcome<Made*>::success(new Made);
  };
  return recipe;
}

// The link check asks the service as the signed-in user.
ServiceRecipe<core::LinkSafetyService> linkSafetyRecipe() {
  ServiceRecipe<core::LinkSafetyService> recipe;
  recipe.construct = [](StartupContext& context) {
    auth::AuthService* auth = context.registry().find<auth::AuthService>();
    auto* service = new core::LinkSafetyService;
    service->bindAuth([auth](http::HttpClient* client) {
      if (auth) auth->bindHttpClient(client);
    });
    return Outcome<core::LinkSafetyService*>::success(service);
  };
  return recipe;
}

ServiceRecipe<core::PushTapHandler> pushTapRecipe() {
  ServiceRecipe<core::PushTapHandler> recipe;
  recipe.construct = [](StartupContext& context) {
    using Made = core::PushTapHandler;
    const core::ServiceRegistry& registry = context.registry();
    if (!registry.isRegistered<auth::AuthService>()) return missingService<Made>("AuthService");
    if (!registry.isRegistered<im::ImService>()) return missingService<Made>("ImService");
    if (!registry.isRegistered<im::SessionService>()) return missingService<Made>("SessionService");
    return Outcome<Made*>::success(new Made);
  };
  return recipe;
}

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

ServiceRecipe<core::PushRegistrationService> pushRegistrationRecipe() {
  ServiceRecipe<core::PushRegistrationService> recipe;
  recipe.init = [](core::PushRegistrationService& push, StartupContext& context) {
    return push.init(SessionBinding<core::PushRegistrationService>::of(context));
  };
  return recipe;
}

ServiceRecipe<core::NetworkReconnectService> networkReconnectRecipe() {
  ServiceRecipe<core::NetworkReconnectService> recipe;
  recipe.construct = [](StartupContext& context) {
    core::ServiceRegistry* registry = &context.registry();
    core::NetworkReconnectService::Environment environment;
    if (context.connectivitySource) environment.connectivity = context.connectivitySource();
    // Looked up at every change: either service may come or go.
    environment.chat.servicesRegistered = [registry] {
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
    if (auth::AuthService* auth = context.registry().find<auth::AuthService>())
      qr.init([auth](http::HttpClient* client) { auth->bindHttpClient(client); });
    co_return VoidOutcome::success();
  };
  return recipe;
}

ServiceRecipe<core::AppUpdateService> appUpdateRecipe() {
  ServiceRecipe<core::AppUpdateService> recipe;
  recipe.init = [](core::AppUpdateService& updates, StartupContext& context) -> Task<VoidOutcome> {
    updates.setTimerSource(&context.timers());
    updates.init(SessionBinding<core::AppUpdateService>::of(context));
    co_return VoidOutcome::success();
  };
  return recipe;
}

ServiceRecipe<core::DesktopAutoUpdaterService> desktopUpdaterRecipe() {
  ServiceRecipe<core::DesktopAutoUpdaterService> recipe;
  recipe.construct = [](StartupContext& context) {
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
  if (!outcome.ok()) co_return VoidOutcome::fromError(outcome.error());
  co_return VoidOutcome::success();
}

Task<VoidOutcome> ossStep(StartupContext& context) {
  const QString name = QStringLiteral("OssService");
  auto step = [&context, name]() -> Task<Outcome<chat::OssService*>> {
    co_await core::bindTo(context.lifetime());
    Task<VoidOutcome> hook = beforeStepWork(context, name);
    const VoidOutcome passed = co_await hook;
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
  if (context.deferredInitStarted) co_return;
  context.deferredInitStarted = true;
  co_await core::bindTo(context.lifetime());
  core::writeLog(QStringLiteral("🔄 Deferred init started"));

  std::vector<Task<VoidOutcome>> steps;
  steps.push_back(registrationStep<core::LinkSafetyService>(
      context, QStringLiteral("LinkSafetyService"), linkSafetyRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("PushRegistrationService"),
                                   pushRegistrationRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("NetworkReconnectService"),
                                   networkReconnectRecipe()));
  steps.push_back(
      registrationStep<conversations::FriendQrService>(context, QStringLiteral("FriendQrService")));
  steps.push_back(
      registrationStep<conversations::GroupQrService>(context, QStringLiteral("GroupQrService")));
  steps.push_back(registrationStep(context, QStringLiteral("QrLoginService"), qrLoginRecipe()));
  steps.push_back(
      registrationStep<agents::EggMarketService>(context, QStringLiteral("EggMarketService")));
  steps.push_back(registrationStep<settings::UserSettingsService>(
      context, QStringLiteral("UserSettingsService")));
  steps.push_back(registrationStep<core::NotificationPrefsService>(
      context, QStringLiteral("NotificationPrefsService")));
  steps.push_back(avatarCropperStep(context));
  steps.push_back(registrationStep<cards::InAppNotificationService>(
      context, QStringLiteral("InAppNotificationService")));
  steps.push_back(registrationStep(context, QStringLiteral("AppUpdateService"), appUpdateRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("DesktopAutoUpdaterService"),
                                   desktopUpdaterRecipe()));
  co_await core::waitAllSteps(std::move(steps));

  const std::vector<std::function<Task<VoidOutcome>()>> serial{
      [&context] {
        return registrationStep(context, QStringLiteral("DeepLinkService"), deepLinkRecipe());
      },
      [&context] {
        return registrationStep(context, QStringLiteral("PushTapHandler"), pushTapRecipe());
      },
      [&context] { return ossStep(context); },
  };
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
  core::writeLog(QStringLiteral("✅ Deferred init completed"));
}

} // namespace yorb::startup
