// AuthService: the captcha, the SMS and e-mail codes, phone binding and the password reset.
#include "auth/AuthFailureMapping.h"
#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::auth {

using core::Task;
using http::HttpResult;
using http::JsonBody;

namespace {

std::string utf8(const QString& text) {
  return text.toStdString();
}

// Handles id and value separately: each is trimmed, and a blank one leaves its key out of the body
// instead of sending an empty string. An id of " a1 " with a value of two spaces adds just
// captcha_id "a1".
void addCaptcha(JsonBody& body, const std::optional<QString>& id,
                const std::optional<QString>& value) {
  const QString trimmedId = text::trimmed(id.value_or(QString()));
  const QString trimmedValue = text::trimmed(value.value_or(QString()));
  if (!trimmedId.isEmpty()) body["captcha_id"] = utf8(trimmedId);
  if (!trimmedValue.isEmpty()) body["captcha_value"] = utf8(trimmedValue);
}

} // namespace

// A reply has to pass several layers before it counts as a challenge: the transport, the HTTP
// status, the business code in the envelope, and then the two fields inside "data". A refusal by
// the business code may carry the server's own message; the other malformed replies give the
// translated fallback.
Task<http::ApiResult<CaptchaChallenge>> AuthService::fetchCaptcha() {
  using Result = http::ApiResult<CaptchaChallenge>;
  co_await core::bindTo(alive_);
  const QString fallback = i18n::tr(u"captcha_fetch_failed");
  const HttpResult result = co_await getAuth(QStringLiteral("/auth/captcha"));
  if (!result.ok()) co_return failureResult<CaptchaChallenge>(result.error(), fallback);
  const http::HttpResponse& reply = result.response();
  const int status = reply.statusCode;
  const std::optional<json::Json> body = json::asJsonMap(reply.data);
  if (status != 200 || !body) co_return Result::failure(fallback, http::kNoBusinessCode, status);
  const qint64 code = json::parseIntOr(json::field(*body, "code"), http::kNoBusinessCode);
  if (code != 0) co_return Result::failure(responseMessageOr(*body, fallback), code, status);
  const json::Json& data = json::field(*body, "data");
  if (!data.is_object()) co_return Result::failure(fallback, http::kNoBusinessCode, status);
  const json::Json& id = json::field(data, "captcha_id");
  const json::Json& picture = json::field(data, "b64s");
  // A JSON null becomes an empty string here, which the next check refuses. The id is trimmed
  // because it is sent back as an identifier, while the picture data is kept exactly as received.
  CaptchaChallenge challenge{id.is_null() ? QString() : text::trimmed(json::textForm(id)),
                             picture.is_null() ? QString() : json::textForm(picture)};
  // A picture without its id could not be answered, and an id without a picture could not be
  // shown, so half a challenge is a failure even with business code 0.
  if (challenge.captchaId.isEmpty() || challenge.b64s.isEmpty())
    co_return Result::failure(fallback, http::kNoBusinessCode, status);
  co_return Result::ok(std::move(challenge), 200);
}

// The phone number is trimmed and the scene goes out unchanged. The captcha is optional, so a
// caller may pass nullopt for both parts. The reply carries no payload that is used, just success
// or failure.
Task<AuthService::ApiResult> AuthService::sendSmsCode(std::optional<QString> captchaId,
                                                      std::optional<QString> captchaValue,
                                                      QString phoneE164, QString scene) {
  co_await core::bindTo(alive_);
  JsonBody body = JsonBody::object();
  body["phone_e164"] = utf8(text::trimmed(phoneE164));
  body["scene"] = utf8(scene);
  addCaptcha(body, captchaId, captchaValue);
  const QString fallback = i18n::tr(u"auth_send_code_failed");
  const HttpResult result = co_await postAuth(QStringLiteral("/auth/sms/send"), std::move(body));
  if (!result.ok()) co_return failureResult(result.error(), fallback);
  co_return ApiResult::fromEmptyResponse(result.response(), fallback);
}

// The e-mail counterpart of sendSmsCode, with its own path and the same fallback text. The address
// is sent exactly as passed in, without trimming.
Task<AuthService::ApiResult> AuthService::sendEmailCode(QString email, QString scene,
                                                        std::optional<QString> captchaId,
                                                        std::optional<QString> captchaValue) {
  co_await core::bindTo(alive_);
  JsonBody body = JsonBody::object();
  body["email"] = utf8(email);
  body["scene"] = utf8(scene);
  addCaptcha(body, captchaId, captchaValue);
  const QString fallback = i18n::tr(u"auth_send_code_failed");
  const HttpResult result = co_await postAuth(QStringLiteral("/auth/send-code"), std::move(body));
  if (!result.ok()) co_return failureResult(result.error(), fallback);
  co_return ApiResult::fromEmptyResponse(result.response(), fallback);
}

// Needs a signed-in user, so it sends its own request with an Authorization header instead of
// going through postAuth, which takes no headers. For that reason it also repeats the clearing of
// the request body that runAuthRequest does for the other calls here.
Task<AuthService::ApiResult> AuthService::bindPhone(QString code, QString phoneE164) {
  co_await core::bindTo(alive_);
  const QString fallback = i18n::tr(u"phone_bind_failed");
  const bool fresh = co_await ensureFreshToken();
  // Read after the refresh has been awaited, since a refresh replaces the access token.
  const QString token = accessToken();
  // Answers 401 locally, without sending the code, when the token could not be made fresh or is
  // blank.
  if (!fresh || text::isBlank(token))
    co_return ApiResult::failure(i18n::tr(u"auth_error_unauthorized"), 401, 401);
  JsonBody body = JsonBody::object();
  body["phone_e164"] = utf8(text::trimmed(phoneE164));
  body["code"] = utf8(text::trimmed(code));
  http::HttpRequestOptions o;
  o.method = "POST";
  o.path = QStringLiteral("/users/bind-phone");
  o.headers.set("Authorization", "Bearer " + token.toUtf8());
  o.body = std::move(body);
  HttpResult result = co_await client_.request(std::move(o));
  if (!result.ok()) {
    http::HttpError error = std::move(result.error());
    // The code does not travel with the error.
    error.request.body = std::monostate{};
    if (error.response) error.response->request.body = std::monostate{};
    // Passes the token this request was sent with, as the session may hold another one by the time
    // the reply arrives.
    if (error.statusCode() == 401) handleUnauthorized(token);
    co_return failureResult(error, fallback);
  }
  co_return ApiResult::fromEmptyResponse(result.response(), fallback);
}

// Works without a session and leaves the local one alone: a success stores no tokens and marks
// nobody as signed in. The three values are sent exactly as given.
Task<AuthService::ApiResult> AuthService::resetPassword(QString email, QString emailCode,
                                                        QString newPassword) {
  co_await core::bindTo(alive_);
  JsonBody body = JsonBody::object();
  body["email"] = utf8(email);
  body["new_password"] = utf8(newPassword);
  body["email_code"] = utf8(emailCode);
  const QString fallback = i18n::tr(u"reset_error_failed");
  const HttpResult result =
      co_await postAuth(QStringLiteral("/auth/reset-password"), std::move(body));
  if (!result.ok()) co_return failureResult(result.error(), fallback);
  co_return ApiResult::fromEmptyResponse(result.response(), fallback);
}

} // namespace yorb::auth
