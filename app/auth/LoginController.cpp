/*
 * Drives the sign-in page from region to home screen. Start-up loads the region, points the REST
 * and chat services at it and fetches its sign-in options; a region switch repeats this for the
 * new one. Password sign-in goes straight to runAuthAttempt(), while Apple and Google first obtain
 * an identity token in loginWithToken() and then exchange it there. The loading flag keeps
 * attempts apart, and the epoch tells an attempt whether the page is still its own after a wait.
 * Success reaches onLoginSuccess() from the attempt itself or from the watcher of the signed-in
 * flag.
 */
#include "auth/LoginController.h"

#include "auth/AccountLogMask.h"
#include "auth/AppleSignInService.h"
#include "auth/AuthChatLink.h"
#include "auth/AuthService.h"
#include "auth/AuthStorage.h"
#include "core/async/TaskCombinators.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"

namespace yorb::auth {

using core::Task;
using http::AppRegion;
using Result = http::ApiResult<>;

namespace {

QString boolText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString orDash(const QString& text) {
  return text.isEmpty() ? QStringLiteral("-") : text;
}

// Wraps a message in a failed token result, so that a missing sign-in service still gives
// loginWithToken() a text to show, which an empty task would not.
Task<http::ApiResult<QString>> noToken(QString message) {
  co_return http::ApiResult<QString>::failure(std::move(message));
}

// A key that is absent reads as an empty string, so absent and blank values are treated alike.
bool bothSet(const QMap<QString, QString>& map) {
  return !text::trimmed(map.value(QStringLiteral("sid"))).isEmpty() &&
         !text::trimmed(map.value(QStringLiteral("qt"))).isEmpty();
}

class RootLoginNavigation final : public LoginNavigation {
public:
  QString currentRoute() const override {
    const core::Router* router = core::Router::root();
    return router ? router->currentRouteName() : QString();
  }
  void goHome() override { core::goHome(); }
};

} // namespace

LoginEntryMode loginEntryModeFor(const QMap<QString, QString>& routeParameters,
                                 const QMap<QString, QString>& baseAddressQuery) {
  // Both values must come from the same map: `sid` in the route and `qt` in the query give normal.
  if (bothSet(routeParameters) || bothSet(baseAddressQuery)) return LoginEntryMode::qrScan;
  return LoginEntryMode::normal;
}

LoginNavigation& LoginNavigation::root() {
  static RootLoginNavigation navigation;
  return navigation;
}

LoginController::LoginController(core::ServiceRegistry& registry, QObject* parent)
    : QObject(parent), auth_(registry.find<AuthService>()),
      apple_(registry.find<AppleSignInService>()), google_(registry.find<GoogleSignInService>()),
      registry_(&registry), navigation_(&LoginNavigation::root()) {}

LoginController::~LoginController() = default;

AuthChatLink* LoginController::chatLink() const {
  return auth_ ? auth_->chatLink() : nullptr;
}

void LoginController::onInit() {
  // Kept so that loadSavedCredentials() can wait for the region.
  initDone_ = initRegion();
  if (auth_) {
    // The notifier lives in a member because destroying it ends the subscription. It reports
    // changes only, so a session already signed in at this point does not trigger it.
    authWatcher_ = auth_->bindableIsLoggedIn().addNotifier(
        [this] { onAuthStateChanged(auth_ && auth_->isLoggedIn()); });
  }
}

QString LoginController::routeForLog() const {
  const QString route = navigation_ ? navigation_->currentRoute() : QString();
  return route.isEmpty() ? QStringLiteral("(empty)") : route;
}

Task<void> LoginController::initRegion() {
  region_ = loadAppRegion();
  const AppRegion region = region_.value();
  if (auth_) auth_->applyApiBaseUrl(http::apiBaseUrlForRegion(region));
  // A stored chat endpoint wins over the region's default here, whereas switchRegion() sets the
  // region's default directly.
  QString ws = text::trimmed(readStoredWsEndpoint().value_or(QString()));
  if (ws.isEmpty()) ws = http::wsUrlForRegion(region);
  if (AuthChatLink* chat = chatLink()) chat->setEndpoint(ws);
  // Not awaited: the start-up task completes without the service's answer, so saved credentials
  // need not wait for this fetch.
  loadAuthMethods();
  co_return;
}

Task<void> LoginController::loadAuthMethods() {
  co_await core::bindTo(this);
  if (!auth_) {
    authMethods_ = AuthMethods::none(core::enumName(region_.value()));
    co_return;
  }
  Task<http::ApiResult<AuthMethods>> fetch =
      auth_->fetchAuthMethods(core::enumName(region_.value()));
  const http::ApiResult<AuthMethods> result = co_await fetch;
  if (result.success && result.data) {
    authMethods_ = *result.data;
  } else {
    // A failed fetch and a success without data end the same way, with no options for the region.
    authMethods_ = AuthMethods::none(core::enumName(region_.value()));
  }
}

AppRegion LoginController::otherRegion() const {
  return region_.value() == AppRegion::cn ? AppRegion::global : AppRegion::cn;
}

void LoginController::switchRegion(AppRegion region) {
  // Choosing the current region again changes nothing and sends no request.
  if (region == region_.value()) return;
  showCrossRegionHint_ = false;
  // Set before loadAuthMethods() below, which reads the region from this property.
  region_ = region;
  if (auth_) auth_->applyApiBaseUrl(http::apiBaseUrlForRegion(region));
  if (AuthChatLink* chat = chatLink()) chat->setEndpoint(http::wsUrlForRegion(region));
  persistAppRegion(core::enumName(region));
  // Emptied first, so the previous region's options are not offered while the new ones are being
  // fetched.
  authMethods_ = AuthMethods::none();
  loadAuthMethods();
  if (auto* flags = registry_->find<core::FeatureFlagService>()) flags->refresh();
}

Task<void> LoginController::login(QString account, QString password, bool remember) {
  const QString trimmedAccount = text::trimmed(account);
  const QString trimmedPassword = text::trimmed(password);
  const QString masked = maskAccountForLog(trimmedAccount);
  core::writeLog(QStringLiteral("🔐 LoginController.login start: account=") + masked +
                 QStringLiteral(" route=") + routeForLog() + QStringLiteral(" loading=") +
                 boolText(isLoading_.value()) + QStringLiteral(" save_credentials=") +
                 boolText(remember));
  // Checked before an attempt is created, so an empty field uses up no epoch and leaves the
  // loading flag alone.
  if (trimmedAccount.isEmpty() || trimmedPassword.isEmpty()) {
    errorText_ = i18n::tr(u"login_error_empty");
    core::writeLog(
        QStringLiteral("⚠️ LoginController.login blocked: empty credential account_empty=") +
        boolText(trimmedAccount.isEmpty()) + QStringLiteral(" password_empty=") +
        boolText(trimmedPassword.isEmpty()));
    co_return;
  }
  QPointer<AuthService> auth = auth_;
  // The service is held by a guarded pointer, as it may be gone when the attempt runs. The empty
  // task returned then is turned into the fallback failure by runAuthAttempt().
  Attempt attempt = [auth, trimmedAccount, trimmedPassword]() -> Task<Result> {
    if (!auth) return core::Task<Result>();
    return auth->login(trimmedAccount, trimmedPassword);
  };
  std::optional<SavedLoginCredentials> credentials;
  // The trimmed texts are remembered, the same ones that are sent.
  if (remember) credentials = SavedLoginCredentials{trimmedAccount, trimmedPassword};
  Task<void> run = runAuthAttempt(i18n::tr(u"login_error_failed"), std::move(attempt),
                                  std::move(credentials), true);
  co_await run;
}

Task<void> LoginController::runAuthAttempt(QString fallbackMessage, Attempt attempt,
                                           std::optional<SavedLoginCredentials> credentials,
                                           bool crossRegionHintOn401) {
  // Not bound to the controller: remembering the credentials of a successful attempt outlives
  // it. Members are reached through `self` once anything was awaited.
  if (isLoading_.value()) co_return;
  const QPointer<LoginController> self = this;
  // Only an attempt that passes the loading check takes a number: the first gets 1, the next 2.
  // Code after a wait compares its number with the member before it touches the page.
  const int epoch = ++epoch_;
  // Fixed for the whole attempt, so the credentials are saved under the region they were used in,
  // even if the user switches while it runs.
  const AppRegion region = region_.value();
  const QPointer<AuthService> auth = auth_;
  isLoading_ = true;
  errorText_ = QString();
  showCrossRegionHint_ = false;
  if (auth) auth->applyApiBaseUrl(http::apiBaseUrlForRegion(region));
  core::writeLog(QStringLiteral("🔐 LoginController auth attempt started: epoch=") +
                 QString::number(epoch) + QStringLiteral(" route=") + routeForLog() +
                 QStringLiteral(" has_credential_state=") + boolText(credentials.has_value()));

  // The limit is for the service's answer. Once it granted the sign-in, storing it may wait for
  // the user (a keyring to unlock or to create), and a time-out then would report a failure for
  // a sign-in that goes on to succeed, and forget the remembered credentials.
  const auto granted = std::make_shared<bool>(false);
  QMetaObject::Connection grantWatch;
  if (auth) {
    // Connected before the attempt starts, so that an early grant is not missed. The context
    // object is the service and not the controller: the grant must still be noted when the page
    // has closed.
    grantWatch = connect(auth.data(), &AuthService::grantAccepted, auth.data(), [=] {
      *granted = true;
      if (self && self->epoch_ == epoch) self->isStoringSignIn_ = true;
    });
  }
  Task<Result> running = attempt ? attempt() : Task<Result>();
  Result outcome;
  if (!running.isValid()) {
    outcome = Result::failure(fallbackMessage, http::kNoBusinessCode, 0);
  } else {
    const Result timedOut =
        Result::failure(i18n::tr(u"auth_error_timeout"), http::kNoBusinessCode, 0);
    // The limit ends the wait, not the attempt, which goes on running and can be awaited again
    // below.
    Task<Result> limited = core::withTimeout(running, attemptLimitMs_, timedOut, timers_);
    outcome = co_await limited;
    // With the 20000 ms limit, a grant after 19 s and a keyring unlocked after 45 s, the limited
    // wait yields the time-out at 20 s; the attempt is unfinished but granted, so its real result
    // is awaited until 45 s. Without a grant the time-out stands.
    if (!running.isFinished() && *granted) outcome = co_await running;
    // An attempt that ended without a result gets the fallback text. One still running after the
    // time-out is left out, so it keeps the time-out message.
    if (running.isFinished() && (running.hasFailed() || !running.result())) {
      core::writeLog(QStringLiteral("❌ LoginController auth attempt threw: the attempt ended "
                                    "without a result\n(no stack trace)"));
      outcome = Result::failure(fallbackMessage, http::kNoBusinessCode, 0);
    }
  }

  // Otherwise every attempt would leave another watch behind on the service. Without a service the
  // connection is empty and this does nothing.
  QObject::disconnect(grantWatch);

  const auto current = [&self, epoch] { return self && self->epoch_ == epoch; };
  // The remembered password goes to the same credential store: the page shows progress until it
  // is there.
  if (outcome.success && credentials) {
    // Only the progress flag depends on the page being current; the save itself goes ahead without
    // it.
    if (current()) self->isStoringSignIn_ = true;
    Task<void> saving =
        SavedLoginCredentials::save(*credentials, region, auth ? auth->storage() : nullptr);
    co_await saving;
    core::writeLog(QStringLiteral("🔐 LoginController saved credentials: account=") +
                   maskAccountForLog(credentials->account) + QStringLiteral(" region=") +
                   core::enumName(region));
  }
  if (current()) {
    // Lowered after the save, so no new attempt can start while the credentials are still being
    // written.
    self->isLoading_ = false;
    self->isStoringSignIn_ = false;
    core::writeLog(QStringLiteral("🔐 LoginController auth attempt finished loading=false: epoch=") +
                   QString::number(epoch) + QStringLiteral(" route=") + self->routeForLog());
  }
  // Asked again because the property changes above notify their observers at once, and one of them
  // may close the page or start another attempt.
  if (!current()) co_return;
  core::writeLog(QStringLiteral("🔐 LoginController auth attempt result: epoch=") +
                 QString::number(epoch) + QStringLiteral(" ok=") + boolText(outcome.success) +
                 QStringLiteral(" code=") + QString::number(outcome.code) +
                 QStringLiteral(" http=") + QString::number(outcome.httpStatus) +
                 QStringLiteral(" message=") + orDash(outcome.message) +
                 QStringLiteral(" logged_in=") + boolText(auth && auth->isLoggedIn()) +
                 QStringLiteral(" route=") + self->routeForLog());
  if (outcome.success) {
    self->onLoginSuccess();
    co_return;
  }
  self->errorText_ = outcome.message.isEmpty() ? fallbackMessage : outcome.message;
  // Only password sign-in asks for this hint, and only a 401 answer shows it. Time-outs and
  // attempts without a result carry status 0, so they do not.
  self->showCrossRegionHint_ = crossRegionHintOn401 && outcome.httpStatus == 401;
  core::writeLog(QStringLiteral("❌ LoginController auth failed: epoch=") + QString::number(epoch) +
                 QStringLiteral(" error=") + orDash(self->errorText_.value()) +
                 QStringLiteral(" route=") + self->routeForLog());
}

// Obtains a token, then exchanges it in a regular attempt. The 20 s limit covers only the
// exchange, so the user may take longer in the provider's sign-in.
Task<void> LoginController::loginWithToken(TokenSource source, Exchange exchange,
                                           QString fallbackKey) {
  co_await core::bindTo(this);
  if (isLoading_.value()) co_return;
  isLoading_ = true;
  errorText_ = QString();
  Task<http::ApiResult<QString>> obtaining = source();
  const http::ApiResult<QString> token = co_await obtaining;
  const QString idToken = token.data.value_or(QString());
  // Must be lowered before runAuthAttempt(), which returns at once while the flag is set and would
  // drop the token.
  isLoading_ = false;
  // A success with an empty token counts as a failure.
  if (token.success && !idToken.isEmpty()) {
    Attempt attempt = [exchange, idToken] { return exchange(idToken); };
    Task<void> run = runAuthAttempt(i18n::tr(fallbackKey), std::move(attempt));
    co_await run;
    co_return;
  }
  errorText_ = token.message.isEmpty() ? i18n::tr(fallbackKey) : token.message;
}

Task<void> LoginController::loginWithApple() {
  QPointer<AppleSignInService> apple = apple_;
  QPointer<AuthService> auth = auth_;
  TokenSource source = [apple]() -> Task<http::ApiResult<QString>> {
    return apple ? apple->signIn() : noToken(i18n::tr(u"login_apple_error_failed"));
  };
  Exchange exchange = [auth](QString token) -> Task<Result> {
    if (!auth) return Task<Result>();
    return auth->signInWithApple(std::move(token));
  };
  // The callables are moved into the parameters of loginWithToken(), whose coroutine keeps them
  // alive after this method has returned.
  return loginWithToken(std::move(source), std::move(exchange),
                        YORB_TR_KEY("login_apple_error_failed"));
}

Task<void> LoginController::loginWithGoogle() {
  QPointer<GoogleSignInService> google = google_;
  QPointer<AuthService> auth = auth_;
  TokenSource source = [google]() -> Task<http::ApiResult<QString>> {
    // A missing service reads as unsupported, while a failure of the service without a message
    // shows the general text passed below.
    return google ? google->signIn() : noToken(i18n::tr(u"login_google_unsupported"));
  };
  Exchange exchange = [auth](QString token) -> Task<Result> {
    if (!auth) return Task<Result>();
    return auth->signInWithGoogle(std::move(token));
  };
  return loginWithToken(std::move(source), std::move(exchange),
                        YORB_TR_KEY("login_google_error_failed"));
}

// May run twice for one sign-in, once through the signed-in flag and once from the finished
// attempt, so its steps have to bear repetition.
void LoginController::onLoginSuccess() {
  errorText_ = QString();
  showCrossRegionHint_ = false;
  std::optional<AuthUser> user = auth_ ? auth_->user() : std::nullopt;
  AuthChatLink* chat = chatLink();
  const bool connected = chat && chat->isConnected();
  core::writeLog(QStringLiteral("✅ LoginController login success: route=") + routeForLog() +
                 QStringLiteral(" logged_in=") + boolText(auth_ && auth_->isLoggedIn()) +
                 QStringLiteral(" user_id=") + orDash(user ? user->id : QString()) +
                 QStringLiteral(" im_connected=") + boolText(connected));
  // A link that is already connected is left as it is.
  if (chat && !connected) {
    core::writeLog(QStringLiteral("🔌 LoginController triggering IM connect"));
    chat->reconnectIfConfigured();
  }
  core::writeLog(QStringLiteral("🧭 LoginController navigating to home from route=") +
                 routeForLog());
  if (navigation_) navigation_->goHome();
}

void LoginController::onAuthStateChanged(bool loggedIn) {
  core::writeLog(QStringLiteral("🔐 LoginController observed auth state: logged_in=") +
                 boolText(loggedIn) + QStringLiteral(" route=") + routeForLog() +
                 QStringLiteral(" loading=") + boolText(isLoading_.value()) +
                 QStringLiteral(" error=") + orDash(errorText_.value()));
  // Signing out is only logged. Signing in leads home even when no attempt of this page caused it.
  if (loggedIn) onLoginSuccess();
}

Task<SavedLoginCredentials> LoginController::loadSavedCredentials() {
  co_await core::bindTo(this);
  // Before onInit() the task is empty and the region is still its default. Once started, it is
  // awaited so that the entry read belongs to the stored region.
  if (initDone_.isValid()) {
    Task<void> init = initDone_;
    co_await init;
  }
  Task<SavedLoginCredentials> loading =
      SavedLoginCredentials::load(region_.value(), auth_ ? auth_->storage() : nullptr);
  co_return co_await loading;
}

} // namespace yorb::auth
