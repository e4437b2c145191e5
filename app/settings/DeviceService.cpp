/*
 * Reads the replies of the device session endpoints into records and results, and turns the
 * records' times and platforms into display text. Both requests use the one client made in the
 * constructor, so bindAuth must run before the first request that needs what the binder sets up. A
 * listing goes through readListReply and DeviceSession::fromJson, a removal ends in an ApiResult,
 * and both accept a reply by the same test. Failures come back as values carrying a text, and no
 * list is kept between calls.
 */
#include "settings/DeviceService.h"

#include "core/http/HttpClient.h"
#include "core/http/HttpPathSegment.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"

namespace yorb::settings {

namespace {

using http::Json;
using json::field;

// Numbers, numeric text and "yes" read as truth too.
bool readFlag(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    // Text is matched against three words and not parsed: " TRUE " gives true, while "2" gives
    // false although the number 2 gives true.
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true") ||
           text == QLatin1String("yes");
  }
  return false;
}

// The code of the envelope; an absent or unreadable code reads as 0.
bool replyAccepted(const http::HttpResponse& response) {
  // An error body without a code would read as 0, so the status and the object shape have to be
  // right as well.
  return response.statusCode == 200 && response.data.is_object() &&
         json::parseIntOr(field(response.data, "code"), 0) == 0;
}

} // namespace

std::optional<QDateTime> readLocalDateTime(const Json& value) {
  const QString text = json::trimmedOrEmpty(value);
  if (text.isEmpty()) return std::nullopt;
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  // "2024-05-01T10:00:00Z" becomes 12:00 on a machine at UTC+2; a text without a zone is read as
  // local time and stays as it is.
  return time.toLocalTime();
}

QString formatDeviceTime(const std::optional<QDateTime>& time) {
  if (!time || !time->isValid()) return QStringLiteral("--");
  return time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString devicePlatformName(const QString& platform) {
  // The lower-case key is for comparing only. An unknown platform is shown trimmed but in its own
  // case, so " MyOS " gives "MyOS".
  const QString trimmed = platform.trimmed();
  const QString key = trimmed.toLower();
  if (key == QLatin1String("ios")) return i18n::tr(u"device_management_platform_ios");
  if (key == QLatin1String("android") || key == QLatin1String("android_fcm") ||
      key == QLatin1String("android_jpush"))
    return i18n::tr(u"device_management_platform_android");
  if (key == QLatin1String("macos")) return i18n::tr(u"device_management_platform_macos");
  if (key == QLatin1String("windows")) return i18n::tr(u"device_management_platform_windows");
  if (key == QLatin1String("linux")) return i18n::tr(u"device_management_platform_linux");
  if (key == QLatin1String("web")) return i18n::tr(u"device_management_platform_web");
  if (trimmed.isEmpty()) return i18n::tr(u"common_unknown_error");
  return trimmed;
}

DeviceSession DeviceSession::fromJson(const Json& value) {
  DeviceSession session;
  session.sessionId = json::trimmedOrEmpty(field(value, "session_id"));
  session.deviceId = json::trimmedOrEmpty(field(value, "device_id"));
  session.platform = json::trimmedOrEmpty(field(value, "platform"));
  session.online = readFlag(field(value, "online"));
  session.current = readFlag(field(value, "current"));
  session.lastSeenAt = readLocalDateTime(field(value, "last_seen_at"));
  session.createdAt = readLocalDateTime(field(value, "created_at"));
  return session;
}

// The client is a child of the service, so Qt deletes it along with the service and client_ stays
// valid until then.
DeviceService::DeviceService(QObject* parent)
    : QObject(parent),
      client_(new http::HttpClient(http::HttpClientOptions::serviceDefaults(), this)) {}

DeviceService*
DeviceService::bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  if (bindHttpClient) bindHttpClient(client_);
  return this;
}

core::Task<DeviceListResult> DeviceService::listSessions() {
  http::HttpRequestOptions options;
  options.path = QStringLiteral("/devices/sessions");
  http::HttpResult result = co_await client_->request(std::move(options));
  const QString fallback = i18n::tr(u"device_management_load_failed");
  DeviceListResult out;
  if (!result.ok()) {
    // A reply that came with the failure may explain it in its body; without one, the request
    // error's own message is taken.
    const http::HttpResponse* reply = result.anyResponse();
    out.error = reply ? http::bodyMessageOr(reply->data, fallback) : result.error().message;
    if (out.error.trimmed().isEmpty()) out.error = fallback;
    co_return out;
  }
  co_return readListReply(result.response());
}

DeviceListResult DeviceService::readListReply(const http::HttpResponse& response) {
  DeviceListResult out;
  // HTTP success is not enough: a 200 whose body has code 5 is a failed load here.
  if (!replyAccepted(response)) {
    out.error = http::bodyMessageOr(response.data, i18n::tr(u"device_management_load_failed"));
    return out;
  }
  out.ok = true;
  const Json& items = field(field(response.data, "data"), "items");
  // An accepted reply without an item array counts as an empty list, not as a failure.
  if (!items.is_array()) return out;
  for (const Json& item : items) {
    if (!item.is_object()) continue;
    DeviceSession session = DeviceSession::fromJson(item);
    // removeSession needs an id to address a session, so an entry without one is left out.
    if (!session.sessionId.isEmpty()) out.sessions.push_back(std::move(session));
  }
  return out;
}

core::Task<http::ApiResult<>> DeviceService::removeSession(QString sessionId) {
  const QString fallback = i18n::tr(u"device_management_remove_failed");
  const QString id = sessionId.trimmed();
  // A blank id would leave the path pointing at the whole collection, so it fails before a request
  // is made.
  if (id.isEmpty()) co_return http::ApiResult<>::failure(fallback, 10003, 400);
  http::HttpRequestOptions options;
  options.method = "DELETE";
  options.path = QStringLiteral("/devices/sessions/") + http::pathSegment(id);
  http::HttpResult result = co_await client_->request(std::move(options));
  const http::HttpResponse* reply = result.anyResponse();
  // Status 0 tells the caller that no reply arrived at all.
  if (!reply) co_return http::ApiResult<>::failure(fallback, 0, 0);
  if (result.ok() && replyAccepted(*reply))
    co_return http::ApiResult<>::ok(std::nullopt, reply->statusCode);
  // A 200 reply with code 7 gets here too and fails with code 7 and status 200; a body that is no
  // object gives code 0.
  const qint64 code = reply->data.is_object() ? json::parseIntOr(field(reply->data, "code"), 0) : 0;
  co_return http::ApiResult<>::failure(http::bodyMessageOr(reply->data, fallback), code,
                                       reply->statusCode);
}

} // namespace yorb::settings
