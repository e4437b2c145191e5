/*
 * Drives the phone form through bindable properties: the page writes the inputs, the can... checks
 * derive from them, and the coroutines raise a busy flag, await AuthService and turn the reply
 * into properties and snack bars. The mode is read from the route's arguments at each use and not
 * stored. A sent code starts the countdown, which blocks the next send until it runs out. A reply
 * that demands a captcha raises captchaRequired_, which no method here lowers, so later sends need
 * an answer too.
 */
#include "auth/PhoneLoginController.h"

#include "auth/AuthFlowNavigation.h"
#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/toast/SnackbarSink.h"

#include <QVariantHash>
#include <QVariantMap>

namespace yorb::auth {

using core::Task;
using Result = http::ApiResult<>;

namespace {

void snack(const QString& titleKey, const QString& message) {
  core::requestSnackbar(i18n::tr(titleKey), message);
}

QString messageOr(const Result& result, const QString& fallbackKey) {
  return result.message.isEmpty() ? i18n::tr(fallbackKey) : result.message;
}

} // namespace

PhoneFlowMode phoneFlowModeFor(const QVariant& routeArguments) {
  QVariant mode;
  // Both Qt map types are accepted; any other argument, an invalid QVariant included, means login.
  if (routeArguments.typeId() == QMetaType::QVariantMap)
    mode = routeArguments.toMap().value(QStringLiteral("mode"));
  else if (routeArguments.typeId() == QMetaType::QVariantHash)
    mode = routeArguments.toHash().value(QStringLiteral("mode"));
  else
    return PhoneFlowMode::login;
  // The type test keeps other values from being converted to text first. The comparison is
  // case-sensitive, so "Bind" gives login.
  return mode.typeId() == QMetaType::QString && mode.toString() == QLatin1String("bind")
             ? PhoneFlowMode::bind
             : PhoneFlowMode::login;
}

QList<PhoneCountryCode> phoneCountryCodes() {
  // The names of the first eight are translated; the others are shown as written.
  static const QList<PhoneCountryCode> kCodes = {{"+86", YORB_TR_KEY("phone_country_cn")},
                                                 {"+852", YORB_TR_KEY("phone_country_hk")},
                                                 {"+853", YORB_TR_KEY("phone_country_mo")},
                                                 {"+886", YORB_TR_KEY("phone_country_tw")},
                                                 {"+65", YORB_TR_KEY("phone_country_sg")},
                                                 {"+60", YORB_TR_KEY("phone_country_my")},
                                                 {"+81", YORB_TR_KEY("phone_country_jp")},
                                                 {"+82", YORB_TR_KEY("phone_country_kr")},
                                                 {"+1", "USA / Canada"},
                                                 {"+44", "United Kingdom"},
                                                 {"+49", "Germany"},
                                                 {"+33", "France"},
                                                 {"+61", "Australia"},
                                                 {"+64", "New Zealand"},
                                                 {"+91", "India"},
                                                 {"+971", "UAE"},
                                                 {"+966", "Saudi Arabia"},
                                                 {"+34", "Spain"},
                                                 {"+39", "Italy"},
                                                 {"+55", "Brazil"},
                                                 {"+52", "Mexico"}};
  // The static list is built once and holds keys; translating a copy on each call lets a change of
  // language show up in the next call.
  QList<PhoneCountryCode> codes = kCodes;
  for (PhoneCountryCode& entry : codes)
    if (entry.name.startsWith(u"phone_country_")) entry.name = i18n::tr(entry.name);
  return codes;
}

// auth_ may be null when the service is not registered, so each coroutine that uses it tests it
// before making its request.
PhoneLoginController::PhoneLoginController(core::ServiceRegistry& registry, QObject* parent)
    : QObject(parent), auth_(registry.find<AuthService>()),
      navigation_(&AuthFlowNavigation::root()) {}

PhoneLoginController::~PhoneLoginController() = default;

void PhoneLoginController::onInit() {
  loadAuthMethods();
}

// Stops the countdown only; a request already running is not cancelled here.
void PhoneLoginController::onClose() {
  countdown_.cancel();
}

PhoneFlowMode PhoneLoginController::mode() const {
  return phoneFlowModeFor(navigation_ ? navigation_->currentArguments() : QVariant());
}

// Keeps ASCII digits only: with "+86", the text "12 34-56" gives "+86123456". Without a digit the
// result is empty rather than the bare country code.
QString PhoneLoginController::e164() const {
  QString digits;
  for (const QChar c : phoneText_.value())
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  return digits.isEmpty() ? QString() : countryCode_.value() + digits;
}

// Binding does not depend on the region's phone sign-in option; login does.
bool PhoneLoginController::isPhoneAllowed() const {
  return mode() == PhoneFlowMode::bind || authMethods_.value().phoneLoginEnabled;
}

// The minimum length counts the plus sign and the country code: "+86" needs five more digits to
// reach 8, "+971" needs four.
bool PhoneLoginController::canSendCode() const {
  return !sendingCode_.value() && countdown_.secondsLeft() <= 0 &&
         e164().size() >= kMinE164Length && isPhoneAllowed();
}

// The code is measured after trimming, and submit trims it the same way, so the text that was
// measured is the text sent.
bool PhoneLoginController::canSubmit() const {
  return !submitting_.value() && text::trimmed(smsCode_.value()).size() == kSmsCodeLength &&
         e164().size() >= kMinE164Length;
}

Task<void> PhoneLoginController::loadAuthMethods() {
  co_await core::bindTo(this);
  // The region follows the chosen country code, not the device. setCountryCode does not reload the
  // options itself; they follow a new country once this runs again.
  const QString region = countryCode_.value() == QLatin1String("+86") ? QStringLiteral("cn")
                                                                      : QStringLiteral("global");
  std::optional<AuthMethods> loaded;
  if (auth_) {
    Task<http::ApiResult<AuthMethods>> fetch = auth_->fetchAuthMethods(region);
    const http::ApiResult<AuthMethods> result = co_await fetch;
    if (result.success && result.data) loaded = *result.data;
  }
  // A missing service or a failed fetch replaces earlier options with none(region). The loaded
  // flag is raised in either case, so it means "answered", not "succeeded".
  authMethods_ = loaded.value_or(AuthMethods::none(region));
  authMethodsLoaded_ = true;
}

// The property is emptied before the signal, so a slot that reads the answer already finds it
// empty.
void PhoneLoginController::clearCaptchaAnswer() {
  captchaAnswer_ = QString();
  Q_EMIT captchaAnswerCleared();
}

Task<void> PhoneLoginController::sendCode() {
  co_await core::bindTo(this);
  if (!canSendCode()) co_return;
  const bool captcha = captchaRequired_.value();
  const QString answer = text::trimmed(captchaAnswer_.value());
  // This exit comes before sendingCode_ is raised and therefore has no flag to lower.
  if (captcha && answer.isEmpty()) {
    snack(YORB_TR_KEY("phone_login_code_send_failed"), i18n::tr(u"auth_error_captcha_required"));
    co_return;
  }
  // canSendCode reads this flag, so a second tap during the request ends at the check above. Every
  // path below runs on to the line that lowers it.
  sendingCode_ = true;
  const QString scene =
      QString::fromLatin1(mode() == PhoneFlowMode::bind ? kSmsSceneBind : kSmsSceneLogin);
  // Both stay unset unless a captcha is required, which keeps "no captcha" distinct from an empty
  // answer.
  std::optional<QString> id;
  std::optional<QString> value;
  if (captcha) {
    id = captchaId_.value();
    value = answer;
  }
  // Without the service the task is invalid; the check after the await handles that like a request
  // that failed.
  Task<Result> sending = auth_ ? auth_->sendSmsCode(id, value, e164(), scene) : Task<Result>();
  const Result result = co_await sending;
  if (!sending.isValid() || sending.hasFailed()) {
    core::writeLog(QStringLiteral("phone send code error: the request ended without a result"));
    snack(YORB_TR_KEY("phone_login_code_send_failed"), i18n::tr(u"auth_send_code_failed"));
  } else if (result.success) {
    // The countdown starts before the captcha is fetched, so a slow picture does not lengthen the
    // wait. The captcha is renewed even if none was required, and the snack bar follows once that
    // load has ended.
    startCountdown();
    clearCaptchaAnswer();
    co_await loadCaptcha();
    snack(YORB_TR_KEY("phone_login_code_sent_title"), i18n::tr(u"phone_login_code_sent_body"));
  } else if (result.code == kCaptchaRequiredCode) {
    captchaRequired_ = true;
    co_await loadCaptcha();
    snack(YORB_TR_KEY("phone_login_code_send_failed"), i18n::tr(u"auth_error_captcha_required"));
  } else {
    // A refused send drops the answer together with its picture, so that an old answer is not
    // paired with the new captcha.
    if (captchaRequired_.value()) {
      clearCaptchaAnswer();
      co_await loadCaptcha();
    }
    snack(YORB_TR_KEY("phone_login_code_send_failed"),
          messageOr(result, YORB_TR_KEY("auth_send_code_failed")));
  }
  sendingCode_ = false;
}

Task<void> PhoneLoginController::loadCaptcha() {
  co_await core::bindTo(this);
  // A call made while another load runs returns at once, so awaiting this method does not
  // guarantee that a new picture has arrived.
  if (captchaLoading_.value()) co_return;
  captchaLoading_ = true;
  Task<http::ApiResult<CaptchaChallenge>> fetch =
      auth_ ? auth_->fetchCaptcha() : Task<http::ApiResult<CaptchaChallenge>>();
  const http::ApiResult<CaptchaChallenge> result = co_await fetch;
  if (fetch.isValid() && !fetch.hasFailed() && result.success && result.data) {
    captchaId_ = result.data->captchaId;
    captchaPicture_ = result.data->b64s;
  } else {
    if (!fetch.isValid() || fetch.hasFailed())
      core::writeLog(
          QStringLiteral("phone captcha fetch error: the request ended without a result"));
    // Id and picture are cleared together, so a failed load leaves no old picture on show and no
    // old id for the next send.
    captchaId_ = QString();
    captchaPicture_ = QString();
  }
  captchaLoading_ = false;
}

Task<void> PhoneLoginController::refreshCaptcha() {
  co_await core::bindTo(this);
  captchaAnswer_ = QString();
  co_await loadCaptcha();
}

Task<void> PhoneLoginController::submit() {
  co_await core::bindTo(this);
  if (!canSubmit()) co_return;
  submitting_ = true;
  const QString code = text::trimmed(smsCode_.value());
  const bool bind = mode() == PhoneFlowMode::bind;
  // One key serves as the title of the failure snack bar and as the text used when the service
  // gives no message.
  const QString failedKey =
      bind ? YORB_TR_KEY("phone_bind_failed") : YORB_TR_KEY("login_error_failed");
  Task<Result> running;
  if (auth_)
    running = bind ? auth_->bindPhone(code, e164()) : auth_->loginWithPhoneCode(code, e164());
  const Result result = co_await running;
  if (!running.isValid() || running.hasFailed()) {
    core::writeLog(QStringLiteral("phone submit error: the request ended without a result"));
    snack(failedKey, i18n::tr(failedKey));
  } else if (!result.success) {
    snack(failedKey, messageOr(result, failedKey));
  } else if (bind) {
    // Fetches the account again after the number was attached. The result is not examined: the
    // binding has succeeded even if the reload fails.
    Task<http::ApiResult<AuthUser>> reload = auth_->loadCurrentProfile();
    co_await reload;
    // Lowered before the route changes, so no property of the controller is written after the page
    // is popped. The login branch keeps the same order.
    submitting_ = false;
    // The page that opened the binding learns that the number is bound.
    if (navigation_) navigation_->popWithResult(true);
    snack(YORB_TR_KEY("phone_bind_success_title"), i18n::tr(u"phone_bind_success_body"));
    co_return;
  } else {
    submitting_ = false;
    if (navigation_) navigation_->goHome();
    co_return;
  }
  submitting_ = false;
}

} // namespace yorb::auth
