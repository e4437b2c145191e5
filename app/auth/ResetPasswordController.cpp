/*
 * Runs the password reset form: a captcha must be loaded before a code can be mailed, and the
 * mailed code goes back with the new password. The captcha id is kept here between loading and
 * sending, while the typed answer arrives with each call. Each of the three requests has its own
 * busy flag against overlap and, after onClose, leaves the state alone.
 */
#include "auth/ResetPasswordController.h"

#include "auth/AuthFlowNavigation.h"
#include "auth/AuthService.h"
#include "auth/AuthStorage.h"
#include "auth/EmailAddress.h"
#include "auth/FormRequestResult.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/toast/SnackbarSink.h"

namespace yorb::auth {

using core::Task;
using http::AppRegion;
using Result = http::ApiResult<>;

ResetPasswordController::ResetPasswordController(core::ServiceRegistry& registry, QObject* parent)
    : QObject(parent), auth_(registry.find<AuthService>()),
      navigation_(&AuthFlowNavigation::root()) {}

ResetPasswordController::~ResetPasswordController() = default;

// The base URL is set before the captcha is fetched, so the captcha comes from the stored region's
// service.
void ResetPasswordController::onInit() {
  region_ = loadAppRegion();
  if (auth_) auth_->applyApiBaseUrl(http::apiBaseUrlForRegion(region_.value()));
  loadCaptcha();
}

void ResetPasswordController::onClose() {
  closed_ = true;
  countdown_.cancel();
}

Task<void> ResetPasswordController::loadCaptcha() {
  co_await core::bindTo(this);
  // A call made while a captcha is loading returns at once and does not wait for that load.
  if (captchaLoading_.value()) co_return;
  captchaLoading_ = true;
  Task<http::ApiResult<CaptchaChallenge>> fetch =
      auth_ ? auth_->fetchCaptcha() : Task<http::ApiResult<CaptchaChallenge>>();
  const http::ApiResult<CaptchaChallenge> result = co_await fetch;
  if (closed_) co_return;
  captchaLoading_ = false;
  if (result.success && result.data) {
    captchaId_ = result.data->captchaId;
    captchaPicture_ = result.data->b64s;
    co_return;
  }
  // The service's own message wins over the general one. The previous id and picture stay in place
  // on failure.
  errorText_ = result.message.isEmpty() ? i18n::tr(u"captcha_fetch_failed") : result.message;
}

Task<void> ResetPasswordController::sendCode(QString captchaAnswer, QString email) {
  co_await core::bindTo(this);
  if (!canSendCode()) co_return;
  const QString address = text::trimmed(email);
  const QString answer = text::trimmed(captchaAnswer);
  if (!isValidEmail(address)) {
    errorText_ = i18n::tr(u"auth_error_email_invalid");
    co_return;
  }
  const QString id = text::trimmed(captchaId_.value());
  // Without an id there is nothing the answer could belong to, so a captcha is fetched and the
  // user has to send again. The error is set first, so a failed fetch can replace it with its own
  // message.
  if (id.isEmpty()) {
    errorText_ = i18n::tr(u"captcha_fetch_failed");
    co_await loadCaptcha();
    co_return;
  }
  if (answer.isEmpty()) {
    errorText_ = i18n::tr(u"auth_error_captcha_required");
    co_return;
  }
  sendingCode_ = true;
  errorText_ = QString();
  Task<Result> sending =
      auth_ ? auth_->sendEmailCode(address, QString::fromLatin1(kEmailSceneReset), id, answer)
            : Task<Result>();
  Result result = co_await sending;
  if (closed_) co_return;
  result = settledFormResult(sending, std::move(result), i18n::tr(u"auth_send_code_failed"));
  sendingCode_ = false;
  if (result.success) {
    // Only a successful send starts the countdown; after a failure canSendCode allows another try
    // at once.
    startCountdown();
    co_await loadCaptcha();
    core::requestSnackbar(i18n::tr(u"common_done"), i18n::tr(u"auth_send_code_success"));
    co_return;
  }
  // Set before the reload, since loadCaptcha writes the error text only when it fails; the reason
  // for the refused send otherwise stays visible.
  errorText_ = result.message;
  co_await loadCaptcha();
}

Task<void> ResetPasswordController::submit(QString email, QString code, QString newPassword) {
  co_await core::bindTo(this);
  if (resetting_.value()) co_return;
  // The password goes before the code here, the reverse of this method's parameters.
  const EmailCodeForm form = readEmailCodeForm(email, newPassword, code);
  if (!form.error.isEmpty()) {
    errorText_ = form.error;
    co_return;
  }
  resetting_ = true;
  errorText_ = QString();
  Task<Result> running =
      auth_ ? auth_->resetPassword(form.address, form.code, form.password) : Task<Result>();
  Result result = co_await running;
  if (closed_) co_return;
  result = settledFormResult(running, std::move(result), i18n::tr(u"reset_error_failed"));
  resetting_ = false;
  if (result.success) {
    core::requestSnackbar(i18n::tr(u"common_done"), i18n::tr(u"reset_success"));
    if (navigation_) navigation_->resetTo(QStringLiteral("/login"));
    co_return;
  }
  errorText_ = result.message;
}

// Choosing the current region again changes nothing and keeps a running countdown. Otherwise the
// new base URL is applied before loadCaptcha, and clearing the countdown lets a code be requested
// again.
void ResetPasswordController::changeRegion(AppRegion region) {
  if (region == region_.value()) return;
  region_ = region;
  if (auth_) auth_->applyApiBaseUrl(http::apiBaseUrlForRegion(region));
  persistAppRegion(core::enumName(region));
  countdown_.cancel();
  errorText_ = i18n::tr(u"region_switched_resend_code");
  loadCaptcha();
}

} // namespace yorb::auth
