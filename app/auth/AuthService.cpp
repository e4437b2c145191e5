/*
 * Keeps one signed-in session in observable properties, mirrors it in the profile's storage, and
 * carries it from start-up through expiry checks, unauthorized replies and profile loading to
 * sign-out. init comes first: it opens the storage that the other steps read, and without storage
 * they return early or skip their writes. A 401 passes through handleUnauthorized to a local
 * logout and then to the login route. The coroutines bind to alive_, and generation_ rises when a
 * session ends, so work begun under an older value can be recognised as stale.
 */
#include "auth/AuthService.h"

#include "auth/AuthFailureMapping.h"
#include "auth/AuthKeys.h"
#include "auth/AuthStorage.h"
#include "auth/SavedAccountStore.h"
#include "core/async/Awaiters.h"
#include "core/http/LocaleHeader.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "store/LocalDb.h"

#include <QDateTime>

namespace yorb::auth {

using core::Outcome;
using core::Task;
using http::TokenRefreshStatus;

namespace {

http::HttpClientOptions ownClientOptions() {
  http::HttpClientOptions o = http::HttpClientOptions::serviceDefaults();
  o.sendTimeoutMs = 10000;
  return o;
}

// Keeps an empty value visible in a log line, as in `stored_user_id=-`.
QString orDash(const QString& text) {
  return text.isEmpty() ? QStringLiteral("-") : text;
}

QString boolText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// client_ is declared before bound_, so it already exists when bound_ receives its address; keep
// that order in the class. alive_ has no parent and is deleted by the destructor.
AuthService::AuthService(QObject* parent)
    : QObject(parent), alive_(new QObject), client_(ownClientOptions()), bound_(this, &client_),
      nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); }) {
  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] { onRefreshTimer(); });
}

// The account store was built on *storage_, so it is deleted here while that member still exists;
// the base class would delete children only after the members are gone.
AuthService::~AuthService() {
  delete alive_;
  delete savedAccounts_;
}

QString AuthService::routeForLog() const {
  const QString route = navigation_ ? navigation_->currentRoute() : QString();
  return route.isEmpty() ? QStringLiteral("(empty)") : route;
}

// None means either that the key is absent or that no storage is open yet; callers treat both
// alike.
std::optional<QString> AuthService::storedText(const char* key) const {
  if (!storage_) return std::nullopt;
  return storage_->backend().getString(QString::fromLatin1(key));
}

Task<Outcome<void>> AuthService::init(std::unique_ptr<AuthStorage> storage) {
  co_await core::bindTo(alive_);
  if (!storage) {
    QString error;
    storage = AuthStorage::create(&error);
    if (!storage) co_return Outcome<void>::failure(error);
  }
  storage_ = std::move(storage);
  delete savedAccounts_;
  savedAccounts_ = new SavedAccountStore(*storage_, this);
  storage_->warmUp();
  // The flag keeps a second init from adding the locale interceptor to the same client again.
  if (!localeInterceptorInstalled_) {
    client_.addInterceptor(std::make_shared<http::LocaleHeaderInterceptor>());
    localeInterceptorInstalled_ = true;
  }
  // A stored endpoint wins over the region's default. A stored text of blanks only is trimmed to
  // empty and so falls back to the region, like a missing key.
  const QString stored = text::trimmed(storedText(kAppApiEndpointKey).value_or(QString()));
  const QString base =
      stored.isEmpty() ? http::apiBaseUrlForRegion(http::appRegionFrom(storedText(kAppRegionKey)))
                       : stored;
  QString error;
  // A refused base URL is only logged: the stored session is still restored and init still reports
  // success.
  if (!applyApiBaseUrl(base, &error)) core::writeLog(QStringLiteral("⚠️ ") + error);
  co_await restoreSession();
  co_return Outcome<void>::success();
}

// Rebuilds the session from storage, then refreshes it if its token has expired. The local session
// is set up before any request, so a start without network still ends signed in.
Task<void> AuthService::restoreSession() {
  co_await core::bindTo(alive_);
  if (!storage_) co_return;
  const QString userId = storedText("user_id").value_or(QString());
  // Without a stored user there is no session to restore, and the tokens are not read: the
  // credential store may have to start a service (a session bus) just to answer.
  QString accessToken;
  QString refreshToken;
  if (!userId.isEmpty()) {
    // A failed read ends as an empty token, just like a token that was never stored.
    const auto access =
        co_await core::awaitFuture(storage_->read(QString::fromLatin1(kAccessTokenKey)));
    const auto refresh =
        co_await core::awaitFuture(storage_->read(QString::fromLatin1(kRefreshTokenKey)));
    accessToken = access ? access->value_or(QString()) : QString();
    refreshToken = refresh ? refresh->value_or(QString()) : QString();
  }
  core::writeLog(QStringLiteral("🔐 Load stored auth summary: has_access=") +
                 boolText(!accessToken.isEmpty()) + QStringLiteral(" has_refresh=") +
                 boolText(!refreshToken.isEmpty()) + QStringLiteral(" stored_user_id=") +
                 orDash(userId) + QStringLiteral(" route=") + routeForLog());

  // A refresh token alone is not enough to restore a session. Only the local database is switched
  // to no user here; the stored keys stay, so a token that could not be read this time can still
  // be found at the next start.
  if (accessToken.isEmpty() || userId.isEmpty()) {
    const Outcome<bool> cleared = co_await store::LocalDb::switchUser(std::nullopt);
    if (!cleared.ok())
      core::writeLog(QStringLiteral("Load stored auth error: ") + cleared.error().message);
    co_return;
  }

  AuthUser restored;
  restored.id = userId;
  restored.username = storedText("username").value_or(QString());
  restored.email = storedText("email").value_or(QString());
  restored.nickname = storedText("nickname").value_or(QString());
  restored.introduction = storedText("introduction").value_or(QString());
  restored.avatarUrl = storedText("avatar_url");
  restored.usernameModified = storage_->readUsernameModified().value_or(false);
  restored.phoneE164 = storedText("phone_e164").value_or(QString());
  restored.phoneCountry = storedText("phone_country").value_or(QString());
  // The sign-in flag is set last, so that an observer reacting to it finds the tokens, expiry and
  // user already in place.
  accessToken_ = accessToken;
  refreshToken_ = refreshToken;
  expiresAtMs_ = storage_->readAccessExpiresAtMs();
  user_ = restored;
  isLoggedIn_ = true;

  const Outcome<bool> switched = co_await store::LocalDb::switchUser(userId);
  if (!switched.ok())
    core::writeLog(QStringLiteral("Load stored auth error: ") + switched.error().message);
  core::writeLog(QStringLiteral("✅ Loaded stored auth: userId=") + userId);

  // A missing stored expiry counts as expired and also leads to the forced refresh. Only an
  // invalid session signs the user out; a temporary failure keeps the restored one.
  if (isAccessTokenExpired()) {
    const TokenRefreshStatus status = co_await refreshTokenIfNeeded(true);
    if (status == TokenRefreshStatus::temporaryFailure) {
      core::writeLog(
          QStringLiteral("⚠️ Startup refresh failed temporarily, keep local session"));
    } else if (status == TokenRefreshStatus::invalidSession) {
      core::writeLog(QStringLiteral("⚠️ Startup refresh found invalid session, clearing"));
      co_await logout(false);
      co_return;
    }
  }
  // Checked again because a sign-out may have ended the session during the waits above; no timer
  // may be armed for it then.
  if (isLoggedIn()) scheduleTokenRefresh();
}

std::optional<QString> AuthService::currentUserId() const {
  const std::optional<AuthUser> u = user_.value();
  if (!u) return std::nullopt;
  return u->id;
}

// The margin is strict: with an expiry of 100000, a clock of 95000 and a margin of 5000, exactly
// 5000 ms remain and the token no longer counts as valid. An unknown expiry is never valid.
bool AuthService::hasValidAccessToken(qint64 marginMs) const {
  const std::optional<qint64> expiry = expiresAtMs_.value();
  if (text::isBlank(accessToken_.value()) || !expiry || *expiry <= 0) return false;
  return *expiry - now() > marginMs;
}

// Looks at the expiry alone, not at whether a token exists. The moment of expiry itself already
// counts as expired.
bool AuthService::isAccessTokenExpired() const {
  const std::optional<qint64> expiry = expiresAtMs_.value();
  return !expiry || *expiry <= 0 || now() >= *expiry;
}

// Turns true before isAccessTokenExpired does: with an expiry of 1000000 it holds from 700000 on,
// since the remaining 300000 ms equal kRefreshAheadMs.
bool AuthService::needsRefresh() const {
  const std::optional<qint64> expiry = expiresAtMs_.value();
  return !expiry || *expiry <= 0 || *expiry - now() <= kRefreshAheadMs;
}

// A reply to a request sent with an earlier token says nothing about the current session, so
// differing tokens are ignored. An empty requestToken skips that comparison and is taken to
// concern the current session.
void AuthService::handleUnauthorized(const QString& requestToken) {
  if (!isLoggedIn()) return;
  const QString sent = text::trimmed(requestToken);
  const QString current = text::trimmed(accessToken());
  if (!sent.isEmpty() && !current.isEmpty() && sent != current) {
    core::writeLog(QStringLiteral("⚠️ Ignore stale 401 response from an old token."));
    return;
  }
  // Several requests can fail with 401 together; the first one starts the flow and the others
  // return here until its logout is done.
  if (handlingUnauthorized_) return;
  handlingUnauthorized_ = true;
  core::writeLog(QStringLiteral("🔒 401 Unauthorized detected. Clearing session: route=") +
                 routeForLog() + QStringLiteral(" user_id=") +
                 orDash(currentUserId().value_or(QString())));
  // Not awaited: the caller continues while the sign-out may still be running.
  runUnauthorizedFlow();
}

Task<void> AuthService::runUnauthorizedFlow() {
  co_await core::bindTo(alive_);
  co_await logout(false);
  handlingUnauthorized_ = false;
  if (!navigation_) co_return;
  // The route is read after the sign-out, since it may have changed during the wait. Resetting an
  // already open login screen is avoided.
  const QString route = navigation_->currentRoute();
  if (route == QLatin1String(kLoginRoute)) co_return;
  core::writeLog(QStringLiteral("🧭 Unauthorized flow navigating to login from route=") +
                 routeForLog());
  navigation_->resetToLogin();
}

// The order matters: the server call needs the access token and the saved record is found by the
// user id, and clearSession drops both. Failures are logged and the next step still runs.
Task<void> AuthService::logout(bool notifyServer) {
  co_await core::bindTo(alive_);
  // A refresh still running belongs to the session that ends here.
  ++generation_;
  refreshTimer_.stop();
  if (notifyServer) co_await notifyServerLogout();
  const QString userId = text::trimmed(currentUserId().value_or(QString()));
  if (!userId.isEmpty() && savedAccounts_) {
    const Outcome<void> cleared = co_await savedAccounts_->clearTokens(userId);
    if (!cleared.ok()) core::writeLog(QStringLiteral("Logout error: ") + cleared.error().message);
  }
  co_await clearSession();
  co_await resetServices();
  clearStoredEndpoints();
  const Outcome<bool> switched = co_await store::LocalDb::switchUser(std::nullopt);
  if (!switched.ok()) core::writeLog(QStringLiteral("Logout error: ") + switched.error().message);
  core::writeLog(QStringLiteral("✅ Logged out"));
}

Task<void> AuthService::notifyServerLogout() {
  co_await core::bindTo(alive_);
  // The token is used as it is, without a refresh first; an expired one merely makes the
  // notification fail, which is ignored.
  const QString token = accessToken();
  if (token.isEmpty()) co_return;
  http::HttpRequestOptions o;
  o.method = "POST";
  o.path = QStringLiteral("/auth/logout");
  http::JsonBody body = http::JsonBody::object();
  body["device_id"] = deviceInfo()["device_id"];
  o.body = std::move(body);
  o.headers.set("Authorization", "Bearer " + token.toUtf8());
  const http::HttpResult result = co_await client_.request(std::move(o));
  if (!result.ok())
    core::writeLog(QStringLiteral("Logout notify ignored: ") + result.error().message);
}

// Memory is emptied before the wait on storage, so nothing that runs meanwhile can pick up the old
// token. The generation is raised here too because suspendForAccountAdd calls this without logout.
Task<void> AuthService::clearSession() {
  co_await core::bindTo(alive_);
  ++generation_;
  accessToken_ = QString();
  refreshToken_ = QString();
  expiresAtMs_ = std::nullopt;
  user_ = std::nullopt;
  isLoggedIn_ = false;
  if (storage_) co_await core::awaitFuture(storage_->clearSessionKeys());
}

Task<void> AuthService::resetServices() {
  co_await core::bindTo(alive_);
  // The chat service first: once it is closed, nothing it receives refills what the others clear.
  if (AuthChatLink* chat = chatLink()) co_await chat->resetForLogout();
  // A reset must not call addSignOutReset: appending could reallocate the vector being iterated.
  for (const std::function<void()>& reset : signOutResets_)
    reset();
}

// Only the stored keys go. client_ keeps its base URL until applyApiBaseUrl is called again, and
// the stored region stays, so the next init starts from that region's default.
void AuthService::clearStoredEndpoints() {
  if (!storage_) return;
  AuthStorageBackend backend = storage_->backend();
  backend.remove(QString::fromLatin1(kAppApiEndpointKey));
  backend.remove(QString::fromLatin1(kAppWsEndpointKey));
}

void AuthService::storeEndpoints(const QString& apiBaseUrl, const QString& wsUrl) {
  if (!storage_) return;
  AuthStorageBackend backend = storage_->backend();
  backend.setString(QString::fromLatin1(kAppApiEndpointKey), apiBaseUrl);
  backend.setString(QString::fromLatin1(kAppWsEndpointKey), wsUrl);
}

// The keys must match those restoreSession reads. A user without an avatar is written as empty
// text, which replaces the URL of an earlier user. Tokens are not written here.
void AuthService::persistUser(const AuthUser& user) {
  if (!storage_) return;
  AuthStorageBackend backend = storage_->backend();
  backend.setString(QStringLiteral("user_id"), user.id);
  backend.setString(QStringLiteral("username"), user.username);
  backend.setString(QStringLiteral("email"), user.email);
  backend.setString(QStringLiteral("nickname"), user.nickname);
  backend.setString(QStringLiteral("introduction"), user.introduction);
  backend.setString(QStringLiteral("avatar_url"), user.avatarUrl.value_or(QString()));
  storage_->writeUsernameModified(user.usernameModified);
  backend.setString(QStringLiteral("phone_e164"), user.phoneE164);
  backend.setString(QStringLiteral("phone_country"), user.phoneCountry);
}

void AuthService::updateUser(const AuthUser& user) {
  user_ = user;
  persistUser(user);
}

// Copies the session into its saved record, which a later account switch signs in from. The record
// is filled without a wait in between, so it cannot mix two sessions.
Task<void> AuthService::saveAccountSnapshot() {
  co_await core::bindTo(alive_);
  const std::optional<AuthUser> current = user();
  const QString refresh = text::trimmed(storedRefreshToken());
  if (!savedAccounts_ || !current || text::isBlank(current->id) || refresh.isEmpty()) co_return;
  SavedAccount record;
  record.userId = current->id;
  record.username = current->username;
  record.nickname = current->nickname;
  record.email = current->email;
  record.avatarUrl = current->avatarUrl.value_or(QString());
  record.introduction = current->introduction;
  record.usernameModified = current->usernameModified;
  record.phoneE164 = current->phoneE164;
  record.phoneCountry = current->phoneCountry;
  record.accessToken = accessToken();
  record.refreshToken = refresh;
  // An unknown expiry is saved as 0, which a later switch turns into the shortest lifetime, one
  // second.
  record.accessExpiresAtMs = accessExpiresAtMs().value_or(0);
  record.region = storedText(kAppRegionKey).value_or(QString());
  // The address really in use is taken, because the stored key is absent when the region's default
  // applies.
  record.apiEndpoint = client_.baseUrl();
  record.wsEndpoint = storedText(kAppWsEndpointKey).value_or(QString());
  record.lastActiveAtMs = now();
  const Outcome<void> saved = co_await savedAccounts_->upsert(std::move(record));
  if (!saved.ok())
    core::writeLog(QStringLiteral("Saved account snapshot error: ") + saved.error().message);
}

// Replaces the session's user only once the HTTP status, the business code and the profile itself
// have all been accepted; any failure before that leaves the current user untouched.
Task<http::ApiResult<AuthUser>> AuthService::loadCurrentProfile() {
  co_await core::bindTo(alive_);
  using Result = http::ApiResult<AuthUser>;
  const QString commonError = i18n::tr(u"common_error");
  const bool fresh = co_await ensureFreshToken();
  const QString token = accessToken();
  // Reported as a 401 without sending a request, and without starting the unauthorized flow.
  if (!fresh || token.isEmpty())
    co_return Result::failure(i18n::tr(u"auth_error_unauthorized"), 401, 401);

  http::HttpRequestOptions o;
  o.path = QStringLiteral("/users/profile");
  o.headers.set("Authorization", "Bearer " + token.toUtf8());
  http::HttpResult result = co_await client_.request(std::move(o));
  if (!result.ok()) {
    if (result.error().statusCode() == 401) handleUnauthorized();
    co_return failureResult<AuthUser>(result.error(), commonError);
  }
  const http::HttpResponse& reply = result.response();
  const int status = reply.statusCode;
  const std::optional<json::Json> body = json::asJsonMap(reply.data);
  if (status != 200 || !body) co_return Result::failure(commonError, http::kNoBusinessCode, status);
  const qint64 code = json::parseIntOr(json::field(*body, "code"), http::kNoBusinessCode);
  if (code != 0) co_return Result::failure(responseMessageOr(*body, commonError), code, status);
  const json::Json& data = json::field(*body, "data");
  if (!data.is_object()) co_return Result::failure(commonError, http::kNoBusinessCode, status);
  const json::ReadResult<AuthUser> read = AuthUser::fromJson(data);
  // A profile without an id is refused, since the saved account, the log lines and the next
  // restore all depend on the id.
  if (!read.ok() || read->id.isEmpty())
    co_return Result::failure(commonError, http::kNoBusinessCode, status);
  user_ = *read;
  persistUser(*read);
  co_return Result::ok(*read, status == 0 ? 200 : status);
}

} // namespace yorb::auth
