#pragma once

// ResetPasswordController: a new password for the account of an e-mail address. The user solves
// an image captcha, has a code mailed (300 s resend countdown) and sends address, code and new
// password; success leaves only the login screen. Every answered code request is followed by a
// new captcha. Outcomes go to the error text.

#include "auth/ResendCountdown.h"
#include "core/async/Task.h"
#include "core/http/AppRegion.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

namespace yorb::core {
class ServiceRegistry;
class TimerSource;
} // namespace yorb::core

namespace yorb::auth {

class AuthFlowNavigation;
class AuthService;

class ResetPasswordController : public QObject {
  Q_OBJECT
public:
  explicit ResetPasswordController(core::ServiceRegistry& registry, QObject* parent = nullptr);
  ~ResetPasswordController() override;

  void setNavigation(AuthFlowNavigation* navigation) { navigation_ = navigation; }
  void setTimerSource(core::TimerSource* timers) { countdown_.setTimerSource(timers); }

  // The start hook: the stored region, its base URL, then the first captcha from it.
  void onInit();
  void onClose();

  bool isResetting() const { return resetting_.value(); }
  bool isSendingCode() const { return sendingCode_.value(); }
  bool isCaptchaLoading() const { return captchaLoading_.value(); }
  QString errorText() const { return errorText_.value(); } // empty: none
  QString captchaId() const { return captchaId_.value(); }
  QString captchaPicture() const { return captchaPicture_.value(); }
  int countdown() const { return countdown_.secondsLeft(); }
  http::AppRegion region() const { return region_.value(); }
  bool canSendCode() const { return !sendingCode_.value() && countdown_.secondsLeft() <= 0; }

  QBindable<bool> bindableResetting() { return &resetting_; }
  QBindable<bool> bindableSendingCode() { return &sendingCode_; }
  QBindable<bool> bindableCaptchaLoading() { return &captchaLoading_; }
  QBindable<QString> bindableErrorText() { return &errorText_; }
  QBindable<QString> bindableCaptchaPicture() { return &captchaPicture_; }
  QBindable<int> bindableCountdown() { return countdown_.bindableSecondsLeft(); }
  QBindable<http::AppRegion> bindableRegion() { return &region_; }

  core::Task<void> submit(QString email, QString code, QString newPassword);
  core::Task<void> sendCode(QString captchaAnswer, QString email);
  void changeRegion(http::AppRegion region);
  core::Task<void> loadCaptcha();
  void startCountdown() { countdown_.start(kEmailCountdownS); }

private:
  bool closed_ = false;
  QPointer<AuthService> auth_;
  AuthFlowNavigation* navigation_;
  QProperty<bool> resetting_{false};
  QProperty<bool> sendingCode_{false};
  QProperty<bool> captchaLoading_{false};
  QProperty<QString> errorText_;
  QProperty<QString> captchaId_;
  QProperty<QString> captchaPicture_;
  ResendCountdown countdown_;
  QProperty<http::AppRegion> region_{http::AppRegion::cn};
};

} // namespace yorb::auth
