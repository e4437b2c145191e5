/*
 * Turns each step of a QR sign-in into one HTTP exchange with a typed result. The calls share one
 * path: a translated fallback message is picked, text arguments are trimmed and refused when
 * blank, the request is awaited, and the HTTP error or the response data becomes an ApiResult. The
 * fromJson functions are the parsers handed to that last step. No session state is kept here, so
 * the caller carries the session id and poll token from one call to the next.
 */
#include "auth/QrLoginService.h"

#include "auth/AuthService.h"
#include "core/async/Awaiters.h"
#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::auth {

using core::Task;

namespace {

// A null value becomes an empty string instead of an error. Trimming here means ids and tokens
// reach the caller without outer blanks.
QString textOf(const json::Json& map, const char* key) {
  const json::Json& value = json::field(map, key);
  return value.is_null() ? QString() : text::trimmed(json::textForm(value));
}

} // namespace

QrCreateResult QrCreateResult::fromJson(const json::Json& data) {
  QrCreateResult r;
  r.qrSessionId = textOf(data, "qr_session_id");
  r.qrText = textOf(data, "qr_text");
  r.pollToken = textOf(data, "poll_token");
  r.expiresIn = json::parseIntOr(json::field(data, "expires_in"), 0);
  r.pollIntervalMs = json::parseIntOr(json::field(data, "poll_interval_ms"), 0);
  return r;
}

QrStatusResult QrStatusResult::fromJson(const json::Json& data) {
  QrStatusResult r;
  r.status = textOf(data, "status");
  r.expiresIn = json::parseIntOr(json::field(data, "expires_in"), 0);
  const json::Json& scanner = json::field(data, "scanner_user");
  // The optional is filled whenever scanner_user is an object, so a scanner with a null nickname
  // gives an empty string, while a reply without that object leaves it unset.
  if (scanner.is_object()) r.scannerNickname = textOf(scanner, "nickname");
  return r;
}

QrLoginScanResult QrLoginScanResult::fromJson(const json::Json& data) {
  QrLoginScanResult r;
  r.qrSessionId = textOf(data, "qr_session_id");
  return r;
}

// The client is a child of this object and is deleted with it, so a pointer taken from client()
// must not outlive the service.
QrLoginService::QrLoginService(QObject* parent)
    : QObject(parent),
      client_(new http::HttpClient(http::HttpClientOptions::serviceDefaults(), this)) {}

QrLoginService::~QrLoginService() = default;

void QrLoginService::init(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  if (bindHttpClient) bindHttpClient(client_);
}

Task<http::ApiResult<QrCreateResult>> QrLoginService::create() {
  co_await core::bindTo(this);
  using Result = ApiResult<QrCreateResult>;
  const QString fallback = i18n::tr(u"login_qr_create_failed");
  http::JsonBody body = http::JsonBody::object();
  body["device_label"] = "web_desktop";
  const http::HttpResult result = co_await client_->post(QStringLiteral("/auth/qr/create"), body);
  if (!result.ok()) co_return Result::fromHttpError(fallback, result.error());
  co_return Result::fromResponse(fallback, &QrCreateResult::fromJson, result.response().data);
}

// The strings come by value because a coroutine keeps such parameters in its own frame; a
// reference could dangle once the request suspends.
Task<http::ApiResult<QrStatusResult>> QrLoginService::status(QString sessionId, QString pollToken) {
  co_await core::bindTo(this);
  using Result = ApiResult<QrStatusResult>;
  const QString fallback = i18n::tr(u"login_qr_status_failed");
  const QString session = text::trimmed(sessionId);
  const QString poll = text::trimmed(pollToken);
  // One blank value is enough: session "abc" with a poll token of two spaces, which trims to
  // empty, fails with 400 before the client is used.
  if (session.isEmpty() || poll.isEmpty())
    co_return Result::failure(fallback, kInvalidInputCode, 400);
  QList<QPair<QString, QString>> query;
  query.append({QStringLiteral("session_id"), session});
  query.append({QStringLiteral("poll_token"), poll});
  const http::HttpResult result =
      co_await client_->get(QStringLiteral("/auth/qr/status"), std::move(query));
  if (!result.ok()) co_return Result::fromHttpError(fallback, result.error());
  co_return Result::fromResponse(fallback, &QrStatusResult::fromJson, result.response().data);
}

Task<http::ApiResult<QrLoginScanResult>> QrLoginService::scan(QString rawPayload) {
  co_await core::bindTo(this);
  using Result = ApiResult<QrLoginScanResult>;
  const QString fallback = i18n::tr(u"login_qr_scan_failed");
  const QString payload = text::trimmed(rawPayload);
  if (payload.isEmpty()) co_return Result::failure(fallback, kInvalidInputCode, 400);
  http::JsonBody body = http::JsonBody::object();
  body["raw_payload"] = payload.toStdString();
  const http::HttpResult result = co_await client_->post(QStringLiteral("/auth/qr/scan"), body);
  if (!result.ok()) co_return Result::fromHttpError(fallback, result.error());
  co_return Result::fromResponse(fallback, &QrLoginScanResult::fromJson, result.response().data);
}

Task<http::ApiResult<>> QrLoginService::confirm(bool approve, QString qrSessionId) {
  co_await core::bindTo(this);
  using Result = http::ApiResult<>;
  const QString fallback = i18n::tr(u"login_qr_confirm_failed");
  const QString session = text::trimmed(qrSessionId);
  if (session.isEmpty()) co_return Result::failure(fallback, kInvalidInputCode, 400);
  http::JsonBody body = http::JsonBody::object();
  body["qr_session_id"] = session.toStdString();
  // A refusal is posted as well, with approve set to false, so both answers reach the service
  // through the same request.
  body["approve"] = approve;
  const http::HttpResult result = co_await client_->post(QStringLiteral("/auth/qr/confirm"), body);
  if (!result.ok()) co_return Result::fromHttpError(fallback, result.error());
  co_return Result::fromVoidResponse(fallback, result.response().data);
}

} // namespace yorb::auth
