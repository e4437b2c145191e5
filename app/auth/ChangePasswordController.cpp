/*
 * Runs the two steps of a password change: asking the service to mail a code, and sending that
 * code with the new password. Each step has its own busy flag, so a second call of the same one
 * returns at once, while both write to the same error text. After its request each looks at the
 * closed flag before it touches the page. A successful change goes on to clear the saved password,
 * sign out and show the login route, in that order.
 */
#include "auth/ChangePasswordController.h"

#include "auth/AccountRequests.h"
#include "auth/AuthFlowNavigation.h"
#include "auth/AuthService.h"
#include "auth/AuthStorage.h"
#include "auth/SavedLoginCredentials.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/toast/SnackbarSink.h"

namespace yorb::auth {

using core::Task;
using Result = http::ApiResult<>;

ChangePasswordController::ChangePasswordController(core::ServiceRegistry& registry, QObject* parent)
    : QObject(parent), auth_(registry.find<AuthService>()),
      navigation_(&AuthFlowNavigation::root()) {}

ChangePasswordController::~ChangePasswordController() = default;

void ChangePasswordController::onClose() {
  closed_ = true;
  countdown_.cancel();
}

Task<void> ChangePasswordController::submit(QString emailCode, QString newPassword,
                                            QString confirmation) {
  co_await core::bindTo(this);
  if (submitting_.value()) co_return;
  const QString code = text::trimmed(emailCode);
  const QString password = text::trimmed(newPassword);
  const QString repeated = text::trimmed(confirmation);
  // The fields are compared as trimmed, so " abc " and "abc" agree and abc is what the service
  // gets.
  if (password.isEmpty() || repeated.isEmpty()) {
    errorText_ = i18n::tr(u"auth_error_password_required");
    co_return;
  }
  if (password != repeated) {
    errorText_ = i18n::tr(u"auth_error_password_mismatch");
    co_return;
  }
  if (code.isEmpty()) {
    errorText_ = i18n::tr(u"auth_error_email_code_required");
    co_return;
  }
  submitting_ = true;
  errorText_ = QString();
  Task<Result> running = auth_ ? changePasswordRequest(*auth_, code, password) : Task<Result>();
  Result result = co_await running;
  if (closed_) co_return;
  // Without the service the task is empty, and a failed one holds no usable answer; in both cases
  // the awaited result is replaced by the form's own failure.
  if (!running.isValid() || running.hasFailed())
    result = Result::failure(i18n::tr(u"me_change_password_failed"));
  submitting_ = false;
  if (!result.success) {
    errorText_ = result.message.isEmpty() ? i18n::tr(u"me_change_password_failed") : result.message;
    co_return;
  }
  core::requestSnackbar(i18n::tr(u"common_done"), i18n::tr(u"me_change_password_success"));
  co_await forgetRememberedPassword();
  if (auth_) co_await auth_->logout(false);
  if (navigation_ && navigation_->currentRoute() != QLatin1String(kLoginRoute))
    navigation_->resetTo(QString::fromLatin1(kLoginRoute));
}

// The entry of the region the user signed in with, which is the one in force now.
Task<void> ChangePasswordController::forgetRememberedPassword() {
  AuthStorage* storage = auth_ ? auth_->storage() : nullptr;
  const http::AppRegion region = loadAppRegion();
  // Loading the whole entry first keeps its account, as only the password is blanked before it is
  // written back.
  SavedLoginCredentials saved = co_await SavedLoginCredentials::load(region, storage);
  saved.password = QString();
  co_await SavedLoginCredentials::save(std::move(saved), region, storage);
}

Task<void> ChangePasswordController::sendCode() {
  co_await core::bindTo(this);
  // With 1 second left a new code is still refused, at 0 it may be sent. Here only a success
  // starts the countdown, so a failed send can be repeated at once.
  if (sendingCode_.value() || countdown_.secondsLeft() >= 1) co_return;
  sendingCode_ = true;
  errorText_ = QString();
  Task<Result> sending = auth_ ? sendPasswordEmailCode(*auth_) : Task<Result>();
  Result result = co_await sending;
  if (closed_) co_return;
  if (!sending.isValid() || sending.hasFailed())
    result = Result::failure(i18n::tr(u"me_change_password_send_code_failed"));
  sendingCode_ = false;
  if (result.success) {
    startCodeCountdown();
    core::requestSnackbar(i18n::tr(u"common_done"), i18n::tr(u"auth_send_code_success"));
    co_return;
  }
  errorText_ =
      result.message.isEmpty() ? i18n::tr(u"me_change_password_send_code_failed") : result.message;
}

} // namespace yorb::auth
