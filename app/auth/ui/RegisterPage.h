#pragma once

// The registration screen ("/register"): logo, subtitle, e-mail, password, the e-mail code with
// its send button, the agreement row, the error box, the register button, the phone sign-up link
// where the region has it, and the links to sign-in and reset. Every new error text also shows
// as a snack bar.

#include "auth/RegisterController.h"
#include "core/routes/RouteDefinition.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QLineEdit;
class QPushButton;

namespace yorb::auth {

class AppAgreementConsentRow;
class AuthErrorBox;
class BusyButton;
class LinkPair;

class RegisterPage : public QWidget {
  Q_OBJECT
public:
  explicit RegisterPage(const core::RouteInstance& route, QWidget* parent = nullptr);

  RegisterController* controller() const { return controller_; }
  QLineEdit* emailField() const { return email_; }
  QLineEdit* passwordField() const { return password_; }
  QLineEdit* codeField() const { return code_; }

  void submit();
  void send();

private:
  bool agreementChecked();
  void refresh();

  QPointer<RegisterController> controller_;
  bool agreementAccepted_ = true;
  QString agreementError_;
  QLineEdit* email_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* code_ = nullptr;
  BusyButton* send_ = nullptr;
  AppAgreementConsentRow* consent_ = nullptr;
  AuthErrorBox* error_ = nullptr;
  BusyButton* register_ = nullptr;
  QPushButton* toPhone_ = nullptr;
  std::vector<QPropertyNotifier> watches_;
};

// Two links, side by side (left and right ends) when at least 320 wide, else stacked.
class LinkPair : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSideBySideMinWidth = 320;
  LinkPair(QPushButton* left, QPushButton* right, QWidget* parent = nullptr);
  bool isStacked() const { return stacked_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  QPushButton* left_;
  QPushButton* right_;
  bool stacked_ = false;
};

} // namespace yorb::auth
