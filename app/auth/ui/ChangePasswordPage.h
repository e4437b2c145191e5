#pragma once

// The change-password screen ("/change-password"): subtitle, the e-mail code with its send
// button, the new password and its confirmation (one visibility toggle for both), the error box
// and the submit button. Enter in a password field submits.

#include "auth/ChangePasswordController.h"
#include "core/routes/RouteDefinition.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QLineEdit;

namespace yorb::auth {

class AuthErrorBox;
class BusyButton;

class ChangePasswordPage : public QWidget {
  Q_OBJECT
public:
  explicit ChangePasswordPage(const core::RouteInstance& route, QWidget* parent = nullptr);

  ChangePasswordController* controller() const { return controller_; }
  QLineEdit* codeField() const { return code_; }
  QLineEdit* passwordField() const { return password_; }
  QLineEdit* confirmationField() const { return confirmation_; }

  void submit();

private:
  void refresh();

  QPointer<ChangePasswordController> controller_;
  QLineEdit* code_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* confirmation_ = nullptr;
  BusyButton* send_ = nullptr;
  AuthErrorBox* error_ = nullptr;
  BusyButton* submit_ = nullptr;
  std::vector<QPropertyNotifier> watches_;
};

} // namespace yorb::auth
