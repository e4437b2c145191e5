/*
 * Takes the app from launch to its first route and tells listeners how that went.
 * AppBootstrapState awaits bootstrapApp, which runs its steps strictly in order, and the first one
 * to fail ends the run. Failures travel as Outcome values and end up as the text in error_.
 */
#include "startup/AppBootstrap.h"

#include "auth/AuthService.h"
#include "core/i18n/LocalePreferences.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/startup/InitStep.h"
#include "startup/CoreServiceRegistration.h"
#include "startup/StartupContext.h"
#include "store/LocalDb.h"

namespace yorb::startup {

namespace {

using core::Outcome;
using core::Task;

Task<Outcome<bool>> databaseFolderStep(StartupContext& context) {
  auto step = [&context]() -> Task<Outcome<bool>> {
    co_await core::bindTo(context.lifetime());
    // The hook runs before the database is touched, and its error ends the step.
    Task<Outcome<void>> hook = beforeStepWork(context, QString::fromLatin1(kDatabaseStepName));
    const Outcome<void> passed = co_await hook;
    if (!passed.ok()) co_return Outcome<bool>::fromError(passed.error());
    Task<Outcome<bool>> ready = store::LocalDb::initDatabaseFactory();
    co_return co_await ready;
  };
  return core::runInitStep(std::move(step), QString::fromLatin1(kDatabaseStepName),
                           context.stepLimitMs, &context.timers());
}

} // namespace

Task<Outcome<BootstrapResult>> bootstrapApp(StartupContext& context) {
  core::writeLog(QStringLiteral("🚀 App bootstrap started"));
  // Both are requested up front but awaited at the very end, as only the result needs them.
  // Neither yields an Outcome, so they have no failure to return.
  Task<std::optional<i18n::AppLocale>> locale = i18n::loadSavedLocale();
  Task<i18n::AppTranslations> translations = i18n::loadTranslations(context.assets);

  Task<Outcome<bool>> databases = databaseFolderStep(context);
  const Outcome<bool> databasesReady = co_await databases;
  if (!databasesReady.ok()) co_return Outcome<BootstrapResult>::fromError(databasesReady.error());

  Task<Outcome<void>> services = registerCoreServices(context);
  const Outcome<void> servicesReady = co_await services;
  if (!servicesReady.ok()) co_return Outcome<BootstrapResult>::fromError(servicesReady.error());

  // Optional: an unset hook is skipped and does not count as a failure.
  if (context.initDesktopModule) {
    Task<Outcome<void>> desktop = context.initDesktopModule();
    const Outcome<void> desktopReady = co_await desktop;
    if (!desktopReady.ok()) co_return Outcome<BootstrapResult>::fromError(desktopReady.error());
  }

  // Looked up after the services are registered. If there is no auth service the user counts as
  // signed out and starts at the login route.
  const auth::AuthService* auth = context.registry().find<auth::AuthService>();
  const bool signedIn = auth && auth->isLoggedIn();
  core::writeLog(QStringLiteral("✅ App bootstrap completed"));

  BootstrapResult result;
  result.locale = co_await locale;
  result.translations = co_await translations;
  result.initialRoute = QString::fromLatin1(signedIn ? kHomeRoute : kLoginRoute);
  co_return Outcome<BootstrapResult>::success(std::move(result));
}

// `signedIn` matters only when the result's route is blank: "  " with true gives the home route.
QString initialRouteFor(const BootstrapResult& result, bool signedIn) {
  const QString route = result.initialRoute.trimmed();
  if (!route.isEmpty()) return route;
  return QString::fromLatin1(signedIn ? kHomeRoute : kLoginRoute);
}

AppBootstrapState::AppBootstrapState(StartupContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

Task<void> AppBootstrapState::runAppBootstrap() {
  co_await core::bindTo(this);
  // State is set before the signal, so that a second run does not show the previous error while
  // loading. result_ is left alone and survives a failed run.
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  Task<Outcome<BootstrapResult>> run = bootstrapApp(context_);
  Outcome<BootstrapResult> outcome = co_await run;
  if (outcome.ok()) {
    result_ = std::move(outcome).value();
  } else {
    // Failures are values here: the failing step's message is all there is to report.
    core::writeLog(QStringLiteral("App bootstrap failed: ") + outcome.error().message);
    error_ = outcome.error().message;
  }
  // Lowered after result_ or error_ is in place, so the second changed() shows a finished state.
  loading_ = false;
  Q_EMIT changed();
}

} // namespace yorb::startup
