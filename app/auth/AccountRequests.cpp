#include "auth/AccountRequests.h"

#include "auth/AuthFailureMapping.h"
#include "auth/AuthService.h"
#include "core/http/HttpMultipart.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "media/StorageSettings.h"
#include "media/UserImageCacheManager.h"
#include "store/LocalDb.h"

#include <variant>

namespace yorb::auth {

using core::Task;
using http::HttpResult;
using http::JsonBody;
using Result = http::ApiResult<>;

namespace {

constexpr int kBadRequest = 400;

// What an account request got back: the accepted reply, or the failure to report.
struct AccountReply {
  std::optional<http::HttpResponse> response;
  Result failure;
};

Result refused(const char16_t* key) {
  return Result::failure(i18n::tr(key), kInvalidInputCode, kBadRequest);
}

Task<AccountReply> sendAccountRequest(AuthService& auth, http::HttpRequestOptions options,
                                      QString fallback) {
  co_await core::bindTo(&auth);
  const bool fresh = co_await auth.ensureFreshToken();
  const QString token = auth.accessToken();
  if (!fresh || text::isBlank(token))
    co_return AccountReply{std::nullopt,
                           Result::failure(i18n::tr(u"auth_error_unauthorized"), 401, 401)};
  options.headers.set("Authorization", "Bearer " + token.toUtf8());
  HttpResult result = co_await auth.httpClient().request(std::move(options));
  if (result.ok()) co_return AccountReply{std::move(result.response()), {}};
  http::HttpError error = std::move(result.error());
  // Passwords, codes and pictures do not travel with the error.
  error.request.body = std::monostate{};
  if (error.response) error.response->request.body = std::monostate{};
  if (error.statusCode() == 401) auth.handleUnauthorized();
  co_return AccountReply{std::nullopt, failureResult(error, fallback)};
}

http::HttpRequestOptions jsonRequest(const char* method, const char* path, JsonBody body) {
  http::HttpRequestOptions o;
  o.method = method;
  o.path = QString::fromLatin1(path);
  o.body = std::move(body);
  return o;
}

Task<Result> emptyReplyRequest(AuthService& auth, http::HttpRequestOptions options,
                               QString fallback) {
  Task<AccountReply> sending = sendAccountRequest(auth, std::move(options), fallback);
  AccountReply reply = co_await sending;
  if (!sending.isValid() || sending.hasFailed())
    co_return Result::failure(fallback, http::kNoBusinessCode, 0);
  if (!reply.response) co_return reply.failure;
  co_return Result::fromEmptyResponse(*reply.response, fallback);
}

} // namespace

QString normalizedIntroduction(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text::trimmed(out);
}

Task<Result> changePasswordRequest(AuthService& auth, QString emailCode, QString newPassword) {
  const QString password = text::trimmed(newPassword);
  const QString code = text::trimmed(emailCode);
  if (password.isEmpty()) co_return refused(u"auth_error_password_required");
  if (code.isEmpty()) co_return refused(u"auth_error_email_code_required");
  JsonBody body{{"new_password", password.toStdString()}, {"email_code", code.toStdString()}};
  Task<Result> sending = emptyReplyRequest(auth, jsonRequest("POST", "/users/password", body),
                                           i18n::tr(u"me_change_password_failed"));
  co_return co_await sending;
}

Task<Result> sendPasswordEmailCode(AuthService& auth) {
  // The request has no body.
  http::HttpRequestOptions o;
  o.method = "POST";
  o.path = QStringLiteral("/users/password/email-code");
  Task<Result> sending =
      emptyReplyRequest(auth, std::move(o), i18n::tr(u"me_change_password_send_code_failed"));
  co_return co_await sending;
}

Task<Result> updateProfileRequest(AuthService& auth, QString introduction, QString nickname) {
  const QString name = text::trimmed(nickname);
  const QString intro = normalizedIntroduction(introduction);
  if (name.isEmpty()) co_return refused(u"profile_edit_nickname_required");
  co_await core::bindTo(&auth);
  JsonBody body{{"nickname", name.toStdString()}, {"introduction", intro.toStdString()}};
  Task<Result> sending = emptyReplyRequest(auth, jsonRequest("PUT", "/users/profile", body),
                                           i18n::tr(u"profile_edit_update_failed"));
  const Result result = co_await sending;
  if (!result.success) co_return result;
  if (std::optional<AuthUser> user = auth.user()) {
    user->nickname = name;
    user->introduction = intro;
    auth.updateUser(*user);
  }
  co_return result;
}

Task<Result> updateUsernameRequest(AuthService& auth, QString username) {
  const QString name = text::trimmed(username);
  if (name.isEmpty()) co_return refused(u"profile_edit_username_required");
  co_await core::bindTo(&auth);
  JsonBody body{{"username", name.toStdString()}};
  Task<Result> sending = emptyReplyRequest(auth, jsonRequest("PUT", "/users/username", body),
                                           i18n::tr(u"profile_edit_username_update_failed"));
  const Result result = co_await sending;
  if (!result.success) co_return result;
  if (std::optional<AuthUser> user = auth.user()) {
    user->username = name;
    user->usernameModified = true;
    auth.updateUser(*user);
  }
  co_return result;
}

Task<http::ApiResult<QString>> uploadAvatarRequest(AuthService& auth, QByteArray bytes,
                                                   QString fileName) {
  using UrlResult = http::ApiResult<QString>;
  const QString fallback = i18n::tr(u"profile_avatar_upload_failed");
  if (bytes.isEmpty()) co_return UrlResult::failure(fallback, kInvalidInputCode, kBadRequest);
  co_await core::bindTo(&auth);
  const std::optional<AuthUser> before = auth.user();
  QString userId = before ? text::trimmed(before->id) : QString();
  if (!before) userId = text::trimmed(store::LocalDb::activeUserId().value_or(QString()));
  const QString oldUrl = before ? text::trimmed(before->avatarUrl.value_or(QString())) : QString();

  QString name = text::trimmed(fileName);
  if (name.isEmpty()) name = QStringLiteral("avatar");
  http::HttpMultipart form;
  // The service tells the type from the bytes.
  form.addBytes("file", bytes, name, QByteArray());
  http::HttpRequestOptions o;
  o.method = "POST";
  o.path = QStringLiteral("/users/avatar");
  o.body = std::move(form);
  Task<AccountReply> sending = sendAccountRequest(auth, std::move(o), fallback);
  AccountReply reply = co_await sending;
  if (!sending.isValid() || sending.hasFailed())
    co_return UrlResult::failure(fallback, http::kNoBusinessCode, 0);
  if (!reply.response) {
    const Result& f = reply.failure;
    co_return UrlResult::failure(f.message, f.code, f.httpStatus);
  }
  const int status = reply.response->statusCode;
  const std::optional<json::Json> body = json::asJsonMap(reply.response->data);
  if (status != 200 || !body) co_return UrlResult::failure(fallback, http::kNoBusinessCode, status);
  const qint64 code = json::parseIntOr(json::field(*body, "code"), http::kNoBusinessCode);
  if (code != 0) co_return UrlResult::failure(responseMessageOr(*body, fallback), code, status);
  const json::Json& data = json::field(*body, "data");
  const json::Json* url = data.is_object() ? &json::field(data, "avatar_url") : nullptr;
  const QString newUrl = url && url->is_string() ? json::trimmedOrEmpty(*url) : QString();
  if (newUrl.isEmpty()) co_return UrlResult::failure(fallback, http::kNoBusinessCode, status);
  if (std::optional<AuthUser> user = auth.user()) {
    user->avatarUrl = newUrl;
    auth.updateUser(*user);
  }
  chat::UserImageCacheManager::evictAvatar(newUrl, oldUrl, userId);
  co_return UrlResult::ok(newUrl, status);
}

Task<Result> AuthService::deleteAccount() {
  co_await core::bindTo(alive_);
  const QString fallback = i18n::tr(u"account_delete_failed");
  const std::optional<AuthUser> signedIn = user();
  if (!signedIn || text::isBlank(signedIn->id))
    co_return Result::failure(i18n::tr(u"auth_error_unauthorized"), 401, 401);
  http::HttpRequestOptions o;
  o.method = "DELETE";
  o.path = QStringLiteral("/users/me");
  Task<Result> sending = emptyReplyRequest(*this, std::move(o), fallback);
  const Result result = co_await sending;
  if (!result.success) co_return result;
  settings::StorageSettings::clearImageCache();
  const core::Outcome<bool> cleared = co_await settings::StorageSettings::clearLocalData();
  if (!cleared.ok())
    core::writeLog(QStringLiteral("Delete account local storage cleanup failed: ") +
                   cleared.error().message);
  // An account that no longer exists is not offered for switching or signing in.
  Task<void> forgetting = forgetAccount(
      signedIn->id, {signedIn->id, signedIn->username, signedIn->email, signedIn->phoneE164});
  co_await forgetting;
  co_await logout(false);
  co_return Result::ok(std::nullopt, result.httpStatus == 0 ? 200 : result.httpStatus);
}

} // namespace yorb::auth
