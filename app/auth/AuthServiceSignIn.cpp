// AuthService: the auth request runner, the grant operations and the application of a grant.
#include "auth/AuthService.h"

#include "auth/AccountLogMask.h"
#include "auth/AuthFailureMapping.h"
#include "auth/AuthKeys.h"
#include "auth/AuthStorage.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/profile/DeviceId.h"
#include "core/text/TextTrim.h"
#include "store/LocalDb.h"

namespace yorb::auth {

using core::Outcome;
using core::Task;
using http::HttpError;
using http::HttpErrorKind;
using http::HttpResult;
using http::JsonBody;

namespace {

// Keeps an empty value visible in a log line, where "current_user=" followed by nothing would be
// hard to read.
QString orDash(const QString& text) {
  return text.isEmpty() ? QStringLiteral("-") : text;
}

QString boolText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Gives an empty string for null, so that callers can test for a missing value with isEmpty.
QString textOf(const json::Json& map, const char* key) {
  const json::Json& value = json::field(map, key);
  return value.is_null() ? QString() : json::textForm(value);
}

std::string utf8(const QString& text) {
  return text.toStdString();
}

// Lets a function that is not itself a coroutine, such as exchangeQrLogin, return a finished
// answer as a Task.
Task<AuthService::ApiResult> readyResult(AuthService::ApiResult result) {
  co_return result;
}

} // namespace

// The sign-in and registration calls merge these fields into the top level of their request body
// with update, which would overwrite a key of the same name.
JsonBody AuthService::deviceInfo() const {
  // Without a preference store the id lasts for this run.
  const core::Preferences::Opened prefs =
      core::Preferences::open(core::Preferences::Scope::profile);
  const QString deviceId = core::loadOrCreateDeviceId(prefs.store.get());
  JsonBody info = JsonBody::object();
  info["device_id"] = utf8(deviceId);
  info["platform"] = "macOS";
  return info;
}

// Runs a request under a time limit by cancelling it from a timer, then turns that cancellation
// back into a timeout, so that callers can tell it from a request cancelled for another reason.
// Errors leave here without the request body.
Task<HttpResult> AuthService::runAuthRequest(http::HttpRequestOptions options) {
  co_await core::bindTo(alive_);
  http::CancelToken cancel = http::CancelToken::create();
  // The options and the timer's lambda share this token, which is how the timeout reaches a
  // request that is already running.
  options.cancelToken = cancel;
  // Lives in the coroutine frame, so the timer and its connection end with this call and cannot
  // fire into a later one.
  QTimer limit;
  limit.setSingleShot(true);
  connect(&limit, &QTimer::timeout, this,
          [cancel]() mutable { cancel.cancel(QString::fromLatin1(kAuthRequestTimeoutReason)); });
  limit.start(authRequestLimitMs_);
  HttpResult result = co_await client_.request(std::move(options));
  limit.stop();
  if (result.ok()) co_return result;
  HttpError error = std::move(result.error());
  // Both the kind and the reason have to match. A cancellation with any other reason stays a
  // cancel, while one from the timer is reported as receiveTimeout with its own message.
  if (error.kind == HttpErrorKind::cancel &&
      error.message == QLatin1String(kAuthRequestTimeoutReason)) {
    error.kind = HttpErrorKind::receiveTimeout;
    error.message = QString::fromLatin1(kAuthRequestTimedOut);
  }
  // The body may hold a password, a code or a poll token: it does not travel with the error.
  error.request.body = std::monostate{};
  // The response inside an error holds a second copy of the request, so clearing the first one
  // alone would leave the body in place.
  if (error.response) error.response->request.body = std::monostate{};
  co_return error;
}

// Passes on the task of runAuthRequest directly. The path and the body are moved into the options
// first, so nothing refers to this function's parameters after it returns.
Task<HttpResult> AuthService::postAuth(QString path, JsonBody body) {
  http::HttpRequestOptions o;
  o.method = "POST";
  o.path = std::move(path);
  o.body = std::move(body);
  return runAuthRequest(std::move(o));
}

// Sets no method and relies on the default of HttpRequestOptions.
Task<HttpResult> AuthService::getAuth(QString path) {
  http::HttpRequestOptions o;
  o.path = std::move(path);
  return runAuthRequest(std::move(o));
}

// Shared path of the grant operations that need no logging of their own: send, map a transport
// error, then validate and apply the grant. It takes the translation key and not the text, because
// validateAuthGrant translates the key itself.
Task<AuthService::ApiResult> AuthService::runGrant(QString path, JsonBody body,
                                                   QString fallbackKey) {
  co_await core::bindTo(alive_);
  HttpResult result = co_await postAuth(path, std::move(body));
  if (!result.ok()) co_return failureResult(result.error(), i18n::tr(fallbackKey));
  co_return co_await validateAuthGrant(std::move(result.response()), fallbackKey);
}

// Tells whether a login for this account can reuse the running session. That needs the signed-in
// flag, a known user and a valid access token. The comparison ignores case and outer spaces and
// accepts the user name or the e-mail: " ANN " becomes "ann" and matches the user name "Ann". A
// blank account matches nobody.
bool AuthService::matchesCurrentAccount(const QString& account) const {
  const std::optional<AuthUser> current = user();
  if (!isLoggedIn() || !current || !hasValidAccessToken(0)) return false;
  const QString wanted = text::trimmed(account).toLower();
  if (wanted.isEmpty()) return false;
  if (wanted == text::trimmed(current->username).toLower()) return true;
  return !current->email.isEmpty() && wanted == text::trimmed(current->email).toLower();
}

// Does the same work as runGrant but spelled out, so that it can log the start, the error and the
// reply. The account appears in these lines in masked form. When the account already owns a usable
// session, it answers with status 200 and sends no request.
Task<AuthService::ApiResult> AuthService::login(QString account, QString password) {
  co_await core::bindTo(alive_);
  const QString masked = maskAccountForLog(account);
  // Taken before the request, so that the log names the user who was signed in when the login
  // began.
  const QString currentUser = orDash(currentUserId().value_or(QString()));
  if (matchesCurrentAccount(account)) {
    core::writeLog(QStringLiteral("🔐 AuthService.login reused active session: account=") + masked +
                   QStringLiteral(" current_user=") + currentUser + QStringLiteral(" route=") +
                   routeForLog());
    co_return ApiResult::ok(std::nullopt, 200);
  }
  core::writeLog(QStringLiteral("🔐 AuthService.login request start: account=") + masked +
                 QStringLiteral(" route=") + routeForLog() + QStringLiteral(" logged_in=") +
                 boolText(isLoggedIn()) + QStringLiteral(" has_usable_token=") +
                 boolText(hasValidAccessToken(0)) + QStringLiteral(" current_user=") + currentUser);
  JsonBody body = JsonBody::object();
  body["account"] = utf8(account);
  body["password"] = utf8(password);
  body.update(deviceInfo());
  HttpResult result = co_await postAuth(QStringLiteral("/auth/login"), std::move(body));
  const QString fallback = i18n::tr(YORB_TR_KEY("login_error_failed"));
  if (!result.ok()) {
    const HttpError& error = result.error();
    core::writeLog(QStringLiteral("❌ AuthService.login http error: account=") + masked +
                   QStringLiteral(" status=") + QString::number(error.statusCode()) +
                   QStringLiteral(" kind=") + core::enumText(error.kind) + QStringLiteral(" err=") +
                   error.message);
    co_return failureResult(error, fallback);
  }
  core::writeLog(QStringLiteral("🔐 AuthService.login response received: account=") + masked +
                 QStringLiteral(" status=") + QString::number(result.response().statusCode));
  co_return co_await validateAuthGrant(std::move(result.response()),
                                       YORB_TR_KEY("login_error_failed"));
}

// A blank session id or poll token is refused at once with kInvalidInputCode and status 400, and
// no request is made. Otherwise the trimmed pair is exchanged for a grant, which is applied like
// that of a password login.
Task<AuthService::ApiResult> AuthService::exchangeQrLogin(QString qrSessionId, QString pollToken) {
  const QString session = text::trimmed(qrSessionId);
  const QString poll = text::trimmed(pollToken);
  const QString fallbackKey = YORB_TR_KEY("login_qr_exchange_failed");
  if (session.isEmpty() || poll.isEmpty())
    return readyResult(ApiResult::failure(i18n::tr(fallbackKey), kInvalidInputCode, 400));
  JsonBody body = JsonBody::object();
  body["qr_session_id"] = utf8(session);
  body["poll_token"] = utf8(poll);
  body.update(deviceInfo());
  return runGrant(QStringLiteral("/auth/qr/exchange"), std::move(body), fallbackKey);
}

// Trades the identity token for a grant of this service. The token is sent unchanged; the tokens
// of the session come from the reply and are applied through runGrant.
Task<AuthService::ApiResult> AuthService::signInWithApple(QString idToken) {
  JsonBody body = JsonBody::object();
  body["id_token"] = utf8(idToken);
  body.update(deviceInfo());
  return runGrant(QStringLiteral("/auth/oauth2/apple"), std::move(body),
                  YORB_TR_KEY("login_apple_error_failed"));
}

// Differs from signInWithApple in the path and the fallback message; the body has the same shape.
Task<AuthService::ApiResult> AuthService::signInWithGoogle(QString idToken) {
  JsonBody body = JsonBody::object();
  body["id_token"] = utf8(idToken);
  body.update(deviceInfo());
  return runGrant(QStringLiteral("/auth/oauth2/google"), std::move(body),
                  YORB_TR_KEY("login_google_error_failed"));
}

// Number and code are both trimmed, as pasted text may carry spaces. A failure without a server
// message shows the same text as login.
Task<AuthService::ApiResult> AuthService::loginWithPhoneCode(QString code, QString phoneE164) {
  JsonBody body = JsonBody::object();
  body["phone_e164"] = utf8(text::trimmed(phoneE164));
  body["code"] = utf8(text::trimmed(code));
  body.update(deviceInfo());
  return runGrant(QStringLiteral("/auth/phone/login-code"), std::move(body),
                  YORB_TR_KEY("login_error_failed"));
}

// The reply is treated as a grant, so a successful registration also signs the new user in.
Task<AuthService::ApiResult> AuthService::registerWithEmail(QString email, QString emailCode,
                                                            QString password, QString region) {
  JsonBody body = JsonBody::object();
  body["email"] = utf8(text::trimmed(email));
  body["password"] = utf8(text::trimmed(password));
  body["email_code"] = utf8(emailCode);
  body.update(deviceInfo());
  // An empty region leaves the key out, which the server can tell apart from an empty value.
  if (!region.isEmpty()) body["region"] = utf8(region);
  return runGrant(QStringLiteral("/auth/register"), std::move(body),
                  YORB_TR_KEY("register_error_failed"));
}

// Checks the envelope of a grant and then has it applied. Refusals before grantAccepted leave the
// session untouched. A missing user or missing tokens are not caught here: applyGrant refuses
// those and answers false, which ends in the last failure below.
Task<AuthService::ApiResult> AuthService::validateAuthGrant(http::HttpResponse reply,
                                                            QString fallbackKey) {
  co_await core::bindTo(alive_);
  const QString fallback = i18n::tr(fallbackKey);
  const int status = reply.statusCode;
  const std::optional<json::Json> body = json::asJsonMap(reply.data);
  if (status != 200 || !body) {
    core::writeLog(QStringLiteral("❌ Auth grant invalid HTTP response: status=") +
                   QString::number(status) + QStringLiteral(" has_body=") + boolText(bool(body)));
    co_return ApiResult::failure(fallback, http::kNoBusinessCode, status);
  }
  const qint64 code = json::parseIntOr(json::field(*body, "code"), http::kNoBusinessCode);
  // The server answers a refusal such as a wrong password with a nonzero code inside a normal
  // reply, so HTTP 200 alone does not mean success. Its message is preferred to the fallback.
  if (code != 0) {
    const QString message = responseMessageOr(*body, fallback);
    core::writeLog(QStringLiteral("❌ Auth grant business failure: status=") +
                   QString::number(status) + QStringLiteral(" code=") + QString::number(code) +
                   QStringLiteral(" msg=") + message);
    co_return ApiResult::failure(message, code, status);
  }
  const std::optional<json::Json> data = json::asJsonMap(json::field(*body, "data"));
  if (!data) {
    core::writeLog(QStringLiteral("❌ Auth grant missing data payload: status=") +
                   QString::number(status) + QStringLiteral(" code=0"));
    co_return ApiResult::failure(fallback, http::kNoBusinessCode, status);
  }
  const json::Json& userMap = json::field(*data, "user");
  // Null passes and leaves the id empty; a value of another type, such as a string or a list, is
  // refused here.
  if (!userMap.is_null() && !userMap.is_object()) {
    core::writeLog(QStringLiteral("❌ Auth grant user is not an object: status=") +
                   QString::number(status));
    co_return ApiResult::failure(fallback, http::kNoBusinessCode, 0);
  }
  const QString nextUserId = json::trimmedOrEmpty(json::field(userMap, "id"));
  core::writeLog(QStringLiteral("🔐 Auth grant payload accepted: status=") +
                 QString::number(status) + QStringLiteral(" code=0 next_user_id=") +
                 orDash(nextUserId));
  // The id becomes a file name of the local store.
  if (!nextUserId.isEmpty() && !store::LocalDb::isValidUserId(nextUserId)) {
    core::writeLog(QStringLiteral("❌ Auth grant refused: the user id is not a plain name"));
    co_return ApiResult::failure(i18n::tr(YORB_TR_KEY("auth_error_invalid_user_id")),
                                 http::kNoBusinessCode, status);
  }
  // Emitted before anything is stored. A slot connected to it cannot count on the new user or
  // tokens yet, and the grant may still be refused or overtaken afterwards.
  Q_EMIT grantAccepted();
  const Outcome<bool> applied = co_await applyAuthPayload(*data);
  // An error, such as a failed database switch or a changed session, is reported with status 0, as
  // the server's reply was fine. A refused payload answers false and keeps the HTTP status,
  // further down.
  if (!applied.ok()) co_return ApiResult::failure(fallback, http::kNoBusinessCode, 0);
  if (applied.value()) {
    core::writeLog(QStringLiteral("✅ Auth grant applied: next_user_id=") + orDash(nextUserId) +
                   QStringLiteral(" logged_in=") + boolText(isLoggedIn()) +
                   QStringLiteral(" route=") + routeForLog());
    co_return ApiResult::ok(std::nullopt, status);
  }
  core::writeLog(QStringLiteral("❌ Auth grant apply returned false: next_user_id=") +
                 orDash(nextUserId) + QStringLiteral(" route=") + routeForLog());
  co_return ApiResult::failure(fallback, http::kNoBusinessCode, status);
}

// Gives just the outcome of applyGrant and drops the flag that marks a grant as overtaken by
// another session change.
Task<Outcome<bool>> AuthService::applyAuthPayload(json::Json payload) {
  co_await core::bindTo(alive_);
  auto grant = applyGrant(std::move(payload));
  GrantResult applied = co_await std::move(grant);
  co_return std::move(applied.outcome);
}

// Replaces the session in a fixed order: check the payload, reset the services of another user,
// store the tokens, switch the local database, mark the user as signed in, save the snapshot and
// reload the chat. After each wait that follows the raised generation, it checks that the session
// is still its own. An outcome of false means the payload was refused; a failure means that
// applying it went wrong. Each return releases the lock, since waitForAuthOperation would
// otherwise go on waiting.
Task<AuthService::GrantResult> AuthService::applyGrant(json::Json payload) {
  co_await core::bindTo(alive_);
  // A newer grant takes over the lock without waiting for the older one. If grant 4 is running and
  // grant 5 starts, the release of 4 leaves authOperationLock_ at 5.
  const quint64 lock = ++nextAuthOperationLock_;
  authOperationLock_ = lock;

  const QString access = textOf(payload, "access_token");
  const QString refresh = textOf(payload, "refresh_token");
  // A missing or unreadable lifetime becomes 0, for which applyTokens puts in its default.
  const qint64 lifetime = json::parseIntOr(json::field(payload, "expires_in"), 0);
  const json::Json& userField = json::field(payload, "user");
  // Anything but an object becomes an empty map, so the id below comes out empty and the payload
  // is rejected.
  const json::Json userMap = userField.is_object() ? userField : json::Json::object();
  const QString nextUserId = json::trimmedOrEmpty(json::field(userMap, "id"));
  const QString currentUser = text::trimmed(currentUserId().value_or(QString()));
  // Read before the services are reset and the tokens replaced, because afterwards the old session
  // can no longer be seen.
  const bool hadActiveSession = isLoggedIn() && !text::isBlank(accessToken());
  // True when a live session signs in again as the same user, for example current "42" and next
  // "42". The running services are then kept.
  const bool sameUser = hadActiveSession && !currentUser.isEmpty() && currentUser == nextUserId;
  core::writeLog(QStringLiteral("🔐 Apply auth payload start: next_user_id=") + orDash(nextUserId) +
                 QStringLiteral(" current_user_id=") + orDash(currentUser) +
                 QStringLiteral(" same_user_reauth=") + boolText(sameUser) +
                 QStringLiteral(" had_active_session=") + boolText(hadActiveSession) +
                 QStringLiteral(" route=") + routeForLog());

  if (access.isEmpty() || refresh.isEmpty() || nextUserId.isEmpty()) {
    core::writeLog(QStringLiteral("❌ Apply auth payload rejected: missing_access=") +
                   boolText(access.isEmpty()) + QStringLiteral(" missing_refresh=") +
                   boolText(refresh.isEmpty()) + QStringLiteral(" missing_user_id=") +
                   boolText(nextUserId.isEmpty()));
    releaseAuthOperation(lock);
    // A success holding false: the operation ran without an error but accepted nothing.
    co_return GrantResult{Outcome<bool>::success(false)};
  }
  // Checked before anything changes, so that a refused payload leaves the session as it was.
  const json::ReadResult<AuthUser> nextUser = AuthUser::fromJson(userMap);
  if (!nextUser.ok() || !store::LocalDb::isValidUserId(nextUserId)) {
    core::writeLog(QStringLiteral("❌ Apply auth payload rejected: ") +
                   (nextUser.ok() ? QStringLiteral("user id is not a plain name")
                                  : QStringLiteral("malformed user: ") + nextUser.error));
    releaseAuthOperation(lock);
    co_return GrantResult{Outcome<bool>::success(false)};
  }

  if (!sameUser) {
    core::writeLog(QStringLiteral("🔐 Apply auth payload resetting runtime services"));
    co_await resetServices();
  }
  // A refresh still running belongs to the tokens replaced here. A sign-out or another sign-in
  // that raises it again while this one waits owns the session from then on: this one stops
  // before its next write, so that no user is marked signed in with another one's tokens.
  const quint64 generation = ++generation_;
  // The common exit once the session has moved on. It touches neither tokens nor user, which
  // belong to the newer operation, and it alone sets the second field of GrantResult.
  const auto overtaken = [this, lock, &nextUserId] {
    core::writeLog(QStringLiteral("❌ Apply auth payload dropped: the session changed meanwhile, "
                                  "next_user_id=") +
                   nextUserId);
    releaseAuthOperation(lock);
    return GrantResult{Outcome<bool>::failure(QStringLiteral("the session changed meanwhile")),
                       true};
  };
  const bool tokensApplied = co_await applyTokens(access, lifetime, refresh);
  // applyTokens answers false if the session changed during its writes; the second test covers a
  // change between its end and the moment this coroutine resumes.
  if (!tokensApplied || generation != generation_) co_return overtaken();
  core::writeLog(QStringLiteral("🔐 Apply auth payload persisted tokens: next_user_id=") +
                 nextUserId + QStringLiteral(" expires_in=") + QString::number(lifetime));

  // Endpoints are updated just when the grant names a region. A region without ws_endpoint falls
  // back to the stored one, and if that is missing too, the chat link keeps the endpoint it has.
  if (!text::isBlank(textOf(payload, "region"))) {
    QString ws = text::trimmed(textOf(payload, "ws_endpoint"));
    if (ws.isEmpty()) ws = storedText(kAppWsEndpointKey).value_or(QString());
    storeEndpoints(client_.baseUrl(), ws);
    if (!ws.isEmpty())
      if (AuthChatLink* chat = chatLink()) chat->setEndpoint(ws);
  }

  const Outcome<bool> switched = co_await store::LocalDb::switchUser(nextUserId);
  // Tested before the outcome of the switch, so that an overtaken grant is reported as such even
  // if the switch failed as well.
  if (generation != generation_) co_return overtaken();
  if (!switched.ok()) {
    core::writeLog(QStringLiteral("❌ Apply auth payload error: ") + switched.error().message);
    releaseAuthOperation(lock);
    co_return GrantResult{Outcome<bool>::failure(switched.error().message)};
  }

  // The user and the signed-in flag are set after the database has switched, and with no co_await
  // in between, so no other coroutine on this thread sees the flag without its user.
  user_ = *nextUser;
  persistUser(*nextUser);
  isLoggedIn_ = true;
  core::writeLog(QStringLiteral("✅ Apply auth payload marked login: next_user_id=") + nextUserId +
                 QStringLiteral(" route=") + routeForLog());
  // Takes no arguments and works from the members, so it has to follow the assignment of the
  // tokens and the user.
  co_await saveAccountSnapshot();
  if (generation != generation_) co_return overtaken();
  if (AuthChatLink* chat = chatLink()) {
    const Outcome<void> reloaded = co_await chat->reloadUserState();
    // A failed reload is logged and nothing more: the user is signed in by now, and the grant
    // still counts as applied.
    if (!reloaded.ok())
      core::writeLog(QStringLiteral("Load sessions after auth failed: ") +
                     reloaded.error().message);
  }
  if (generation != generation_) co_return overtaken();
  // Released at the very end, so that whoever waits for the operation continues after the chat
  // state has been reloaded.
  releaseAuthOperation(lock);
  co_return GrantResult{Outcome<bool>::success(true)};
}

} // namespace yorb::auth
