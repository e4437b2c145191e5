#pragma once

// The phone sign-in and phone binding screen ("/phone-login"): subtitle, the region notice, the
// country code and phone number, the captcha row once the service asked for one, the SMS code
// with its send button, the submit button and, when signing in, the link back to the password
// sign-in.

#include "auth/PhoneLoginController.h"
#include "core/routes/RouteDefinition.h"

#include <QImage>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QComboBox;
class QLineEdit;

namespace yorb::auth {

class AuthErrorBox;
class BusyButton;

// The captcha picture of the phone screen: 110 x 44 with clipped corners, stretched to fill; a
// progress ring while loading, else captcha_fetch_failed, while there is no picture; a picture
// text that does not decode leaves the box empty. A click asks for a new one.
class PhoneCaptchaBox : public QWidget {
  Q_OBJECT
public:
  explicit PhoneCaptchaBox(QWidget* parent = nullptr);
  void setState(const QString& picture, bool loading);
  bool hasImage() const { return !image_.isNull(); }

Q_SIGNALS:
  void clicked();

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  QImage image_;
  QString picture_;
  bool loading_ = false;
  QWidget* ring_;
};

class PhoneLoginPage : public QWidget {
  Q_OBJECT
public:
  explicit PhoneLoginPage(const core::RouteInstance& route, QWidget* parent = nullptr);

  PhoneLoginController* controller() const { return controller_; }
  QLineEdit* phoneField() const { return phone_; }
  QLineEdit* codeField() const { return code_; }
  QLineEdit* captchaField() const { return captchaAnswer_; }

private:
  void refresh();

  QPointer<PhoneLoginController> controller_;
  PhoneFlowMode mode_ = PhoneFlowMode::login;
  QWidget* notice_ = nullptr;
  QComboBox* country_ = nullptr;
  QLineEdit* phone_ = nullptr;
  QWidget* captchaRow_ = nullptr;
  QLineEdit* captchaAnswer_ = nullptr;
  PhoneCaptchaBox* captchaBox_ = nullptr;
  QLineEdit* code_ = nullptr;
  BusyButton* send_ = nullptr;
  BusyButton* submit_ = nullptr;
  std::vector<QPropertyNotifier> watches_;
};

} // namespace yorb::auth
