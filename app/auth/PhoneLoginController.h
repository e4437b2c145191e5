#pragma once

// PhoneLoginController: phone sign-in ("login") and attaching a phone number to the signed-in
// account ("bind"), with the mode read from the current route's arguments. It requests the SMS
// code (with an image captcha once the service asked for one), runs the 60 s resend countdown
// and submits the code; every outcome reaches the user as a snack bar.

#include "auth/AuthMethods.h"
#include "auth/ResendCountdown.h"
#include "core/async/Task.h"
#include "core/enums/EnumText.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QVariant>

namespace yorb::core {
class ServiceRegistry;
class TimerSource;
} // namespace yorb::core

namespace yorb::auth {

class AuthFlowNavigation;
class AuthService;

YORB_ENUM(PhoneFlowMode, login, bind)

// bind only for a map whose "mode" entry is exactly "bind".
PhoneFlowMode phoneFlowModeFor(const QVariant& routeArguments);

struct PhoneCountryCode {
  QString code;
  QString name;
};
// The codes offered, in order, with their names in the current language.
QList<PhoneCountryCode> phoneCountryCodes();

inline constexpr int kSmsCodeLength = 6;
inline constexpr int kMinE164Length = 8;

class PhoneLoginController : public QObject {
  Q_OBJECT
public:
  explicit PhoneLoginController(core::ServiceRegistry& registry, QObject* parent = nullptr);
  ~PhoneLoginController() override;

  // Collaborators of tests; set before onInit.
  void setNavigation(AuthFlowNavigation* navigation) { navigation_ = navigation; }
  void setTimerSource(core::TimerSource* timers) { countdown_.setTimerSource(timers); }

  // The start hook: the region's sign-in options.
  void onInit();
  void onClose();

  PhoneFlowMode mode() const;
  QString e164() const;
  bool isPhoneAllowed() const;
  bool canSendCode() const;
  bool canSubmit() const;

  // The inputs are the source; the page copies them in on every change.
  void setCountryCode(const QString& code) { countryCode_ = code; }
  void setPhoneText(const QString& text) { phoneText_ = text; }
  void setSmsCode(const QString& code) { smsCode_ = code; }
  void setCaptchaAnswer(const QString& answer) { captchaAnswer_ = answer; }

  QString countryCode() const { return countryCode_.value(); }
  bool isSendingCode() const { return sendingCode_.value(); }
  bool isSubmitting() const { return submitting_.value(); }
  int countdown() const { return countdown_.secondsLeft(); }
  bool isCaptchaRequired() const { return captchaRequired_.value(); }
  bool isCaptchaLoading() const { return captchaLoading_.value(); }
  QString captchaId() const { return captchaId_.value(); }
  QString captchaPicture() const { return captchaPicture_.value(); }
  QString captchaAnswer() const { return captchaAnswer_.value(); }
  AuthMethods authMethods() const { return authMethods_.value(); }
  bool authMethodsLoaded() const { return authMethodsLoaded_.value(); }

  QBindable<QString> bindableCountryCode() { return &countryCode_; }
  QBindable<QString> bindablePhoneText() { return &phoneText_; }
  QBindable<QString> bindableSmsCode() { return &smsCode_; }
  QBindable<bool> bindableSendingCode() { return &sendingCode_; }
  QBindable<bool> bindableSubmitting() { return &submitting_; }
  QBindable<int> bindableCountdown() { return countdown_.bindableSecondsLeft(); }
  QBindable<bool> bindableCaptchaRequired() { return &captchaRequired_; }
  QBindable<bool> bindableCaptchaLoading() { return &captchaLoading_; }
  QBindable<QString> bindableCaptchaPicture() { return &captchaPicture_; }
  QBindable<AuthMethods> bindableAuthMethods() { return &authMethods_; }
  QBindable<bool> bindableAuthMethodsLoaded() { return &authMethodsLoaded_; }

  core::Task<void> loadAuthMethods();
  core::Task<void> sendCode();
  core::Task<void> loadCaptcha();
  core::Task<void> refreshCaptcha();
  core::Task<void> submit();
  void startCountdown() { countdown_.start(kSmsCountdownS); }

Q_SIGNALS:
  // The captcha answer was emptied: the page empties its field too.
  void captchaAnswerCleared();

private:
  void clearCaptchaAnswer();

  QPointer<AuthService> auth_;
  AuthFlowNavigation* navigation_;

  QProperty<QString> countryCode_{QStringLiteral("+86")};
  QProperty<QString> phoneText_;
  QProperty<QString> smsCode_;
  QProperty<bool> sendingCode_{false};
  QProperty<bool> submitting_{false};
  ResendCountdown countdown_;
  QProperty<bool> captchaRequired_{false};
  QProperty<bool> captchaLoading_{false};
  QProperty<QString> captchaId_;
  QProperty<QString> captchaPicture_;
  QProperty<QString> captchaAnswer_;
  QProperty<AuthMethods> authMethods_{AuthMethods::none()};
  QProperty<bool> authMethodsLoaded_{false};
};

} // namespace yorb::auth
