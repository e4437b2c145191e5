/*
 * Drives the registration form as a set of coroutines that report through observable properties. A
 * region choice sets the endpoints first and then loads that region's sign-in options; sending a
 * code and submitting the form each raise a busy flag, await AuthService, and lower the flag once
 * the answer is settled. After onClose those two drop a late answer without touching the form.
 */
#include "auth/RegisterController.h"

#include "auth/AuthChatLink.h"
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

// The service is held by a QPointer, which turns null if the service is destroyed, hence the test
// of auth_ before each use.
RegisterController::RegisterController(core::ServiceRegistry& registry, QObject* parent)
    : QObject(parent), auth_(registry.find<AuthService>()),
      navigation_(&AuthFlowNavigation::root()) {}

RegisterController::~RegisterController() = default;

AuthChatLink* RegisterController::chatLink() const {
  return auth_ ? auth_->chatLink() : nullptr;
}

// The order matters: the region must be known before its endpoints are applied, and the endpoints
// must be in place before the options are requested.
void RegisterController::onInit() {
  region_ = loadAppRegion();
  applyRegion(region_.value());
  loadAuthMethods();
}

void RegisterController::onClose() {
  closed_ = true;
  countdown_.cancel();
}

void RegisterController::applyRegion(AppRegion region) {
  if (auth_) auth_->applyApiBaseUrl(http::apiBaseUrlForRegion(region));
  if (AuthChatLink* chat = chatLink()) chat->setEndpoint(http::wsUrlForRegion(region));
}

Task<void> RegisterController::loadAuthMethods() {
  co_await core::bindTo(this);
  const QString region = core::enumName(region_.value());
  std::optional<AuthMethods> loaded;
  if (auth_) {
    Task<http::ApiResult<AuthMethods>> fetch = auth_->fetchAuthMethods(region);
    const http::ApiResult<AuthMethods> result = co_await fetch;
    if (result.success && result.data) loaded = *result.data;
  }
  // A missing service, a failed call and a success without data all end in the empty set of
  // options for this region.
  authMethods_ = loaded.value_or(AuthMethods::none(region));
}

void RegisterController::changeRegion(AppRegion region) {
  if (region == region_.value()) return;
  region_ = region;
  applyRegion(region);
  persistAppRegion(core::enumName(region));
  // With 240 s left, for example, the countdown drops to 0, so canSendCode no longer holds back a
  // request in the new region.
  countdown_.cancel();
  errorText_ = i18n::tr(u"region_switched_resend_code");
  authMethods_ = AuthMethods::none();
  loadAuthMethods();
}

Task<void> RegisterController::sendCode(QString email) {
  co_await core::bindTo(this);
  if (!canSendCode()) co_return;
  const QString address = text::trimmed(email);
  if (!isValidEmail(address)) {
    errorText_ = i18n::tr(u"auth_error_email_invalid");
    co_return;
  }
  // Raised before the first wait on the service, so a second tap finds canSendCode false and
  // returns.
  sendingCode_ = true;
  errorText_ = QString();
  // The task keeps a name because settledFormResult needs it again after the await, together with
  // the result.
  Task<Result> sending =
      auth_ ? auth_->sendEmailCode(address, QString::fromLatin1(kEmailSceneRegister))
            : Task<Result>();
  Result result = co_await sending;
  if (closed_) co_return;
  result = settledFormResult(sending, std::move(result), i18n::tr(u"auth_send_code_failed"));
  sendingCode_ = false;
  if (result.success) {
    startCountdown();
    core::requestSnackbar(i18n::tr(u"common_done"), i18n::tr(u"auth_send_code_success"));
    co_return;
  }
  errorText_ = result.message;
}

Task<void> RegisterController::submit(QString email, QString code, QString password) {
  co_await core::bindTo(this);
  if (registering_.value()) co_return;
  // The order here is email, password, code, unlike this method's own parameters; all three are
  // strings, so a swap would compile unnoticed.
  const EmailCodeForm form = readEmailCodeForm(email, password, code);
  if (!form.error.isEmpty()) {
    errorText_ = form.error;
    co_return;
  }
  registering_ = true;
  errorText_ = QString();
  Task<Result> running = auth_ ? auth_->registerWithEmail(form.address, form.code, form.password,
                                                          core::enumName(region_.value()))
                               : Task<Result>();
  Result result = co_await running;
  if (closed_) co_return;
  result = settledFormResult(running, std::move(result), i18n::tr(u"register_error_failed"));
  registering_ = false;
  if (!result.success) {
    errorText_ = result.message;
    co_return;
  }
  // A successful answer alone is not enough: without a signed-in state the form stays open with an
  // error.
  if (!auth_ || !auth_->isLoggedIn()) {
    errorText_ = i18n::tr(u"register_error_failed");
    co_return;
  }
  if (AuthChatLink* chat = chatLink(); chat && !chat->isConnected()) chat->reconnectIfConfigured();
  if (navigation_) navigation_->goHome();
}

} // namespace yorb::auth
