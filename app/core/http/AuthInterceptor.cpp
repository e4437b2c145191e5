/*
 * Puts the session's token on outgoing requests and reacts to replies that refuse it. A 401 leads
 * to a refresh and a retry through the same client, to the gate's unauthorized flow, or straight
 * back to the caller. Flags in the request's extra data steer this: one suppresses refreshing, the
 * other marks a retry.
 */
#include "core/http/AuthInterceptor.h"

#include "core/http/HttpClient.h"
#include "core/http/LocaleHeader.h"
#include "core/text/TextTrim.h"

namespace yorb::http {

namespace {

QByteArray bearer(const QString& token) {
  return "Bearer " + token.toUtf8();
}

} // namespace

QString bearerTokenOf(const HttpHeaders& headers) {
  const QString value = text::trimmed(QString::fromUtf8(headers.valueOr("Authorization")));
  if (!value.startsWith(QLatin1String("bearer "), Qt::CaseInsensitive)) return {};
  // The prefix is 7 characters with its space, so "Bearer abc" gives "abc".
  return text::trimmed(QStringView(value).sliced(7));
}

core::Task<RequestStep> AuthInterceptor::onRequest(HttpClient& client, HttpRequestOptions options) {
  co_await core::bindTo(&client);
  co_await gate_->waitForAuthOperation();
  options.headers.set(kLocaleHeader, localeHeaderValue().toUtf8());
  // Whether the refresh worked does not matter here: the reply tells.
  if (!options.extraFlag(kSkipAuthRefresh)) co_await gate_->ensureFreshToken();
  // Read after the refresh, which may have replaced the token.
  const QString token = gate_->accessToken();
  if (!token.isEmpty()) options.headers.set("Authorization", bearer(token));
  co_return RequestStep(std::move(options));
}

core::Task<ErrorStep> AuthInterceptor::onError(HttpClient& client, HttpError error) {
  co_await core::bindTo(&client);
  // A redirect led to another origin, which never saw the token: its refusal is not about it.
  if (error.response && error.response->leftOrigin) co_return ErrorStep(std::move(error));
  const int status = error.statusCode();
  const bool isRetry = error.request.extraFlag(kAuthRetry);
  const bool skipRefresh = error.request.extraFlag(kSkipAuthRefresh);
  // Taken from the failed request, since the gate may already hold a newer token.
  const QString sentToken = bearerTokenOf(error.request.headers);

  if (status == 401 && !skipRefresh && !isRetry) {
    const TokenRefreshStatus refreshed = co_await gate_->refreshTokenIfNeeded(true);
    const QString token = gate_->accessToken();
    if (refreshed == TokenRefreshStatus::ready && !token.isEmpty()) {
      HttpRequestOptions retry = error.request;
      retry.headers.set("Authorization", bearer(token));
      // The mark keeps a second 401 out of this branch, so a request is retried at most once.
      retry.extra.insert(QString::fromLatin1(kAuthRetry), true);
      HttpResult result = co_await client.request(std::move(retry));
      if (result.ok()) co_return ErrorStep(std::move(result.response()));
      co_return ErrorStep(std::move(result.error()));
    }
    // Other refresh outcomes leave the session alone and just pass the 401 on.
    if (refreshed == TokenRefreshStatus::invalidSession && !sentToken.isEmpty())
      gate_->handleUnauthorized(sentToken);
    co_return ErrorStep(std::move(error));
  }

  // Handles a 401 of a retry or of a request that skips refreshing.
  if (status == 401 && !sentToken.isEmpty()) gate_->handleUnauthorized(sentToken);
  co_return ErrorStep(std::move(error));
}

} // namespace yorb::http
