/*
 * Works as a chain of early exits: sign-in state, missing phone, stored dismissal, the region's
 * sign-in methods, then the screen, so the service is asked only when nothing local rules the
 * prompt out. Only a "later" answer writes the dismissal flag, under a key built from the trimmed
 * user id.
 */
#include "auth/PhoneBindPrompt.h"

#include "auth/AuthService.h"
#include "auth/AuthStorage.h"
#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"

namespace yorb::auth {

using core::Preferences;
using core::Task;

QString phoneBindPromptDismissedKey(const QString& userId) {
  return QStringLiteral("auth.bind_phone_prompt_dismissed.") + userId;
}

namespace {

void logFailure(const QString& error) {
  // No stack is kept for these failures; the line break stays so that the lines read alike.
  core::writeLog(QStringLiteral("bind phone prompt error: ") + error + QLatin1Char('\n'));
}

} // namespace

Task<void> showPhoneBindPrompt(core::ServiceRegistry& registry, PhoneBindPromptHooks hooks) {
  AuthService* auth = registry.find<AuthService>();
  if (!auth || !auth->isLoggedIn()) co_return;
  co_await core::bindTo(auth);
  const std::optional<AuthUser> user = auth->user();
  if (!user || user->hasPhone()) co_return;
  const QString id = text::trimmed(user->id);
  if (id.isEmpty()) co_return;
  const QString key = phoneBindPromptDismissedKey(id);
  {
    // This block releases the store before the request and the dialog suspend the coroutine; the
    // write at the end opens it again. If it cannot be opened, the question is not asked.
    const Preferences::Opened prefs = Preferences::open(Preferences::Scope::application);
    if (!prefs.store) {
      logFailure(prefs.error);
      co_return;
    }
    if (prefs.store->getBool(key).value_or(false)) co_return;
  }
  const http::AppRegion region = loadAppRegion();
  Task<http::ApiResult<AuthMethods>> fetching = auth->fetchAuthMethods(core::enumName(region));
  const http::ApiResult<AuthMethods> methods = co_await fetching;
  if (!methods.success || !methods.data || !methods.data->phoneLoginEnabled) co_return;
  // Asked after the fetch, so the answer describes the screen at the moment the dialog would open.
  // An unset hook counts as no screen.
  if (!hooks.hasScreen || !hooks.hasScreen() || !hooks.confirm) co_return;
  Task<bool> asking = hooks.confirm();
  const bool now = co_await asking;
  if (now) {
    if (hooks.openBinding) {
      Task<bool> opening = hooks.openBinding();
      co_await opening;
    }
    co_return;
  }
  const Preferences::Opened prefs = Preferences::open(Preferences::Scope::application);
  if (!prefs.store || !prefs.store->setBool(key, true))
    logFailure(prefs.store ? QStringLiteral("the preference could not be written") : prefs.error);
}

} // namespace yorb::auth
