#pragma once

// AuthService: the signed-in session of the profile. It owns the tokens and their expiry, the
// signed-in user, the scheduled and on-demand refresh, the reaction to an unauthorized reply,
// sign-out, and the sign-in calls that turn a grant of the service into a session. Every bound
// REST client asks it for the token (it is their AuthGate).
//
// Secrets never reach a log line or an error text: request bodies (passwords, codes, poll
// tokens) and tokens are left out of both.

#include "auth/AccountSwitchOutcome.h"
#include "auth/AuthChatLink.h"
#include "auth/AuthMethods.h"
#include "auth/AuthStorage.h"
#include "auth/CaptchaChallenge.h"
#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/http/ApiResult.h"
#include "core/http/AuthGate.h"
#include "core/http/BoundHttpClients.h"
#include "core/http/HttpClient.h"
#include "records/AuthUser.h"

#include <QObject>
#include <QProperty>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace yorb::auth {

class SavedAccountStore;
struct SavedAccount;

// What the session needs of the root navigation: the route on top, for log lines and to know
// whether the login screen is already open, and the reset of the stack to "/login".
class AuthNavigation {
public:
  virtual ~AuthNavigation() = default;
  virtual QString currentRoute() const = 0; // empty when there is none
  virtual void resetToLogin() = 0;
};

inline constexpr qint64 kRefreshAheadMs = 300000;      // refresh 5 minutes before expiry
inline constexpr int kRefreshRetryMs = 30000;          // after a temporary failure
inline constexpr int kOverdueRefreshDelayMs = 1000;    // when that moment has passed
inline constexpr qint64 kDefaultTokenLifetimeS = 7200; // a grant without a usable lifetime
inline constexpr int kAuthRequestLimitMs = 15000;
inline constexpr const char* kAuthRequestTimeoutReason = "auth_request_timeout";
inline constexpr const char* kAuthRequestTimedOut = "Auth request timed out";
inline constexpr const char* kLoginRoute = "/login";
inline constexpr qint64 kInvalidInputCode = 10003;
inline constexpr qint64 kInvalidRefreshTokenCode = 10002;

class AuthService : public QObject, public http::AuthGate {
  Q_OBJECT
public:
  using ApiResult = http::ApiResult<>;

  explicit AuthService(QObject* parent = nullptr);
  ~AuthService() override;

  // Collaborators; set before init. The clock defaults to the system's; without navigation nothing
  // is navigated, and without a chat link or resets a sign-out clears only the session itself.
  void setNavigation(AuthNavigation* navigation) { navigation_ = navigation; }
  AuthNavigation* navigation() const { return navigation_; }
  void setClock(std::function<qint64()> nowMs) { nowMs_ = std::move(nowMs); }
  void setAuthRequestLimitMs(int ms) { authRequestLimitMs_ = ms; }
  void setChatLink(std::unique_ptr<AuthChatLink> link) { chatLink_ = std::move(link); }
  // The chat link, while a chat service is there to drive; null otherwise.
  AuthChatLink* chatLink() const {
    return chatLink_ && chatLink_->isRegistered() ? chatLink_.get() : nullptr;
  }
  // What a sign-out, or a sign-in of another user, clears in the other services after the chat
  // service's state, in the order added.
  void addSignOutReset(std::function<void()> reset) { signOutResets_.push_back(std::move(reset)); }

  // Start-up: the storage of the profile (or the given one), the saved accounts, the locale
  // header, the base URL in force, then the stored session. Fails only when the storage cannot
  // be opened.
  core::Task<core::Outcome<void>> init(std::unique_ptr<AuthStorage> storage = nullptr);
  core::Task<void> restoreSession();

  // Observable session state.
  bool isLoggedIn() const { return isLoggedIn_.value(); }
  std::optional<AuthUser> user() const { return user_.value(); }
  QString accessToken() const override { return accessToken_.value(); }
  QString storedRefreshToken() const { return refreshToken_.value(); }
  std::optional<qint64> accessExpiresAtMs() const { return expiresAtMs_.value(); }
  QBindable<bool> bindableIsLoggedIn() { return &isLoggedIn_; }
  QBindable<std::optional<AuthUser>> bindableUser() { return &user_; }
  QBindable<QString> bindableAccessToken() { return &accessToken_; }
  QBindable<QString> bindableStoredRefreshToken() { return &refreshToken_; }
  QBindable<std::optional<qint64>> bindableAccessExpiresAtMs() { return &expiresAtMs_; }

  std::optional<QString> currentUserId() const;
  bool hasValidAccessToken(qint64 marginMs = 0) const;
  bool isAccessTokenExpired() const;
  bool needsRefresh() const;

  // Tokens.
  core::Task<http::TokenRefreshStatus> refreshTokenIfNeeded(bool force = false) override;
  core::Task<bool> ensureFreshToken() override;
  // One refresh request at a time: callers meanwhile share the running one's result.
  core::Task<http::TokenRefreshStatus> refreshToken();
  void updateAccessExpiry(qint64 seconds);
  void scheduleTokenRefresh();
  core::Task<void> onRefreshTimer();
  // The delay the refresh timer was armed with; none when it is not armed.
  std::optional<int> refreshTimerDelayMs() const;
  core::Task<void> waitForAuthOperation() override;
  // Raised by every sign-out and cleared session, and by every applied sign-in: a refresh that
  // started under an older value drops its result.
  quint64 sessionGeneration() const { return generation_; }

  void handleUnauthorized(const QString& requestToken = {}) override;

  // Sign-in. Each gives a result without data; none of them fails otherwise.
  core::Task<ApiResult> login(QString account, QString password);
  core::Task<ApiResult> exchangeQrLogin(QString qrSessionId, QString pollToken);
  core::Task<ApiResult> signInWithApple(QString idToken);
  core::Task<ApiResult> signInWithGoogle(QString idToken);
  core::Task<ApiResult> loginWithPhoneCode(QString code, QString phoneE164);
  core::Task<ApiResult> registerWithEmail(QString email, QString emailCode, QString password,
                                          QString region);
  // Captcha and verification codes. An id or answer blank after trimming is left out of the body.
  core::Task<http::ApiResult<CaptchaChallenge>> fetchCaptcha();
  core::Task<ApiResult> sendSmsCode(std::optional<QString> captchaId,
                                    std::optional<QString> captchaValue, QString phoneE164,
                                    QString scene);
  core::Task<ApiResult> sendEmailCode(QString email, QString scene,
                                      std::optional<QString> captchaId = std::nullopt,
                                      std::optional<QString> captchaValue = std::nullopt);
  // Attaches a phone number to the signed-in account; an HTTP 401 runs the unauthorized flow.
  core::Task<ApiResult> bindPhone(QString code, QString phoneE164);
  // A new password for the account of the address; nobody is signed in by it.
  core::Task<ApiResult> resetPassword(QString email, QString emailCode, QString newPassword);
  // The sign-in options of a region (all regions' defaults for an empty name).
  core::Task<http::ApiResult<AuthMethods>> fetchAuthMethods(QString regionName);
  // The auth request runner: the own client, limited to 15 s ("Auth request timed out").
  core::Task<http::HttpResult> postAuth(QString path, http::JsonBody body);
  core::Task<http::HttpResult> getAuth(QString path);
  // A grant reply into a result; an accepted grant is applied first.
  core::Task<ApiResult> validateAuthGrant(http::HttpResponse reply, QString fallbackKey);
  // True when the payload set up a session; false when it was refused and nothing changed; a
  // failure once the session had started to change, or when a sign-out or another sign-in took
  // the session over while it waited.
  core::Task<core::Outcome<bool>> applyAuthPayload(json::Json payload);
  http::JsonBody deviceInfo() const;

  // Sign-out: every step runs whatever an earlier one did, each failure is logged.
  core::Task<void> logout(bool notifyServer = true);
  core::Task<void> clearSession();
  core::Task<void> resetServices();
  void clearStoredEndpoints();
  void storeEndpoints(const QString& apiBaseUrl, const QString& wsUrl);

  // Profile.
  core::Task<http::ApiResult<AuthUser>> loadCurrentProfile();
  void persistUser(const AuthUser& user);
  // The signed-in user replaced after an accepted change of the own account, and stored.
  void updateUser(const AuthUser& user);
  // Deletes the account on the service, wipes the local chat data, forgets the account (its saved
  // record, the login page's remembered account and password) and signs out without telling the
  // service. A failure keeps the session.
  core::Task<ApiResult> deleteAccount();
  core::Task<void> saveAccountSnapshot();

  // Saved accounts. A switch signs in with the record's tokens on the record's region and
  // endpoints; one runs at a time. A switch that fails once those were applied puts back the
  // region and endpoints in force before it (or, when the session was already half replaced,
  // signs out), so that no token is ever sent to another account's region.
  core::Task<AccountSwitchOutcome> switchToSavedAccount(QString userId);
  bool isSwitchingAccount() const { return switchingAccount_; }
  // Signs out locally, without telling the service and keeping the saved tokens.
  core::Task<void> suspendForAccountAdd();
  // Removes the record and what the login page remembers for that account; for the signed-in
  // user, signs out telling the service.
  core::Task<void> removeSavedAccount(QString userId);

  // REST clients of the other services.
  void bindHttpClient(http::HttpClient* client) { bound_.bindHttpClient(client); }
  bool applyApiBaseUrl(const QString& url, QString* error = nullptr) {
    return bound_.applyApiBaseUrl(url, error);
  }
  void attachAuthInterceptor(http::HttpClient* client) { bound_.attachAuthInterceptor(client); }
  http::HttpClient& httpClient() { return client_; }

  AuthStorage* storage() const { return storage_.get(); }
  SavedAccountStore* savedAccounts() const { return savedAccounts_; }

Q_SIGNALS:
  void authOperationReleased(quint64 lock);
  // The service granted a sign-in and it is being applied: what follows is local (the credential
  // store, which may wait for the user, and the switch of the per-user services).
  void grantAccepted();

private:
  // A grant applied, with whether a sign-out or another sign-in took the session over while it
  // waited (it then failed and left the session to that one).
  struct GrantResult {
    core::Outcome<bool> outcome;
    bool overtaken = false;
  };
  core::Task<GrantResult> applyGrant(json::Json payload);
  core::Task<http::TokenRefreshStatus> performRefresh();
  // False when the session changed while the tokens were written: nothing more is written then.
  core::Task<bool> applyTokens(QString access, qint64 lifetimeS, QString refresh);
  core::Task<void> notifyServerLogout();
  core::Task<void> runUnauthorizedFlow();
  core::Task<http::HttpResult> runAuthRequest(http::HttpRequestOptions options);
  core::Task<ApiResult> runGrant(QString path, http::JsonBody body, QString fallbackKey);
  bool matchesCurrentAccount(const QString& account) const;
  core::Task<AccountSwitchOutcome> runAccountSwitch(SavedAccount record);
  // Drops the account's saved record and the login page's remembered account and password when
  // they name it (`names`: its id, user name, e-mail, phone number).
  core::Task<void> forgetAccount(QString userId, QStringList names);
  void releaseAuthOperation(quint64 lock);
  qint64 now() const { return nowMs_(); }
  QString routeForLog() const;
  std::optional<QString> storedText(const char* key) const;

  // The service's coroutines are bound to this, which goes first when the service is destroyed,
  // so that none of them resumes while the members below are taken down.
  QObject* alive_;
  http::HttpClient client_;
  http::BoundHttpClients bound_;
  bool localeInterceptorInstalled_ = false;
  std::unique_ptr<AuthStorage> storage_;
  SavedAccountStore* savedAccounts_ = nullptr;
  AuthNavigation* navigation_ = nullptr;
  std::unique_ptr<AuthChatLink> chatLink_;
  std::vector<std::function<void()>> signOutResets_;
  std::function<qint64()> nowMs_;
  int authRequestLimitMs_ = kAuthRequestLimitMs;

  QProperty<bool> isLoggedIn_{false};
  QProperty<std::optional<AuthUser>> user_;
  QProperty<QString> accessToken_;
  QProperty<QString> refreshToken_;
  QProperty<std::optional<qint64>> expiresAtMs_;

  QTimer refreshTimer_;
  core::Task<http::TokenRefreshStatus> refreshInFlight_;
  quint64 refreshInFlightGeneration_ = 0;
  quint64 generation_ = 0;
  bool handlingUnauthorized_ = false;
  bool switchingAccount_ = false;
  quint64 authOperationLock_ = 0; // 0: none pending
  quint64 nextAuthOperationLock_ = 0;
};

} // namespace yorb::auth
