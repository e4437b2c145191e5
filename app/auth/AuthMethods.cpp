/*
 * Fetches which phone sign-in methods a region offers, and holds the region helpers and the data
 * URI decoder beside it. fetchAuthMethods lets a reply through in stages: transport, HTTP status,
 * business code, then the data object, which AuthMethods::fromJson reads. Each stage that fails
 * ends in a result with a message to show.
 */
#include "auth/AuthMethods.h"

#include "auth/AuthFailureMapping.h"
#include "auth/AuthKeys.h"
#include "auth/AuthService.h"
#include "auth/AuthStorage.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QUrl>

namespace yorb::auth {

using core::Task;
using http::HttpResult;

namespace {

// Only a JSON true counts. A missing key, the number 1 or the string "true" all read as false, so
// a method stays off unless the server plainly enables it.
bool literalTrue(const json::Json& data, const char* key) {
  const json::Json& value = json::field(data, key);
  return value.is_boolean() && value.get<bool>();
}

} // namespace

AuthMethods AuthMethods::fromJson(const json::Json& data) {
  const json::Json& region = json::field(data, "region");
  return AuthMethods{region.is_null() ? QString() : json::textForm(region),
                     literalTrue(data, "phone_login_enabled"),
                     literalTrue(data, "phone_register_enabled")};
}

QString authMethodsFailedText() {
  const QString key = YORB_TR_KEY("auth_methods_fetch_failed");
  const QString text = i18n::tr(key);
  // A lookup that hands back the key itself means no translation was found, so English text stands
  // in for it.
  return text == key ? QStringLiteral("Failed to load auth methods") : text;
}

void persistAppRegion(const QString& regionName) {
  // The write reports failure by its result only; nothing here may throw or be reported.
  AuthStorage::writeString(QString::fromLatin1(kAppRegionKey), regionName);
}

// Gives translation keys, not texts, so the caller looks them up in the locale of the moment, as
// regionDisplayName does.
RegionDisplay regionDisplay(http::AppRegion region) {
  if (region == http::AppRegion::cn)
    return {QStringLiteral("🇨🇳"), YORB_TR_KEY("region_cn"), YORB_TR_KEY("region_cn_desc")};
  return {QStringLiteral("🌐"), YORB_TR_KEY("region_global"), YORB_TR_KEY("region_global_desc")};
}

QString regionDisplayName(http::AppRegion region) {
  return i18n::tr(regionDisplay(region).nameKey);
}

std::optional<QByteArray> decodeBase64DataUri(const QString& text) {
  QString rest = text::trimmed(text);
  if (rest.isEmpty()) return std::nullopt;
  const qsizetype marker = rest.indexOf(QLatin1String("base64,"));
  // 7 is the length of "base64,". From "data:image/png;base64,aGk=" the rest is "aGk=", which
  // decodes to the two bytes "hi". Text without the marker is decoded whole.
  if (marker >= 0) rest = rest.mid(marker + 7);
  // Without the abort flag Qt skips invalid characters and returns whatever is left as if it were
  // valid.
  const QByteArray::FromBase64Result decoded =
      QByteArray::fromBase64Encoding(rest.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

Task<http::ApiResult<AuthMethods>> AuthService::fetchAuthMethods(QString regionName) {
  using Result = http::ApiResult<AuthMethods>;
  co_await core::bindTo(alive_);
  // The name is percent-encoded so that a character such as & cannot start another query
  // parameter. An empty name leaves the parameter out.
  const QString path = regionName.isEmpty()
                           ? QStringLiteral("/auth/methods")
                           : QStringLiteral("/auth/methods?region=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(regionName));
  const HttpResult result = co_await getAuth(path);
  const QString fallback = authMethodsFailedText();
  if (!result.ok()) co_return failureResult<AuthMethods>(result.error(), fallback);
  const http::HttpResponse& reply = result.response();
  const int status = reply.statusCode;
  if (status != 200 || !reply.data.is_object())
    co_return Result::failure(fallback, http::kNoBusinessCode, status);
  // A missing code becomes kNoBusinessCode, which is not 0, so such a reply fails on the next
  // line.
  const qint64 code = json::parseIntOr(json::field(reply.data, "code"), http::kNoBusinessCode);
  if (code != 0) co_return Result::failure(responseMessageOr(reply.data, fallback), code, status);
  const json::Json& data = json::field(reply.data, "data");
  // A body with code 0 but null data still fails here, with kNoBusinessCode and status 200.
  if (!data.is_object()) co_return Result::failure(fallback, http::kNoBusinessCode, status);
  co_return Result::ok(AuthMethods::fromJson(data), status);
}

} // namespace yorb::auth
