#pragma once

// The account's signed-in device sessions: the list and ending another device's session. The
// service owns its client (10 s connect and receive limits) and hands it to AuthService for the
// token and the locale header.

#include "core/async/Task.h"
#include "core/http/ApiResult.h"
#include "core/http/HttpTypes.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::settings {

struct DeviceSession {
  QString sessionId;
  QString deviceId;
  QString platform;
  bool online = false;
  bool current = false;
  std::optional<QDateTime> lastSeenAt; // local time
  std::optional<QDateTime> createdAt;

  static DeviceSession fromJson(const http::Json& value);
};

// The list or the text to show for a failed load.
struct DeviceListResult {
  bool ok = false;
  QList<DeviceSession> sessions;
  QString error;
};

class DeviceService : public QObject {
  Q_OBJECT
public:
  explicit DeviceService(QObject* parent = nullptr);

  // Hands the client to AuthService.bindHttpClient.
  DeviceService* bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient);
  http::HttpClient* client() const { return client_; }

  core::Task<DeviceListResult> listSessions();
  core::Task<http::ApiResult<>> removeSession(QString sessionId);
  // A reply that arrived with an accepted status: HTTP 200, an object body and a `code` reading as
  // 0 (an absent code too) give the list; else the body's `msg` or the load failure text.
  static DeviceListResult readListReply(const http::HttpResponse& response);

private:
  http::HttpClient* client_;
};

// A lenient date-time text ("" or unparsable: none), converted to local time.
std::optional<QDateTime> readLocalDateTime(const http::Json& value);
// "yyyy-MM-dd HH:mm" in local time, "--" without a time.
QString formatDeviceTime(const std::optional<QDateTime>& time);
// The platform's name as the page shows it.
QString devicePlatformName(const QString& platform);

} // namespace yorb::settings
