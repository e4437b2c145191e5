/*
 * Runs the log-out as coroutines: the question comes first, and a refusal ends it with nothing
 * touched. After a yes the socket is closed before the sign-out is awaited, and the navigation
 * follows last. A service that the registry does not hold is skipped. The registry is kept by
 * reference across the waits, so it must outlive the returned task.
 */
#include "settings/ui/LogoutConfirmation.h"

#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/ui/StandardDialogs.h"
#include "im/ImService.h"

namespace yorb::settings {

core::Task<void> logoutAndReturnToLogin(core::ServiceRegistry& registry) {
  if (auto* im = registry.find<im::ImService>()) im->disconnect();
  if (auto* auth = registry.find<auth::AuthService>()) {
    core::Task<void> loggingOut = auth->logout(true);
    co_await loggingOut;
  }
  // Looked up after the wait, so a login page that came up during the sign-out is not reset again.
  const QString login = QStringLiteral("/login");
  if (!core::RootRouteNavigator::isRouteActive(login)) core::RootRouteNavigator::resetToLogin();
}

core::Task<bool> showLogoutConfirmation(const QWidget* context, core::ServiceRegistry& registry) {
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = i18n::tr(u"me_logout");
  options.cancelText = i18n::tr(u"me_logout_cancel");
  core::Task<bool> asking = core::showConfirmDialog(context, i18n::tr(u"me_logout_confirm"),
                                                    i18n::tr(u"me_logout"), options);
  const bool confirmed = co_await asking;
  if (!confirmed) co_return false;
  core::Task<void> leaving = logoutAndReturnToLogin(registry);
  co_await leaving;
  co_return true;
}

} // namespace yorb::settings
