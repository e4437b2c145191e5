#pragma once

// The login screen ("/login"): in a centred, scrollable column at most 420 px wide, the region
// picker, the logo and name, the account and password form, the error box with its cross-region
// offer, the agreement consent row, the login button, the Google and Apple buttons, the links to
// phone login, registration and reset, and in a wide window the QR toggle and panel.

#include "auth/LoginController.h"
#include "auth/QrLoginController.h"
#include "core/routes/RouteDefinition.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace yorb::core {
class CircularProgressIndicator;
class IconButton;
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::auth {

class AppAgreementConsentRow;
class AuthCheckBox;
class LoginLinks;
class QrLoginPanel;

inline constexpr int kLoginWideMinWidth = 720;
inline constexpr int kLoginColumnMaxWidth = 420;

class LoginPage : public QWidget {
  Q_OBJECT
public:
  explicit LoginPage(const core::RouteInstance& route, QWidget* parent = nullptr);
  ~LoginPage() override;

  LoginController* controller() const { return controller_; }
  QrLoginController* qrController() const { return qr_; }
  QLineEdit* accountField() const { return account_; }
  QLineEdit* passwordField() const { return password_; }

  // The remembered credentials of the region into the fields: into empty ones only, or into both
  // when forced.
  void fillSavedCredentials(bool force = false);
  void submitLogin();
  // What choosing a region in the picker does: the region, then its remembered credentials in
  // both fields (empty ones when it has none).
  void chooseRegion(http::AppRegion region);

  bool isWideLayout() const;
  bool isQrMode() const;
  bool isQrPanelShown() const { return qrPanelShown_; }
  bool isAgreementAccepted() const { return agreementAccepted_; }
  bool remembersCredentials() const { return remember_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QWidget* buildForm(QWidget* parent);
  QWidget* buildErrorBox(QWidget* parent);
  QWidget* buildThirdParty(QWidget* parent, core::ServiceRegistry* registry);
  void open(const QString& route);
  // Works the derived values out again: the parts QR mode hides, what the loading flag and the
  // agreement enable, the QR panel and the QR controller's activation.
  void refresh();
  void setQrPanelShown(bool shown);

  QPointer<LoginController> controller_;
  QPointer<QrLoginController> qr_;
  LoginEntryMode entryMode_ = LoginEntryMode::normal;
  bool remember_ = true;
  bool agreementAccepted_ = true;
  QString agreementError_;
  bool qrPanelShown_ = false;
  bool qrActive_ = false;

  QWidget* form_ = nullptr;
  QLineEdit* account_ = nullptr;
  QLineEdit* password_ = nullptr;
  core::IconButton* eye_ = nullptr;
  AuthCheckBox* rememberBox_ = nullptr;
  QWidget* errorBox_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* crossRegion_ = nullptr;
  QPushButton* crossRegionButton_ = nullptr;
  AppAgreementConsentRow* consent_ = nullptr;
  QWidget* loginRow_ = nullptr;
  QPushButton* loginButton_ = nullptr;
  core::CircularProgressIndicator* spinner_ = nullptr;
  QLabel* storingText_ = nullptr;
  QWidget* thirdParty_ = nullptr;
  QPushButton* googleButton_ = nullptr;
  QPushButton* appleButton_ = nullptr;
  LoginLinks* links_ = nullptr;
  QPushButton* qrToggle_ = nullptr;
  QrLoginPanel* qrPanel_ = nullptr;
  QVBoxLayout* column_ = nullptr; // the column the QR panel joins when it first opens
  QPropertyNotifier loadingWatch_;
  QPropertyNotifier storingWatch_;
  QPropertyNotifier errorWatch_;
  QPropertyNotifier hintWatch_;
  QPropertyNotifier regionWatch_;
  QPropertyNotifier methodsWatch_;
};

} // namespace yorb::auth
