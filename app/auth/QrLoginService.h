#pragma once

// QrLoginService: the REST calls of a QR sign-in: on this desktop a new short-lived QR session and
// its status; on a signed-in device the scan of another device's code and the answer to it.
// Registered as "QrLoginService" among the deferred services; its client follows the region's base
// URL and carries the token and the locale header once bound to AuthService.

#include "core/async/Task.h"
#include "core/http/ApiResult.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::auth {

struct QrCreateResult {
  QString qrSessionId;
  QString qrText;
  QString pollToken;
  qint64 expiresIn = 0;      // seconds
  qint64 pollIntervalMs = 0; // 0: the caller's default

  static QrCreateResult fromJson(const json::Json& data);
};

struct QrStatusResult {
  QString status; // pending_scan, scanned, confirmed, canceled, expired, consumed, or other
  qint64 expiresIn = 0;
  // The nickname of `scanner_user`; none when the reply names no scanner.
  std::optional<QString> scannerNickname;

  static QrStatusResult fromJson(const json::Json& data);
};

// What the service says about a scanned login code.
struct QrLoginScanResult {
  QString qrSessionId;

  static QrLoginScanResult fromJson(const json::Json& data);
};

class QrLoginService : public QObject {
  Q_OBJECT
public:
  template <class T> using ApiResult = http::ApiResult<T>;

  // The client starts on the built-in REST base URL with 10 s connect and receive limits.
  explicit QrLoginService(QObject* parent = nullptr);
  ~QrLoginService() override;

  // Hands the client to AuthService.bindHttpClient.
  void init(const std::function<void(http::HttpClient*)>& bindHttpClient);
  http::HttpClient* client() const { return client_; }

  // POST "/auth/qr/create".
  virtual core::Task<ApiResult<QrCreateResult>> create();
  // GET "/auth/qr/status"; without a session id or poll token no request is made.
  virtual core::Task<ApiResult<QrStatusResult>> status(QString sessionId, QString pollToken);
  // POST "/auth/qr/scan" with the whole scanned text; a blank text is refused without a request.
  virtual core::Task<ApiResult<QrLoginScanResult>> scan(QString rawPayload);
  // POST "/auth/qr/confirm": lets the other device sign in (approve) or refuses it.
  virtual core::Task<http::ApiResult<>> confirm(bool approve, QString qrSessionId);

private:
  http::HttpClient* client_;
};

} // namespace yorb::auth
