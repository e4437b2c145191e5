#pragma once

// RegisterController: registration by e-mail in the region the user picks. It mails the code
// (no captcha), runs the 300 s resend countdown, registers (the service answers with a sign-in
// grant) and then connects the chat service and opens the home screen. Outcomes go to the error
// text, which the page also shows as a snack bar.

#include "auth/AuthMethods.h"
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

class AuthChatLink;
class AuthFlowNavigation;
class AuthService;

class RegisterController : public QObject {
  Q_OBJECT
public:
  explicit RegisterController(core::ServiceRegistry& registry, QObject* parent = nullptr);
  ~RegisterController() override;

  void setNavigation(AuthFlowNavigation* navigation) { navigation_ = navigation; }
  void setTimerSource(core::TimerSource* timers) { countdown_.setTimerSource(timers); }

  // The start hook: the stored region, its endpoints, its sign-in options.
  void onInit();
  void onClose();

  bool isRegistering() const { return registering_.value(); }
  bool isSendingCode() const { return sendingCode_.value(); }
  QString errorText() const { return errorText_.value(); } // empty: none
  int countdown() const { return countdown_.secondsLeft(); }
  http::AppRegion region() const { return region_.value(); }
  AuthMethods authMethods() const { return authMethods_.value(); }
  bool canSendCode() const { return !sendingCode_.value() && countdown_.secondsLeft() <= 0; }

  QBindable<bool> bindableRegistering() { return &registering_; }
  QBindable<bool> bindableSendingCode() { return &sendingCode_; }
  QBindable<QString> bindableErrorText() { return &errorText_; }
  QBindable<int> bindableCountdown() { return countdown_.bindableSecondsLeft(); }
  QBindable<http::AppRegion> bindableRegion() { return &region_; }
  QBindable<AuthMethods> bindableAuthMethods() { return &authMethods_; }

  core::Task<void> submit(QString email, QString code, QString password);
  core::Task<void> sendCode(QString email);
  void changeRegion(http::AppRegion region);
  core::Task<void> loadAuthMethods();
  void startCountdown() { countdown_.start(kEmailCountdownS); }

private:
  void applyRegion(http::AppRegion region);
  AuthChatLink* chatLink() const;

  bool closed_ = false;
  QPointer<AuthService> auth_;
  AuthFlowNavigation* navigation_;
  QProperty<bool> registering_{false};
  QProperty<bool> sendingCode_{false};
  QProperty<QString> errorText_;
  ResendCountdown countdown_;
  QProperty<http::AppRegion> region_{http::AppRegion::cn};
  QProperty<AuthMethods> authMethods_{AuthMethods::none()};
};

} // namespace yorb::auth
