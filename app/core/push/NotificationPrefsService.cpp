/*
 * Keeps the signed-in user's notification preferences in step with the service. init binds the
 * HTTP client and sends the callback URL but does not fetch, so load() has to be called to fill
 * the list. Fetches and confirmed updates end in setPrefs, which replaces the list and announces
 * it. A failed request is logged and leaves the list as it was.
 */
#include "core/push/NotificationPrefsService.h"

#include "core/channel/MethodChannel.h"
#include "core/http/AppRegion.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"

#include <QVariantMap>

#include <algorithm>

namespace yorb::core {

namespace {

const QString kLoadLabel = QStringLiteral("[NotificationPrefsService][load] ");
const QString kUpdateLabel = QStringLiteral("[NotificationPrefsService][updatePref] ");

bool isSuccessEnvelope(const http::HttpResponse& response) {
  // Status 200 alone is not enough: the body must be an object whose code is 0. The fallback is
  // non-zero so that a missing code does not pass as success.
  return response.statusCode == 200 && response.data.is_object() &&
         json::parseIntOr(json::field(response.data, "code"), 50001) == 0;
}

QString bodyText(const http::HttpResponse& response) {
  // When there is no parsed body, the log gets the raw bytes as text.
  if (!response.data.is_null()) return json::textForm(response.data);
  return QString::fromUtf8(response.bytes);
}

} // namespace

QString notificationCallbackUrl(const QString& apiBaseUrl) {
  QString base = apiBaseUrl;
  // Strips every trailing slash, so a base ending in "//" still gets just one before
  // "notify-callback".
  while (base.endsWith(u'/'))
    base.chop(1);
  return base + QStringLiteral("/notify-callback");
}

NotificationPrefsService::NotificationPrefsService(QObject* parent)
    : QObject(parent), client_(http::HttpClientOptions::serviceDefaults()) {}

Task<void> NotificationPrefsService::init(Session session) {
  co_await bindTo(this);
  session_ = std::move(session);
  if (session_.bindHttpClient) session_.bindHttpClient(&client_);
  co_await setCallbackUrl();
}

Task<void> NotificationPrefsService::setCallbackUrl() {
  const QVariantMap arguments{
      {QStringLiteral("url"), notificationCallbackUrl(http::defaultApiBaseUrl())}};
  const MethodResult result = MethodChannel::named(QString::fromLatin1(kNotifyActionChannel))
                                  ->invokeMethod(QStringLiteral("setCallbackUrl"), arguments);
  if (!result.ok()) {
    // The error code stands in when the channel gave no message, so the log line still names a
    // cause.
    const QString error = result.errorMessage.isEmpty() ? result.errorCode : result.errorMessage;
    writeLog(QStringLiteral("[NotificationPrefsService][cacheCallbackConfig] ") + error);
  }
  co_return;
}

Task<void> NotificationPrefsService::load() {
  co_await bindTo(this);
  const QString userId =
      session_.currentUserId ? text::trimmed(session_.currentUserId()) : QString();
  // A missing callback or a blank id counts as signed out and clears the list without a request.
  if (userId.isEmpty()) {
    reset();
    co_return;
  }
  co_await fetchPrefs();
}

Task<void> NotificationPrefsService::fetchPrefs() {
  co_await bindTo(this);
  loading_ = true;
  const http::HttpResult result = co_await client_.get(QString::fromLatin1(kNotificationPrefsPath));
  if (!result.ok()) {
    writeLog(kLoadLabel + result.error().message);
  } else if (!isSuccessEnvelope(result.response())) {
    writeLog(kLoadLabel + QStringLiteral("unexpected: ") + bodyText(result.response()));
  } else {
    QList<NotificationPref> read;
    const json::Json& data = json::field(result.response().data, "data");
    if (data.is_array()) {
      for (const json::Json& entry : data)
        if (entry.is_object()) read << NotificationPref::fromJson(entry);
    }
    // A success whose data is not an array gives an empty list. prefsChanged goes out while
    // loading() is still true.
    setPrefs(std::move(read));
  }
  loading_ = false;
}

Task<bool> NotificationPrefsService::updatePref(QString eventKey, bool enabled) {
  co_await bindTo(this);
  const QList<NotificationPref> current = prefs_.value();
  const auto it = std::find_if(current.begin(), current.end(), [&](const NotificationPref& pref) {
    return pref.eventKey == eventKey;
  });
  if (it == current.end()) co_return false;
  NotificationPref updated;
  updated.eventKey = eventKey;
  // Turning off "approval_requested" still sends true; other events send what the caller asked
  // for.
  updated.enabled = eventKey == QLatin1String(kApprovalRequestedEvent) ? true : enabled;
  // The known channels go along unchanged, because this entry also replaces the one in the list
  // after confirmation.
  updated.channels = it->channels;

  http::HttpRequestOptions request;
  request.method = "PUT";
  request.path = QString::fromLatin1(kNotificationPrefsPath);
  // One entry in an array, for example {"prefs": [{"event_key": "agent_offline", "enabled": false,
  // "channels": ["push"]}]}.
  http::JsonBody body{{"prefs", http::JsonBody::array({updated.toJson()})}};
  request.body = std::move(body);
  const http::HttpResult result = co_await client_.request(std::move(request));
  if (!result.ok()) {
    writeLog(kUpdateLabel + result.error().message);
    co_return false;
  }
  if (!isSuccessEnvelope(result.response())) {
    writeLog(kUpdateLabel + QStringLiteral("unexpected: ") + bodyText(result.response()));
    co_return false;
  }
  // The list as it is now: another update may have changed it meanwhile.
  QList<NotificationPref> list = prefs_.value();
  // If the event left the list during the request, nothing is put back, and the answer is still
  // true because the service confirmed the change.
  for (NotificationPref& pref : list)
    if (pref.eventKey == eventKey) pref = updated;
  setPrefs(std::move(list));
  co_return true;
}

void NotificationPrefsService::reset() {
  setPrefs({});
  loading_ = false;
}

void NotificationPrefsService::setPrefs(QList<NotificationPref> prefs) {
  // QProperty notifies its observers only when the value differs, while the signal below goes out
  // every time.
  prefs_ = std::move(prefs);
  Q_EMIT prefsChanged();
}

} // namespace yorb::core
