#pragma once

// ChangePasswordController: a new password for the signed-in account, confirmed by a code the
// service mails to the account's address. A successful change forgets the remembered password of
// the region in force (the account stays filled in), signs out without telling the service and
// leaves only the login screen. Outcomes go to the error text.

#include "auth/ResendCountdown.h"
#include "core/async/Task.h"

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

inline constexpr int kPasswordCodeCountdownS = 60;

class ChangePasswordController : public QObject {
  Q_OBJECT
public:
  explicit ChangePasswordController(core::ServiceRegistry& registry, QObject* parent = nullptr);
  ~ChangePasswordController() override;

  void setNavigation(AuthFlowNavigation* navigation) { navigation_ = navigation; }
  void setTimerSource(core::TimerSource* timers) { countdown_.setTimerSource(timers); }

  void onInit() {}
  void onClose();

  bool isSubmitting() const { return submitting_.value(); }
  bool isSendingCode() const { return sendingCode_.value(); }
  QString errorText() const { return errorText_.value(); } // empty: none
  int resendCountdown() const { return countdown_.secondsLeft(); }

  QBindable<bool> bindableSubmitting() { return &submitting_; }
  QBindable<bool> bindableSendingCode() { return &sendingCode_; }
  QBindable<QString> bindableErrorText() { return &errorText_; }
  QBindable<int> bindableResendCountdown() { return countdown_.bindableSecondsLeft(); }

  core::Task<void> submit(QString emailCode, QString newPassword, QString confirmation);
  core::Task<void> sendCode();
  void startCodeCountdown() { countdown_.start(kPasswordCodeCountdownS); }

private:
  core::Task<void> forgetRememberedPassword();

  bool closed_ = false;
  QPointer<AuthService> auth_;
  AuthFlowNavigation* navigation_;
  QProperty<bool> submitting_{false};
  QProperty<bool> sendingCode_{false};
  QProperty<QString> errorText_;
  ResendCountdown countdown_;
};

} // namespace yorb::auth
