/*
 * Creates and registers the core services as named, time-limited steps, for which a recipe
 * supplies the construct and init work. Auth comes first because the recipes that talk to the
 * server look it up and bind their HTTP clients to it; sessions follow, then the rest side by
 * side. Only the auth outcome can fail the whole run. After the wait, the code looks up what
 * really got registered and joins it: agent names to chat sessions, the home badges and the call
 * controller.
 */
#include "startup/CoreServiceRegistration.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "calls/CallControllerRegistration.h"
#include "contacts/FriendService.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/appearance/ChatSkillUsageService.h"
#include "core/appearance/ChatThinkingCollapseService.h"
#include "core/appearance/ThemePreferenceService.h"
#include "core/flags/FeatureFlagService.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"
#include "media/UserImageCacheManager.h"
#include "startup/AuthSessionWiring.h"
#include "startup/ChatServiceWiring.h"
#include "startup/ServiceRegistration.h"
#include "startup/home/ServiceHomeBadges.h"
#include "startup/root/RootCallSlot.h"

#include <type_traits>
#include <vector>

namespace yorb::startup {

namespace {

using core::Outcome;
using core::Task;
using VoidOutcome = Outcome<void>;

// Adapts a plain init() call to the coroutine form a recipe expects. It reports success whenever
// init() returns, so a service that uses it has no way to report a failure through its outcome.
template <class T> Task<VoidOutcome> initNow(T& service, StartupContext&) {
  service.init();
  co_return VoidOutcome::success();
}

ServiceRecipe<auth::AuthService> authRecipe() {
  ServiceRecipe<auth::AuthService> recipe;
  recipe.construct = [](StartupContext& context) {
    auto* auth = new auth::AuthService;
    // Wired during construction, so the chat link and the sign-out resets are in place before init
    // begins restoring the session.
    attachSessionServices(*auth, context.registry());
    return Outcome<auth::AuthService*>::success(auth);
  };
  recipe.init = [](auth::AuthService& auth, StartupContext& context) {
    // The storage factory is optional; when it is not set, init receives a null storage.
    return auth.init(context.authStorage ? context.authStorage() : nullptr);
  };
  return recipe;
}

ServiceRecipe<im::SessionService> sessionRecipe() {
  ServiceRecipe<im::SessionService> recipe;
  recipe.init = [](im::SessionService& sessions, StartupContext& context) -> Task<VoidOutcome> {
    auth::AuthService* auth = context.registry().find<auth::AuthService>();
    sessions.initClient([auth](http::HttpClient* client) {
      // If auth was not found, the client is left as it is, without a session, and the step still
      // succeeds.
      if (auth) auth->bindHttpClient(client);
    });
    co_return VoidOutcome::success();
  };
  return recipe;
}

ServiceRecipe<core::FeatureFlagService> featureFlagRecipe() {
  ServiceRecipe<core::FeatureFlagService> recipe;
  recipe.init = [](core::FeatureFlagService& flags, StartupContext& context) {
    // Set before init, so that any timer init starts comes from the context's source.
    flags.setTimerSource(&context.timers());
    core::FeatureFlagService::Session session;
    // Without an auth service both session members keep their defaults and init still runs.
    if (auth::AuthService* auth = context.registry().find<auth::AuthService>()) {
      session.bindHttpClient = [auth](http::HttpClient* client) { auth->bindHttpClient(client); };
      session.isLoggedIn = auth->bindableIsLoggedIn();
    }
    return succeedsAfter(flags.init(std::move(session)));
  };
  return recipe;
}

ServiceRecipe<core::ChatBackgroundService> chatBackgroundRecipe() {
  ServiceRecipe<core::ChatBackgroundService> recipe;
  recipe.construct = [](StartupContext& context) {
    // The callback outlives this construct call, so it keeps the registry pointer and not the
    // context reference.
    core::ServiceRegistry* registry = &context.registry();
    // Looked up at every use: the user id is the signed-in one at that moment.
    auto userId = [registry]() -> std::optional<QString> {
      const auth::AuthService* auth = registry->find<auth::AuthService>();
      return auth ? auth->currentUserId() : std::nullopt;
    };
    return Outcome<core::ChatBackgroundService*>::success(new core::ChatBackgroundService(userId));
  };
  recipe.init = initNow<core::ChatBackgroundService>;
  return recipe;
}

// Sets only init; construct keeps the recipe's default, since these services need nothing passed
// to their constructor.
template <class T> ServiceRecipe<T> initialisedNow() {
  ServiceRecipe<T> recipe;
  recipe.init = initNow<T>;
  return recipe;
}

// Agent services talk to the service as the signed-in user.
template <class T> ServiceRecipe<T> agentsRecipe() {
  ServiceRecipe<T> recipe;
  recipe.construct = [](StartupContext& context) {
    // Looked up once, at construction, and captured as a raw pointer, so the auth service must
    // outlive the agent service's use of these callbacks. A null found here stays null for that
    // service.
    auth::AuthService* auth = context.registry().find<auth::AuthService>();
    const auto bindHttp = [auth](http::HttpClient* client) {
      if (auth) auth->bindHttpClient(client);
    };
    auto* service = new T;
    // The category service's bindAuth also takes a user id getter. Because the branch is chosen at
    // compile time, the other service does not need a two-argument overload.
    if constexpr (std::is_same_v<T, agents::AgentCategoryService>) {
      service->bindAuth(bindHttp, [auth] {
        // An empty string stands both for no auth service and for nobody signed in.
        return auth ? auth->currentUserId().value_or(QString()) : QString();
      });
    } else {
      service->bindAuth(bindHttp);
    }
    return Outcome<T*>::success(service);
  };
  return recipe;
}

// The friend service's own client is bound to the signed-in session before it is registered.
ServiceRecipe<contacts::FriendService> friendRecipe() {
  ServiceRecipe<contacts::FriendService> recipe;
  recipe.init = [](contacts::FriendService& friends, StartupContext& context) -> Task<VoidOutcome> {
    auth::AuthService* auth = context.registry().find<auth::AuthService>();
    friends.init([auth](http::HttpClient* client) {
      if (auth) auth->bindHttpClient(client);
    });
    co_return VoidOutcome::success();
  };
  return recipe;
}

// The chat service registers itself (permanent) before it starts, so its parts find it while its
// start waits.
Task<VoidOutcome> imServiceStep(StartupContext& context) {
  const QString name = QStringLiteral("ImService");
  // A coroutine lambda reads its captures from the closure object, not from its own frame, so the
  // closure has to live until the coroutine ends. That is why it is moved into runInitStep and not
  // left as a local here.
  auto step = [&context, name]() -> Task<VoidOutcome> {
    // On a second run the chat service is already there, so neither the hook nor the wiring runs
    // again.
    if (context.registry().find<im::ImService>()) co_return VoidOutcome::success();
    Task<VoidOutcome> hook = beforeStepWork(context, name);
    const VoidOutcome passed = co_await hook;
    // A failing hook ends the step before anything is created.
    if (!passed.ok()) co_return passed;
    Task<im::ImService*> registering =
        im::ImService::registerIn(context.registry(), &wireChatService);
    // The pointer is not used here; the code after the parallel wait asks the registry for the
    // service.
    co_await registering;
    co_return VoidOutcome::success();
  };
  Task<VoidOutcome> timed =
      core::runInitStep(std::move(step), name, context.stepLimitMs, &context.timers());
  co_return co_await timed;
}

} // namespace

Task<VoidOutcome> registerCoreServices(StartupContext& context) {
  // Images follow the signed-in user from the first view on.
  chat::UserImageCacheManager::install();
  Task<VoidOutcome> authStep =
      registrationStep(context, QStringLiteral("AuthService"), authRecipe());
  const VoidOutcome auth = co_await authStep;
  // Going on without auth would make the recipes below capture a null auth service and leave their
  // clients unbound.
  if (!auth.ok()) co_return auth;

  // Before the chat service: its start syncs the signed-in user's sessions through it.
  Task<VoidOutcome> sessionStep =
      registrationStep(context, QStringLiteral("SessionService"), sessionRecipe());
  // The outcome is dropped on purpose of the rule above: only auth stops the bootstrap, so a
  // failed session step lets the others go on.
  co_await sessionStep;

  std::vector<Task<VoidOutcome>> steps;
  steps.push_back(imServiceStep(context));
  steps.push_back(registrationStep(context, QStringLiteral("FriendService"), friendRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("AgentService"),
                                   agentsRecipe<agents::AgentService>()));
  steps.push_back(registrationStep(context, QStringLiteral("AgentCategoryService"),
                                   agentsRecipe<agents::AgentCategoryService>()));
  steps.push_back(
      registrationStep(context, QStringLiteral("FeatureFlagService"), featureFlagRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("ThemePreferenceService"),
                                   initialisedNow<core::ThemePreferenceService>()));
  steps.push_back(registrationStep(context, QStringLiteral("ChatFontSizeService"),
                                   initialisedNow<core::ChatFontSizeService>()));
  steps.push_back(
      registrationStep(context, QStringLiteral("ChatBackgroundService"), chatBackgroundRecipe()));
  steps.push_back(registrationStep(context, QStringLiteral("ChatThinkingCollapseService"),
                                   initialisedNow<core::ChatThinkingCollapseService>()));
  steps.push_back(registrationStep(context, QStringLiteral("ChatSkillUsageService"),
                                   initialisedNow<core::ChatSkillUsageService>()));
  // The single outcomes are not read here, so from this point the registry is what tells which
  // services exist.
  co_await core::waitAllSteps(std::move(steps));
  auto* im = context.registry().find<im::ImService>();
  auto* agents = context.registry().find<agents::AgentService>();
  // Needs both services. If, for example, the AgentService step timed out, agents is null, the
  // writer is not installed in this run, and the badges and the call controller are still
  // registered.
  if (im && agents) im::attachAgentSessionNames(*im, *agents);
  // The home shell's badges count what the chat and friend services hold.
  registerHomeBadges(context.registry());

  registerCallController(context);
  co_return VoidOutcome::success();
}

void registerCallController(StartupContext& context) {
  core::ServiceRegistry* registry = &context.registry();
  calls::CallControllerSetup setup;
  setup.timers = &context.timers();
  // Looked up at every check: the flags follow the signed-in user.
  setup.isFeatureEnabled = [registry](QStringView feature) {
    const auto* flags = registry->find<core::FeatureFlagService>();
    // A missing flag service counts as the feature being off.
    return flags && flags->isEnabled(feature);
  };
  // The controller may come back null; the root call slot is fed only when there is one.
  if (calls::CallController* controller = calls::registerCallController(*registry, std::move(setup)))
    feedRootCallSlot(*controller);
}

} // namespace yorb::startup
