// AuthService: the token refresh (on demand, single flight, scheduled), the expiry from the chat
// server and the auth-operation lock.
#include "auth/AuthService.h"

#include "auth/AuthKeys.h"
#include "auth/AuthStorage.h"
#include "core/async/Awaiters.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"

#include <limits>

namespace yorb::auth {

using core::Task;
using http::TokenRefreshStatus;

namespace {

// Decides whether a refused refresh ends the session or is worth another try. A 401 is enough on
// its own, and so is kInvalidRefreshTokenCode in the body under any status. A 500 without that
// code counts as temporary.
bool isInvalidSessionReply(int status, const json::Json& data) {
  const std::optional<json::Json> body = json::asJsonMap(data);
  return status == 401 ||
         (body && json::parseIntOr(json::field(*body, "code"), http::kNoBusinessCode) ==
                      kInvalidRefreshTokenCode);
}

QString textOf(const json::Json& map, const char* key) {
  const json::Json& value = json::field(map, key);
  return value.is_null() ? QString() : json::textForm(value);
}

// Writes the reply on one line for the log. The replace handler matters: by default, dump throws
// on invalid UTF-8, and a malformed reply is just what is logged here.
QString replyText(const json::Json& data) {
  return QString::fromStdString(data.dump(-1, ' ', false, json::Json::error_handler_t::replace));
}

// The longest token lifetime taken from the service; a larger one (a forged frame, a clamped
// 2^64) is cut to it, so that the expiry time stays a time.
constexpr qint64 kMaxTokenLifetimeS = 366LL * 24 * 3600;

// The expiry time of a token the service gave `lifetimeS` seconds at `nowMs`.
qint64 expiryAfter(qint64 nowMs, qint64 lifetimeS) {
  // Cut before the multiplication below, which a huge value would overflow. The limit is 31622400
  // seconds, so a lifetime of 40000000 becomes 31622400.
  if (lifetimeS > kMaxTokenLifetimeS) {
    core::writeLog(QStringLiteral("⚠️ Token lifetime ") + QString::number(lifetimeS) +
                   QStringLiteral("s taken as ") + QString::number(kMaxTokenLifetimeS) +
                   QStringLiteral("s"));
    lifetimeS = kMaxTokenLifetimeS;
  }
  // Seconds become milliseconds: 3600 seconds given at 1000 ms expire at 3601000 ms. Both callers
  // pass a positive lifetime.
  return nowMs + lifetimeS * 1000;
}

} // namespace

// The force flag skips the question whether a refresh is due, but not the checks for tokens:
// without an access token or a refresh token the answer is invalidSession, and no request is made.
Task<TokenRefreshStatus> AuthService::refreshTokenIfNeeded(bool force) {
  co_await core::bindTo(alive_);
  if (accessToken().isEmpty()) co_return TokenRefreshStatus::invalidSession;
  if (!force && !needsRefresh()) co_return TokenRefreshStatus::ready;
  if (storedRefreshToken().isEmpty()) co_return TokenRefreshStatus::invalidSession;
  co_return co_await refreshToken();
}

// Folds the status to a yes or no, so a caller cannot tell a temporary failure from an ended
// session.
Task<bool> AuthService::ensureFreshToken() {
  co_await core::bindTo(alive_);
  const TokenRefreshStatus status = co_await refreshTokenIfNeeded(false);
  co_return status == TokenRefreshStatus::ready;
}

// Callers that ask while a refresh is running get the same task, so the refresh token is sent once
// and not by several requests at a time.
Task<TokenRefreshStatus> AuthService::refreshToken() {
  // A refresh of an ended session is not joined: it will drop its result.
  if (refreshInFlight_.isValid() && !refreshInFlight_.isFinished() &&
      refreshInFlightGeneration_ == generation_)
    return refreshInFlight_;
  refreshInFlight_ = performRefresh();
  refreshInFlightGeneration_ = generation_;
  Task<TokenRefreshStatus> running = refreshInFlight_;
  // performRefresh may be finished already, for example with a blank refresh token. The slot is
  // emptied then, and the copy above keeps the result for the caller.
  if (running.isFinished()) refreshInFlight_ = {};
  return running;
}

// Sends the refresh token and replaces both tokens from the reply. It answers invalidSession just
// for a blank token or a reply that isInvalidSessionReply recognises; other trouble is a
// temporaryFailure that leaves the old tokens in use.
Task<TokenRefreshStatus> AuthService::performRefresh() {
  co_await core::bindTo(alive_);
  const QString refresh = storedRefreshToken();
  if (text::isBlank(refresh)) co_return TokenRefreshStatus::invalidSession;
  const quint64 generation = generation_;

  http::HttpRequestOptions o;
  o.method = "POST";
  o.path = QStringLiteral("/auth/refresh");
  http::JsonBody body = http::JsonBody::object();
  body["refresh_token"] = refresh.toStdString();
  o.body = std::move(body);
  http::HttpResult result = co_await client_.request(std::move(o));

  // Comes before any look at the reply, so that a 401 for the old token cannot end the session
  // that has replaced it.
  if (generation != generation_) {
    core::writeLog(QStringLiteral("ℹ️ Refresh result dropped: the session changed meanwhile"));
    co_return TokenRefreshStatus::temporaryFailure;
  }
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    core::writeLog(QStringLiteral("❌ Refresh error: ") + error.message);
    // Without a response, as when the network is down, nothing is known about the token, so the
    // user stays signed in.
    if (error.response && isInvalidSessionReply(error.response->statusCode, error.response->data))
      co_return TokenRefreshStatus::invalidSession;
    co_return TokenRefreshStatus::temporaryFailure;
  }

  const http::HttpResponse& reply = result.response();
  const std::optional<json::Json> envelope = json::asJsonMap(reply.data);
  const qint64 code = envelope
                          ? json::parseIntOr(json::field(*envelope, "code"), http::kNoBusinessCode)
                          : http::kNoBusinessCode;
  if (reply.statusCode != 200 || !envelope || code != 0) {
    core::writeLog(QStringLiteral("❌ Refresh failed: ") + replyText(reply.data));
    if (isInvalidSessionReply(reply.statusCode, reply.data))
      co_return TokenRefreshStatus::invalidSession;
    co_return TokenRefreshStatus::temporaryFailure;
  }
  const json::Json& data = json::field(*envelope, "data");
  if (!data.is_object()) {
    core::writeLog(QStringLiteral("❌ Refresh failed: malformed payload"));
    co_return TokenRefreshStatus::temporaryFailure;
  }
  const QString access = textOf(data, "access_token");
  const QString nextRefresh = textOf(data, "refresh_token");
  const qint64 lifetime = json::parseIntOr(json::field(data, "expires_in"), 0);
  // A reply must carry both tokens; the old ones stay otherwise.
  if (access.isEmpty() || nextRefresh.isEmpty()) {
    core::writeLog(QStringLiteral("❌ Refresh failed: empty token payload"));
    co_return TokenRefreshStatus::temporaryFailure;
  }
  const json::Json& userMap = json::field(data, "user");
  // The user is optional in a refresh. One without an id is ignored, and a malformed one is logged
  // while the known user stays; neither stops the new tokens from being applied.
  if (userMap.is_object() && !json::trimmedOrEmpty(json::field(userMap, "id")).isEmpty()) {
    const json::ReadResult<AuthUser> refreshed = AuthUser::fromJson(userMap);
    if (refreshed.ok()) {
      user_ = *refreshed;
      persistUser(*refreshed);
    } else {
      core::writeLog(QStringLiteral("⚠️ Refresh kept the user: ") + refreshed.error);
    }
  }
  const bool applied = co_await applyTokens(access, lifetime, nextRefresh);
  if (!applied || generation != generation_) co_return TokenRefreshStatus::temporaryFailure;
  core::writeLog(QStringLiteral("✅ Token refreshed"));
  co_await saveAccountSnapshot();
  // Comes last, when accessToken_ already holds the new token.
  if (AuthChatLink* chat = chatLink()) chat->sendReAuth();
  co_return TokenRefreshStatus::ready;
}

// Writes to the store first and then changes the members together, with no wait after the last
// generation check. On false the members are untouched. It does not raise the generation itself,
// so a caller that waits on it has to compare its own copy again.
Task<bool> AuthService::applyTokens(QString access, qint64 lifetimeS, QString refresh) {
  co_await core::bindTo(alive_);
  const quint64 generation = generation_;
  if (storage_) {
    // A credential store that refuses them keeps them in memory for this run (it logs that).
    co_await core::awaitFuture(storage_->write(QString::fromLatin1(kAccessTokenKey), access));
    // A sign-out meanwhile removes the tokens after the first write: a second one would outlive
    // the session.
    if (generation != generation_) co_return false;
    co_await core::awaitFuture(storage_->write(QString::fromLatin1(kRefreshTokenKey), refresh));
  }
  if (generation != generation_) co_return false;
  // Zero or a negative lifetime means the service gave none that can be used, and the default
  // stands in.
  const qint64 expiry = expiryAfter(now(), lifetimeS > 0 ? lifetimeS : kDefaultTokenLifetimeS);
  if (storage_) storage_->writeAccessExpiresAtMs(expiry);
  accessToken_ = access;
  refreshToken_ = refresh;
  expiresAtMs_ = expiry;
  scheduleTokenRefresh();
  co_return true;
}

// Moves the expiry of the current token without replacing it. Zero or negative seconds are
// ignored, so such a value cannot make the token look expired.
void AuthService::updateAccessExpiry(qint64 seconds) {
  if (seconds <= 0) return;
  const qint64 expiry = expiryAfter(now(), seconds);
  expiresAtMs_ = expiry;
  if (storage_) storage_->writeAccessExpiresAtMs(expiry);
  scheduleTokenRefresh();
}

void AuthService::scheduleTokenRefresh() {
  // Stopped before the checks, so a session without a refresh token or expiry is left with no
  // timer from earlier tokens.
  refreshTimer_.stop();
  const std::optional<qint64> expiry = accessExpiresAtMs();
  if (text::isBlank(storedRefreshToken()) || !expiry || *expiry <= 0) return;
  // If kRefreshAheadMs were 60000, a token with 3600000 ms left would be refreshed after 3540000
  // ms. A result of zero or less is overdue and gets the short fixed delay.
  qint64 delay = *expiry - kRefreshAheadMs - now();
  if (delay <= 0) delay = kOverdueRefreshDelayMs;
  // A timer holds an int: a lifetime beyond about 24 days is re-armed when it fires.
  refreshTimer_.start(int(std::min<qint64>(delay, std::numeric_limits<int>::max())));
}

// Returns the full interval the timer was started with, not the time left.
std::optional<int> AuthService::refreshTimerDelayMs() const {
  if (!refreshTimer_.isActive()) return std::nullopt;
  return refreshTimer_.interval();
}

Task<void> AuthService::onRefreshTimer() {
  co_await core::bindTo(alive_);
  const quint64 generation = generation_;
  // Forced, because the timer itself has decided that a refresh is due. On success applyTokens has
  // already set the next timer, so the code below deals with the failures.
  const TokenRefreshStatus status = co_await refreshTokenIfNeeded(true);
  // Signed out or signed in again meanwhile: that session has its own timer.
  if (generation != generation_ || !isLoggedIn()) co_return;
  if (status == TokenRefreshStatus::temporaryFailure) {
    refreshTimer_.start(kRefreshRetryMs);
  } else if (status == TokenRefreshStatus::invalidSession) {
    handleUnauthorized();
  }
}

// Waits for the operation that holds the lock at the time of the call, and returns at once if
// there is none. Having seen lock 5, it ignores a release of 4 and returns on 5. It does not wait
// for an operation started later, so one may be running when it returns.
Task<void> AuthService::waitForAuthOperation() {
  co_await core::bindTo(alive_);
  const quint64 lock = authOperationLock_;
  if (lock == 0) co_return;
  for (;;) {
    const std::optional<quint64> released =
        co_await core::awaitSignal(this, &AuthService::authOperationReleased);
    if (!released || *released == lock) co_return;
  }
}

// Clears the lock just when it still belongs to this operation, but emits in either case, since
// someone may be waiting for an operation that has been superseded. The lock is cleared first, so
// a slot sees the new state.
void AuthService::releaseAuthOperation(quint64 lock) {
  if (authOperationLock_ == lock) authOperationLock_ = 0;
  Q_EMIT authOperationReleased(lock);
}

} // namespace yorb::auth
