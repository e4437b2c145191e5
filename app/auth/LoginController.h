#pragma once

// LoginController: the sign-in screen's controller, one per open login route. It prepares the
// region's REST and chat endpoints, loads the region's sign-in options, runs every sign-in attempt
// (password, Apple, Google) one at a time under an epoch counter and a 20 s limit on the service's
// answer (not on the credential store, which may wait for the user), remembers
// account and password per region, and after any successful sign-in (also a grant AuthService
// applies on its own, such as a QR exchange) connects the chat service and opens the home screen.

#include "auth/AuthMethods.h"
#include "auth/SavedLoginCredentials.h"
#include "core/async/Task.h"
#include "core/enums/EnumText.h"
#include "core/http/ApiResult.h"
#include "core/http/AppRegion.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
class TimerSource;
} // namespace yorb::core

namespace yorb::auth {

class AuthChatLink;
class AuthService;
class AppleSignInService;
class GoogleSignInService;

YORB_ENUM(LoginEntryMode, normal, qrScan)

// qrScan when both `sid` and `qt`, trimmed, are non-empty in the route's parameters, failing that
// in the query of the application's base address (which carries none on the desktop).
LoginEntryMode loginEntryModeFor(const QMap<QString, QString>& routeParameters,
                                 const QMap<QString, QString>& baseAddressQuery = {});

inline constexpr int kLoginAttemptLimitMs = 20000;

// What the controller needs of the root navigation.
class LoginNavigation {
public:
  virtual ~LoginNavigation() = default;
  virtual QString currentRoute() const = 0; // empty when there is none
  virtual void goHome() = 0;
  // The root router's.
  static LoginNavigation& root();
};

class LoginController : public QObject {
  Q_OBJECT
public:
  using Attempt = std::function<core::Task<http::ApiResult<>>()>;

  // Takes AuthService (and through it the chat link), the Apple and Google sign-in services and
  // the feature flags from the registry (each may be missing in a test).
  explicit LoginController(core::ServiceRegistry& registry, QObject* parent = nullptr);
  ~LoginController() override;

  // Collaborators of tests; set before onInit.
  void setNavigation(LoginNavigation* navigation) { navigation_ = navigation; }
  void setTimerSource(core::TimerSource* timers) { timers_ = timers; }
  void setAttemptLimitMs(int ms) { attemptLimitMs_ = ms; }

  // The start hook: the region, then the watcher of the signed-in flag.
  void onInit();

  bool isLoading() const { return isLoading_.value(); }
  // Within a loading attempt: the service granted the sign-in and the credential store is being
  // written (it may be waiting for the user).
  bool isStoringSignIn() const { return isStoringSignIn_.value(); }
  QString errorText() const { return errorText_.value(); } // empty: none
  bool showCrossRegionHint() const { return showCrossRegionHint_.value(); }
  http::AppRegion region() const { return region_.value(); }
  AuthMethods authMethods() const { return authMethods_.value(); }
  QBindable<bool> bindableIsLoading() { return &isLoading_; }
  QBindable<bool> bindableIsStoringSignIn() { return &isStoringSignIn_; }
  QBindable<QString> bindableErrorText() { return &errorText_; }
  QBindable<bool> bindableShowCrossRegionHint() { return &showCrossRegionHint_; }
  QBindable<http::AppRegion> bindableRegion() { return &region_; }
  QBindable<AuthMethods> bindableAuthMethods() { return &authMethods_; }
  int attemptEpoch() const { return epoch_; }

  core::Task<void> initRegion();
  core::Task<void> loadAuthMethods();
  void switchRegion(http::AppRegion region);
  http::AppRegion otherRegion() const;

  core::Task<void> login(QString account, QString password, bool remember);
  // Runs one attempt unless one is running. Credentials are remembered when given and the attempt
  // succeeded, also after the attempt was superseded or the controller closed; an outcome changes
  // the screen only while its epoch is the latest and the controller is open.
  core::Task<void> runAuthAttempt(QString fallbackMessage, Attempt attempt,
                                  std::optional<SavedLoginCredentials> credentials = std::nullopt,
                                  bool crossRegionHintOn401 = false);
  core::Task<void> loginWithApple();
  core::Task<void> loginWithGoogle();
  void onLoginSuccess();
  void onAuthStateChanged(bool loggedIn);

  // The remembered credentials of the current region, once the region is known.
  core::Task<SavedLoginCredentials> loadSavedCredentials();

private:
  using TokenSource = std::function<core::Task<http::ApiResult<QString>>()>;
  using Exchange = std::function<core::Task<http::ApiResult<>>(QString)>;
  core::Task<void> loginWithToken(TokenSource source, Exchange exchange, QString fallbackKey);
  QString routeForLog() const;
  // The session's chat link, while there is a chat service to drive.
  AuthChatLink* chatLink() const;

  QPointer<AuthService> auth_;
  QPointer<AppleSignInService> apple_;
  QPointer<GoogleSignInService> google_;
  core::ServiceRegistry* registry_;
  LoginNavigation* navigation_;
  core::TimerSource* timers_ = nullptr;
  int attemptLimitMs_ = kLoginAttemptLimitMs;

  QProperty<bool> isLoading_{false};
  QProperty<bool> isStoringSignIn_{false};
  QProperty<QString> errorText_;
  QProperty<bool> showCrossRegionHint_{false};
  QProperty<http::AppRegion> region_{http::AppRegion::cn};
  QProperty<AuthMethods> authMethods_;
  int epoch_ = 0;
  core::Task<void> initDone_;
  QPropertyNotifier authWatcher_;
};

} // namespace yorb::auth
