/*
 * Runs a delayed automatic check after sign-in and forwards the interactive check to the desktop
 * updater. init stores the session and starts checkAfterDelay, which waits and then calls
 * runAutomaticCheck, where the run is counted. checkForUpdates does not depend on the session and
 * turns a failure into a log entry and a toast.
 */
#include "core/update/AppUpdateService.h"

#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/toast/ToastSink.h"
#include "core/update/DesktopAutoUpdaterService.h"

namespace yorb::core {

AppUpdateService::AppUpdateService(QObject* parent)
    : QObject(parent), client_(http::HttpClientOptions::serviceDefaults()) {}

void AppUpdateService::init(Session session) {
  session_ = std::move(session);
  if (session_.bindHttpClient) session_.bindHttpClient(&client_);
  if (!session_.isLoggedIn.isValid()) return;
  // The callback stays registered as long as signedInFollower_ holds it. It hears of later changes
  // only, hence the separate look at the current value below.
  signedInFollower_ = session_.isLoggedIn.addNotifier([this] {
    if (session_.isLoggedIn.value()) checkAfterDelay();
  });
  if (session_.isLoggedIn.value()) checkAfterDelay();
}

Task<void> AppUpdateService::checkAfterDelay() {
  co_await bindTo(this);
  co_await delay(kAutomaticUpdateCheckDelayMs, *timers_);
  Task<bool> check = runAutomaticCheck();
  co_await check;
}

Task<bool> AppUpdateService::runAutomaticCheck() {
  ++automaticChecks_;
  co_return false;
}

Task<void> AppUpdateService::checkForUpdates(ServiceRegistry* registry) {
  ServiceRegistry& services = registry ? *registry : ServiceRegistry::instance();
  // Looked up at each call, so an updater registered after this service was set up is found too.
  QPointer<DesktopAutoUpdaterService> updater = services.find<DesktopAutoUpdaterService>();
  if (!updater) {
    writeLog(QStringLiteral("AppUpdateService: 更新服务尚未注册，检查更新失败"));
    requestToast(i18n::tr(u"update_check_failed"), true);
    co_return;
  }
  Task<Outcome<void>> check = updater->checkInteractively();
  const Outcome<void> checked = co_await check;
  if (checked.ok()) co_return;
  writeLog(QStringLiteral("AppUpdateService: 检查更新失败: ") + checked.error().message);
  requestToast(i18n::tr(u"update_check_failed"), true);
}

} // namespace yorb::core
