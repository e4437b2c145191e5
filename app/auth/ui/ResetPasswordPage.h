#pragma once

// The password reset screen ("/reset-password"): subtitle, e-mail, new password, the captcha
// block while a code can be requested, the e-mail code with its send button, the error box, the
// reset button and the links to sign-in and registration. Errors show only in the error box.

#include "auth/ResetPasswordController.h"
#include "core/routes/RouteDefinition.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QLineEdit;

namespace yorb::core {
class CircularProgressIndicator;
}

namespace yorb::auth {

class AuthErrorBox;
class BusyButton;
class CaptchaImage;

class ResetPasswordPage : public QWidget {
  Q_OBJECT
public:
  explicit ResetPasswordPage(const core::RouteInstance& route, QWidget* parent = nullptr);

  ResetPasswordController* controller() const { return controller_; }
  QLineEdit* emailField() const { return email_; }
  QLineEdit* passwordField() const { return password_; }
  QLineEdit* codeField() const { return code_; }
  QLineEdit* captchaField() const { return captchaAnswer_; }

  void submit();
  void send();

private:
  void refresh();

  QPointer<ResetPasswordController> controller_;
  QLineEdit* email_ = nullptr;
  QLineEdit* password_ = nullptr;
  QWidget* captchaBlock_ = nullptr;
  QWidget* captchaGap_ = nullptr;
  QLineEdit* captchaAnswer_ = nullptr;
  CaptchaImage* captcha_ = nullptr;
  core::CircularProgressIndicator* captchaRing_ = nullptr;
  QLineEdit* code_ = nullptr;
  BusyButton* send_ = nullptr;
  AuthErrorBox* error_ = nullptr;
  BusyButton* reset_ = nullptr;
  std::vector<QPropertyNotifier> watches_;
};

} // namespace yorb::auth
